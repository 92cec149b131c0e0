/*
 * Reads and writes a single integer preference under one key, with a default when the read gives
 * nothing.
 */
#include "pages/v2/shared_service.h"

#include "platform/preferences.h"

int SharedPreferenceService::getIntervalTime()
{
    return Preferences::instance().intValue(kIntervalKey).value_or(kDefaultInterval);
}

bool SharedPreferenceService::saveIntervalTime(int interval)
{
    return Preferences::instance().setValue(kIntervalKey, interval);
}
