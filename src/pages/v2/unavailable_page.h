#pragma once
// What a screen shows until it is built: its top bar (for a screen that has one) over an empty
// state saying that the page is not available yet.
#include <QWidget>

class CCEmptyState;
class FlatTopBar;

class UnavailablePage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kMessage = QStringLiteral("This page is not available yet.");

    // withTopBar: a pushed screen with its own top bar and the page background; otherwise the page
    // is hosted (a tab, or a wrapper's body) and draws no background of its own.
    UnavailablePage(const QString& title, bool withTopBar, QWidget* parent = nullptr);
    FlatTopBar* topBar() const { return m_topBar; }
    CCEmptyState* emptyState() const { return m_empty; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    FlatTopBar* m_topBar = nullptr;
    CCEmptyState* m_empty = nullptr;
};

// A page hosted without a top bar of its own (a shell's tab, or a wrapper's body); isMobile asks for
// the compact layout.
class UnavailableHostedPage : public UnavailablePage {
    Q_OBJECT
public:
    UnavailableHostedPage(const QString& title, bool isMobile, QWidget* parent = nullptr)
        : UnavailablePage(title, false, parent), m_isMobile(isMobile)
    {
    }
    bool isMobile() const { return m_isMobile; }

private:
    bool m_isMobile;
};
