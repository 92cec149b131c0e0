'use strict';
// The backend's data, held in memory for the life of the process and seeded from the demo data
// file. Seed times are given as minutes before start ("minutesAgo") so the demo always looks fresh.
const crypto = require('crypto');
const fs = require('fs');
const { avatarPng, swatchPng } = require('./images');
const { generate, threadFor } = require('./generate');

const MODES = ['off', 'suggest', 'auto', 'human'];
const KNOWLEDGE_TYPES = ['business_info', 'product', 'faq', 'policy', 'example_reply', 'offer', 'handoff_rule'];
const KNOWLEDGE_CAP = 500;
const MAX_PHOTOS = 5;
const PROFILE_KEYS = ['businessName', 'industry', 'country', 'city', 'timezone', 'languageDefault', 'toneOfVoice',
  'businessDescription', 'address', 'workingHours', 'phone', 'website', 'socialLinks', 'handoffPhone', 'handoffMessage'];
const COLD_DAILY_CAP = 25;
// Words that say nothing about what a customer asks for.
const STOP_WORDS = new Set(['the', 'and', 'you', 'your', 'are', 'have', 'has', 'can', 'could', 'would', 'what', 'how',
  'for', 'with', 'does', 'did', 'any', 'there', 'this', 'that', 'from', 'please', 'hello', 'thanks', 'thank', 'want',
  'need', 'like', 'about', 'will', 'still', 'هل', 'يوجد', 'عندكم', 'لديكم', 'ممكن', 'مرحبا', 'السلام', 'عليكم']);

const digits = (v) => String(v ?? '').replace(/\D/g, '');
// Broadcast list members are stored as contact usernames are, digits only, so that the contact
// picker, which compares numbers as it reads usernames, ticks the members it lists.
const memberForm = digits;
const iso = (ms) => new Date(ms).toISOString();
const newId = (prefix) => `${prefix}${crypto.randomBytes(6).toString('hex')}`;
const hasArabic = (t) => /[\u0590-\u05FF\u0600-\u06FF\u0750-\u077F\u08A0-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFF]/.test(t || '');
const clone = (v) => (v === undefined ? undefined : JSON.parse(JSON.stringify(v)));

class HttpError extends Error {
  constructor(status, message, extra = {}) {
    super(message);
    this.status = status;
    this.extra = extra;
  }
}

const LABELS = {
  subject: { address: 'Address', branches: 'Branches', hours: 'Working hours', contact: 'Contact', parking: 'Parking', visit_policy: 'Visit policy' },
  policyType: { refund: 'Refund', cancellation: 'Cancellation', booking: 'Booking', warranty: 'Warranty', payment: 'Payment', delivery: 'Delivery' },
  trigger: { angry: 'Customer is angry', asks_human: 'Customer asks for a human', sensitive: 'Sensitive topic', price_unclear: 'Price is unclear', no_knowledge: 'No matching knowledge' },
};

// What a knowledge item must hold to be of use, and how its list lines read. A value outside a
// vocabulary reads as the console's form reads it (its default), never as a raw key.
const KNOWLEDGE_SHAPES = {
  business_info: { required: ['value'], title: (s) => LABELS.subject[s.subject] || 'Business info', content: (s) => s.value },
  product: { required: ['name'], title: (s) => s.name, content: (s) => [s.description, s.price && `${s.price} ${s.currency || ''}`.trim()].filter(Boolean).join(' — ') },
  faq: { required: ['question', 'answer'], title: (s) => s.question, content: (s) => s.answer },
  policy: { required: ['text'], title: (s) => `${LABELS.policyType[s.policyType] || 'General'} policy`, content: (s) => s.text },
  example_reply: { required: ['customerQuestion', 'idealReply'], title: (s) => s.customerQuestion, content: (s) => s.idealReply },
  offer: { required: ['offerName'], title: (s) => s.offerName, content: (s) => s.description },
  handoff_rule: { required: ['trigger'], title: (s) => LABELS.trigger[s.trigger] || LABELS.trigger.asks_human, content: (s) => [s.action, s.note].filter(Boolean).join(' — ') },
};

class State {
  constructor(seed, { publicOrigin, campaignPaceMs = 1500, now = Date.now }) {
    this.now = now;
    this.publicOrigin = publicOrigin;
    this.campaignPaceMs = campaignPaceMs;
    const t0 = now();
    const at = (minutesAgo) => iso(t0 - (Number(minutesAgo) || 0) * 60000);
    this.at = at;

    this.instance = { id: String(seed.instance.id), token: String(seed.instance.token), deleted: false };
    this.adminMessage = seed.adminMessage ?? '';
    this.features = { campaigns: true, instagram: true, photos: true, ...(seed.features || {}) };
    // Switched from the control port: the active-item count the knowledge gate is told (none: the
    // real count) and the reason the AI test page is told the test was skipped (none: it runs).
    this.knowledgeGateCount = null;
    this.aiTestSkipped = null;
    this.ai = { enabled: true, autoReplyEnabled: false, autoReplyAvailable: true, ...(seed.ai || {}) };
    this.autoReplyAcknowledgedAt = seed.autoReplyAcknowledgedAt ?? null;
    this.profile = {};
    for (const k of PROFILE_KEYS) this.profile[k] = clone(seed.profile?.[k]) ?? (k === 'workingHours' || k === 'socialLinks' ? [] : '');
    this.webhookUrl = seed.webhookUrl || null;
    this.media = new Map(); // path under /media/ -> { type, data }
    this.idempotency = new Map();

    this.conversations = (seed.conversations || []).map((c) => this._seedConversation(c, at));
    this._phoneIndex = null;
    this.contacts = clone(seed.contacts || []);
    this._contactOrders = new Map();
    this.excluded = new Set((seed.excludedPhones || []).map(digits));
    this.groups = clone(seed.groups || []);
    this.lists = (seed.broadcastLists || []).map((l) => ({
      _id: l._id || newId('bl_'), name: l.name, description: l.description || '',
      members: (l.members || []).map(memberForm), createdAt: at(l.minutesAgo),
    }));
    this.knowledge = (seed.knowledge || []).map((k) => this._seedKnowledge(k, at));
    this.igAccounts = clone(seed.igAccounts || []);
    this.reports = (seed.reports || []).map((r) => ({
      messageId: r.messageId || newId('msg_'), recipient: String(r.recipient), message: r.message ?? '',
      status: r.status || 'SENT', messageType: r.messageType || 'TEXT', createdAt: at(r.minutesAgo),
      deliveryTimestamp: r.status === 'PENDING' ? null : at(Math.max(0, (r.minutesAgo || 0) - 1)),
      errorMessage: r.errorMessage ?? null,
    }));
    this.campaigns = (seed.campaigns || []).map((c) => ({
      id: c.id || newId('cmp_'), messageType: c.messageType || 'TEXT', status: c.status || 'queued', pauseReason: c.pauseReason || '',
      recipientsTotal: c.recipientsTotal || 0, sentCount: c.sentCount || 0, failedCount: c.failedCount || 0,
      skippedCount: c.skippedCount || 0, excludedCount: c.excludedCount || 0, coldCount: c.coldCount || 0,
      dripProjectedDays: c.dripProjectedDays || 0, contentForcedDrip: c.contentForcedDrip === true,
      contentRiskReason: c.contentRiskReason || '', createdAt: at(c.minutesAgo), lastTick: t0,
    }));
    this.schedules = (seed.schedules || []).map((s) => ({
      _id: s._id || newId('sch_'), recurrence: clone(s.recurrence), messageTo: (s.messageTo || []).map(String),
      timezone: s.timezone || 'UTC', message: s.message ?? '', messageType: s.messageType || 'M', captions: [], docs: [],
      createdAt: at(s.minutesAgo),
    }));
  }

  // The demo data file, with generated records after its own when `generate` gives counts.
  static load(file, { generate: counts, seed = 1, ...options }) {
    const data = JSON.parse(fs.readFileSync(file, 'utf8'));
    if (!counts) return new State(data, options);
    for (const [key, rows] of Object.entries(generate(counts, seed))) data[key] = [...(data[key] || []), ...rows];
    const state = new State(data, options);
    state.reports.sort((a, b) => (a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0));
    return state;
  }

  // ---- credentials -------------------------------------------------------------------------

  tokenMatches(token) {
    const a = Buffer.from(String(token ?? ''));
    const b = Buffer.from(this.instance.token);
    return a.length === b.length && crypto.timingSafeEqual(a, b);
  }

  // Throws the refusal a real backend gives for a missing or wrong pair.
  checkCredentials(instanceId, token) {
    if (token === undefined || token === null || token === '') throw new HttpError(401, 'Missing token');
    if (instanceId !== this.instance.id || !this.tokenMatches(token)) throw new HttpError(401, 'Invalid instance id or token');
    if (this.instance.deleted) throw new HttpError(403, 'This account has been deleted');
  }

  maskedToken() {
    return `••••${this.instance.token.slice(-4)}`;
  }

  // ---- media ---------------------------------------------------------------------------------

  mediaUrl(path) {
    return `${this.publicOrigin}/media/${path.split('/').map(encodeURIComponent).join('/')}`;
  }

  putMedia(path, type, data) {
    this.media.set(path, { type, data });
    return this.mediaUrl(path);
  }

  // ---- conversations -------------------------------------------------------------------------

  _seedConversation(c, at) {
    const ig = c.channel === 'instagram';
    const conv = {
      channel: ig ? 'instagram' : 'whatsapp',
      customerPhone: ig ? '' : String(c.customerPhone),
      customerName: c.customerName ?? null,
      mode: MODES.includes(c.mode) ? c.mode : 'suggest',
      status: c.status || 'open',
      unreadCount: c.unreadCount || 0,
      lastAiAction: c.lastAiAction || (c.pendingSuggestion ? 'suggested' : 'none'),
      pendingSuggestion: c.pendingSuggestion ? this._draft(c.pendingSuggestion) : null,
      conversationId: ig ? String(c.conversationId) : null,
      participantId: ig ? String(c.participantId) : null,
      participantHandle: c.participantHandle ?? null,
      displayName: c.displayName ?? null,
      avatarRef: null,
      channelAccountId: c.channelAccountId ?? null,
      threadId: c.threadId ?? null,
      avatarUrl: null,
      // A generated conversation's thread is made when first read (messagesOf); until then its
      // row comes from `generated`.
      messages: c.generated ? null : this._seedMessages(c.messages || [], at),
      generated: c.generated ? { ...c.generated, lastAt: at(c.generated.minutesAgo), lastInboundAt: at(c.generated.inboundMinutesAgo) } : null,
    };
    if (c.avatarColor) {
      const png = avatarPng(c.avatarColor);
      if (ig) {
        conv.avatarRef = `igav_${conv.participantId}`;
        this.media.set(`ig-avatars/${conv.avatarRef}.png`, { type: 'image/png', data: png });
      } else {
        conv.avatarUrl = this.putMedia(`avatars/${digits(conv.customerPhone)}.png`, 'image/png', png);
      }
    }
    return conv;
  }

  _seedMessages(messages, at) {
    return messages.map((m) => ({
      id: newId('m_'), direction: m.direction === 'outbound' ? 'outbound' : 'inbound', text: m.text ?? '',
      messageType: m.messageType || (m.direction === 'outbound' ? 'TEXT' : 'conversation'), hasMedia: m.hasMedia === true,
      status: m.status || (m.direction === 'outbound' ? 'READ' : 'received'), at: at(m.minutesAgo),
    })).sort((a, b) => a.at.localeCompare(b.at));
  }

  messagesOf(conv) {
    if (conv.messages === null) {
      conv.messages = this._seedMessages(threadFor(conv.generated), this.at);
      conv.generated = null;
    }
    return conv.messages;
  }

  lastMessageOf(conv) {
    if (conv.messages) return conv.messages[conv.messages.length - 1];
    const g = conv.generated;
    return { text: g.lastText, at: g.lastAt, direction: g.lastDirection, hasMedia: false };
  }

  lastInboundAt(conv) {
    if (!conv.messages) return conv.generated.lastInboundAt;
    for (let i = conv.messages.length - 1; i >= 0; i--) if (conv.messages[i].direction === 'inbound') return conv.messages[i].at;
    return null;
  }

  rowOf(conv) {
    const last = this.lastMessageOf(conv);
    return {
      customerPhone: conv.customerPhone,
      customerName: conv.customerName,
      lastMessage: last ? last.text || (last.hasMedia ? '📎 Attachment' : '') : '',
      lastMessageAt: last ? last.at : null,
      lastMessageDirection: last ? last.direction : 'inbound',
      mode: conv.mode,
      status: conv.status,
      unreadCount: conv.unreadCount,
      lastAiAction: conv.lastAiAction,
      pendingSuggestion: clone(conv.pendingSuggestion),
      channel: conv.channel,
      conversationId: conv.conversationId,
      participantId: conv.participantId,
      participantHandle: conv.participantHandle,
      displayName: conv.displayName,
      avatarRef: conv.avatarRef,
      channelAccountId: conv.channelAccountId,
      threadId: conv.threadId,
    };
  }

  listConversations(filter, page, pageSize) {
    let rows = this.conversations;
    if (filter === 'unread') rows = rows.filter((c) => c.unreadCount > 0);
    const keyed = rows.map((c) => [this.lastMessageOf(c)?.at || '', c]);
    keyed.sort((a, b) => (a[0] < b[0] ? 1 : a[0] > b[0] ? -1 : 0));
    return { total: keyed.length, data: keyed.slice((page - 1) * pageSize, page * pageSize).map(([, c]) => this.rowOf(c)) };
  }

  // A WhatsApp conversation by the phone as the console holds it, or by its digits.
  findByPhone(phone) {
    if (!this._phoneIndex) {
      this._phoneIndex = new Map();
      for (const c of this.conversations) {
        if (c.channel === 'instagram') continue;
        const d = digits(c.customerPhone);
        if (!this._phoneIndex.has(d)) this._phoneIndex.set(d, c);
      }
    }
    const d = digits(phone);
    return d ? this._phoneIndex.get(d) || null : null;
  }

  findIg(conversationId) {
    return this.conversations.find((c) => c.channel === 'instagram' && c.conversationId === conversationId) || null;
  }

  findIgByParticipant(participantId) {
    return this.conversations.find((c) => c.channel === 'instagram' && c.participantId === participantId) || null;
  }

  threadReply(conv, limit) {
    return {
      data: this.messagesOf(conv).slice(-limit).map(({ id, ...m }) => ({ id, ...m })),
      conversation: { mode: conv.mode, lastAiAction: conv.lastAiAction, pendingSuggestion: clone(conv.pendingSuggestion) },
      ai: this.aiState(),
    };
  }

  appendMessage(conv, message) {
    const m = { id: newId('m_'), hasMedia: false, at: iso(this.now()), ...message };
    this.messagesOf(conv).push(m);
    return m;
  }

  // A customer wrote: the message joins the thread (a first message opens a conversation).
  receive({ phone, conversationId, text, name }) {
    let conv;
    if (conversationId !== undefined) {
      conv = this.findIg(String(conversationId)) || this.findIgByParticipant(String(conversationId));
      if (!conv) throw new HttpError(404, `No Instagram conversation "${conversationId}"`);
    } else {
      if (digits(phone).length < 7) throw new HttpError(400, 'phone needs at least 7 digits');
      conv = this.findByPhone(String(phone));
      if (!conv) {
        conv = this._seedConversation({ channel: 'whatsapp', customerPhone: String(phone), customerName: name ?? null }, () => iso(this.now()));
        this.conversations.push(conv);
        this._phoneIndex = null;
      }
    }
    this.appendMessage(conv, { direction: 'inbound', text, messageType: 'conversation', status: 'received' });
    conv.unreadCount += 1;
    if (conv.status === 'closed') conv.status = 'open';
    return conv;
  }

  // The assistant sent a reply by itself.
  autoSend(conv, text) {
    const m = this.appendMessage(conv, { direction: 'outbound', text, messageType: 'TEXT', status: 'SENT' });
    conv.pendingSuggestion = null;
    conv.lastAiAction = 'auto_sent';
    if (conv.channel !== 'instagram') this.addReport(digits(conv.customerPhone), text, 'TEXT');
    return m;
  }

  deleteConversation(conv) {
    this.conversations = this.conversations.filter((c) => c !== conv);
    this._phoneIndex = null;
  }

  setMode(conv, mode) {
    if (!MODES.includes(mode)) throw new HttpError(400, `Unknown mode "${mode}". Use off, suggest, auto or human.`);
    if (mode === 'auto' && !this.autoReplyUsable()) {
      throw new HttpError(409, 'Auto mode needs the AI assistant and auto-reply switched on.');
    }
    conv.mode = mode;
  }

  resolveSuggestion(conv, body) {
    const action = body.action;
    if (!['sent', 'edited', 'dismissed', 'handoff'].includes(action)) {
      throw new HttpError(400, 'action must be one of sent, edited, dismissed, handoff');
    }
    if (action === 'edited' && (typeof body.finalText !== 'string' || body.finalText.trim() === '')) {
      throw new HttpError(400, 'finalText is required for an edited draft');
    }
    const pending = conv.pendingSuggestion;
    // A newer draft arrived since the console showed this one: keep it and say so.
    if (pending && typeof body.aiRequestId === 'string' && body.aiRequestId !== '' && body.aiRequestId !== pending.aiRequestId) {
      return { success: true, cleared: false, conversation: this.threadReply(conv, 0).conversation };
    }
    conv.pendingSuggestion = null;
    conv.lastAiAction = action;
    if (action === 'handoff') conv.mode = 'human';
    return { success: true, cleared: true, conversation: this.threadReply(conv, 0).conversation };
  }

  // ---- AI drafts and the test page ---------------------------------------------------------

  _draft(d) {
    const draft = {
      text: d.text ?? '', language: d.language || (hasArabic(d.text) ? 'ar' : 'en'),
      grounded: d.grounded ?? true, knowledgeItemsUsed: clone(d.knowledgeItemsUsed || []),
      topScore: d.topScore ?? null, strongMatch: d.strongMatch === true,
      safety: d.safety ? clone(d.safety) : null, aiRequestId: d.aiRequestId || newId('air_'),
    };
    return draft;
  }

  activeKnowledge() {
    return this.knowledge.filter((k) => k.status === 'active');
  }

  // A keyword match over the active knowledge items: the closest items and their scores (0..1).
  retrieve(question) {
    const words = (t) => (String(t).toLowerCase().match(/[\p{L}\p{N}]{3,}/gu) || []).filter((w) => !STOP_WORDS.has(w));
    const q = [...new Set(words(question))];
    if (q.length === 0) return [];
    const scored = [];
    for (const item of this.activeKnowledge()) {
      const hay = new Set(words([item.title, item.content, item.category, ...(item.tags || []),
        ...Object.values(item.structured).filter((v) => typeof v === 'string')].join(' ')));
      const hits = q.filter((w) => hay.has(w)).length;
      if (hits > 0) scored.push({ item, score: Math.round((hits / q.length) * 100) / 100 });
    }
    return scored.sort((a, b) => b.score - a.score).slice(0, 3);
  }

  // What the assistant would answer: the reply, its grounding and the safety verdict.
  answer(question) {
    const language = hasArabic(question) ? 'ar' : 'en';
    const hits = this.retrieve(question);
    const topScore = hits.length ? hits[0].score : 0;
    const strongMatch = topScore >= 0.5;
    const handoff = this.activeKnowledge().find((k) => k.type === 'handoff_rule' && this._triggered(k.structured.trigger, question));
    const reasons = [];
    if (handoff) reasons.push(`handoff_rule:${handoff.structured.trigger}`);
    else if (!strongMatch) reasons.push('low_retrieval_score');
    if (hits.length === 0) reasons.push('ungrounded');
    const verdict = handoff ? 'handoff' : reasons.length ? 'weak' : 'strong';
    let text;
    if (handoff) {
      text = language === 'ar' ? 'سأحوّل محادثتك إلى أحد أعضاء فريقنا الآن، وسيتواصل معك قريباً.'
        : (this.profile.handoffMessage || 'A team member will reply shortly.');
    } else if (hits.length) {
      const content = hits[0].item.content || hits[0].item.title;
      text = language === 'ar' ? `أهلاً بك! ${content}` : `Hi! ${content}`;
    } else {
      text = language === 'ar' ? 'شكراً لتواصلك معنا، سيرد عليك أحد أعضاء الفريق قريباً.'
        : 'Thanks for your message — a team member will get back to you shortly.';
    }
    return {
      text, language, grounded: hits.length > 0,
      knowledgeItemsUsed: hits.map((h) => ({ id: h.item._id, title: h.item.title, score: h.score })),
      topScore, strongMatch, safety: { verdict, reasons }, noKnowledge: hits.length === 0,
    };
  }

  _triggered(trigger, question) {
    const q = String(question).toLowerCase();
    const words = {
      angry: ['angry', 'terrible', 'worst', 'unacceptable', 'غاضب', 'سيء'],
      asks_human: ['human', 'person', 'manager', 'agent', 'موظف', 'شخص'],
      sensitive: ['complaint', 'lawyer', 'medical', 'شكوى'],
      price_unclear: ['discount?', 'negotiate'],
      no_knowledge: [],
    }[trigger] || [];
    return words.some((w) => q.includes(w));
  }

  lastInbound(conv) {
    return [...this.messagesOf(conv)].reverse().find((m) => m.direction === 'inbound')?.text || '';
  }

  // A fresh draft for a conversation: from the options given, else from the knowledge base.
  makeDraft(conv, options = {}) {
    const a = this.answer(options.question ?? this.lastInbound(conv));
    const text = options.text ?? a.text;
    const draft = this._draft({
      text,
      language: options.language || (options.text !== undefined ? (hasArabic(text) ? 'ar' : 'en') : a.language),
      grounded: options.grounded ?? a.grounded,
      knowledgeItemsUsed: a.knowledgeItemsUsed,
      topScore: a.topScore,
      strongMatch: options.strongMatch ?? a.strongMatch,
      safety: options.verdict ? { verdict: options.verdict, reasons: options.reasons || [] } : a.safety,
    });
    conv.pendingSuggestion = draft;
    conv.lastAiAction = 'suggested';
    return draft;
  }

  regenerate(conv) {
    if (this.activeKnowledge().length === 0) return { skipped: 'no_knowledge' };
    if (conv.mode === 'off' || conv.mode === 'human') return { skipped: 'opted_out' };
    return { success: true, suggestion: clone(this.makeDraft(conv)) };
  }

  aiState() {
    return { enabled: this.ai.enabled, autoReplyEnabled: this.ai.autoReplyEnabled, autoReplyAvailable: this.ai.autoReplyAvailable };
  }

  // The active-item count behind the auto-reply gate.
  gateCount() {
    return this.knowledgeGateCount ?? this.activeKnowledge().length;
  }

  autoReplyUsable() {
    return this.ai.enabled && this.ai.autoReplyEnabled && this.ai.autoReplyAvailable;
  }

  // ---- profile and switches ------------------------------------------------------------------

  profileReply() {
    return {
      profile: { instanceId: this.instance.id, ...clone(this.profile), autoReplyAcknowledgedAt: this.autoReplyAcknowledgedAt },
      ai: this.aiState(),
      kb: { activeCount: this.gateCount() },
    };
  }

  saveProfile(body) {
    if ('aiEnabled' in body) {
      if (typeof body.aiEnabled !== 'boolean') throw new HttpError(400, 'aiEnabled must be true or false');
      this.ai.enabled = body.aiEnabled;
    }
    if ('autoReplyEnabled' in body) {
      if (typeof body.autoReplyEnabled !== 'boolean') throw new HttpError(400, 'autoReplyEnabled must be true or false');
      if (body.autoReplyEnabled) {
        if (!this.ai.autoReplyAvailable) throw new HttpError(409, 'Auto-reply is temporarily unavailable for this account.');
        if (!this.ai.enabled) throw new HttpError(409, 'Turn on the AI Assistant first.');
        if (this.gateCount() < 3) throw new HttpError(409, 'At least 3 active Knowledge Base items are required before enabling Auto Reply.');
        if (body.acknowledgeAutoReply === true) this.autoReplyAcknowledgedAt = iso(this.now());
        else if (!this.autoReplyAcknowledgedAt) throw new HttpError(409, 'Please confirm that you understand how Auto Reply works.');
      }
      this.ai.autoReplyEnabled = body.autoReplyEnabled;
    }
    const next = { ...this.profile };
    for (const k of PROFILE_KEYS) {
      if (!(k in body)) continue;
      const v = body[k];
      if (k === 'workingHours') {
        if (!Array.isArray(v)) throw new HttpError(400, 'workingHours must be a list');
        for (const h of v) {
          if (!h || typeof h !== 'object' || !Number.isInteger(h.day) || h.day < 0 || h.day > 6) throw new HttpError(400, 'Each working hour needs a day from 0 to 6');
          for (const t of ['open', 'close']) {
            if (h[t] !== undefined && !/^([01]\d|2[0-3]):[0-5]\d$/.test(h[t])) throw new HttpError(400, `Invalid ${t} time "${h[t]}"`);
          }
        }
        next[k] = v.map((h) => ({ day: h.day, isOpen: h.isOpen === true, open: h.open ?? '09:00', close: h.close ?? '17:00' }));
      } else if (k === 'socialLinks') {
        if (!Array.isArray(v)) throw new HttpError(400, 'socialLinks must be a list');
        next[k] = v.map(String);
      } else {
        if (v !== null && typeof v !== 'string') throw new HttpError(400, `${k} must be a text`);
        next[k] = (v ?? '').trim();
      }
    }
    if (next.timezone && !validTimeZone(next.timezone)) throw new HttpError(400, `Unknown time zone "${next.timezone}"`);
    if (next.website && !/^https?:\/\//i.test(next.website)) throw new HttpError(400, 'The website must start with http:// or https://');
    this.profile = next;
    return { success: true, message: 'Profile saved', ...this.profileReply() };
  }

  // ---- knowledge -----------------------------------------------------------------------------

  _seedKnowledge(k, at) {
    const item = this._knowledgeItem({ ...k, _id: k._id || newId('kn_') }, at(k.minutesAgo));
    for (const color of k.imageColors || []) {
      const key = `kb/${item._id}/${newId('img_')}.png`;
      this.putMedia(key, 'image/png', swatchPng(color));
      item.structured.images.push(key);
    }
    // The addresses follow the keys just added, as they do after an upload.
    this._derive(item);
    return item;
  }

  _knowledgeItem(k, createdAt) {
    const structured = clone(k.structured) || {};
    if (k.type === 'product' && !Array.isArray(structured.images)) structured.images = [];
    const item = {
      _id: k._id, type: k.type, title: '', content: '', language: k.language || 'both', category: k.category || '',
      tags: (k.tags || []).map(String), priority: typeof k.priority === 'number' ? k.priority : 0,
      status: k.status === 'disabled' ? 'disabled' : 'active', structured, imageUrls: [], createdAt, updatedAt: createdAt,
    };
    this._derive(item);
    return item;
  }

  _derive(item) {
    const shape = KNOWLEDGE_SHAPES[item.type];
    item.title = String(shape.title(item.structured) ?? '');
    item.content = String(shape.content(item.structured) ?? '');
    item.imageUrls = (item.structured.images || []).map((key) => this.mediaUrl(key));
  }

  itemReply(item) {
    return clone(item);
  }

  knowledgeSummary() {
    const counts = {};
    for (const t of KNOWLEDGE_TYPES) counts[t] = { active: 0, disabled: 0 };
    for (const k of this.knowledge) counts[k.type][k.status === 'active' ? 'active' : 'disabled'] += 1;
    return { counts, total: this.knowledge.length, cap: KNOWLEDGE_CAP };
  }

  listKnowledge(type, page, pageSize) {
    if (type && !KNOWLEDGE_TYPES.includes(type)) throw new HttpError(400, `Unknown knowledge type "${type}"`);
    const items = this.knowledge.filter((k) => !type || k.type === type)
      .sort((a, b) => (b.priority - a.priority) || b.updatedAt.localeCompare(a.updatedAt));
    return { items: items.slice((page - 1) * pageSize, page * pageSize).map((k) => this.itemReply(k)), total: items.length, page, pageSize };
  }

  findKnowledge(id) {
    const item = this.knowledge.find((k) => k._id === id);
    if (!item) throw new HttpError(404, 'Knowledge item not found');
    return item;
  }

  _checkKnowledgeBody(body, type) {
    if (body.structured === undefined || body.structured === null || typeof body.structured !== 'object' || Array.isArray(body.structured)) {
      throw new HttpError(400, 'structured must be an object');
    }
    for (const key of KNOWLEDGE_SHAPES[type].required) {
      const v = body.structured[key];
      if (typeof v !== 'string' || v.trim() === '') throw new HttpError(400, `${key} is required`);
    }
    if (body.language !== undefined && !['ar', 'en', 'both'].includes(body.language)) throw new HttpError(400, 'language must be ar, en or both');
    if (body.tags !== undefined && (!Array.isArray(body.tags) || body.tags.some((t) => typeof t !== 'string'))) throw new HttpError(400, 'tags must be a list of texts');
    if (body.priority !== undefined && typeof body.priority !== 'number') throw new HttpError(400, 'priority must be a number');
  }

  createKnowledge(body) {
    if (!KNOWLEDGE_TYPES.includes(body.type)) throw new HttpError(400, `Unknown knowledge type "${body.type}"`);
    this._checkKnowledgeBody(body, body.type);
    if (this.knowledge.length >= KNOWLEDGE_CAP) throw new HttpError(409, `The knowledge base is full (${KNOWLEDGE_CAP} items).`);
    const structured = { ...body.structured };
    delete structured.images;
    const item = this._knowledgeItem({ ...body, structured, _id: newId('kn_') }, iso(this.now()));
    this.knowledge.push(item);
    return item;
  }

  updateKnowledge(id, body) {
    const item = this.findKnowledge(id);
    if ('type' in body && body.type !== item.type) throw new HttpError(400, 'The type of an item cannot change');
    if ('status' in body && !['active', 'disabled'].includes(body.status)) throw new HttpError(400, 'status must be active or disabled');
    if ('structured' in body) this._checkKnowledgeBody(body, item.type);
    else this._checkKnowledgeBody({ ...body, structured: item.structured }, item.type);
    if ('structured' in body) {
      const images = item.structured.images;
      item.structured = { ...body.structured };
      if (item.type === 'product') item.structured.images = images || [];
    }
    for (const k of ['language', 'category', 'tags', 'priority', 'status']) if (k in body) item[k] = clone(body[k]);
    if (typeof item.category === 'string') item.category = item.category.trim();
    item.updatedAt = iso(this.now());
    this._derive(item);
    return item;
  }

  deleteKnowledge(id) {
    const item = this.findKnowledge(id);
    this.knowledge = this.knowledge.filter((k) => k !== item);
    for (const key of item.structured.images || []) this.media.delete(key);
  }

  addKnowledgeImage(id, file) {
    if (!this.features.photos) throw new HttpError(503, "Product photos aren't available yet.");
    const item = this.findKnowledge(id);
    if (item.type !== 'product') throw new HttpError(400, 'Photos can only be added to products');
    if (!file) throw new HttpError(400, 'The image part is missing');
    if (!/^image\/(png|jpeg|gif|webp|bmp)$/i.test(file.type)) throw new HttpError(415, 'Only PNG, JPEG, GIF, WebP or BMP images can be uploaded');
    if (file.data.length > 5 * 1024 * 1024) throw new HttpError(413, 'A photo can be at most 5 MB');
    if (item.structured.images.length >= MAX_PHOTOS) throw new HttpError(409, `An item can have at most ${MAX_PHOTOS} photos`);
    const ext = file.type.split('/')[1].toLowerCase().replace('jpeg', 'jpg');
    const key = `kb/${item._id}/${newId('img_')}.${ext}`;
    this.putMedia(key, file.type.toLowerCase(), file.data);
    item.structured.images.push(key);
    item.updatedAt = iso(this.now());
    this._derive(item);
    return item;
  }

  removeKnowledgeImage(id, key) {
    const item = this.findKnowledge(id);
    if (typeof key !== 'string' || !(item.structured.images || []).includes(key)) throw new HttpError(404, 'Photo not found');
    item.structured.images = item.structured.images.filter((k) => k !== key);
    this.media.delete(key);
    item.updatedAt = iso(this.now());
    this._derive(item);
    return item;
  }

  // ---- sends, reports and campaigns --------------------------------------------------------

  addReport(recipient, message, messageType, status = 'SENT', errorMessage = null) {
    const t = iso(this.now());
    const row = { messageId: newId('msg_'), recipient, message, status, messageType, createdAt: t,
      deliveryTimestamp: status === 'PENDING' ? null : t, errorMessage };
    this.reports.unshift(row);
    return row;
  }

  reportRow(r) {
    return { ...r, instanceId: this.instance.id, tokenId: this.maskedToken() };
  }

  // Records outgoing messages to numbers: the conversation's thread, the report and, for a bulk
  // send, a campaign.
  sendToNumbers(numbers, text, { messageType = 'TEXT', hasMedia = false } = {}) {
    const valid = numbers.map((n) => digits(n)).filter((d) => d.length >= 7 && d.length <= 15);
    if (valid.length === 0) throw new HttpError(400, 'No valid phone numbers');
    for (const d of valid) {
      const conv = this.findByPhone(d);
      if (conv) {
        this.appendMessage(conv, { direction: 'outbound', text, messageType: hasMedia ? 'DOCUMENT' : 'TEXT', hasMedia, status: 'SENT' });
      }
      this.addReport(d, text, messageType);
    }
    // The campaigns list knows two kinds: a text, or "DOCUMENT" for any file.
    if (valid.length >= 2) this.startCampaign(valid, hasMedia ? 'DOCUMENT' : 'TEXT', text);
    return valid.length;
  }

  startCampaign(numbers, messageType, text) {
    if (!this.features.campaigns) return null;
    const preview = this.preview(numbers, text, messageType !== 'TEXT');
    const running = this.campaigns.some((c) => c.status === 'running');
    const campaign = {
      id: newId('cmp_'), messageType, status: running ? 'queued' : 'running', pauseReason: '',
      recipientsTotal: numbers.length, sentCount: 0, failedCount: 0, skippedCount: 0,
      excludedCount: preview.excluded, coldCount: preview.cold, dripProjectedDays: preview.dripProjectedDays,
      contentForcedDrip: preview.forceDrip, contentRiskReason: preview.forceDrip ? 'link_in_message' : '',
      createdAt: iso(this.now()), lastTick: this.now(),
    };
    this.campaigns.unshift(campaign);
    return campaign;
  }

  // Running campaigns send one message per pace interval; when none runs, the next queued starts.
  advanceCampaigns() {
    const now = this.now();
    for (const c of this.campaigns) {
      if (c.status !== 'running') continue;
      const steps = Math.floor((now - c.lastTick) / this.campaignPaceMs);
      if (steps <= 0) continue;
      const remaining = c.recipientsTotal - c.excludedCount - c.sentCount - c.failedCount - c.skippedCount;
      c.sentCount += Math.max(0, Math.min(steps, remaining));
      c.lastTick += steps * this.campaignPaceMs;
      if (c.sentCount + c.failedCount + c.skippedCount + c.excludedCount >= c.recipientsTotal) c.status = 'completed';
    }
    if (!this.campaigns.some((c) => c.status === 'running')) {
      const next = [...this.campaigns].reverse().find((c) => c.status === 'queued');
      if (next) { next.status = 'running'; next.lastTick = now; }
    }
  }

  campaignList() {
    this.advanceCampaigns();
    return this.campaigns.map(({ lastTick, ...c }) => ({ ...c }));
  }

  campaignAction(id, action) {
    this.advanceCampaigns();
    const c = this.campaigns.find((x) => x.id === id);
    if (!c) throw new HttpError(404, 'Campaign not found');
    const allowed = { pause: ['running'], resume: ['paused'], cancel: ['running', 'queued', 'paused'] }[action];
    if (!allowed) throw new HttpError(400, `Unknown campaign action "${action}"`);
    if (!allowed.includes(c.status)) throw new HttpError(409, `A ${c.status} campaign cannot be ${action === 'pause' ? 'paused' : action === 'resume' ? 'resumed' : 'cancelled'}`);
    if (action === 'pause') { c.status = 'paused'; c.pauseReason = 'manual'; }
    if (action === 'resume') { c.status = this.campaigns.some((x) => x.status === 'running') ? 'queued' : 'running'; c.pauseReason = ''; c.lastTick = this.now(); }
    if (action === 'cancel') { c.status = 'cancelled'; c.pauseReason = ''; }
    return { success: true, message: `Campaign ${c.status}` };
  }

  // hot: wrote in the last 7 days; warm: wrote before; cold: never wrote; excluded: opted out.
  band(phone) {
    const d = digits(phone);
    if (this.excluded.has(d)) return 'excluded';
    const conv = this.findByPhone(d);
    const lastIn = conv ? this.lastInboundAt(conv) : null;
    if (!lastIn) return 'cold';
    return this.now() - Date.parse(lastIn) <= 7 * 86400000 ? 'hot' : 'warm';
  }

  preview(numbers, message, hasMedia) {
    const counts = { cold: 0, neutral: 0, warm: 0, excluded: 0 };
    const saved = new Set(this.contacts.map((c) => digits(c.username)));
    for (const n of numbers) {
      const b = this.band(n);
      if (b === 'excluded') counts.excluded += 1;
      else if (b === 'hot' || b === 'warm') counts.warm += 1;
      else if (saved.has(digits(n))) counts.neutral += 1;
      else counts.cold += 1;
    }
    const reachable = numbers.length - counts.excluded;
    const coldShare = reachable > 0 ? (counts.cold + counts.neutral * 0.5) / reachable : 0;
    const hasLink = /https?:\/\/|www\./i.test(message || '');
    const reasons = [];
    if (counts.cold > 0) reasons.push(`${counts.cold} recipient(s) have never messaged you`);
    if (counts.excluded > 0) reasons.push(`${counts.excluded} recipient(s) opted out and will be skipped`);
    if (hasLink) reasons.push('The message contains a link, which raises the risk of being reported');
    const dripProjectedDays = counts.cold > COLD_DAILY_CAP ? Math.ceil(counts.cold / COLD_DAILY_CAP) : 0;
    // A link sent to people who mostly never wrote is what gets a number banned.
    const riskLevel = hasLink && coldShare >= 0.5 ? 'EXTREME'
      : coldShare >= 0.5 || (hasLink && counts.cold > 0) ? 'HIGH' : coldShare >= 0.2 ? 'MEDIUM' : 'LOW';
    return {
      recipientsTotal: numbers.length, ...counts, riskLevel, reasons, dripProjectedDays,
      dripPacingOn: true, forceDrip: hasLink && counts.cold > 0, contentRiskOn: true, hasMedia: hasMedia === true,
    };
  }

  // ---- broadcast lists ---------------------------------------------------------------------

  findList(id) {
    const l = this.lists.find((x) => x._id === id);
    if (!l) throw new HttpError(404, 'Broadcast list not found');
    return l;
  }

  listRow(l, withMembers) {
    const row = { _id: l._id, groupId: l._id, name: l.name, description: l.description, memberCount: l.members.length, createdAt: l.createdAt };
    if (withMembers) row.members = [...l.members];
    return row;
  }

  // Splits a pasted numbers text at commas, blanks and new lines (semicolons too), as the paste
  // dialog tells the operator; members are kept in the form of contact usernames.
  parseNumbers(text) {
    const valid = [];
    let invalid = 0;
    for (const t of String(text ?? '').split(/[\s,;]+/)) {
      if (!t) continue;
      const d = digits(t);
      if (/^\+?[\d().-]+$/.test(t) && d.length >= 8 && d.length <= 15) valid.push(memberForm(d));
      else invalid += 1;
    }
    return { valid, invalid };
  }

  addMembers(list, text) {
    const { valid, invalid } = this.parseNumbers(text);
    let added = 0, alreadyPresent = 0;
    const have = new Set(list.members.map(digits));
    for (const n of valid) {
      if (have.has(digits(n))) { alreadyPresent += 1; continue; }
      have.add(digits(n));
      list.members.push(n);
      added += 1;
    }
    return { added, alreadyPresent, invalid };
  }

  createList(body) {
    const name = typeof body.name === 'string' ? body.name.trim() : '';
    if (!name) throw new HttpError(400, 'A list needs a name');
    if (this.lists.some((l) => l.name.toLowerCase() === name.toLowerCase())) throw new HttpError(409, `A list named "${name}" already exists`);
    const list = { _id: newId('bl_'), name, description: typeof body.description === 'string' ? body.description.trim() : '', members: [], createdAt: iso(this.now()) };
    this.lists.unshift(list);
    const reply = { success: true, message: 'List created', group: this.listRow(list, true) };
    if (body.numbers !== undefined) {
      const r = this.addMembers(list, body.numbers);
      Object.assign(reply, { added: r.added, invalid: r.invalid, duplicates: r.alreadyPresent, group: this.listRow(list, true) });
    }
    return reply;
  }

  // ---- schedules -----------------------------------------------------------------------------

  addSchedule(fields, files) {
    const get = (name) => fields.find(([n]) => n === name)?.[1];
    const recipients = fields.filter(([n]) => /^messageTo\[\d+\]$/.test(n)).map(([, v]) => v.trim()).filter(Boolean);
    if (recipients.length === 0) throw new HttpError(400, 'At least one recipient is required');
    let recurrence;
    try { recurrence = JSON.parse(get('recurrence') ?? ''); } catch { throw new HttpError(400, 'recurrence must be JSON'); }
    if (!recurrence || typeof recurrence !== 'object' || Array.isArray(recurrence)) throw new HttpError(400, 'recurrence must be a JSON object');
    if (!['daily', 'weekly', 'monthly', 'specific_days', 'specific_date'].includes(recurrence.type)) throw new HttpError(400, 'Unknown recurrence type');
    if (!/^([01]\d|2[0-3]):[0-5]\d$/.test(recurrence.time || '')) throw new HttpError(400, 'A time HH:mm is required');
    if (!/^\d{4}-\d{2}-\d{2}$/.test(recurrence.date || '')) throw new HttpError(400, 'A date yyyy-MM-dd is required');
    const days = Array.isArray(recurrence.days) ? recurrence.days : [];
    if (days.some((d) => !Number.isInteger(Number(d)) || Number(d) < 1 || Number(d) > 7)) throw new HttpError(400, 'Days are numbered 1 (Monday) to 7');
    if (['weekly', 'specific_days'].includes(recurrence.type) && days.length === 0) throw new HttpError(400, 'Pick at least one day');
    const timezone = get('timezone') || '';
    if (!validTimeZone(timezone)) throw new HttpError(400, `Unknown time zone "${timezone}"`);
    const message = get('message') ?? '';
    const docs = files.filter((f) => f.field === 'docs');
    if (message.trim() === '' && docs.length === 0) throw new HttpError(400, 'A message or an attachment is required');
    const messageType = get('messageType');
    if (!['G', 'M'].includes(messageType)) throw new HttpError(400, 'messageType must be G or M');
    const captions = docs.map((_, i) => get(`captions[${i}]`) ?? '');
    const row = {
      _id: newId('sch_'), recurrence: { type: recurrence.type, time: recurrence.time, days: days.map(String), date: recurrence.date },
      messageTo: recipients, timezone, message, messageType, captions,
      docs: docs.map((f) => ({ fileName: f.fileName, type: f.type, size: f.data.length })), createdAt: iso(this.now()),
    };
    this.schedules.unshift(row);
    return row;
  }

  // ---- contacts ------------------------------------------------------------------------------

  // The contacts in one order, sorted once (the contacts do not change while the backend runs).
  contactsIn(sort, order) {
    if (sort !== 'name' && sort !== 'username') return this.contacts;
    const key = `${sort} ${order === 'desc' ? 'desc' : 'asc'}`;
    if (!this._contactOrders.has(key)) {
      const dir = order === 'desc' ? -1 : 1;
      const compare = new Intl.Collator().compare;
      this._contactOrders.set(key, [...this.contacts].sort((a, b) => dir * compare(String(a[sort] || ''), String(b[sort] || ''))));
    }
    return this._contactOrders.get(key);
  }

  listContacts({ search, sort, order, page, pageSize }) {
    let rows = this.contactsIn(sort, order);
    if (search) {
      const s = search.toLowerCase();
      rows = rows.filter((c) => String(c.name || '').toLowerCase().includes(s) || String(c.username || '').includes(s));
    }
    return { total: rows.length, data: rows.slice((page - 1) * pageSize, page * pageSize).map((c) => ({ name: c.name ?? '', username: String(c.username ?? '0'), shortName: c.shortName ?? '' })) };
  }
}

function validTimeZone(tz) {
  if (typeof tz !== 'string' || tz === '') return false;
  try {
    Intl.DateTimeFormat('en-US', { timeZone: tz });
    return true;
  } catch {
    return false;
  }
}

module.exports = { State, HttpError, digits, hasArabic, KNOWLEDGE_TYPES, MODES };
