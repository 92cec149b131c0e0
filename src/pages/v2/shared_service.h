#pragma once
// The bulk-send interval, kept in the preferences store.
#include <QString>

class SharedPreferenceService {
public:
    static inline const QString kIntervalKey = QStringLiteral("message_interval_time");
    static constexpr int kDefaultInterval = 2;

    // The stored interval; 2 when none (or something other than an integer) is stored.
    static int getIntervalTime();
    // Whether the store accepted the value.
    static bool saveIntervalTime(int interval);
};
