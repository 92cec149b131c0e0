'use strict';
// Images the backend hands out: customer avatars and product swatches drawn as small PNGs, and the
// WhatsApp linking QR code drawn by Debian's qrencode.
const zlib = require('zlib');
const { execFile } = require('child_process');

const CRC_TABLE = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}

// RGBA pixels from pixel(x, y) -> [r, g, b, a].
function encodePng(width, height, pixel) {
  const raw = Buffer.alloc((width * 4 + 1) * height);
  let o = 0;
  for (let y = 0; y < height; y++) {
    raw[o++] = 0; // no filter
    for (let x = 0; x < width; x++) {
      const [r, g, b, a] = pixel(x, y);
      raw[o++] = r; raw[o++] = g; raw[o++] = b; raw[o++] = a;
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8; ihdr[9] = 6; ihdr[10] = 0; ihdr[11] = 0; ihdr[12] = 0;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(raw)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

function rgb(hex) {
  const m = /^#?([0-9a-f]{6})$/i.exec(hex || '');
  const v = m ? parseInt(m[1], 16) : 0x4a6e8a;
  return [(v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff];
}

// A round portrait: a head and shoulders in a light tone on a disc of the given colour.
function avatarPng(hex, size = 96) {
  const [r, g, b] = rgb(hex);
  const light = [Math.min(255, r + 110), Math.min(255, g + 110), Math.min(255, b + 110)];
  const c = size / 2;
  return encodePng(size, size, (x, y) => {
    const dx = x + 0.5 - c, dy = y + 0.5 - c;
    if (dx * dx + dy * dy > c * c) return [0, 0, 0, 0];
    const hx = dx, hy = y + 0.5 - size * 0.38;
    const head = hx * hx + hy * hy < (size * 0.17) ** 2;
    const by = y + 0.5 - size * 0.95;
    const body = (dx / (size * 0.33)) ** 2 + (by / (size * 0.36)) ** 2 < 1;
    return head || body ? [...light, 255] : [r, g, b, 255];
  });
}

// A product photo stand-in: a diagonal gradient of the colour.
function swatchPng(hex, size = 160) {
  const [r, g, b] = rgb(hex);
  return encodePng(size, size, (x, y) => {
    const t = (x + y) / (2 * size);
    const f = 0.6 + 0.4 * t;
    return [Math.round(r * f), Math.round(g * f), Math.round(b * f), 255];
  });
}

// The QR code of a text as a PNG data URL (RFC 2397).
function qrDataUrl(text) {
  return new Promise((resolve, reject) => {
    execFile('qrencode', ['-t', 'PNG', '-s', '6', '-m', '2', '-o', '-', '--', text],
      { encoding: 'buffer', maxBuffer: 4 * 1024 * 1024 }, (err, stdout) => {
        if (err) reject(new Error(`qrencode failed: ${err.message}`));
        else resolve(`data:image/png;base64,${stdout.toString('base64')}`);
      });
  });
}

module.exports = { encodePng, avatarPng, swatchPng, qrDataUrl, crc32 };
