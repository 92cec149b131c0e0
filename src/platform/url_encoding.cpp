/*
 * Encodes each raw text on its own first and joins the results with separators afterwards, so that
 * a "/", "&" or "=" inside a value cannot pass for structure.
 */
#include "platform/url_encoding.h"

namespace UrlEncoding {

std::optional<QByteArray> pathSegment(const QString& segment)
{
    // Percent-encoding leaves dots as they are, so "." and ".." would still be resolved as steps
    // within the path.
    if (segment.isEmpty() || segment == u"." || segment == u"..") return std::nullopt;
    return QUrl::toPercentEncoding(segment);
}

std::optional<QByteArray> path(const QStringList& segments)
{
    QByteArray out;
    for (const QString& s : segments) {
        const auto enc = pathSegment(s);
        if (!enc) return std::nullopt;
        if (!out.isEmpty()) out += '/';
        out += *enc;
    }
    return out;
}

QByteArray queryComponent(const QString& value) { return QUrl::toPercentEncoding(value); }

QByteArray query(const QueryItems& items)
{
    QByteArray out;
    for (const auto& [k, v] : items) {
        if (!out.isEmpty()) out += '&';
        out += queryComponent(k);
        out += '=';
        out += queryComponent(v);
    }
    return out;
}

QUrl build(const QUrl& base, const QByteArray& encodedPath, const QueryItems& items)
{
    QByteArray text = base.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toEncoded();
    // A base ending in "/api" and the path "chats/5" give "/api/chats/5"; without this slash they
    // would run together.
    if (!text.endsWith('/')) text += '/';
    text += encodedPath;
    if (!items.isEmpty()) {
        text += '?';
        text += query(items);
    }
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

} // namespace UrlEncoding
