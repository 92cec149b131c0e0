#include "utils/csv.h"

#include <QFileInfo>
#include <QSaveFile>

namespace Csv {

QString field(const QString& value)
{
    const bool quote = value.contains(u',') || value.contains(u'"') || value.contains(u'\r') || value.contains(u'\n');
    if (!quote) return value;
    QString out = value;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

QByteArray encode(const QList<QStringList>& records)
{
    QString text;
    for (qsizetype r = 0; r < records.size(); ++r) {
        if (r > 0) text += QStringLiteral("\r\n");
        const QStringList& record = records[r];
        for (qsizetype f = 0; f < record.size(); ++f) {
            if (f > 0) text += u',';
            text += field(record[f]);
        }
    }
    return text.toUtf8();
}

QList<QStringList> table(const QList<OrderedJson>& records, const QString& excludedKey)
{
    QList<QStringList> out;
    QStringList header;
    bool haveHeader = false;
    for (const OrderedJson& record : records) {
        if (!record.isObject()) continue;
        if (!haveHeader) {
            for (const QString& key : record.keys())
                if (key != excludedKey || excludedKey.isEmpty()) header << key;
            out << header;
            haveHeader = true;
        }
        QStringList row;
        row.reserve(header.size());
        for (const QString& key : header) {
            const OrderedJson* value = record.find(key);
            row << (value ? value->textForm() : QString());
        }
        out << row;
    }
    return out;
}

bool save(const QString& path, const QByteArray& bytes, QString* error, QString* reason)
{
    QSaveFile file(path);
    auto fail = [&](const QString& what) {
        // Read before cancelling, which forgets it.
        QString why = file.errorString();
        if (file.error() == QFileDevice::NoError || why.isEmpty()) why = QStringLiteral("Unknown error");
        if (error) *error = what + QStringLiteral(" ") + QFileInfo(path).fileName() + QStringLiteral(": ") + why;
        if (reason) *reason = why;
        file.cancelWriting();
        return false;
    };
    // Unbuffered: a buffered write that fails in commit()'s flush is committed all the same (an
    // empty file over the old one), and a flush that fails part-way loses the system's reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return fail(QStringLiteral("cannot open"));
    // A full disk first shortens a write without an error; the next write says why.
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) return fail(QStringLiteral("cannot write"));
        done += n;
    }
    if (!file.commit()) return fail(QStringLiteral("cannot replace"));
    return true;
}

QString defaultFileName(const QString& prefix, const QDateTime& localNow)
{
    return prefix + localNow.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".csv");
}

} // namespace Csv
