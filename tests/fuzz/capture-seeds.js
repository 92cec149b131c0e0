#!/usr/bin/env node
'use strict';
// Refreshes the fuzz targets' seed corpora from what the local backend really sends: it starts
// devbackend/server.js on free ports, reads its HTTP replies, listens on a raw websocket to its live
// session while the control port makes customers write, drafts arrive and the link drop, and writes
// one file per input under tests/fuzz/corpus/<target>/seed-*. Inputs that a fuzz run found (other
// names) are left as they are. Naming targets refreshes only those.
//   node tests/fuzz/capture-seeds.js [target ...]
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const WebSocket = require('ws');

const root = path.resolve(__dirname, '..', '..');
const corpus = path.join(__dirname, 'corpus');
const seeds = {};
const add = (target, value) => {
  const text = typeof value === 'string' ? value : JSON.stringify(value);
  (seeds[target] ||= new Set()).add(text);
};

function startBackend() {
  const child = spawn(process.execPath, [path.join(root, 'devbackend/server.js'), '--port', '0', '--control-port', '0',
    '--manual-link', '--quiet'], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/devbackend ready api=(\d+) control=(\d+)/);
      if (m) resolve({ child, api: +m[1], control: +m[2], id: out.match(/instance id (\S+)/)[1], token: out.match(/token (\S+)/)[1] });
    });
    child.on('exit', (code) => reject(new Error(`the backend stopped (${code})`)));
  });
}

async function main() {
  const b = await startBackend();
  const api = (p) => fetch(`http://127.0.0.1:${b.api}/api/${b.id}/${p}${p.includes('?') ? '&' : '?'}token=${b.token}`).then((r) => r.json());
  const say = (...args) => execFileSync(process.execPath, [path.join(root, 'devbackend/say'), '--control-port', String(b.control), ...args]);
  try {
    const frames = [];
    const ws = new WebSocket(`ws://127.0.0.1:${b.api}/socket.io/?EIO=4&transport=websocket`);
    ws.on('message', (data) => {
      const frame = data.toString();
      frames.push(frame);
      if (frame.startsWith('0')) ws.send('40');
      if (frame.startsWith('40')) ws.send(`42${JSON.stringify(['join', b.id])}`);
      if (frame === '2') ws.send('3');
    });
    await new Promise((r) => ws.on('open', r));

    const pages = [];
    for (const q of ['conversations?page=1', 'conversations?page=2', 'conversations?filter=unread&page=1', 'conversations?page=9']) {
      pages.push(await api(q));
    }
    for (const page of pages) {
      add('conversation', page);
      add('ai_state', page.ai);
      for (const row of page.data) {
        add('conversation', row);
        if (row.pendingSuggestion) add('draft', row.pendingSuggestion);
      }
    }
    const rows = pages[0].data;
    const wa = rows.find((r) => r.channel !== 'instagram');
    const ig = rows.find((r) => r.channel === 'instagram');
    for (const t of [await api(`conversations/${encodeURIComponent(wa.customerPhone)}/thread`),
      await api(`ig/conversations/${encodeURIComponent(ig.conversationId)}/thread`)]) {
      add('thread', t);
      if (t.ai) add('ai_state', t.ai);
      if (t.conversation?.pendingSuggestion) add('draft', t.conversation.pendingSuggestion);
    }
    // The whole default period, one without traffic, and the last week.
    const ymd = (d) => d.toISOString().slice(0, 10);
    const week = new Date(Date.now() - 6 * 86400000);
    for (const q of ['', '?from=2020-01-01T00:00:00&to=2020-01-03T23:59:59',
      `?from=${ymd(week)}T00:00:00&to=${ymd(new Date())}T23:59:59`]) add('analytics', await api(`analytics/summary${q}`));
    const profile = await api('company-profile');
    add('company_profile', profile.profile);
    add('company_profile', { data: [profile.profile, { workingHours: {}, socialLinks: 'x' }] });
    add('company_profile', { industry: 'Salon', languageDefault: 'fr', workingHours: [{ day: 1, isOpen: true }, 5, { day: 7.9, open: null }], socialLinks: [3, '', 'x', null] });
    const lists = await api('contact-groups?page=1&pageSize=50');
    add('contact_group', lists);
    for (const l of lists.data.slice(0, 2)) add('contact_group', (await api(`contact-groups/${encodeURIComponent(l._id)}`)).group);
    // The bulk chooser's rows and the risk preview of a bulk send.
    const post = (p, body) => fetch(`http://127.0.0.1:${b.api}/api/${b.id}/${p}?token=${b.token}`, {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) }).then((r) => r.json());
    const contacts = await fetch(`http://127.0.0.1:${b.api}/api/all-contacts?pageSize=20&page=1&instanceId=${b.id}&tokenId=${b.token}&priority=10`).then((r) => r.json());
    add('bulk_contact', contacts);
    for (const row of contacts.data.slice(0, 4)) add('bulk_contact', row);
    const groups = await api('groups?pageSize=100&page=1');
    add('bulk_group', { data: groups.groupDetails });
    for (const row of groups.groupDetails.slice(0, 3)) add('bulk_group', row);
    add('bulk_group', { name: 'Team', id: { _serialized: '120363@g.us' } });
    const numbers = contacts.data.slice(0, 6).map((c) => c.username);
    add('campaign_preview', await post('campaigns/preview', { numbers, messageType: 'TEXT', message: 'Hello', hasMedia: false }));
    add('campaign_preview', await post('campaigns/preview', { numbers, messageType: 'DOCUMENT', message: 'See https://example.com', caption: '', hasMedia: true }));
    add('campaign_preview', await post('campaigns/preview', { numbers: numbers.slice(0, 1), messageType: 'TEXT', message: '', hasMedia: false }));
    const campaigns = await api('campaigns');
    add('campaign', campaigns);
    for (const c of campaigns.campaigns.slice(0, 3)) add('campaign', c);

    for (const t of ['product', 'faq', 'offer']) {
      const page = await api(`knowledge?type=${t}&page=1&pageSize=50`);
      add('knowledge_item', page.items);
      for (const item of page.items.slice(0, 2)) add('knowledge_item', item);
    }
    add('knowledge_summary', await api('knowledge/summary'));
    // The pages that read by direct requests, with the credentials in the query: the scheduled-messages
    // list, the report and the contacts page.
    const direct = (p) => fetch(`http://127.0.0.1:${b.api}/api/${p}&instanceId=${b.id}&tokenId=${b.token}`).then((r) => r.json());
    for (const q of ['schedule-messages?page=1', 'schedule-messages?page=2']) {
      const page = await direct(q);
      add('schedule_page', page);
      for (const row of page.data) add('schedule_row', row);
    }
    add('picked_contact', contacts);
    add('picked_contact', contacts.data);
    for (const q of ['message-reports?page=1&pageSize=5', 'message-reports?page=2&pageSize=3&status=ERROR',
      'message-reports?page=99&pageSize=25']) {
      add('report', await direct(q));
    }
    for (const q of ['all-contacts?page=1&pageSize=5&sort=name&order=asc', 'all-contacts?page=1&pageSize=3&strSearch=a',
      'all-contacts?page=99&pageSize=25']) {
      add('contact', await direct(q));
    }
    const qr = await api('instance/qrCode');
    if (qr.qrCodeUrl) add('qr_image', qr.qrCodeUrl);

    say('inbound', wa.customerPhone, 'Is Thursday still free?');
    say('inbound', '--ig', ig.conversationId, 'مرحبا، هل الموعد متاح؟');
    say('draft', wa.customerPhone);
    say('draft', wa.customerPhone, 'Yes, 16:30 is free.', '--weak');
    say('draft', wa.customerPhone, '--handoff', 'refund');
    say('draft', '--ig', ig.conversationId, '--lang', 'ar');
    say('autosent', wa.customerPhone, 'See you then');
    say('qr');
    say('ready');
    say('disconnect');
    await new Promise((r) => setTimeout(r, 800));
    ws.close();

    for (const f of frames) {
      add('socketio_frame', f);
      const m = f.match(/^42(\[.*)$/s);
      if (!m) continue;
      const [event, payload] = JSON.parse(m[1]);
      if (event === 'aiSuggestionReady') add('draft', payload);
      if (event === 'qrCode' && payload?.qrCodeUrl) add('qr_image', payload.qrCodeUrl);
    }
    // The shapes that the decoder must refuse or skip, which a quiet demo session never sends.
    for (const f of ['1', '2', '2probe', '6', '41', '44{"message":"refused"}', '40/admin,{"sid":"x"}', '421["e",1]', '451-["b",{"_placeholder":true,"num":0}]']) {
      add('socketio_frame', f);
    }
  } finally {
    b.child.kill();
  }

  const only = process.argv.slice(2);
  for (const [target, set] of Object.entries(seeds)) {
    if (only.length && !only.includes(target)) continue;
    const dir = path.join(corpus, target);
    fs.mkdirSync(dir, { recursive: true });
    for (const f of fs.readdirSync(dir)) if (f.startsWith('seed-')) fs.unlinkSync(path.join(dir, f));
    [...set].forEach((text, i) => fs.writeFileSync(path.join(dir, `seed-${String(i).padStart(3, '0')}`), text));
    console.log(`${target}: ${set.size} seeds`);
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
