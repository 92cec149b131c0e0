#pragma once
// A picked local file (photo, video or document) with its caption, as the attachment kit holds it
// before a screen sends or uploads it; the kind table that classifies a file by its extension.
// FileAttachment (the form in which the wizard hands attachments to the schedule upload) is the
// schedule endpoints' record, so the kit and the endpoints can be included together.
#include "model/file_attachment.h"
#include "theme/icons.h"

#include <QColor>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <memory>

struct MediaAttachment {
    QString name;     // the file's name with its extension, as shown to the user
    QString path;     // the full local path
    QFileInfo file;   // a handle on the same file; file.filePath() == path
    QString type;     // the kind: "image", "video", "audio", "pdf", "word", "excel", "powerpoint", "document"
    QString caption;  // "" when there is none; changed only through the controller

    // A record for the file at `path`; `name` defaults to the last segment of the path.
    static MediaAttachment make(const QString& path, const QString& type, const QString& name = QString());

    // The part of a name after its last "." (the whole name when it has none), lower-cased.
    static QString extensionOf(const QString& fileName);
    // The kind of a file by its extension; exact matches only, anything unknown is "document".
    static QString kindOf(const QString& fileName);
};

// The records are shared: every list the controller hands out holds the same records, so a caption
// set later shows through a list taken earlier.
using MediaAttachmentList = QList<std::shared_ptr<const MediaAttachment>>;

// How a non-image kind is drawn: an icon and a colour. Unknown kinds get the generic file in dark grey.
struct MediaKindStyle {
    Icon icon;
    QColor color;

    static MediaKindStyle of(const QString& type);
};
