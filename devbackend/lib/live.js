'use strict';
// The live session: the socket.io server, the instance's room and the WhatsApp linking, which a
// phone "scans" by itself a moment after a QR code was handed out (or when told on the control port).
const crypto = require('crypto');
const { Server } = require('socket.io');
const { qrDataUrl } = require('./images');

class Live {
  constructor(httpServer, ctx, { linked = false, autoLink = true, linkDelayMs = 4000 }) {
    this.ctx = ctx;
    this.linked = linked;
    this.autoLink = autoLink;
    this.linkDelayMs = linkDelayMs;
    this.linkTimer = null;
    this.qr = null; // { qrCode, qrCodeUrl } of the current linking attempt
    this.io = new Server(httpServer, { serveClient: false });
    this.io.on('connection', (socket) => this._onConnection(socket));
  }

  get room() {
    return this.ctx.state.instance.id;
  }

  _onConnection(socket) {
    socket.on('join', async (instanceId) => {
      this.ctx.record({ seq: this.ctx.nextSeq(), method: 'SOCKET', path: 'join', query: [], body: instanceId ?? null, status: 0 });
      if (instanceId !== this.room || this.ctx.state.instance.deleted) return;
      socket.join(this.room);
      if (this.linked) return;
      try {
        socket.emit('qrCode', await this.currentQr());
        this._scheduleLink();
      } catch (e) {
        console.error(`devbackend: ${e.message}`);
      }
    });
    socket.on('schedule-job', (payload) => {
      this.ctx.record({ seq: this.ctx.nextSeq(), method: 'SOCKET', path: 'schedule-job', query: [], body: payload ?? null, status: 0 });
    });
  }

  async currentQr() {
    if (!this.qr) {
      const ref = (n) => crypto.randomBytes(n).toString('base64');
      const qrCode = `2@${ref(36)},${ref(32)},${ref(32)},${ref(16)}`;
      this.qr = { qrCode, qrCodeUrl: await qrDataUrl(qrCode) };
    }
    return this.qr;
  }

  // The reply of "instance/qrCode".
  async qrReply() {
    if (this.linked) return { message: 'Session already logged in' };
    const qr = await this.currentQr();
    this._scheduleLink();
    return { success: true, ...qr };
  }

  _scheduleLink() {
    if (!this.autoLink || this.linked || this.linkTimer) return;
    this.linkTimer = setTimeout(() => this.setLinked(true), this.linkDelayMs);
    this.linkTimer.unref?.();
  }

  setLinked(linked) {
    clearTimeout(this.linkTimer);
    this.linkTimer = null;
    this.linked = linked;
    if (!linked) this.qr = null; // the next attempt gets a new code
    this.emit('authStatus', linked ? 'ready' : 'disconnect');
  }

  async pushQr() {
    this.qr = null;
    const qr = await this.currentQr();
    this.emit('qrCode', qr);
    this._scheduleLink();
    return qr;
  }

  accountDeleted() {
    this.io.in(this.room).socketsLeave(this.room);
  }

  emit(event, payload) {
    this.io.to(this.room).emit(event, payload);
  }

  close() {
    clearTimeout(this.linkTimer);
    this.io.close();
  }
}

module.exports = { Live };
