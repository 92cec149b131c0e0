'use strict';
// Failures on demand, set from the control port: API requests that match a rule's method and path
// answer the rule's status and body, wait first, or lose their connection without an answer.
const { HttpError } = require('./state');

// A rule as the control port takes it:
//   method  "GET", "POST", … or "*" (default): the request's method
//   path    segments joined by "/", "*" standing for one segment and "**" for any number of them;
//           matched against the path under the instance ("campaigns", "knowledge/*/images") or
//           under /api/ for the calls outside it ("message-reports", "schedule-messages/*")
//   status  answer this status (with `body`: a JSON value, or a text sent as it is)
//   hangMs  wait this long first (then answer `status`, or as usual without one)
//   drop    close the connection without an answer (after `hangMs`, if given)
//   times   how many requests the rule serves (default: until it is cleared)
function checkRule(asked) {
  const fail = (m) => { throw new HttpError(400, m); };
  const method = asked.method === undefined ? '*' : String(asked.method).toUpperCase();
  if (!/^(\*|[A-Z]+)$/.test(method)) fail('method must be an HTTP method or "*"');
  if (typeof asked.path !== 'string' || asked.path.trim() === '') fail('path is required, e.g. "campaigns" or "knowledge/*/images"');
  const pattern = asked.path.split('?')[0].split('/').filter(Boolean);
  if (pattern[0] === 'api') pattern.shift();
  const rule = { method, path: pattern.join('/'), pattern };
  if (asked.status !== undefined) {
    if (!Number.isInteger(asked.status) || asked.status < 100 || asked.status > 599) fail('status must be a whole number from 100 to 599');
    rule.status = asked.status;
  }
  if (asked.body !== undefined) {
    if (rule.status === undefined) fail('body goes with a status');
    rule.body = asked.body;
  }
  if (asked.hangMs !== undefined) {
    if (!Number.isInteger(asked.hangMs) || asked.hangMs < 0 || asked.hangMs > 600000) fail('hangMs must be a whole number of milliseconds up to 600000');
    rule.hangMs = asked.hangMs;
  }
  if (asked.drop !== undefined && asked.drop !== false) {
    if (asked.drop !== true) fail('drop must be true or false');
    if (rule.status !== undefined) fail('a dropped request has no status');
    rule.drop = true;
  }
  if (rule.status === undefined && rule.hangMs === undefined && !rule.drop) fail('give a status, hangMs or drop');
  if (asked.times !== undefined && asked.times !== null) {
    if (!Number.isInteger(asked.times) || asked.times < 1) fail('times must be a whole number from 1');
    rule.remaining = asked.times;
  }
  return rule;
}

function matches(pattern, segments) {
  const walk = (p, s) => {
    if (p === pattern.length) return s === segments.length;
    if (pattern[p] === '**') return walk(p + 1, s) || (s < segments.length && walk(p, s + 1));
    if (s === segments.length) return false;
    return (pattern[p] === '*' || pattern[p] === segments[s]) && walk(p + 1, s + 1);
  };
  return walk(0, 0);
}

class Faults {
  constructor() {
    this.rules = [];
    this.nextId = 1;
  }

  add(asked) {
    const rule = { id: this.nextId++, ...checkRule(asked ?? {}), served: 0 };
    this.rules.push(rule);
    return this.view(rule);
  }

  view({ pattern, ...rule }) {
    return rule;
  }

  list() {
    return this.rules.map((r) => this.view(r));
  }

  // Clears one rule by id, or all of them; the number cleared.
  clear(id) {
    const before = this.rules.length;
    this.rules = id === undefined ? [] : this.rules.filter((r) => r.id !== id);
    return before - this.rules.length;
  }

  // The first rule that matches, counted as served; none when no rule matches or when `admits`
  // refuses the request (a request with bad credentials is answered as usual).
  take(method, segments, admits) {
    const rule = this.rules.find((r) => (r.method === '*' || r.method === method) && matches(r.pattern, segments));
    if (!rule || !admits()) return null;
    rule.served += 1;
    if (rule.remaining !== undefined && --rule.remaining === 0) this.rules = this.rules.filter((r) => r !== rule);
    return rule;
  }
}

module.exports = { Faults };
