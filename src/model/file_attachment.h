#pragma once
// One attachment of a scheduled message as the wizard hands it to the schedule upload: the picked
// file and its caption ("" when none was typed).
#include <QFileInfo>
#include <QList>
#include <QString>
#include <memory>

struct MediaAttachment;

struct FileAttachment {
    QFileInfo file;
    QString caption;

    // The attachment kit's picks in this form (defined with the kit, pages/v2/media_attachment).
    static QList<FileAttachment> fromAttachments(const QList<std::shared_ptr<const MediaAttachment>>& attachments);
};
