#pragma once
// Reads back a multipart/form-data body as a server would, for assertions on what was sent.
#include <QByteArray>
#include <QList>
#include <optional>

struct ParsedPart {
    QList<QByteArray> headerLines;  // the part's header lines as sent
    QByteArray name;                // the Content-Disposition parameters, still quoted-escaped
    std::optional<QByteArray> fileName;
    QByteArray contentType;         // "" when the part has none
    QByteArray data;
};

// Nothing when the content type has no boundary or the body is not framed by it.
std::optional<QList<ParsedPart>> parseMultipart(const QByteArray& contentType, const QByteArray& body);
