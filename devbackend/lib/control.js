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
GET /requests[?since=N] lists the API requests received; DELETE /requests forgets them.
`;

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
