'use strict';
// The HTTP API under "/api/": the session endpoints, the instance's endpoints (token in the query)
// and the direct calls that pass "instanceId" and "tokenId".
const http = require('http');
const { HttpError, digits } = require('./state');
const { parseMultipart } = require('./multipart');

const MAX_BODY = 30 * 1024 * 1024;

// The whole body, refused past the limit.
function readBody(req, limit = MAX_BODY) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (c) => {
      size += c.length;
      if (size > limit) {
        reject(new HttpError(413, 'The request body is too large'));
        req.destroy();
        return;
      }
      chunks.push(c);
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

// The parsed request: decoded path segments, ordered query pairs and body readers.
class ApiRequest {
  constructor(req, raw) {
    const url = new URL(req.url, 'http://127.0.0.1');
    this.method = req.method;
    this.rawPath = url.pathname;
    this.params = url.searchParams;
    this.queryPairs = [...url.searchParams];
    this.contentType = req.headers['content-type'] || '';
    this.raw = raw;
    this.segments = url.pathname.split('/').filter((s, i, all) => !(s === '' && (i === 0 || i === all.length - 1)))
      .map((s) => {
        try { return decodeURIComponent(s); } catch { throw new HttpError(400, 'Malformed path'); }
      });
    this._json = undefined;
    this._multipart = undefined;
  }

  q(name) {
    const v = this.params.get(name);
    return v === null ? undefined : v;
  }

  isJson() { return /^application\/json\b/i.test(this.contentType); }
  isMultipart() { return /^multipart\/form-data\b/i.test(this.contentType); }

  // The JSON object body; {} when none was sent.
  json() {
    if (this._json !== undefined) return this._json;
    if (!this.isJson() || this.raw.length === 0) return (this._json = {});
    let v;
    try { v = JSON.parse(this.raw.toString('utf8')); } catch { throw new HttpError(400, 'The body is not valid JSON'); }
    if (!v || typeof v !== 'object' || Array.isArray(v)) throw new HttpError(400, 'The body must be a JSON object');
    return (this._json = v);
  }

  multipart() {
    if (this._multipart !== undefined) return this._multipart;
    if (!this.isMultipart()) throw new HttpError(400, 'Expected a multipart/form-data body');
    try { this._multipart = parseMultipart(this.raw, this.contentType); } catch (e) { throw new HttpError(400, `Bad upload: ${e.message}`); }
    return this._multipart;
  }

  field(name) {
    return this.multipart().fields.find(([n]) => n === name)?.[1];
  }

  intQuery(name, fallback, { min = 1, max = Infinity } = {}) {
    const v = this.q(name);
    if (v === undefined || v === '') return fallback;
    if (!/^\d+$/.test(v)) throw new HttpError(400, `${name} must be a whole number`);
    return Math.min(max, Math.max(min, Number(v)));
  }

  // What the request log keeps: credentials blanked out, uploads summarised.
  summary() {
    const redact = (k, v) => (k === 'token' || k === 'tokenId' ? '[redacted]' : v);
    let body = null;
    try {
      if (this.isMultipart() && this.raw.length) {
        const m = this.multipart();
        body = { fields: m.fields.map(([k, v]) => [k, redact(k, v)]), files: m.files.map((f) => ({ field: f.field, fileName: f.fileName, type: f.type, size: f.data.length })) };
      } else if (this.isJson() && this.raw.length) {
        body = this.json();
      } else if (this.raw.length) {
        body = this.raw.toString('utf8').slice(0, 4096);
      }
    } catch {
      body = this.raw.toString('utf8').slice(0, 4096);
    }
    return { method: this.method, path: this.rawPath, query: this.queryPairs.map(([k, v]) => [k, redact(k, v)]), body };
  }
}

const ok = (body = {}) => ({ status: 200, body: { success: true, ...body } });
const created = (body = {}) => ({ status: 201, body: { success: true, ...body } });

// Routes under "/api/<instance id>/": [method, pattern, handler(state, request, params)].
function instanceRoutes(ctx) {
  const wa = (state, p) => {
    const conv = state.findByPhone(p.phone);
    if (!conv) throw new HttpError(404, 'Conversation not found');
    return conv;
  };
  const ig = (state, p) => {
    if (!state.features.instagram) throw new HttpError(404, 'Instagram is not enabled for this account');
    const conv = state.findIg(p.id);
    if (!conv) throw new HttpError(404, 'Conversation not found');
    return conv;
  };
  const limit = (r) => r.intQuery('limit', 50, { max: 200 });
  const sendChat = (isGroup) => (s, r) => {
    const body = r.json();
    const text = typeof body.message === 'string' ? body.message : '';
    if (text.trim() === '') throw new HttpError(400, 'The message is empty');
    const numbers = Array.isArray(body.numbers) ? body.numbers.map(String) : String(r.q('to') ?? '').split(',');
    if (isGroup) {
      const n = groupSend(s, numbers, text, 'TEXT');
      return ok({ message: `Message sent to ${n} group${n === 1 ? '' : 's'}` });
    }
    const n = s.sendToNumbers(numbers, text);
    return ok({ message: n === 1 ? 'Message sent successfully' : `Sending ${n} messages in the background` });
  };
  const sendDocument = (isGroup) => (s, r) => {
    const numbers = String(r.field('numbers') ?? '').split(',');
    const caption = r.field('caption') ?? '';
    const file = r.multipart().files.find((f) => f.field === 'file');
    if (!file) throw new HttpError(400, 'The file part is missing');
    const type = /^(image|video|audio)\//i.test(file.type) ? 'MEDIA' : 'DOCUMENT';
    const text = caption || file.fileName;
    if (isGroup) {
      const n = groupSend(s, numbers, text, type);
      return ok({ message: `File sent to ${n} group${n === 1 ? '' : 's'}` });
    }
    const n = s.sendToNumbers(numbers, text, { messageType: type, hasMedia: true });
    return ok({ message: n === 1 ? 'Document sent successfully' : `Sending the file to ${n} numbers in the background` });
  };
  const resolve = (find) => (s, r, p) => ok(s.resolveSuggestion(find(s, p), r.json()));
  const setMode = (find) => (s, r, p) => {
    const conv = find(s, p);
    s.setMode(conv, r.json().mode);
    return ok({ message: 'Mode updated', mode: conv.mode });
  };
  const markRead = (find) => (s, r, p) => {
    find(s, p).unreadCount = 0;
    return ok({ message: 'Marked as read' });
  };
  const remove = (find) => (s, r, p) => {
    s.deleteConversation(find(s, p));
    return ok({ message: 'Conversation deleted' });
  };

  return [
    ['GET', 'instance/qrCode', async (s) => ({ status: 200, body: await ctx.live.qrReply() })],

    // Conversations and AI drafts
    ['GET', 'conversations', (s, r) => {
      const page = r.intQuery('page', 1);
      const pageSize = r.intQuery('pageSize', 25, { max: 100 });
      const filter = r.q('filter') || 'all';
      if (!['all', 'unread'].includes(filter)) throw new HttpError(400, 'filter must be all or unread');
      const { total, data } = s.listConversations(filter, page, pageSize);
      return ok({ total, page, pageSize, data, ai: s.aiState() });
    }],
    ['GET', 'avatars', (s, r) => {
      const phones = String(r.q('phones') ?? '').split(',').map((x) => x.trim()).filter(Boolean);
      if (phones.length > 100) throw new HttpError(400, 'Ask for at most 100 phones at a time');
      const avatars = {};
      for (const p of phones) avatars[p] = s.findByPhone(p)?.avatarUrl ?? null;
      return ok({ avatars });
    }],
    ['GET', 'conversations/:phone/thread', (s, r, p) => ok(s.threadReply(wa(s, p), limit(r)))],
    ['POST', 'conversations/:phone/read', markRead(wa)],
    ['DELETE', 'conversations/:phone', remove(wa)],
    ['PUT', 'conversations/:phone/mode', setMode(wa)],
    ['POST', 'conversations/:phone/suggestion/resolve', resolve(wa)],
    ['POST', 'conversations/:phone/suggestion/regenerate', (s, r, p) => {
      const reply = s.regenerate(wa(s, p));
      return reply.skipped ? { status: 200, body: { success: false, ...reply } } : ok(reply);
    }],
    ['GET', 'ig/conversations/:id/thread', (s, r, p) => ok(s.threadReply(ig(s, p), limit(r)))],
    ['POST', 'ig/conversations/:id/read', markRead(ig)],
    ['DELETE', 'ig/conversations/:id', remove(ig)],
    ['PUT', 'ig/conversations/:id/mode', setMode(ig)],
    ['POST', 'ig/conversations/:id/suggestion/resolve', resolve(ig)],
    ['POST', 'ig/conversations/:id/reply', (s, r, p) => {
      const conv = ig(s, p);
      const { text, idempotencyKey } = r.json();
      if (typeof text !== 'string' || text.trim() === '') throw new HttpError(400, 'The reply is empty', { error: 'The reply is empty' });
      if (typeof idempotencyKey !== 'string' || idempotencyKey === '') throw new HttpError(400, 'idempotencyKey is required', { error: 'idempotencyKey is required' });
      const seen = s.idempotency.get(idempotencyKey);
      if (seen) return ok({ messageId: seen, duplicate: true });
      const m = s.appendMessage(conv, { direction: 'outbound', text, messageType: 'TEXT', status: 'SENT' });
      s.idempotency.set(idempotencyKey, m.id);
      return ok({ messageId: m.id });
    }],
    ['GET', 'ig/avatar', (s, r) => {
      const ref = r.q('ref') || '';
      const media = s.media.get(`ig-avatars/${ref}.png`);
      if (!media) throw new HttpError(404, 'No avatar');
      return { status: 200, raw: media.data, type: media.type };
    }],

    // Sends
    ['POST', 'messages/chat', sendChat(false)],
    ['POST', 'messages/group', sendChat(true)],
    ['POST', 'messages/document', sendDocument(false)],
    ['POST', 'messages/group/document', sendDocument(true)],

    // AI, knowledge, profile, webhook, Instagram accounts
    ['GET', 'company-profile', (s) => ok(s.profileReply())],
    ['PUT', 'company-profile', (s, r) => ok(s.saveProfile(r.json()))],
    ['GET', 'knowledge/summary', (s) => ok(s.knowledgeSummary())],
    ['GET', 'knowledge', (s, r) => ok(s.listKnowledge(r.q('type') || '', r.intQuery('page', 1), r.intQuery('pageSize', 50, { max: 100 })))],
    ['POST', 'knowledge', (s, r) => created({ message: 'Saved to knowledge base', item: s.itemReply(s.createKnowledge(r.json())) })],
    ['PUT', 'knowledge/:id', (s, r, p) => ok({ message: 'Item updated', item: s.itemReply(s.updateKnowledge(p.id, r.json())) })],
    ['DELETE', 'knowledge/:id', (s, r, p) => { s.deleteKnowledge(p.id); return ok({ message: 'Item deleted' }); }],
    ['POST', 'knowledge/:id/images', (s, r, p) => {
      const file = r.multipart().files.find((f) => f.field === 'image');
      return created({ message: 'Photo added', item: s.itemReply(s.addKnowledgeImage(p.id, file)) });
    }],
    ['DELETE', 'knowledge/:id/images', (s, r, p) => ok({ message: 'Photo removed', item: s.itemReply(s.removeKnowledgeImage(p.id, r.json().key)) })],
    ['POST', 'ai/test', (s, r) => {
      const q = r.json().q;
      if (typeof q !== 'string' || q.trim() === '') throw new HttpError(400, 'Ask a question');
      if (s.aiTestSkipped) return ok({ skipped: s.aiTestSkipped });
      const started = Date.now();
      const a = s.answer(q);
      return ok({
        noKnowledge: a.noKnowledge, reply: a.noKnowledge ? '' : a.text, language: a.language, grounded: a.grounded,
        retrieval: { items: a.knowledgeItemsUsed, topScore: a.topScore, strongMatch: a.strongMatch },
        gate: a.safety, latencyMs: Date.now() - started + 180,
      });
    }],
    ['GET', 'webhook', (s) => ok({ webhookUrl: s.webhookUrl })],
    ['POST', 'webhook', (s, r) => {
      const url = r.json().webhookUrl;
      if (url === undefined || url === null || url === '') {
        s.webhookUrl = null;
        return ok({ message: 'Webhook cleared', webhookUrl: null });
      }
      let parsed;
      try { parsed = new URL(String(url)); } catch { throw new HttpError(400, 'The webhook URL is not valid'); }
      if (!['http:', 'https:'].includes(parsed.protocol)) throw new HttpError(400, 'The webhook URL must start with http:// or https://');
      s.webhookUrl = String(url).trim();
      return ok({ message: 'Webhook saved', webhookUrl: s.webhookUrl });
    }],
    ['GET', 'ig/accounts', (s) => {
      if (!s.features.instagram) throw new HttpError(404, 'Instagram is not enabled for this account');
      return ok({ accounts: s.igAccounts.map((a) => ({ ...a })) });
    }],
    ['DELETE', 'ig/accounts/:id', (s, r, p) => {
      if (!s.features.instagram) throw new HttpError(404, 'Instagram is not enabled for this account');
      const before = s.igAccounts.length;
      s.igAccounts = s.igAccounts.filter((a) => a.id !== p.id);
      if (s.igAccounts.length === before) throw new HttpError(404, 'Account not found');
      return ok({ message: 'Account disconnected' });
    }],

    // Broadcast lists, campaigns, reputation
    ['GET', 'contact-groups', (s, r) => {
      const page = r.intQuery('page', 1);
      const pageSize = r.intQuery('pageSize', 50, { max: 100 });
      return ok({ total: s.lists.length, page, pageSize, data: s.lists.slice((page - 1) * pageSize, page * pageSize).map((l) => s.listRow(l, false)) });
    }],
    ['GET', 'contact-groups/:id', (s, r, p) => ok({ group: s.listRow(s.findList(p.id), true) })],
    ['POST', 'contact-groups', (s, r) => ({ status: 201, body: s.createList(r.json()) })],
    ['PUT', 'contact-groups/:id', (s, r, p) => {
      const list = s.findList(p.id);
      const { name, description } = r.json();
      if (typeof name !== 'string' || name.trim() === '') throw new HttpError(400, 'A list needs a name');
      if (s.lists.some((l) => l !== list && l.name.toLowerCase() === name.trim().toLowerCase())) throw new HttpError(409, `A list named "${name.trim()}" already exists`);
      list.name = name.trim();
      if (typeof description === 'string') list.description = description.trim();
      return ok({ message: 'List updated', group: s.listRow(list, true) });
    }],
    ['DELETE', 'contact-groups/:id', (s, r, p) => {
      const list = s.findList(p.id);
      s.lists = s.lists.filter((l) => l !== list);
      return ok({ message: 'List deleted' });
    }],
    ['POST', 'contact-groups/:id/members', (s, r, p) => {
      const list = s.findList(p.id);
      const { numbers } = r.json();
      if (typeof numbers !== 'string') throw new HttpError(400, 'numbers must be a text, one number per line');
      return ok({ message: 'Members added', ...s.addMembers(list, numbers), memberCount: list.members.length });
    }],
    ['DELETE', 'contact-groups/:id/members', (s, r, p) => {
      const list = s.findList(p.id);
      const { numbers } = r.json();
      if (!Array.isArray(numbers)) throw new HttpError(400, 'numbers must be a list');
      const gone = new Set(numbers.map(digits));
      const before = list.members.length;
      list.members = list.members.filter((m) => !gone.has(digits(m)));
      return ok({ message: 'Members removed', removed: before - list.members.length, memberCount: list.members.length });
    }],
    ['POST', 'contact-groups/:id/send', (s, r, p) => {
      const list = s.findList(p.id);
      const { message } = r.json();
      if (typeof message !== 'string' || message.trim() === '') throw new HttpError(400, 'The message is empty');
      if (list.members.length === 0) throw new HttpError(400, 'This list has no members');
      const n = s.sendToNumbers(list.members, message);
      return ok({ message: `Sending to ${n} member${n === 1 ? '' : 's'} in the background` });
    }],
    ['POST', 'contact-groups/:id/send-media', (s, r, p) => {
      const list = s.findList(p.id);
      const file = r.multipart().files.find((f) => f.field === 'file');
      if (!file) throw new HttpError(400, 'The file part is missing');
      if (list.members.length === 0) throw new HttpError(400, 'This list has no members');
      const type = /^(image|video|audio)\//i.test(file.type) ? 'MEDIA' : 'DOCUMENT';
      const n = s.sendToNumbers(list.members, r.field('caption') || file.fileName, { messageType: type, hasMedia: true });
      return ok({ message: `Sending the file to ${n} member${n === 1 ? '' : 's'} in the background` });
    }],
    ['GET', 'campaigns', (s) => {
      if (!s.features.campaigns) throw new HttpError(404, 'Campaigns are not enabled for this account');
      return ok({ campaigns: s.campaignList() });
    }],
    ['POST', 'campaigns/preview', (s, r) => {
      const { numbers, messageType, message, hasMedia } = r.json();
      if (!Array.isArray(numbers) || numbers.length === 0) throw new HttpError(400, 'numbers must be a non-empty list');
      if (!['TEXT', 'DOCUMENT'].includes(messageType)) throw new HttpError(400, 'messageType must be TEXT or DOCUMENT');
      return ok(s.preview(numbers.map(String), String(message ?? ''), hasMedia === true));
    }],
    ['POST', 'campaigns/:id/:action', (s, r, p) => ok(s.campaignAction(p.id, p.action))],
    ['POST', 'contacts/reputation', (s, r) => {
      const { phones } = r.json();
      if (!Array.isArray(phones)) throw new HttpError(400, 'phones must be a list');
      const bands = {};
      for (const ph of phones) bands[String(ph)] = s.band(ph);
      return ok({ bands });
    }],

    // WhatsApp groups, analytics
    ['GET', 'groups', (s, r) => {
      const page = r.intQuery('page', 1);
      const pageSize = r.intQuery('pageSize', 100, { max: 100 });
      return ok({ total: s.groups.length, groupDetails: s.groups.slice((page - 1) * pageSize, page * pageSize) });
    }],
    ['GET', 'analytics/summary', (s, r) => ok(analytics(s, r.q('from'), r.q('to')))],
  ];
}

function groupId(g) {
  return typeof g.id === 'object' && g.id ? g.id._serialized : g.id;
}

// Group ids come as sent by the wizard ("…@g.us") or stripped by the bulk send.
function groupSend(s, ids, text, messageType) {
  const wanted = ids.map((x) => x.trim()).filter(Boolean);
  if (wanted.length === 0) throw new HttpError(400, 'No groups given');
  const found = wanted.map((w) => s.groups.find((g) => groupId(g) === w || groupId(g).replace(/@g\.us$/, '') === w));
  if (found.some((g) => !g)) throw new HttpError(404, 'Unknown WhatsApp group');
  for (const g of found) s.addReport(groupId(g), text, messageType);
  return found.length;
}

const pad = (n, w = 2) => String(n).padStart(w, '0');
const ymd = (d) => `${pad(d.getFullYear(), 4)}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

function parseLocal(text, name) {
  const m = /^(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2})(?::(\d{2}))?)?$/.exec(text);
  if (!m) throw new HttpError(400, `${name} must be yyyy-MM-dd or yyyy-MM-ddTHH:mm:ss`, { success: false });
  const d = new Date(+m[1], +m[2] - 1, +m[3], +(m[4] || 0), +(m[5] || 0), +(m[6] || 0));
  if (Number.isNaN(d.getTime()) || d.getMonth() !== +m[2] - 1) throw new HttpError(400, `${name} is not a real date`, { success: false });
  return d;
}

const isSent = (st) => ['SENT', 'DELIVERED', 'READ'].includes(st);
const isFailed = (st) => ['ERROR', 'FAILED', 'UNDELIVERED'].includes(st);

function analytics(s, fromText, toText) {
  const now = new Date(s.now());
  const to = toText ? parseLocal(toText, 'to') : new Date(now.getFullYear(), now.getMonth(), now.getDate(), 23, 59, 59);
  const from = fromText ? parseLocal(fromText, 'from') : new Date(to.getFullYear(), to.getMonth(), to.getDate() - 29);
  if (from > to) throw new HttpError(400, 'from is after to', { success: false });
  const rows = s.reports.filter((r) => { const t = new Date(r.createdAt); return t >= from && t <= to; });
  const totals = { total: rows.length, sent: 0, failed: 0, pending: 0, successRate: 0 };
  const daily = new Map();
  for (let d = new Date(from.getFullYear(), from.getMonth(), from.getDate()); d <= to && daily.size < 400; d.setDate(d.getDate() + 1)) {
    daily.set(ymd(d), { date: ymd(d), total: 0, sent: 0, failed: 0 });
  }
  const hourly = Array.from({ length: 24 }, (_, hour) => ({ hour, total: 0, sent: 0, failed: 0 }));
  for (const r of rows) {
    const t = new Date(r.createdAt);
    const day = daily.get(ymd(t));
    const hour = hourly[t.getHours()];
    for (const bucket of [totals, day, hour].filter(Boolean)) {
      if (bucket !== totals) bucket.total += 1;
      if (isSent(r.status)) bucket.sent += 1;
      else if (isFailed(r.status)) bucket.failed += 1;
      else if (bucket === totals) bucket.pending += 1;
    }
  }
  totals.successRate = totals.total ? Math.round((totals.sent / totals.total) * 1000) / 10 : 0;
  const peak = hourly.reduce((best, h) => (h.total > best.total ? h : best), { hour: null, total: 0 });
  const tz = Intl.DateTimeFormat().resolvedOptions().timeZone || 'UTC';
  return {
    range: { from: fromText || ymd(from), to: toText || ymd(to), tz },
    totals, daily: [...daily.values()], hourly, peakHour: peak.hour,
  };
}

// The calls outside an instance's path that carry credentials, and where they carry them.
const TOP_LEVEL_CREDENTIALS = {
  'customer-delete-account': (r) => [r.q('instanceId'), r.q('token')],
  'all-contacts': (r) => [r.q('instanceId'), r.q('tokenId')],
  'schedule-messages': (r) => [r.q('instanceId'), r.q('tokenId')],
  'message-reports': (r) => [r.q('instanceId'), r.q('tokenId')],
  'schedule-message': (r) => [r.field('instanceId'), r.field('token')],
};
const OPEN_CALLS = new Set(['validate-instance', 'admin-message']);

// Whether a request carries the instance's credentials (calls open to all always do).
function admitted(s, r) {
  const name = r.segments[1];
  if (OPEN_CALLS.has(name)) return true;
  try {
    const [id, token] = TOP_LEVEL_CREDENTIALS[name]?.(r) ?? [name, r.q('token')];
    s.checkCredentials(id, token);
    return true;
  } catch {
    return false;
  }
}

// The path a failure rule is matched against: under the instance, or under /api/ for the calls
// outside it.
function rulePath(r) {
  const name = r.segments[1];
  return OPEN_CALLS.has(name) || TOP_LEVEL_CREDENTIALS[name] ? r.segments.slice(1) : r.segments.slice(2);
}

// The routes outside an instance's path.
async function topLevel(ctx, s, r) {
  const name = r.segments[1];
  const creds = () => s.checkCredentials(...TOP_LEVEL_CREDENTIALS[name](r));
  const page = () => r.intQuery('page', 1);

  if (name === 'validate-instance' && r.method === 'GET' && r.segments.length === 2) {
    const id = r.q('instanceId'), token = r.q('token');
    if (!id || !token) return { status: 400, body: { success: false, message: 'instanceId and token are required' } };
    if (id !== s.instance.id || !s.tokenMatches(token)) {
      return { status: 401, body: { success: false, message: 'Invalid instance id or token', data: { status: 'invalid', isDeactivated: false } } };
    }
    return ok({ message: 'Instance is valid', data: { status: 'valid', isDeactivated: s.instance.deleted, instanceId: s.instance.id } });
  }
  if (name === 'admin-message' && r.method === 'GET' && r.segments.length === 2) {
    return ok({ data: s.adminMessage });
  }
  if (name === 'customer-delete-account' && r.method === 'GET' && r.segments.length === 2) {
    creds();
    s.instance.deleted = true;
    ctx.live.accountDeleted();
    return ok({ message: 'Your account has been deleted' });
  }
  if (name === 'all-contacts' && r.method === 'GET' && r.segments.length === 2) {
    creds();
    const pageSize = r.intQuery('pageSize', 25, { max: 100 });
    const sort = r.q('sort'), order = r.q('order');
    if (sort !== undefined && !['name', 'username'].includes(sort)) throw new HttpError(400, 'sort must be name or username');
    if (order !== undefined && !['asc', 'desc'].includes(order)) throw new HttpError(400, 'order must be asc or desc');
    const { total, data } = s.listContacts({ search: r.q('strSearch'), sort, order, page: page(), pageSize });
    return { status: 200, body: { total, page: page(), pageSize, result: data.length, message: 'Contacts fetched', data } };
  }
  if (name === 'schedule-message' && r.method === 'POST' && r.segments.length === 2) {
    creds();
    const row = s.addSchedule(r.multipart().fields, r.multipart().files);
    return ok({ message: 'Message scheduled successfully', data: row });
  }
  if (name === 'schedule-messages' && r.method === 'GET' && r.segments.length === 2) {
    creds();
    const pageSize = 10;
    const rows = s.schedules.slice((page() - 1) * pageSize, page() * pageSize);
    return { status: 200, body: { total: s.schedules.length, page: page(), pageSize, result: rows.length, message: 'Scheduled messages fetched', data: rows } };
  }
  if (name === 'schedule-messages' && r.method === 'DELETE' && r.segments.length === 3) {
    creds();
    const before = s.schedules.length;
    s.schedules = s.schedules.filter((x) => x._id !== r.segments[2]);
    if (s.schedules.length === before) throw new HttpError(404, 'Scheduled message not found');
    return ok({ message: 'Scheduled message deleted' });
  }
  if (name === 'message-reports' && r.method === 'GET' && r.segments.length === 2) {
    creds();
    const pageSize = r.intQuery('pageSize', 25, { max: 100 });
    const start = r.q('startDate') ? parseLocal(r.q('startDate'), 'startDate') : null;
    const end = r.q('endDate') ? parseLocal(r.q('endDate'), 'endDate') : null;
    if (end) end.setHours(23, 59, 59, 999);
    const status = r.q('status'), type = r.q('messageType');
    const rows = s.reports.filter((x) => {
      const t = new Date(x.createdAt);
      return (!start || t >= start) && (!end || t <= end) && (!status || x.status === status) && (!type || x.messageType === type);
    });
    const data = rows.slice((page() - 1) * pageSize, page() * pageSize).map((x) => s.reportRow(x));
    return { status: 200, body: { total: rows.length, page: page(), pageSize, result: data.length, message: 'Reports fetched', data } };
  }
  return null;
}

function compile(routes) {
  return routes.map(([method, pattern, handler]) => ({ method, parts: pattern.split('/'), handler }));
}

function match(route, method, segments) {
  if (route.method !== method || route.parts.length !== segments.length) return null;
  const params = {};
  for (let i = 0; i < segments.length; i++) {
    const part = route.parts[i];
    if (part.startsWith(':')) params[part.slice(1)] = segments[i];
    else if (part !== segments[i]) return null;
  }
  return params;
}

function createApi(ctx) {
  const routes = compile(instanceRoutes(ctx));

  async function dispatch(r) {
    const s = ctx.state;
    if (r.segments[0] !== 'api' || r.segments.length < 2) throw new HttpError(404, `Cannot ${r.method} ${r.rawPath}`);
    const top = await topLevel(ctx, s, r);
    if (top) return top;
    const rest = r.segments.slice(2);
    let found = null;
    for (const route of routes) {
      const params = match(route, r.method, rest);
      if (params) { found = { route, params }; break; }
    }
    if (!found) throw new HttpError(404, `Cannot ${r.method} ${r.rawPath}`);
    s.checkCredentials(r.segments[1], r.q('token'));
    return found.route.handler(s, r, found.params);
  }

  // A failure rule's answer: its status and body, or the usual answer after its wait; none for a
  // dropped connection.
  async function injected(rule, r) {
    if (rule.hangMs) await new Promise((done) => setTimeout(done, rule.hangMs));
    if (rule.drop) return null;
    if (rule.status === undefined) return dispatch(r);
    const body = rule.body === undefined ? { success: rule.status < 400, message: http.STATUS_CODES[rule.status] || 'Injected answer' } : rule.body;
    if (typeof body === 'string') return { status: rule.status, raw: Buffer.from(body), type: 'text/plain; charset=utf-8' };
    return { status: rule.status, body };
  }

  // Answers one request under /api/ and records it for the control port.
  return async function handle(req, res) {
    const seq = ctx.nextSeq();
    let r = null;
    let reply;
    let rule = null;
    try {
      const raw = await readBody(req);
      r = new ApiRequest(req, raw);
      rule = r.segments[0] === 'api' && r.segments.length >= 2 ? ctx.faults.take(r.method, rulePath(r), () => admitted(ctx.state, r)) : null;
      reply = rule ? await injected(rule, r) : await dispatch(r);
      if (reply === null) {
        req.socket.destroy();
        ctx.record({ seq, ...r.summary(), status: 0, fault: rule.id });
        return;
      }
    } catch (e) {
      if (e instanceof HttpError) reply = { status: e.status, body: { success: false, message: e.message, ...e.extra } };
      else {
        console.error(`devbackend: ${req.method} ${String(req.url).split('?')[0]} failed: ${e.stack || e}`);
        reply = { status: 500, body: { success: false, message: 'Internal server error' } };
      }
    }
    if (!res.headersSent) {
      if (reply.raw) {
        res.writeHead(reply.status, { 'Content-Type': reply.type, 'Content-Length': reply.raw.length, 'Cache-Control': 'no-store' });
        res.end(reply.raw);
      } else {
        const text = JSON.stringify(reply.body);
        res.writeHead(reply.status, { 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': Buffer.byteLength(text) });
        res.end(text);
      }
    }
    const entry = r ? r.summary() : { method: req.method, path: String(req.url).split('?')[0], query: [], body: null };
    ctx.record({ seq, ...entry, status: reply.status, ...(rule ? { fault: rule.id } : {}) });
  };
}

module.exports = { createApi, readBody };
