#pragma once
// One attachment of a scheduled message as the wizard hands it to the schedule upload: the picked
// file and its caption ("" when none was typed).
#include <QFileInfo>
#include <QString>

struct FileAttachment {
    QFileInfo file;
    QString caption;
};
