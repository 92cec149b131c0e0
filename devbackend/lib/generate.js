'use strict';
// Data at scale, made from a seed: the same seed and counts always give the same records. The
// records are seed records of the same form as the demo data file (times as "minutesAgo"), except
// conversations, which carry only what their list row needs; their threads are made when first read.

// Counts per collection; "knowledge" is per knowledge type, "members" per broadcast list.
const KEYS = ['conversations', 'contacts', 'reports', 'knowledge', 'lists', 'members', 'campaigns', 'schedules'];
const PRESETS = {
  // More than one page of every paged list, small enough for tests.
  pages: { conversations: 60, contacts: 300, reports: 120, knowledge: 55, lists: 60, members: 30, campaigns: 18, schedules: 25 },
  // A large business.
  large: { conversations: 10000, contacts: 50000, reports: 20000, knowledge: 60, lists: 120, members: 200, campaigns: 24, schedules: 35 },
};
const LIMITS = { conversations: 1000000, contacts: 1000000, reports: 1000000, knowledge: 1000, lists: 10000, members: 10000, campaigns: 1000, schedules: 10000 };

// "large", "pages" or "conversations=10000,contacts=50000" (a preset may be followed by overrides).
function parseCounts(text) {
  const counts = {};
  for (const part of String(text ?? '').split(/[,\s]+/).filter(Boolean)) {
    if (PRESETS[part]) { Object.assign(counts, PRESETS[part]); continue; }
    const m = /^([a-z]+)=(\d+)$/.exec(part);
    if (!m || !KEYS.includes(m[1])) throw new Error(`unknown generation item "${part}" (use ${Object.keys(PRESETS).join(', ')} or ${KEYS.join('=N, ')}=N)`);
    const n = Number(m[2]);
    if (n > LIMITS[m[1]]) throw new Error(`${m[1]} goes up to ${LIMITS[m[1]]}`);
    counts[m[1]] = n;
  }
  return counts;
}

// A small fast generator of numbers in [0, 1) (mulberry32).
function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const pad = (n, w) => String(n).padStart(w, '0');
// Numbers of generated people: apart from the demo's and from each other.
const conversationPhone = (i) => `96650${pad(i, 7)}`;
const contactPhone = (i) => `96655${pad(i, 7)}`;

const FIRST = ['Layan', 'Huda', 'Nora', 'Sofia', 'Aisha', 'Lea', 'Maha', 'Jude', 'Rima', 'Anna', 'Dina', 'Tara', 'Zara', 'Alia', 'Mina', 'Eva',
  'ريم', 'سارة', 'نورة', 'هند', 'لمى', 'دانة', 'جود', 'مها'];
const LAST = ['Saleh', 'Nasser', 'Haddad', 'Rahman', 'Costa', 'Novak', 'Ahmed', 'Faris', 'Aziz', 'Young', 'Perez', 'Jaber',
  'العتيبي', 'الحربي', 'القحطاني', 'الشمري'];
const INBOUND = ['Hi, do you have a slot tomorrow?', 'How much is a blow-dry?', 'Is the weekday offer still on?', 'Thank you!',
  'Can I move my appointment?', 'Do you take mobile wallets?', 'مرحبا، هل عندكم موعد اليوم؟', 'كم سعر المناكير؟', 'شكراً جزيلاً'];
const OUTBOUND = ['Yes, we have 11:00 and 16:30 free.', 'A blow-dry is 120 AED.', 'Of course — see you then!', 'The offer runs until Wednesday.',
  'أهلاً بك! نعم لدينا موعد الساعة ٤ عصراً.', 'العفو، نتشرف بزيارتك.'];
const BROADCASTS = ['Weekday offer: 20% off colour', 'Your appointment is confirmed ✨', 'New nail art collection is here 💅', 'Price list.pdf',
  'Reminder: your keratin touch-up is due', 'عرض الحناء بسعر ١٥٠ درهم فقط', 'See our new menu at https://glow.example/menu'];
const REPORT_STATUSES = ['SENT', 'DELIVERED', 'READ', 'ERROR', 'FAILED', 'UNDELIVERED', 'PENDING'];
const REPORT_TYPES = ['TEXT', 'MEDIA', 'DOCUMENT'];
const FAILED_REPORT = new Set(['ERROR', 'FAILED', 'UNDELIVERED']);
const MINUTES_90_DAYS = 90 * 24 * 60;

function pick(rnd, list) {
  return list[Math.floor(rnd() * list.length)];
}

function personName(rnd) {
  return `${pick(rnd, FIRST)} ${pick(rnd, LAST)}`;
}

// A generated conversation: its row now, its thread on first read (`threadFor`).
function conversations(n, seed) {
  const rnd = random(seed ^ 0x1001);
  const out = new Array(n);
  for (let i = 0; i < n; i++) {
    const inboundLast = rnd() < 0.6;
    const minutesAgo = Math.floor(rnd() * MINUTES_90_DAYS);
    out[i] = {
      channel: 'whatsapp', customerPhone: `+${conversationPhone(i)}`, customerName: rnd() < 0.8 ? personName(rnd) : null,
      mode: pick(rnd, ['suggest', 'suggest', 'suggest', 'off', 'auto', 'human']), unreadCount: inboundLast && rnd() < 0.5 ? 1 + Math.floor(rnd() * 4) : 0,
      generated: {
        seed: (seed * 31 + i) >>> 0, length: 2 + Math.floor(rnd() * 7), minutesAgo,
        lastText: inboundLast ? pick(rnd, INBOUND) : pick(rnd, OUTBOUND), lastDirection: inboundLast ? 'inbound' : 'outbound',
        // When the customer last wrote (the bands read it without making the thread).
        inboundMinutesAgo: inboundLast ? minutesAgo : minutesAgo + 1 + Math.floor(rnd() * 60 * 24 * 14),
      },
    };
  }
  return out;
}

// The seed messages of a generated conversation's thread, oldest first, ending with its row's last
// message.
function threadFor(g) {
  const rnd = random(g.seed);
  const messages = [];
  const inboundLast = g.lastDirection === 'inbound';
  for (let k = g.length - 1; k >= 0; k--) {
    // Directions alternate back from the last message; the latest inbound one is at inboundMinutesAgo.
    const direction = k === 0 ? g.lastDirection : (k % 2 === 0) === inboundLast ? 'inbound' : 'outbound';
    const minutesAgo = k === 0 ? g.minutesAgo : inboundLast ? g.minutesAgo + 4 * k : g.inboundMinutesAgo + 4 * (k - 1);
    const text = k === 0 ? g.lastText : pick(rnd, direction === 'inbound' ? INBOUND : OUTBOUND);
    messages.push({ direction, text, minutesAgo });
  }
  return messages;
}

function contacts(n, seed, conversationCount) {
  const rnd = random(seed ^ 0x2002);
  const out = new Array(n);
  for (let i = 0; i < n; i++) {
    // The first contacts are the people of the generated conversations, so the bands vary.
    const username = i < conversationCount ? conversationPhone(i) : contactPhone(i);
    const name = rnd() < 0.95 ? personName(rnd) : '';
    out[i] = { name, username, shortName: name.split(' ')[0] || '' };
  }
  return out;
}

function reports(n, seed, recipients) {
  const rnd = random(seed ^ 0x3003);
  const out = new Array(n);
  for (let i = 0; i < n; i++) {
    // Every status and type comes up in the first rows, then at random.
    const status = i < REPORT_STATUSES.length ? REPORT_STATUSES[i] : pick(rnd, REPORT_STATUSES);
    const messageType = i < REPORT_TYPES.length ? REPORT_TYPES[i] : pick(rnd, REPORT_TYPES);
    out[i] = {
      messageId: `msg_gen_${pad(i, 7)}`, recipient: recipients.length ? pick(rnd, recipients) : contactPhone(i),
      message: pick(rnd, BROADCASTS), status, messageType, minutesAgo: Math.floor(rnd() * MINUTES_90_DAYS),
      errorMessage: FAILED_REPORT.has(status) ? pick(rnd, ['Number not on WhatsApp', 'Session not connected', 'Rate limited']) : null,
    };
  }
  return out;
}

const KNOWLEDGE_MAKERS = {
  business_info: (i) => ({ subject: ['address', 'branches', 'hours', 'contact', 'parking', 'visit_policy'][i % 6], value: `Branch ${i + 1}: Al Nahda Street, Dubai` }),
  product: (i) => ({ name: `Treatment ${i + 1}`, description: 'Wash, treatment and blow-dry', price: String(100 + (i % 20) * 10), currency: 'AED', images: [] }),
  faq: (i) => ({ question: `Question ${i + 1}: do you open on holiday ${i + 1}?`, answer: 'Yes, from 14:00 to 22:00.' }),
  policy: (i) => ({ policyType: ['refund', 'cancellation', 'booking', 'warranty', 'payment', 'delivery'][i % 6], text: `Policy note ${i + 1}: ask at the reception.` }),
  example_reply: (i) => ({ customerQuestion: `Example question ${i + 1}`, idealReply: 'Hello and welcome! How can we help?' }),
  offer: (i) => ({ offerName: `Offer ${i + 1}`, description: `${5 + (i % 6) * 5}% off on weekdays` }),
  handoff_rule: (i) => ({ trigger: ['angry', 'asks_human', 'sensitive', 'price_unclear', 'no_knowledge'][i % 5], action: 'Hand to reception', note: `Rule ${i + 1}` }),
};

function knowledge(perType, seed) {
  const rnd = random(seed ^ 0x4004);
  const out = [];
  for (const [type, make] of Object.entries(KNOWLEDGE_MAKERS)) {
    for (let i = 0; i < perType; i++) {
      out.push({
        _id: `kn_gen_${type}_${pad(i, 4)}`, type, structured: make(i), language: pick(rnd, ['en', 'ar', 'both']),
        category: `Group ${(i % 4) + 1}`, tags: [`tag${i % 5}`], priority: i % 3, status: i % 9 === 8 ? 'disabled' : 'active',
        minutesAgo: Math.floor(rnd() * MINUTES_90_DAYS),
      });
    }
  }
  return out;
}

function lists(n, memberCount, seed, phones) {
  const rnd = random(seed ^ 0x5005);
  const out = new Array(n);
  for (let i = 0; i < n; i++) {
    const members = new Set();
    const wanted = Math.min(memberCount, phones.length);
    const start = Math.floor(rnd() * Math.max(1, phones.length));
    for (let k = 0; members.size < wanted; k++) members.add(phones[(start + k) % phones.length]);
    out[i] = {
      _id: `bl_gen_${pad(i, 5)}`, name: `Audience ${pad(i + 1, 3)}`, description: i % 3 === 0 ? '' : `Clients of segment ${i + 1}`,
      members: [...members], minutesAgo: Math.floor(rnd() * MINUTES_90_DAYS),
    };
  }
  return out;
}

// Every status, pause reason and spreading text the campaigns page can show, repeated as needed.
const CAMPAIGN_KINDS = [
  { status: 'running' }, { status: 'running', dripProjectedDays: 3 }, { status: 'running', contentForcedDrip: true, dripProjectedDays: 1 },
  { status: 'running', contentForcedDrip: true, dripProjectedDays: 3 }, { status: 'queued' },
  { status: 'paused', pauseReason: 'breaker_reports' }, { status: 'paused', pauseReason: 'manual' },
  { status: 'paused', pauseReason: 'session_not_connected' }, { status: 'paused', pauseReason: 'governor' },
  { status: 'paused', pauseReason: 'cold_daily_cap' }, { status: 'paused', pauseReason: '' },
  { status: 'paused', pauseReason: 'maintenance', contentForcedDrip: true, dripProjectedDays: 4 },
  { status: 'completed' }, { status: 'failed' }, { status: 'cancelled' }, { status: 'RUNNING' }, { status: 'archived' },
  { status: 'queued', recipientsTotal: 0 },
];

function campaigns(n, seed) {
  const rnd = random(seed ^ 0x6006);
  const out = new Array(n);
  for (let i = 0; i < n; i++) {
    const kind = CAMPAIGN_KINDS[i % CAMPAIGN_KINDS.length];
    const total = kind.recipientsTotal ?? 10 + Math.floor(rnd() * 400);
    const done = kind.status === 'completed';
    const sent = done ? Math.floor(total * 0.9) : kind.status === 'queued' ? 0 : Math.floor(total * rnd() * 0.6);
    const failed = Math.floor((total - sent) * (done ? 0.5 : 0.1));
    const skipped = done ? total - sent - failed : Math.floor((total - sent - failed) * 0.05);
    out[i] = {
      id: `cmp_gen_${pad(i, 4)}`, messageType: i % 4 === 1 ? 'DOCUMENT' : 'TEXT', status: kind.status, pauseReason: kind.pauseReason ?? '',
      recipientsTotal: total, sentCount: sent, failedCount: failed, skippedCount: skipped, excludedCount: 0,
      coldCount: Math.floor(total * 0.3), dripProjectedDays: kind.dripProjectedDays ?? 0, contentForcedDrip: kind.contentForcedDrip === true,
      contentRiskReason: kind.contentForcedDrip ? 'link_in_message' : '', minutesAgo: 5 + i * 90,
    };
  }
  return out;
}

const RECURRENCES = ['daily', 'weekly', 'monthly', 'specific_days', 'specific_date'];
// Messages of 40 and 41 characters sit on either side of the list's cut.
const SCHEDULE_TEXTS = ['Weekly reminder: book your weekend slot!', 'Weekly reminder: book your weekend slots!', 'Nail art Wednesday',
  'صباح الخير! عروض اليوم', ''];

function schedules(n, seed, phones) {
  const rnd = random(seed ^ 0x7007);
  const out = new Array(n);
  for (let i = 0; i < n; i++) {
    const type = RECURRENCES[i % RECURRENCES.length];
    const toGroup = i % 7 === 6;
    const count = [1, 3, 5, 6, 12][i % 5];
    const messageTo = toGroup ? [`1203630${pad(i, 11)}@g.us`]
      : Array.from({ length: count }, (_, k) => (phones.length ? phones[(i * 13 + k) % phones.length] : contactPhone(i * 13 + k)));
    out[i] = {
      _id: `sch_gen_${pad(i, 5)}`,
      recurrence: { type, time: `${pad(8 + (i % 12), 2)}:${i % 2 ? '30' : '00'}`, days: type === 'weekly' || type === 'specific_days' ? [String(1 + (i % 7)), String(1 + ((i + 2) % 7))] : [],
        date: `2026-${pad(1 + (i % 12), 2)}-${pad(1 + (i % 28), 2)}` },
      messageTo, timezone: pick(rnd, ['Asia/Dubai', 'Asia/Riyadh', 'Europe/London']), message: SCHEDULE_TEXTS[i % SCHEDULE_TEXTS.length] || 'Monthly newsletter',
      messageType: toGroup ? 'G' : 'M', minutesAgo: 30 + i * 45,
    };
  }
  return out;
}

// The generated seed records for the counts given.
function generate(counts, seed) {
  const c = Object.fromEntries(KEYS.map((k) => [k, counts[k] || 0]));
  const contactRows = contacts(c.contacts, seed, c.conversations);
  const phones = contactRows.length ? contactRows.map((x) => x.username) : Array.from({ length: c.conversations }, (_, i) => conversationPhone(i));
  return {
    conversations: conversations(c.conversations, seed),
    contacts: contactRows,
    reports: reports(c.reports, seed, phones),
    knowledge: knowledge(c.knowledge, seed),
    broadcastLists: lists(c.lists, c.members || 20, seed, phones),
    campaigns: campaigns(c.campaigns, seed),
    schedules: schedules(c.schedules, seed, phones),
  };
}

module.exports = { generate, parseCounts, threadFor };
