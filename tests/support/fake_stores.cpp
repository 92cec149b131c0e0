/*
 * Seeds the secret map directly, bypassing write(), its counter and `failWrites`.
 */
#include "support/fake_stores.h"

#include "api/shared_service.h"

void ScopedFakeStores::signIn(const QString& instanceId, const QString& token)
{
    secrets.values.insert(SharedService::kLoginKey, SharedService::encode(LoginRecord{instanceId, token}));
}
