#pragma once
// A page opener that records what the console asked the browser and the page viewer to open.
// Installed for the life of a ScopedFakePageOpener.
#include "platform/page_opener.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class FakePageOpener final : public PageOpener {
public:
    QList<QUrl> opened;      // the addresses that passed the check, in order
    bool succeed = true;     // what the "browser" answers

    // The pages asked of the viewer, in order, each with the window it was to cover and how to tell
    // the asker that the viewer failed.
    struct Viewed {
        ViewerPage page;
        QPointer<QWidget> over;
        std::function<void(ViewerFailure)> failed;
    };
    QList<Viewed> viewed;

    void openInViewer(const ViewerPage& page, QWidget* over, std::function<void(ViewerFailure)> failed) override
    {
        viewed.append({page, over, std::move(failed)});
    }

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
