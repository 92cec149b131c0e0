#pragma once
// A look at the desktop's Secret Service itself, beside the keyring library: part of the network
// module (see network_module.h), never of the console's executable.
#include <QString>
#include <functional>

// Asks the Secret Service, over the session bus, whether the entry the keyring library files under
// `service` and `key` is there in a collection that is locked. The library answers a locked
// collection whose unlock prompt was cancelled or refused as an entry that is not there; this tells
// the two apart. `done` gets false when no such entry is found, or no Secret Service answers.
void probeLockedSecret(const QString& service, const QString& key, std::function<void(bool locked)> done);
