#pragma once
// Locking and unlocking the login keyring of the test's private session (tests/support/with-keyring.sh)
// through the Secret Service itself. With no display, gnome-keyring cannot show its unlock prompt and
// dismisses it, as an operator pressing Cancel does: a read of a locked keyring is a cancelled unlock.
#include <QString>

namespace testutil {

// Locks the keyring's default collection; true once the service has locked it.
bool lockLoginKeyring();
// Unlocks it again with the session's throwaway password, without a prompt.
bool unlockLoginKeyring();

// Locks the login keyring for a scope and unlocks it at the end, so a failing test leaves the suite's
// keyring as it found it.
class ScopedLockedKeyring {
public:
    ScopedLockedKeyring() : m_locked(lockLoginKeyring()) {}
    ~ScopedLockedKeyring() { unlock(); }
    ScopedLockedKeyring(const ScopedLockedKeyring&) = delete;
    ScopedLockedKeyring& operator=(const ScopedLockedKeyring&) = delete;
    bool locked() const { return m_locked; }
    bool unlock()
    {
        if (m_locked && unlockLoginKeyring()) m_locked = false;
        return !m_locked;
    }

private:
    bool m_locked = false;
};

} // namespace testutil
