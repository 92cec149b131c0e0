#pragma once
// A page opener that records what the console asked the browser to open. Installed for the life
// of a ScopedFakePageOpener.
#include "platform/page_opener.h"

#include <QList>

class FakePageOpener final : public PageOpener {
public:
    QList<QUrl> opened;      // the addresses that passed the check, in order
    bool succeed = true;     // what the "browser" answers

protected:
    bool launchBrowser(const QUrl& url) override
    {
        opened.append(url);
        return succeed;
    }
};

struct ScopedFakePageOpener {
    FakePageOpener opener;
    ScopedFakePageOpener() { PageOpener::setInstance(&opener); }
    ~ScopedFakePageOpener() { PageOpener::setInstance(nullptr); }
};
