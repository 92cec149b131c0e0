#pragma once
// The desktop home shell: a collapsible navigation rail with the six tabs and the log-out button,
// and the selected tab's page on the page background. A tab's page is built on its first visit and
// kept (with its state) until the shell goes; only the rail's collapsed state outlives the shell, in
// the preferences entry "desk_nav_collapsed".
#include "theme/icons.h"
#include "widgets/outlined_button.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QStackedWidget;
class QVariantAnimation;
class MorvikHomePage;


// One tab of the rail: a 32 x 32 glyph tile and the label, with the selection's gold bar and fill.
class DeskNavItem : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 46;
    static constexpr int kTileLeft = 22;  // centres the tile in the collapsed rail
    static constexpr int kTile = 32;

    DeskNavItem(MorvikHomePage* shell, int index, const QString& label, Icon icon, QWidget* parent);
    int index() const { return m_index; }
    QString label() const { return m_label; }
    QSize sizeHint() const override { return {76, kHeight}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    MorvikHomePage* m_shell;
    int m_index;
    QString m_label;
    Icon m_icon;
};

class MorvikHomePage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCollapsedKey = QStringLiteral("desk_nav_collapsed");
    static constexpr int kCollapsedWidth = 76;
    static constexpr int kExpandedWidth = 240;
    static constexpr int kWidthMs = 220;
    static constexpr int kFadeMs = 140;
    static constexpr int kTabCount = 6;

    explicit MorvikHomePage(QWidget* parent = nullptr);
    ~MorvikHomePage() override;

    int selectedIndex() const { return _selectedIndex; }
    bool isCollapsed() const { return _collapsed; }
    // The rail's current width (it animates between the two widths).
    int railWidth() const;
    // The opacity of the labels and the top area (0 collapsed, 1 expanded; animated between).
    qreal labelOpacity() const { return m_labelOpacity; }
    // A tab's page, or nullptr while the tab has not been visited.
    QWidget* page(int index) const;
    // The tabs in order of their first visit.
    const QList<int>& visited() const { return _visited; }
    QString tabLabel(int index) const;

    // The controls of the rail, for the screens' tests and tools.
    DeskNavItem* navItem(int index) const { return m_items.value(index); }
    QAbstractButton* brandButton() const { return m_brand; }
    QAbstractButton* collapseButton() const { return m_collapseButton; }
    QAbstractButton* logoutButton() const { return m_logout; }

    // What a tap on a tab does (also for a tab already shown).
    void _onSelectTab(int index);
    // What the brand mark (toggle) and the chevron (collapse) do: nothing when unchanged.
    void _setCollapsed(bool value);

private:
    struct Tab {
        QString label;
        Icon icon;
        std::function<QWidget*()> build;
    };

    void _restoreNavState();
    void _persistNavState();
    QWidget* _buildRail();
    QWidget* _buildBody();
    QWidget* _navTop(QWidget* rail);
    QWidget* _navFooter(QWidget* rail);
    QAbstractButton* _logoutButton(QWidget* parent);
    DeskNavItem* _buildMenuItem(int index, const QString& label, Icon icon, QWidget* parent);
    // Applies _selectedIndex and _collapsed to the screen; animate false shows the end state at once.
    void _rebuild(bool animate);
    void _showSelectedPage();
    void _layoutRail();
    void _updateTooltips();

    friend class DeskNavItem;
    friend class DeskRail;

    int _selectedIndex = 0;
    bool _collapsed = true;
    QList<int> _visited{0};
    QList<Tab> _pages;

    QWidget* m_rail = nullptr;
    QWidget* m_topArea = nullptr;
    QWidget* m_menu = nullptr;
    QWidget* m_footer = nullptr;
    QAbstractButton* m_brand = nullptr;
    QAbstractButton* m_collapseButton = nullptr;
    OutlinedButton* m_logout = nullptr;
    QList<DeskNavItem*> m_items;
    QStackedWidget* m_stack = nullptr;
    QList<QWidget*> m_built;  // per tab: its page once visited
    QVariantAnimation* m_widthAnimation = nullptr;
    QVariantAnimation* m_fadeAnimation = nullptr;
    qreal m_labelOpacity = 0;
    int m_railWidth = kCollapsedWidth;
};
