#pragma once
// Opens web pages outside the console. Screens ask PageOpener::instance(); tests install a fake.
// Only http and https addresses with a host are opened: nothing else (a file, a script, another
// program's scheme) is handed to the desktop.
#include <QUrl>

class PageOpener {
public:
    virtual ~PageOpener() = default;

    // Opens the address in the system browser; false when it is refused or the desktop failed.
    bool openInBrowser(const QUrl& url);
    static bool isWebAddress(const QUrl& url);

    // The process-wide opener: the desktop's unless a test installed another.
    static PageOpener& instance();
    // Installs an opener (not owned); nullptr restores the desktop's.
    static void setInstance(PageOpener* opener);

protected:
    // Hands an address that passed the check to the browser.
    virtual bool launchBrowser(const QUrl& url) = 0;
};

// The desktop's default browser (QDesktopServices).
class SystemPageOpener final : public PageOpener {
protected:
    bool launchBrowser(const QUrl& url) override;
};
