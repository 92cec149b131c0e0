/*
 * Cuts a body into parts in one forward pass, using the boundary named in the content type.
 * Framing is checked strictly: a deviation gives nullopt for the whole body, not the parts read so
 * far. Within a part, the header lines are kept and also searched for the name, file name and
 * type.
 */
#include "support/multipart_parser.h"

namespace {
std::optional<QByteArray> boundaryOf(const QByteArray& contentType)
{
    if (!contentType.startsWith("multipart/form-data")) return std::nullopt;
    for (QByteArray param : contentType.split(';')) {
        param = param.trimmed();
        if (!param.startsWith("boundary=")) continue;
        // 9 is the length of "boundary=". One pair of quotes is removed, so boundary="ab" and
        // boundary=ab both give ab; an empty value is passed over.
        QByteArray b = param.mid(9);
        if (b.size() >= 2 && b.startsWith('"') && b.endsWith('"')) b = b.mid(1, b.size() - 2);
        if (!b.isEmpty()) return b;
    }
    return std::nullopt;
}

// The value of name="..." in a Content-Disposition line; a quote ends it, as a server reads it.
std::optional<QByteArray> parameter(const QByteArray& line, const QByteArray& key)
{
    // The leading "; " keeps a search for name from matching inside filename="a.png".
    const QByteArray marker = "; " + key + "=\"";
    const int start = line.indexOf(marker);
    if (start < 0) return std::nullopt;
    const int from = start + marker.size();
    const int end = line.indexOf('"', from);
    if (end < 0) return std::nullopt;
    return line.mid(from, end - from);
}
} // namespace

std::optional<QList<ParsedPart>> parseMultipart(const QByteArray& contentType, const QByteArray& body)
{
    const auto boundary = boundaryOf(contentType);
    if (!boundary) return std::nullopt;
    const QByteArray first = "--" + *boundary + "\r\n";
    // The line break before a boundary belongs to the delimiter, so it does not end up in the
    // part's data.
    const QByteArray delimiter = "\r\n--" + *boundary;
    if (!body.startsWith(first)) {
        // A body without parts is only the closing delimiter.
        if (body == "--" + *boundary + "--\r\n") return QList<ParsedPart>{};
        return std::nullopt;
    }
    QList<ParsedPart> parts;
    qsizetype pos = first.size();
    while (true) {
        const qsizetype next = body.indexOf(delimiter, pos);
        if (next < 0) return std::nullopt;
        const QByteArray chunk = body.mid(pos, next - pos);
        const qsizetype headerEnd = chunk.indexOf("\r\n\r\n");
        // The blank line is required, so a part without header lines is rejected.
        if (headerEnd < 0) return std::nullopt;
        ParsedPart part;
        part.headerLines = chunk.left(headerEnd).split('\n');
        for (QByteArray& line : part.headerLines) {
            if (line.endsWith('\r')) line.chop(1);
            if (line.toLower().startsWith("content-disposition:")) {
                part.name = parameter(line, "name").value_or(QByteArray());
                // Stays nullopt without a filename parameter, which differs from an empty file
                // name.
                part.fileName = parameter(line, "filename");
            } else if (line.toLower().startsWith("content-type:")) {
                part.contentType = line.mid(13).trimmed();
            }
        }
        part.data = chunk.mid(headerEnd + 4);
        parts.append(part);
        pos = next + delimiter.size();
        // After a delimiter, "--" and a line break must end the body exactly; a bare line break
        // starts another part. Text after the closing delimiter is rejected.
        if (body.mid(pos) == "--\r\n") return parts;
        if (body.mid(pos, 2) != "\r\n") return std::nullopt;
        pos += 2;
    }
}
