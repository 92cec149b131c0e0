#include "utils/backend_time.h"

#include <QDateTime>
#include <gtest/gtest.h>

// Instants are written and read by a calendar of our own: it must agree with Qt's to the millisecond
// over the years the backend writes, leap days, month ends and times before the epoch included.
TEST(BackendTime, InstantsAgreeWithQtsCalendar)
{
    const qint64 first = QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 last = QDateTime(QDate(2200, 12, 31), QTime(23, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch();
    const qint64 step = 97 * 3600 * 1000LL + 37 * 60 * 1000 + 1234;  // an hour later each time round the clock
    int checked = 0;
    for (qint64 ms = first; ms <= last; ms += step, ++checked) {
        const QString text = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
        ASSERT_EQ(BackendTime::text(ms), text) << ms;
        ASSERT_EQ(BackendTime::readMs(text), ms) << text.toStdString();
    }
    EXPECT_GT(checked, 25000);
    for (const char* text : {"2024-02-29T23:59:59.999Z", "2000-02-29T00:00:00.000Z", "1970-01-01T00:00:00.000Z",
                             "1969-12-31T23:59:59.999Z", "9999-12-31T23:59:59.999Z"})
        EXPECT_EQ(BackendTime::readMs(QString(text)),
                  QDateTime::fromString(QString(text), Qt::ISODateWithMs).toMSecsSinceEpoch())
            << text;
    // Anything else is not the backend's form.
    for (const char* text : {"2100-02-29T00:00:00.000Z", "2024-13-01T00:00:00.000Z", "2024-04-31T00:00:00.000Z",
                             "2024-05-01T24:00:00.000Z", "2024-05-01T10:60:00.000Z", "2024-05-01T10:00:60.000Z",
                             "2024-05-01 10:00:00.000Z", "2024-05-01T10:00:00.00Z", "2024-05-01T1a:00:00.000Z",
                             "+024-05-01T10:00:00.000Z", "", "2024-05-01T10:00:00.000Z "})
        EXPECT_FALSE(BackendTime::readMs(QString(text))) << text;
}
