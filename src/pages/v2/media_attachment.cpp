/*
 * Builds the record for a picked file and sorts files into kinds by extension. extensionOf
 * supplies the key for the lookup in kindOf, and the kind string stored in a record is what
 * MediaKindStyle::of later turns into an icon and colour. fromAttachments reduces the shared
 * records to the file and caption that an upload needs.
 */
#include "pages/v2/media_attachment.h"

#include <QHash>

MediaAttachment MediaAttachment::make(const QString& path, const QString& type, const QString& name)
{
    MediaAttachment a;
    a.path = path;
    a.file = QFileInfo(path);
    // Tests for null, not empty: an empty but non-null name is kept as given.
    a.name = name.isNull() ? a.file.fileName() : name;
    a.type = type;
    return a;
}

QString MediaAttachment::extensionOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // "Scan.PDF" gives "pdf" and "a.tar.gz" gives "gz".
    return (dot < 0 ? fileName : fileName.mid(dot + 1)).toLower();
}

QString MediaAttachment::kindOf(const QString& fileName)
{
    // Built once, at the first call; the keys are lower case to match what extensionOf returns.
    static const QHash<QString, QString> kinds = [] {
        QHash<QString, QString> k;
        const auto add = [&k](const char* kind, std::initializer_list<const char*> exts) {
            for (const char* e : exts) k.insert(QString::fromLatin1(e), QString::fromLatin1(kind));
        };
        add("image", {"jpg", "jpeg", "png", "gif", "webp", "bmp", "heic"});
        add("video", {"mp4", "mov", "avi", "mkv", "wmv"});
        add("audio", {"mp3", "wav", "ogg", "m4a"});
        add("pdf", {"pdf"});
        add("word", {"doc", "docx"});
        add("excel", {"xls", "xlsx"});
        add("powerpoint", {"ppt", "pptx"});
        return k;
    }();
    return kinds.value(extensionOf(fileName), QStringLiteral("document"));
}

MediaKindStyle MediaKindStyle::of(const QString& type)
{
    if (type == QLatin1String("video")) return {Icon::video, QColor::fromRgba(0xFFD32F2F)};
    if (type == QLatin1String("audio")) return {Icon::audio, QColor::fromRgba(0xFF9C27B0)};
    if (type == QLatin1String("pdf")) return {Icon::pdfDocument, QColor::fromRgba(0xFFF44336)};
    if (type == QLatin1String("word")) return {Icon::textPage, QColor::fromRgba(0xFF2196F3)};
    if (type == QLatin1String("excel")) return {Icon::tableChart, QColor::fromRgba(0xFF4CAF50)};
    if (type == QLatin1String("powerpoint"))
        return {Icon::slideShow, QColor::fromRgba(0xFFFF9800)};
    // "image" has no branch above, so it gets this style too, like "document".
    return {Icon::file, QColor::fromRgba(0xFF616161)};
}

QList<FileAttachment> FileAttachment::fromAttachments(const MediaAttachmentList& attachments)
{
    QList<FileAttachment> out;
    out.reserve(attachments.size());
    for (const auto& a : attachments) out.append({a->file, a->caption});
    return out;
}
