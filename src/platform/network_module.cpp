/*
 * Tries the paths in order and keeps the outcome in a static, so the search runs once per process:
 * a failed load stays null and is not retried.
 */
#include "platform/network_module.h"

#include <QCoreApplication>
#include <QLibrary>

NetworkModule* NetworkModule::instance()
{
    static NetworkModule* const module = []() -> NetworkModule* {
        const QString name = QStringLiteral("libcc_network.so");
        for (const QString& path : {QCoreApplication::applicationDirPath() + u'/' + name,
                                    QStringLiteral(CC_NETWORK_MODULE)}) {
            QLibrary library(path);
            // A library that loads but lacks the entry symbol is passed over too, and the next
            // path is tried.
            if (!library.load()) continue;
            // Stays loaded for the life of the process: its sockets and jobs outlive any caller.
            if (auto create = reinterpret_cast<CreateNetworkModule>(library.resolve(kCreateNetworkModuleSymbol)))
                return create();
        }
        qWarning("The network module (libcc_network.so) could not be loaded; nothing can be sent");
        return nullptr;
    }();
    return module;
}
