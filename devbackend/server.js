#!/usr/bin/env node
'use strict';
// A local stand-in for the console's backend: the HTTP API, the socket.io live session and a small
// public site on one loopback port, with demo data held in memory, plus a control port from which
// tests and people make customers write, drafts arrive and the phone link drop.
const http = require('http');
const fs = require('fs');
const path = require('path');
const { State } = require('./lib/state');
const { Live } = require('./lib/live');
const { createApi } = require('./lib/api');
const { createControl } = require('./lib/control');
const { Faults } = require('./lib/faults');
const { parseCounts } = require('./lib/generate');

const HOST = '127.0.0.1';
const USAGE = `node devbackend/server.js [options]
  --port N              API, live session and site (default 8787, or PORT); 0 picks a free port
  --control-port N      control port (default 8788, or CONTROL_PORT); 0 picks a free port
  --data FILE           demo data to start from (default devbackend/demo-data.json)
  --link-delay-ms N     how long after a QR code is shown the phone "scans" it (default 4000)
  --manual-link         never scan by itself: wait for "devbackend/say ready"
  --linked              start with the WhatsApp number already linked
  --campaign-pace-ms N  one campaign message per N ms (default 1500)
  --generate WHAT       add generated records to the demo data: "pages" (more than one page of
                        every list), "large" (10,000 conversations, 50,000 contacts, …) and/or
                        counts such as conversations=10000,contacts=50000,reports=20000,
                        knowledge=60 (per type),lists=120,members=200 (per list),campaigns=24,schedules=35
  --seed N              seed of the generated records (default 1): the same seed, the same data
  --quiet               do not print each request`;

function parseArgs(argv, env) {
  const opts = {
    port: env.PORT ?? '8787', controlPort: env.CONTROL_PORT ?? '8788',
    data: path.join(__dirname, 'demo-data.json'), linkDelayMs: '4000', campaignPaceMs: '1500',
    manualLink: false, linked: false, quiet: false, generate: null, seed: '1',
  };
  const names = { '--port': 'port', '--control-port': 'controlPort', '--data': 'data', '--link-delay-ms': 'linkDelayMs', '--campaign-pace-ms': 'campaignPaceMs',
    '--generate': 'generate', '--seed': 'seed' };
  const flags = { '--manual-link': 'manualLink', '--linked': 'linked', '--quiet': 'quiet' };
  for (let i = 0; i < argv.length; i++) {
    const [k, inline] = argv[i].split(/=(.*)/s, 2);
    if (flags[k]) opts[flags[k]] = true;
    else if (names[k]) {
      const v = inline ?? argv[++i];
      if (v === undefined) throw new Error(`${k} needs a value`);
      opts[names[k]] = v;
    } else if (k === '--help' || k === '-h') {
      opts.help = true;
    } else throw new Error(`unknown option ${argv[i]}`);
  }
  if (opts.generate !== null) opts.generate = parseCounts(opts.generate);
  for (const k of ['port', 'controlPort', 'linkDelayMs', 'campaignPaceMs', 'seed']) {
    if (!/^\d+$/.test(String(opts[k]))) throw new Error(`${k} must be a whole number`);
    opts[k] = Number(opts[k]);
  }
  if (opts.port > 65535 || opts.controlPort > 65535) throw new Error('ports go up to 65535');
  if (opts.port !== 0 && opts.port === opts.controlPort) throw new Error('the control port must differ from the API port');
  if (opts.campaignPaceMs === 0) opts.campaignPaceMs = 1;
  return opts;
}

// The public site: a fixed set of pages, looked up by name only (no paths from the request).
function loadSite(dir) {
  const pages = new Map();
  for (const name of fs.readdirSync(dir)) {
    if (/^[\w-]+\.(html|css|svg)$/.test(name)) pages.set(name, fs.readFileSync(path.join(dir, name)));
  }
  return pages;
}

const TYPES = { html: 'text/html; charset=utf-8', css: 'text/css; charset=utf-8', svg: 'image/svg+xml' };

function sendPlain(res, status, type, body) {
  res.writeHead(status, { 'Content-Type': type, 'Content-Length': Buffer.byteLength(body) });
  res.end(body);
}

function listen(server, port) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, HOST, () => resolve(server.address().port));
  });
}

async function main() {
  let opts;
  try {
    opts = parseArgs(process.argv.slice(2), process.env);
  } catch (e) {
    console.error(`devbackend: ${e.message}\n${USAGE}`);
    process.exit(2);
  }
  if (opts.help) {
    console.log(USAGE);
    return;
  }

  const site = loadSite(path.join(__dirname, 'site'));
  const log = [];
  let seq = 0;
  const ctx = {
    state: null, live: null, faults: new Faults(), demoIgAccounts: [],
    nextSeq: () => ++seq,
    record: (entry) => {
      log.push(entry);
      if (log.length > 5000) log.splice(0, log.length - 5000);
    },
    requests: () => [...log].sort((a, b) => a.seq - b.seq),
    clearRequests: () => { log.length = 0; },
  };
  const api = createApi(ctx);

  const server = http.createServer((req, res) => {
    const started = Date.now();
    const pathname = String(req.url).split('?')[0];
    if (!opts.quiet) res.on('finish', () => console.log(`${req.method} ${pathname} ${res.statusCode} ${Date.now() - started}ms`));
    if (pathname === '/api' || pathname.startsWith('/api/')) return void api(req, res);
    if (req.method !== 'GET' && req.method !== 'HEAD') return sendPlain(res, 405, 'text/plain', 'Method not allowed');
    if (pathname.startsWith('/media/')) {
      let key;
      try { key = decodeURIComponent(pathname.slice('/media/'.length)); } catch { key = ''; }
      const media = key.startsWith('ig-avatars/') ? null : ctx.state.media.get(key);
      if (!media) return sendPlain(res, 404, 'text/plain', 'Not found');
      res.writeHead(200, { 'Content-Type': media.type, 'Content-Length': media.data.length, 'Cache-Control': 'no-store' });
      return void res.end(media.data);
    }
    if (pathname === '/site') { res.writeHead(301, { Location: '/site/' }); return void res.end(); }
    if (pathname.startsWith('/site/')) {
      const name = pathname.slice('/site/'.length) || 'index-en.html';
      const page = site.get(name);
      if (!page) return sendPlain(res, 404, 'text/html; charset=utf-8', '<!doctype html><title>Not found</title><p>Page not found.</p>');
      res.writeHead(200, { 'Content-Type': TYPES[name.split('.').pop()], 'Content-Length': page.length });
      return void res.end(page);
    }
    if (pathname === '/') { res.writeHead(302, { Location: '/site/' }); return void res.end(); }
    return sendPlain(res, 404, 'application/json; charset=utf-8', JSON.stringify({ message: `Cannot ${req.method} ${pathname}` }));
  });

  const control = http.createServer(createControl(ctx));
  let apiPort, controlPort;
  try {
    apiPort = await listen(server, opts.port);
    controlPort = await listen(control, opts.controlPort);
  } catch (e) {
    console.error(`devbackend: cannot listen: ${e.message}`);
    process.exit(1);
  }
  const origin = `http://${HOST}:${apiPort}`;
  try {
    ctx.state = State.load(opts.data, { publicOrigin: origin, campaignPaceMs: opts.campaignPaceMs, generate: opts.generate, seed: opts.seed });
    ctx.demoIgAccounts = JSON.parse(JSON.stringify(ctx.state.igAccounts));
  } catch (e) {
    console.error(`devbackend: cannot read the demo data ${opts.data}: ${e.message}`);
    process.exit(1);
  }
  ctx.live = new Live(server, ctx, { linked: opts.linked, autoLink: !opts.manualLink, linkDelayMs: opts.linkDelayMs });

  const { id, token } = ctx.state.instance;
  console.log([
    'Morvik demo backend (in-memory demo data; nothing is kept after it stops)',
    `  API and live session  ${origin}/`,
    `  Public site           ${origin}/site/`,
    `  Control port          http://${HOST}:${controlPort}/   (drive it with devbackend/say)`,
    `  Sign in with          instance id ${id}   token ${token}`,
    ...(opts.generate ? [`  Generated (seed ${opts.seed})  ${Object.entries(opts.generate).map(([k, v]) => `${k}=${v}`).join(', ')}`] : []),
    opts.manualLink ? '  Linking               waits for "devbackend/say ready"'
      : `  Linking               the QR code counts as scanned ${opts.linkDelayMs} ms after it is shown`,
    `devbackend ready api=${apiPort} control=${controlPort}`,
  ].join('\n'));

  const stop = () => {
    ctx.live.close();
    control.close();
    server.close();
    process.exit(0);
  };
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}

main();
