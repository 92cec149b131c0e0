/*
 * Converts between the backend's fixed UTC text and milliseconds since 1970 with integer
 * arithmetic alone. readMs() checks the shape, then the digits, then the ranges, and adds the time
 * of day to the day number from daysFromCivil(); text() goes the other way through
 * civilFromDays(). readIsoMs() tries readMs() first and turns to QDateTime only when that gives
 * nothing.
 */
#include "utils/backend_time.h"

#include <QDateTime>

namespace {

// Proleptic Gregorian, UTC.
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before. For 2024-05-01: era 5, yoe 24, doy 61, doe 8827, so 5 * 146097 + 8827 -
    // 719468 = 19844 days.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

void civilFromDays(qint64 z, qint64& y, unsigned& m, unsigned& d)
{
    // The inverse of daysFromCivil(): 19844 becomes 739312, era 5, doe 8827, yoe 24, doy 61, mp 2,
    // which is 2024-05-01. Subtracting 146096 before dividing rounds negative values down.
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = qint64(yoe) + era * 400 + (m <= 2);
}

// m must be 1 to 12, as it indexes the array; readMs() tests the month before calling.
unsigned daysIn(int y, int m)
{
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
    return m == 2 && leap ? 29 : days[m - 1];
}

constexpr qint64 kDayMs = 24 * 60 * 60 * 1000;

} // namespace

namespace BackendTime {

std::optional<qint64> readMs(QStringView t)
{
    // Exactly "YYYY-MM-DDTHH:MM:SS.mmmZ": any other form stays a text, so it reads back as it came.
    if (t.size() != 24 || t[4] != u'-' || t[7] != u'-' || t[10] != u'T' || t[13] != u':' || t[16] != u':' ||
        t[19] != u'.' || t[23] != u'Z')
        return std::nullopt;
    bool ok = true;
    const auto number = [&](int from, int n) {
        int v = 0;
        for (int i = from; i < from + n; ++i) {
            const char16_t c = t[i].unicode();
            // A non-digit only clears ok; the value built from it is dropped by the check below.
            if (c < u'0' || c > u'9') ok = false;
            v = v * 10 + (c - u'0');
        }
        return v;
    };
    const int y = number(0, 4), mo = number(5, 2), d = number(8, 2), h = number(11, 2), mi = number(14, 2),
              s = number(17, 2), ms = number(20, 3);
    // Years before 1900 are left as texts too, where date readers disagree on them.
    if (!ok || y < 1900 || mo < 1 || mo > 12 || d < 1 || unsigned(d) > daysIn(y, mo) || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    return daysFromCivil(y, unsigned(mo), unsigned(d)) * kDayMs + ((h * 60 + mi) * 60 + s) * 1000 + ms;
}

std::optional<qint64> readIsoMs(QStringView t)
{
    if (const auto ms = readMs(t)) return ms;
    const QString text = t.toString();
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid()) at = QDateTime::fromString(text, Qt::ISODate);
    // Text without an offset is taken by QDateTime as local time.
    if (!at.isValid()) return std::nullopt;
    return at.toMSecsSinceEpoch();
}

QString text(qint64 ms)
{
    qint64 days = ms / kDayMs;
    qint64 rem = ms % kDayMs;
    // Division truncates towards zero, so instants before 1970 need a step back: -1 gives day -1
    // and 86399999 ms, which is 1969-12-31T23:59:59.999Z.
    if (rem < 0) {
        rem += kDayMs;
        --days;
    }
    qint64 y = 0;
    unsigned m = 0, d = 0;
    civilFromDays(days, y, m, d);
    char16_t out[24];
    const auto put = [&out](int at, int n, qint64 v) {
        // Fills from the right and keeps the last n digits, so the year field holds 0 to 9999.
        for (int i = at + n - 1; i >= at; --i, v /= 10) out[i] = char16_t(u'0' + v % 10);
    };
    put(0, 4, y);
    out[4] = u'-';
    put(5, 2, m);
    out[7] = u'-';
    put(8, 2, d);
    out[10] = u'T';
    put(11, 2, rem / 3600000);
    out[13] = u':';
    put(14, 2, rem / 60000 % 60);
    out[16] = u':';
    put(17, 2, rem / 1000 % 60);
    out[19] = u'.';
    put(20, 3, rem % 1000);
    out[23] = u'Z';
    // The buffer has no terminating zero, so the length is passed.
    return QString(reinterpret_cast<const QChar*>(out), 24);
}

} // namespace BackendTime
