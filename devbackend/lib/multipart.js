'use strict';
// A small multipart/form-data reader: enough for the console's uploads (text fields and file parts,
// in order). Parts are kept as buffers; field values are decoded as UTF-8.

function boundaryOf(contentType) {
  const m = /(?:^|;)\s*boundary=(?:"([^"]+)"|([^;]+))/i.exec(contentType || '');
  if (!m) return null;
  const b = (m[1] || m[2]).trim();
  return b.length > 0 && b.length <= 200 ? b : null;
}

// Reads one header parameter (name="..." or name=token). The console percent-escapes quotes and
// line breaks inside quoted names, so those are decoded back.
function headerParam(header, name) {
  const re = new RegExp(`(?:^|;)\\s*${name}=(?:"((?:[^"\\\\]|\\\\.)*)"|([^;]*))`, 'i');
  const m = re.exec(header);
  if (!m) return null;
  if (m[2] !== undefined) return m[2].trim();
  return m[1].replace(/\\(.)/g, '$1').replace(/%22/g, '"').replace(/%0D/gi, '\r').replace(/%0A/gi, '\n');
}

function parseHeaders(block) {
  const headers = {};
  for (const line of block.toString('utf8').split('\r\n')) {
    const i = line.indexOf(':');
    if (i <= 0) continue;
    headers[line.slice(0, i).trim().toLowerCase()] = line.slice(i + 1).trim();
  }
  return headers;
}

// Gives { fields: [[name, value], ...], files: [{ field, fileName, type, data }] } or throws an Error
// whose message says what is wrong with the body.
function parseMultipart(body, contentType) {
  const boundary = boundaryOf(contentType);
  if (!boundary) throw new Error('multipart body without a boundary');
  const delimiter = Buffer.from(`--${boundary}`);
  const fields = [];
  const files = [];

  let pos = body.indexOf(delimiter);
  if (pos < 0) throw new Error('multipart body without parts');
  for (;;) {
    pos += delimiter.length;
    // "--" right after a delimiter closes the body.
    if (body[pos] === 0x2d && body[pos + 1] === 0x2d) break;
    if (body[pos] === 0x0d && body[pos + 1] === 0x0a) pos += 2;
    else throw new Error('malformed multipart delimiter');

    const headerEnd = body.indexOf('\r\n\r\n', pos);
    if (headerEnd < 0) throw new Error('multipart part without headers');
    const headers = parseHeaders(body.subarray(pos, headerEnd));
    const dataStart = headerEnd + 4;
    const next = body.indexOf(Buffer.concat([Buffer.from('\r\n'), delimiter]), dataStart);
    if (next < 0) throw new Error('unterminated multipart part');
    const data = body.subarray(dataStart, next);

    const disposition = headers['content-disposition'] || '';
    if (!/^\s*form-data\b/i.test(disposition)) throw new Error('multipart part is not form-data');
    const name = headerParam(disposition, 'name');
    if (name === null) throw new Error('multipart part without a name');
    const fileName = headerParam(disposition, 'filename');
    if (fileName !== null) {
      files.push({ field: name, fileName, type: headers['content-type'] || 'application/octet-stream', data: Buffer.from(data) });
    } else {
      fields.push([name, data.toString('utf8')]);
    }
    pos = next + 2;
  }
  return { fields, files };
}

module.exports = { parseMultipart, boundaryOf };
