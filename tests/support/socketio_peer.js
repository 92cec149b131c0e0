// A real socket.io server for the tests, driven over stdin and reporting over stdout, one line each.
//   node socketio_peer.js PORT [PING_INTERVAL_MS PING_TIMEOUT_MS]
// Reports: "ready", "connect SID", "join JSON", "event NAME JSON" (the first argument, or "none"),
// "disconnect REASON". Commands: "emit EVENT JSON" (to every client), "emitTo ROOM EVENT JSON",
// "kick on" (throws every client out now, and each later one as soon as it has joined),
// "kick off", "quit". It also quits when its standard input closes, so it never outlives the test.
'use strict';
const http = require('http');
const readline = require('readline');
const { Server } = require('socket.io');

const port = Number(process.argv[2]);
const pingInterval = Number(process.argv[3] || 25000);
const pingTimeout = Number(process.argv[4] || 20000);

const say = (line) => process.stdout.write(line + '\n');
const httpServer = http.createServer();
const io = new Server(httpServer, { transports: ['websocket'], pingInterval, pingTimeout, serveClient: false });
let kicking = false;

io.on('connection', (socket) => {
  say('connect ' + socket.id);
  socket.on('join', (id) => {
    socket.join(String(id));
    say('join ' + JSON.stringify(id));
    if (kicking) socket.disconnect(true);
  });
  socket.onAny((event, ...args) => {
    if (event !== 'join') say('event ' + event + ' ' + (args.length ? JSON.stringify(args[0]) : 'none'));
  });
  socket.on('disconnect', (reason) => say('disconnect ' + reason));
});

const words = (line, n) => {
  const parts = line.split(' ');
  return [...parts.slice(0, n), parts.slice(n).join(' ')];
};

const input = readline.createInterface({ input: process.stdin });
input.on('line', (line) => {
  if (line.startsWith('emit ')) {
    const [, event, json] = words(line, 2);
    io.emit(event, JSON.parse(json));
  } else if (line.startsWith('emitTo ')) {
    const [, room, event, json] = words(line, 3);
    io.to(room).emit(event, JSON.parse(json));
  } else if (line === 'kick on' || line === 'kick off') {
    kicking = line === 'kick on';
    if (kicking) io.disconnectSockets(true);
  } else if (line === 'quit') {
    process.exit(0);
  }
});
input.on('close', () => process.exit(0));

httpServer.listen(port, '127.0.0.1', () => say('ready'));
