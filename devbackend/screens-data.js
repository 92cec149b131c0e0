#!/usr/bin/env node
'use strict';
// The data behind the pictures of every screen: the demo data with records whose texts are hard to
// show (Arabic, mixed directions, very long names, emoji, control characters and line breaks in
// names) standing first in every list, and a business with nothing in it yet, under the same
// instance so one login serves both.
//   node devbackend/screens-data.js DIR   writes DIR/screens-full.json and DIR/screens-empty.json
const fs = require('fs');
const path = require('path');

// Names as a backend may hand them over: control characters (BEL, NUL, ESC, BS), line breaks,
// a name longer than any row, emoji with modifiers and joiners, Arabic, and both directions at once.
const NAMES = {
  control: 'Sa\u0007mi\u0000ra \u001b[1mNour\b',
  lines: 'Mona\nAl-Rashid\r\nVIP',
  long: 'Alexandria Konstantinopoulou-Vanderbilt de la Fontaine Montgomery-Smythe the Third',
  emoji: '🌸 Rose 💅🏽 Beauty 👩‍👩‍👧 👑',
  arabic: 'عبد الرحمن بن عبد العزيز الفيصل',
  mixed: 'حصة Hessa (VIP) عميلة',
};
const PHONES = {
  control: '+971500000701', lines: '+971500000702', long: '+971500000703',
  emoji: '+971500000704', arabic: '+971500000705', mixed: '+971500000706',
};
const LONG_TEXT = 'I would like to book the full bridal package for my sister’s wedding next month: hair, make-up, '
  + 'henna for twelve guests and a trial the week before — could you send the prices, the deposit and the free dates? '
  + 'https://glow.example/bridal?ref=whatsapp&campaign=spring-2025-offers';
const MIXED_TEXT = 'Can I book «تسريحة شعر» for 17:30 tomorrow? 😊 شكراً';

function hostileConversations() {
  const rows = [
    { key: 'control', text: 'Hello\u0007 is the salon open\u001b today?', draft: true },
    { key: 'lines', text: 'Line one\nLine two\nLine three' },
    { key: 'long', text: LONG_TEXT },
    { key: 'emoji', text: '💅🏽💅🏽💅🏽 Nails on Friday? 🙏🏼✨' },
    { key: 'arabic', text: 'السلام عليكم، هل يمكنني حجز موعد لتسريحة الشعر يوم الخميس الساعة الخامسة مساءً؟', arabicDraft: true },
    { key: 'mixed', text: MIXED_TEXT },
  ];
  return rows.map((r, i) => ({
    channel: 'whatsapp', customerPhone: PHONES[r.key], customerName: NAMES[r.key], mode: i % 2 ? 'auto' : 'suggest',
    unreadCount: i === 2 ? 128 : i % 3, lastAiAction: r.draft || r.arabicDraft ? 'suggested' : 'none', avatarColor: '#7A5C99',
    ...(r.draft ? { pendingSuggestion: {
      text: 'Yes, we are open today until 22:00 — would 17:30 suit you? نعم، نحن مفتوحون حتى العاشرة مساءً.', language: 'en',
      grounded: false, strongMatch: false, topScore: 0.31, knowledgeItemsUsed: [],
      safety: { verdict: 'weak', reasons: ['low_retrieval_score', 'ungrounded'] }, aiRequestId: 'air_screens_control' } } : {}),
    ...(r.arabicDraft ? { pendingSuggestion: {
      text: 'وعليكم السلام! نعم، لدينا موعد متاح يوم الخميس الساعة الخامسة مساءً. هل أحجزه لك؟', language: 'ar',
      grounded: true, strongMatch: true, topScore: 0.77,
      knowledgeItemsUsed: [{ id: 'kn_screens_ar', title: 'ساعات العمل في رمضان', score: 0.77 }],
      safety: { verdict: 'strong', reasons: [] }, aiRequestId: 'air_screens_arabic' } } : {}),
    messages: [
      { direction: 'inbound', text: r.text, minutesAgo: 2 + i },
      { direction: 'outbound', text: i % 2 ? 'شكراً لتواصلك معنا! Thank you for writing to us.' : LONG_TEXT, minutesAgo: 1 + i },
      { direction: 'inbound', text: MIXED_TEXT, minutesAgo: 1 + i },
    ],
  }));
}

function hostileInstagram() {
  return [{
    channel: 'instagram', conversationId: 'igc_screens', participantId: '17841409999990001',
    participantHandle: 'a.very.long.instagram.handle.that.goes.on_and_on_2025', displayName: `${NAMES.emoji} ${NAMES.control}`,
    channelAccountId: 'iga_1', threadId: 't_screens', mode: 'human', unreadCount: 3, lastAiAction: 'none', avatarColor: '#D2A23C',
    messages: [{ direction: 'inbound', text: MIXED_TEXT, minutesAgo: 8 }],
  }];
}

function hostileContacts() {
  return Object.keys(NAMES).map((k) => ({
    name: NAMES[k], username: PHONES[k].slice(1), shortName: k === 'long' ? NAMES.long : NAMES[k].split(/\s/)[0],
  }));
}

function hostileLists() {
  return [
    { _id: 'bl_screens_long', name: 'Clients who booked the bridal package in the last twelve months and asked about henna for guests',
      description: 'A description long enough to need more than one line in every row of the list, even on the widest window the console opens',
      members: Object.values(PHONES), minutesAgo: 5 },
    { _id: 'bl_screens_ar', name: 'عميلات كبار الشخصيات في دبي', description: 'عميلات لديهن أكثر من عشر زيارات خلال السنة',
      members: [PHONES.arabic, PHONES.mixed], minutesAgo: 6 },
    { _id: 'bl_screens_emoji', name: '💅🏽 Nail club ✨ نادي الأظافر', description: NAMES.control, members: [PHONES.emoji], minutesAgo: 7 },
  ];
}

function hostileKnowledge() {
  return [
    { _id: 'kn_screens_info', type: 'business_info', structured: { subject: 'ساعات العمل في رمضان', value: 'من الساعة الثامنة مساءً حتى الثانية صباحاً طوال شهر رمضان المبارك' },
      language: 'ar', category: 'ساعات', tags: ['رمضان'], priority: 5, minutesAgo: 1 },
    { _id: 'kn_screens_product', type: 'product', structured: { name: 'حمام مغربي مع تقشير كامل للجسم', description: 'جلسة تدوم ساعتين مع زيوت طبيعية — Moroccan bath 🛁',
      price: '350', currency: 'AED', duration: 'ساعتان', availability: 'available', conditions: '', links: [] },
      language: 'ar', category: 'Spa', tags: [], priority: 3, imageColors: ['#4A6E8A'], minutesAgo: 2 },
    { _id: 'kn_screens_faq', type: 'faq', structured: { question: `${LONG_TEXT} — is that possible?`, answer: MIXED_TEXT, altQuestions: ['Bridal + henna?'] },
      language: 'both', category: 'Bridal', tags: ['bridal'], priority: 4, minutesAgo: 3 },
    { _id: 'kn_screens_policy', type: 'policy', structured: { policyType: 'cancellation', text: 'يُرجى إلغاء الموعد قبل ١٢ ساعة على الأقل، وإلا يُحتسب ٥٠٪ من قيمة الخدمة.' },
      language: 'ar', category: 'Policies', tags: [], priority: 4, minutesAgo: 4 },
    { _id: 'kn_screens_reply', type: 'example_reply', structured: { customerQuestion: MIXED_TEXT, idealReply: 'أكيد! 😊 Of course — 17:30 is free tomorrow.', tone: 'friendly' },
      language: 'both', category: '', tags: [], priority: 3, minutesAgo: 5 },
    { _id: 'kn_screens_offer', type: 'offer', structured: { offerName: 'عرض العيد: خصم ٣٠٪ على جميع خدمات الشعر والحناء', description: 'Eid offer 🌙 on every hair service',
      startDate: '2025-06-01', endDate: '2025-06-10', terms: '', eligibility: 'الجميع' }, language: 'both', category: '', tags: [], priority: 3, minutesAgo: 6 },
    { _id: 'kn_screens_handoff', type: 'handoff_rule', structured: { trigger: 'complaint', action: 'تحويل المحادثة إلى مديرة الصالون فوراً', note: NAMES.lines },
      language: 'ar', category: '', tags: [], priority: 5, minutesAgo: 7 },
  ];
}

function hostileReports() {
  const texts = [LONG_TEXT, MIXED_TEXT, 'عروض اليوم في صالون جلو 🌸', `Hi ${NAMES.control}!`, `Dear ${NAMES.lines}`];
  const statuses = ['SENT', 'ERROR', 'READ', 'PENDING', 'DELIVERED'];
  return texts.map((message, i) => ({
    recipient: PHONES[Object.keys(PHONES)[i]].slice(1), message, status: statuses[i], messageType: i === 1 ? 'IMAGE' : 'TEXT',
    minutesAgo: 1 + i, errorMessage: statuses[i] === 'ERROR' ? 'The number is not on WhatsApp (رقم غير مسجل)' : null,
  }));
}

function hostileSchedules() {
  return [
    { _id: 'sch_screens_long_row', recurrence: { type: 'daily', time: '07:45', days: [], date: '2025-01-01' },
      messageTo: Object.values(PHONES).map((p) => p.slice(1)), timezone: 'America/Argentina/ComodRivadavia',
      message: 'A message of more than forty letters, cut in its row', messageType: 'M', minutesAgo: 1 },
    { _id: 'sch_screens_ar', recurrence: { type: 'weekly', time: '21:15', days: ['2', '4', '6', '7'], date: '2025-01-01' },
      messageTo: [PHONES.arabic.slice(1)], timezone: 'Asia/Dubai', message: 'تذكير: موعدك غداً في صالون جلو، نرجو الحضور قبل ١٠ دقائق 🌸', messageType: 'M', minutesAgo: 2 },
    { _id: 'sch_screens_long', recurrence: { type: 'once', time: '12:00', days: [], date: '2030-12-31' },
      messageTo: ['120363041234567890@g.us'], timezone: 'UTC', message: LONG_TEXT, messageType: 'G', minutesAgo: 3 },
  ];
}

function full(demo) {
  const d = JSON.parse(JSON.stringify(demo));
  d.adminMessage = `${d.adminMessage} تنبيه: صيانة مجدولة الليلة من ٢ إلى ٣ صباحاً. ${LONG_TEXT}`;
  d.profile.businessName = 'Glow Salon & Spa — صالون جلو للتجميل والعناية بالبشرة';
  d.profile.businessDescription = 'صالون نسائي في جميرا للشعر والأظافر والعرائس والحناء منذ ٢٠١٦. A ladies-only salon since 2016 🌸';
  d.profile.handoffMessage = 'سيتواصل معك أحد أفراد فريقنا قريباً.\nA team member will reply shortly.';
  d.conversations = [...hostileConversations(), ...hostileInstagram(), ...d.conversations];
  d.contacts = [...hostileContacts(), ...d.contacts];
  d.groups = [{ id: '120363040000000777@g.us', name: `مجموعة العرائس ${NAMES.emoji}` },
    { id: '120363040000000778@g.us', name: NAMES.long }, ...d.groups];
  d.broadcastLists = [...hostileLists(), ...d.broadcastLists];
  d.knowledge = [...hostileKnowledge(), ...d.knowledge];
  d.reports = [...hostileReports(), ...d.reports];
  d.schedules = [...hostileSchedules(), ...d.schedules];
  return d;
}

// A business that has just signed up: its instance and nothing else.
function empty(demo) {
  return { instance: demo.instance, adminMessage: '', features: demo.features, ai: demo.ai, profile: {} };
}

function main() {
  const dir = process.argv[2];
  if (!dir) {
    console.error('usage: node devbackend/screens-data.js DIR');
    process.exit(2);
  }
  const demo = JSON.parse(fs.readFileSync(path.join(__dirname, 'demo-data.json'), 'utf8'));
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'screens-full.json'), JSON.stringify(full(demo), null, 1));
  fs.writeFileSync(path.join(dir, 'screens-empty.json'), JSON.stringify(empty(demo), null, 1));
}

if (require.main === module) main();
module.exports = { NAMES, PHONES, full, empty };
