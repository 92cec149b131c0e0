'use strict';
// The control port (loopback, never the API's port): makes things happen as if a customer, the AI
// assistant or the phone had acted, and lists the requests the API received.
const { HttpError, digits } = require('./state');
const { readBody } = require('./api');

const HELP = `Control port of the demo backend. POST a JSON body:
  /inbound   {phone, text[, name]} or {conversationId, text}   a customer message ("message")
  /draft     {phone | conversationId[, text, language, verdict, reasons, grounded, strongMatch]}
             an AI draft ("aiSuggestionReady")
  /autosent  {phone | conversationId[, text]}                   an automatic send ("aiAutoSent")
  /disconnect, /ready                                           "authStatus"
  /qr                                                           a fresh "qrCode"
  /burst     {rate, seconds[, conversations, seed]}             a burst of live events: customer
             messages, drafts and automatic sends over the newest WhatsApp conversations, at
             RATE a second for SECONDS; GET /burst tells how far it is
GET /requests[?since=N] lists the API requests received; DELETE /requests forgets them.
GET /conversations lists every conversation's row as the API would give it (with its messageCount),
  newest first.

Failures on demand (API requests only; the control port itself never fails):
  POST /faults {method, path, status[, body] | hangMs | drop[, times]}   a rule; its id comes back
       path: under the instance ("campaigns", "knowledge/*/images") or under /api/ for the calls
       outside it ("message-reports"); "*" is one segment, "**" any number of them
  GET /faults lists the rules; DELETE /faults clears them all, DELETE /faults/ID one
Feature answers:
  POST /features {photos, campaigns, instagram, aiAvailable, aiEnabled, autoReplyEnabled: true|false,
                  knowledgeGate: "open" | "closed" | N, aiTestSkipped: TEXT | null}
  GET /features shows them
  POST /ig-accounts {preset: "every-state" | "demo"} or {accounts: [...]}
`;

// Instagram accounts in every session state the accounts page tells apart, one of them without a
// user name.
const IG_EVERY_STATE = [
  { id: 'iga_active', igUsername: 'glowsalon.dxb', igUserId: '17841400000000001', tokenStatus: 'active' },
  { id: 'iga_no_status', igUsername: 'glow.kids', igUserId: '17841400000000003' },
  { id: 'iga_challenge', igUsername: 'glow.nails', igUserId: '17841400000000004', tokenStatus: 'challenge' },
  { id: 'iga_expired', igUsername: 'glow.bridal', igUserId: '17841400000000002', tokenStatus: 'expired' },
  { id: 'iga_banned', igUsername: 'glow.offers', igUserId: '17841400000000005', tokenStatus: 'banned' },
  { id: 'iga_disconnected', igUsername: 'glow.spa', igUserId: '17841400000000006', tokenStatus: 'disconnected' },
  { id: 'iga_unknown', igUsername: 'glow.henna', igUserId: '17841400000000007', tokenStatus: 'rate_limited' },
  { id: 'iga_no_name', igUserId: '17841400000000008', tokenStatus: 'active' },
];

const FEATURE_FLAGS = ['photos', 'campaigns', 'instagram'];
const AI_FLAGS = { aiAvailable: 'autoReplyAvailable', aiEnabled: 'enabled', autoReplyEnabled: 'autoReplyEnabled' };

async function readJson(req) {
  const text = (await readBody(req, 1024 * 1024)).toString('utf8');
  if (!text.trim()) return {};
  try {
    const v = JSON.parse(text);
    if (v && typeof v === 'object' && !Array.isArray(v)) return v;
  } catch { /* refused below */ }
  throw new HttpError(400, 'The body must be a JSON object');
}

function createControl(ctx) {
  // The state and the live session exist once the ports listen.
  const live = () => ctx.live;
  const demoIgAccounts = () => ctx.demoIgAccounts;

  const featureView = () => {
    const s = ctx.state;
    return {
      ...Object.fromEntries(FEATURE_FLAGS.map((k) => [k, s.features[k]])),
      ...Object.fromEntries(Object.entries(AI_FLAGS).map(([k, v]) => [k, s.ai[v]])),
      knowledgeGate: s.knowledgeGateCount ?? 'open', activeKnowledge: s.activeKnowledge().length,
      aiTestSkipped: s.aiTestSkipped, igAccounts: s.igAccounts.length,
    };
  };

  const setFeatures = (b) => {
    const s = ctx.state;
    const flags = [...FEATURE_FLAGS, ...Object.keys(AI_FLAGS)];
    for (const k of Object.keys(b)) {
      if (![...flags, 'knowledgeGate', 'aiTestSkipped'].includes(k)) throw new HttpError(400, `Unknown feature "${k}"`);
      if (flags.includes(k) && typeof b[k] !== 'boolean') throw new HttpError(400, `${k} must be true or false`);
    }
    const gate = b.knowledgeGate;
    if (gate !== undefined && !['open', 'closed'].includes(gate) && !(Number.isInteger(gate) && gate >= 0)) {
      throw new HttpError(400, 'knowledgeGate must be "open", "closed" or a count of active items');
    }
    if (b.aiTestSkipped !== undefined && b.aiTestSkipped !== null && (typeof b.aiTestSkipped !== 'string' || b.aiTestSkipped === '')) {
      throw new HttpError(400, 'aiTestSkipped must be a reason such as "budget", or null');
    }
    for (const k of FEATURE_FLAGS) if (k in b) s.features[k] = b[k];
    for (const [k, v] of Object.entries(AI_FLAGS)) if (k in b) s.ai[v] = b[k];
    if (gate !== undefined) s.knowledgeGateCount = gate === 'open' ? null : gate === 'closed' ? 0 : gate;
    if (b.aiTestSkipped !== undefined) s.aiTestSkipped = b.aiTestSkipped;
    return { features: featureView() };
  };

  const setIgAccounts = (b) => {
    let accounts;
    if (b.preset === 'every-state') accounts = IG_EVERY_STATE;
    else if (b.preset === 'demo') accounts = demoIgAccounts();
    else if (Array.isArray(b.accounts) && b.accounts.every((a) => a && typeof a === 'object' && !Array.isArray(a))) accounts = b.accounts;
    else throw new HttpError(400, 'Give preset "every-state" or "demo", or accounts: a list of objects');
    ctx.state.igAccounts = JSON.parse(JSON.stringify(accounts));
    return { accounts: ctx.state.igAccounts };
  };

  const conversationOf = (body) => {
    if (body.conversationId !== undefined) {
      const id = String(body.conversationId);
      const conv = ctx.state.findIg(id) || ctx.state.findIgByParticipant(id);
      if (!conv) throw new HttpError(404, `No Instagram conversation "${id}"`);
      return conv;
    }
    const conv = ctx.state.findByPhone(String(body.phone ?? ''));
    if (!conv) throw new HttpError(404, `No WhatsApp conversation for "${body.phone ?? ''}"`);
    return conv;
  };

  // A running or finished burst: { running, planned, sent, kinds, targets }.
  let burst = null;
  let burstTimer = null;
  const startBurst = (b) => {
    if (burst?.running) throw new HttpError(409, 'A burst is running');
    const rate = Number(b.rate ?? 200);
    const seconds = Number(b.seconds ?? 30);
    const count = Number(b.conversations ?? 20);
    if (!(rate > 0 && rate <= 5000)) throw new HttpError(400, 'rate goes from 1 to 5000 events a second');
    if (!(seconds > 0 && seconds <= 600)) throw new HttpError(400, 'seconds goes up to 600');
    if (!(Number.isInteger(count) && count > 0)) throw new HttpError(400, 'conversations must be a positive count');
    const newest = ctx.state.listConversations('all', 1, ctx.state.conversations.length).data;
    const targets = newest.filter((r) => r.channel !== 'instagram' && r.customerPhone).slice(0, count).map((r) => r.customerPhone);
    if (!targets.length) throw new HttpError(409, 'No WhatsApp conversation to write to');
    // A small seeded generator, so that one seed gives the same burst on every run.
    let seed = (Number(b.seed ?? 1) >>> 0) || 1;
    const random = () => { seed ^= seed << 13; seed ^= seed >>> 17; seed ^= seed << 5; return (seed >>> 0) / 4294967296; };
    const planned = Math.round(rate * seconds);
    burst = { running: true, planned, sent: 0, kinds: { inbound: 0, draft: 0, autosent: 0 }, failed: 0, targets };
    const started = Date.now();
    const one = () => {
      const phone = targets[Math.floor(random() * targets.length)];
      const roll = random();
      const n = burst.sent + 1;
      try {
        if (roll < 0.7) { actions.inbound({ phone, text: `Burst message ${n}` }); burst.kinds.inbound += 1; }
        else if (roll < 0.9) { actions.draft({ phone, text: `Burst draft ${n}` }); burst.kinds.draft += 1; }
        else { actions.autosent({ phone, text: `Burst reply ${n}` }); burst.kinds.autosent += 1; }
      } catch (e) {
        burst.failed += 1;
      }
      burst.sent = n;
    };
    // Paced by the clock rather than by the timer's ticks, so a late tick catches up.
    burstTimer = setInterval(() => {
      const due = Math.min(planned, Math.floor(((Date.now() - started) / 1000) * rate));
      while (burst.sent < due) one();
      if (burst.sent >= planned) { clearInterval(burstTimer); burstTimer = null; burst.running = false; }
    }, 5);
    burstTimer.unref?.();
    return { burst: { planned, targets: targets.length } };
  };

  const actions = {
    inbound: (b) => {
      if (typeof b.text !== 'string' || b.text === '') throw new HttpError(400, 'text is required');
      const conv = ctx.state.receive(b);
      const ig = conv.channel === 'instagram';
      const payload = {
        channel: conv.channel,
        fromPhone: ig ? '' : conv.customerPhone,
        from: ig ? conv.participantId : `${digits(conv.customerPhone)}@c.us`,
        body: b.text,
        participantId: ig ? conv.participantId : null,
      };
      live().emit('message', payload);
      return { emitted: 'message', payload };
    },
    draft: (b) => {
      const conv = conversationOf(b);
      const draft = ctx.state.makeDraft(conv, {
        text: typeof b.text === 'string' && b.text !== '' ? b.text : undefined, language: b.language,
        verdict: b.verdict, reasons: Array.isArray(b.reasons) ? b.reasons.map(String) : undefined,
        grounded: typeof b.grounded === 'boolean' ? b.grounded : undefined,
        strongMatch: typeof b.strongMatch === 'boolean' ? b.strongMatch : undefined,
      });
      const payload = { channel: conv.channel, customerPhone: conv.customerPhone, participantId: conv.participantId, mode: conv.mode, ...draft };
      live().emit('aiSuggestionReady', payload);
      return { emitted: 'aiSuggestionReady', payload };
    },
    autosent: (b) => {
      const conv = conversationOf(b);
      const text = typeof b.text === 'string' && b.text !== '' ? b.text : conv.pendingSuggestion?.text || ctx.state.answer(ctx.state.lastInbound(conv)).text;
      const m = ctx.state.autoSend(conv, text);
      const payload = { customerPhone: conv.customerPhone, text, sentAt: m.at };
      live().emit('aiAutoSent', payload);
      return { emitted: 'aiAutoSent', payload };
    },
    disconnect: () => { live().setLinked(false); return { emitted: 'authStatus', payload: 'disconnect' }; },
    ready: () => { live().setLinked(true); return { emitted: 'authStatus', payload: 'ready' }; },
    qr: async () => ({ emitted: 'qrCode', payload: { qrCode: (await live().pushQr()).qrCode } }),
    faults: (b) => ({ rule: ctx.faults.add(b) }),
    features: setFeatures,
    'ig-accounts': setIgAccounts,
    burst: startBurst,
  };

  return async function handle(req, res) {
    let status = 200;
    let body;
    try {
      const url = new URL(req.url, 'http://127.0.0.1');
      const name = url.pathname.replace(/^\/+|\/+$/g, '');
      if (req.method === 'GET' && name === '') {
        res.writeHead(200, { 'Content-Type': 'text/plain; charset=utf-8' });
        res.end(HELP);
        return;
      }
      if (name === 'requests' && req.method === 'GET') {
        const since = Number(url.searchParams.get('since') || 0);
        body = { requests: ctx.requests().filter((r) => r.seq > since) };
      } else if (name === 'requests' && req.method === 'DELETE') {
        ctx.clearRequests();
        body = { ok: true };
      } else if (name === 'faults' && req.method === 'GET') {
        body = { ok: true, rules: ctx.faults.list() };
      } else if (/^faults(\/\d+)?$/.test(name) && req.method === 'DELETE') {
        const id = name.includes('/') ? Number(name.split('/')[1]) : undefined;
        body = { ok: true, cleared: ctx.faults.clear(id) };
      } else if (name === 'burst' && req.method === 'GET') {
        body = { ok: true, burst };
      } else if (name === 'conversations' && req.method === 'GET') {
        const rows = ctx.state.listConversations('all', 1, ctx.state.conversations.length).data;
        for (const r of rows) {
          const conv = r.channel === 'instagram' ? ctx.state.findIg(r.conversationId) : ctx.state.findByPhone(r.customerPhone);
          r.messageCount = conv ? ctx.state.messagesOf(conv).length : 0;
        }
        body = { ok: true, rows };
      } else if (name === 'features' && req.method === 'GET') {
        body = { ok: true, features: featureView() };
      } else if (req.method === 'POST' && Object.hasOwn(actions, name)) {
        body = { ok: true, ...(await actions[name](await readJson(req))) };
      } else {
        throw new HttpError(404, `Unknown control call ${req.method} /${name}`);
      }
    } catch (e) {
      status = e instanceof HttpError ? e.status : 500;
      body = { ok: false, message: e.message };
    }
    const text = JSON.stringify(body);
    res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': Buffer.byteLength(text) });
    res.end(text);
  };
}

module.exports = { createControl };
