/*
 * Draws and drives a collapsible navigation rail beside a stack of pages. Clicks on a tab or on a
 * collapse control change _selectedIndex or _collapsed, then _rebuild brings the screen in line
 * and _persistNavState stores the rail state. _rebuild shows the selected page and takes the
 * rail's width and label opacity to their targets, at once or through two animations. The painted
 * rail items read the selection and opacity from the shell as they paint, so a change needs a
 * repaint to show. The rail's direct children have no layout: its resize event makes _layoutRail
 * place them.
 */
#include "pages/desktop_v2/desk_dashboard.h"

#include "api/shared_service.h"
#include "pages/desktop_v2/desk_messages_split.h"
#include "pages/settings_page.h"
#include "pages/v2/contact_groups_page.h"
#include "pages/v2/message_report_page_list.h"
#include "pages/v2/messages_contacts_page.h"
#include "pages/v2/schedule_messages_list_screen_page.h"
#include "platform/preferences.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "widgets/cc_app_header.h"
#include "widgets/cc_background.h"
#include "widgets/cc_common.h"
#include "widgets/outlined_button.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

constexpr int kRailPadding = 18;   // above the top and below the footer
constexpr int kBrandLeft = 18;     // centres the 40 px brand mark in the collapsed rail
constexpr int kBrand = 40;
constexpr int kTopHeight = 42;
// The area starts at 18 + 40 + 10 = 68, so it ends at 233 inside the 240 px expanded rail. In the
// 76 px collapsed rail all but its first 8 px are clipped away.
constexpr int kTopAreaWidth = 165;
constexpr int kTopGap = 10;        // between the brand mark and the area beside it
constexpr int kMenuGap = 22;       // between the top and the first entry
constexpr int kFooterInset = 14;
constexpr int kFooterHeight = 42;
constexpr int kCollapseButton = 26;

// The top byte is the alpha: 0x24 is 36 of 255, about 14 %, so the paper shows through the fill.
// fromRgba keeps that alpha, while the plain QRgb constructor of QColor would drop it.
const QColor kSelectedFill = QColor::fromRgba(0x24D2A23C);

TextStyle railLabel(bool selected)
{
    return selected ? AppType::body().withColor(AppColors::ink).withWeight(700)
                    : AppType::body().withColor(AppColors::inkSoft).withWeight(500);
}

} // namespace

// The rail's surface: paper with a hairline on its right edge. Its children are laid out by the
// shell for the rail's current width and clipped to it.
class DeskRail : public QWidget {
public:
    explicit DeskRail(MorvikHomePage* shell) : QWidget(shell), m_shell(shell) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), AppColors::paper);
        // _layoutRail makes the menu one pixel narrower than the rail so that it does not cover
        // this line.
        p.fillRect(QRect(width() - 1, 0, 1, height()), AppColors::hairline);
    }
    // Each width step of the animation arrives here too. _buildRail sets the width before the
    // children exist, but Qt holds back a hidden widget's resize event until it is shown, and by
    // then _layoutRail finds them made. The class stands outside the unnamed namespace because the
    // shell's friend declaration must name it for this private call.
    void resizeEvent(QResizeEvent*) override { m_shell->_layoutRail(); }

private:
    MorvikHomePage* m_shell;
};

namespace {

// The brand mark as the rail's toggle.
class BrandButton : public QAbstractButton {
public:
    explicit BrandButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(kBrand, kBrand);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("Morvik"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        CCBrandMark::paint(p, QRectF(rect()));
    }
};

// The area beside the brand mark: the wordmark and the collapse button, faded with the labels.
class TopArea : public QWidget {
public:
    TopArea(MorvikHomePage* shell, QWidget* parent) : QWidget(parent), m_shell(shell)
    {
        setFixedSize(kTopAreaWidth, kTopHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setOpacity(m_shell->labelOpacity());
        const QSize mark = CCWordmark::sizeFor(19);
        CCWordmark::paint(p, QRectF(QPointF(0, (height() - mark.height()) / 2.0), QSizeF(mark)), 19);
    }

private:
    MorvikHomePage* m_shell;
};

// The chevron that collapses the rail. It sets the opacity itself because a parent's painter
// opacity does not carry over to child widgets. At opacity 0 it still exists as a button, but it
// starts at 68 + 139 = 207 in the rail, so the 76 px collapsed width clips it out of reach.
class CollapseButton : public QAbstractButton {
public:
    CollapseButton(MorvikHomePage* shell, QWidget* parent) : QAbstractButton(parent), m_shell(shell)
    {
        setFixedSize(kCollapseButton, kCollapseButton);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("Collapse menu"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(m_shell->labelOpacity());
        p.setPen(QPen(AppColors::hairline, 1));
        p.setBrush(underMouse() ? AppColors::sunken : AppColors::panel);
        // The half-pixel inset puts the 1 px outline on whole pixels, which keeps it sharp and
        // inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        Icons::paint(p, QRectF(rect()), Icon::chevronLeft, 16, AppColors::muted);
    }
    // The fill depends on underMouse(), so entering and leaving must each ask for a repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    MorvikHomePage* m_shell;
};

} // namespace

// ---------------------------------------------------------------------------------------------

DeskNavItem::DeskNavItem(MorvikHomePage* shell, int index, const QString& label, Icon icon, QWidget* parent)
    : QAbstractButton(parent), m_shell(shell), m_index(index), m_label(label), m_icon(icon)
{
    setText(label);
    setAccessibleName(label);
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DeskNavItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Selection is compared at paint time and not kept as a checked state, so two items cannot
    // both stay marked once they are repainted.
    const bool selected = m_shell->selectedIndex() == m_index;
    if (selected) {
        p.fillRect(rect(), kSelectedFill);
        p.fillRect(QRect(0, 0, 3, height()), AppColors::gold);
    } else if (underMouse() || isDown()) {
        p.fillRect(rect(), AppColors::withOpacity(AppColors::gold, isDown() ? 0.1 : 0.05));
    }

    // With the 46 px height the tile sits 7 px from the top, and its left edge of 22 is (76 - 32)
    // / 2.
    const QRectF tile(kTileLeft, (height() - kTile) / 2.0, kTile, kTile);
    p.setPen(Qt::NoPen);
    if (selected) {
        QLinearGradient gold(tile.topLeft(), tile.bottomRight());
        gold.setColorAt(0, AppColors::goldLight);
        gold.setColorAt(1, AppColors::gold);
        p.setBrush(gold);
    } else {
        p.setBrush(AppColors::sunken);
    }
    p.drawRoundedRect(tile, 10, 10);
    Icons::paint(p, tile, m_icon, 17, selected ? QColor(Qt::white) : AppColors::muted);

    // QRectF::right() is x plus width, here 22 + 32 = 54, so the label starts at 66.
    const qreal left = tile.right() + 12;
    // An item 239 px wide leaves 239 - 66 - 12 = 161 px for the label. At 75 px the sum is -3, and
    // qMax turns that into an empty box.
    const QRectF labelBox(left, 0, qMax<qreal>(0, width() - left - 12), height());
    const TextStyle style = railLabel(selected);
    // Set only after the fill and the tile are drawn, so the glyph stays fully visible in the
    // collapsed rail while the label fades.
    p.setOpacity(m_shell->labelOpacity());
    // While the rail narrows the text is cut at the box edge, not elided or wrapped.
    p.setClipRect(labelBox);
    p.setFont(style.font());
    p.setPen(style.color);
    p.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_label);
}

// ---------------------------------------------------------------------------------------------

MorvikHomePage::MorvikHomePage(QWidget* parent) : QWidget(parent)
{
    // The position in this list is the tab's index in m_built, m_items and the stack as well, and
    // the loops run to kTabCount, so the list must hold exactly that many entries. Index 0 also
    // has its own rail rule in _onSelectTab. The makers run later, from _showSelectedPage.
    _pages = {
        {QStringLiteral("Messages"), Icon::messages, [] { return new DeskMessagesSplit; }},
        {QStringLiteral("Bulk"), Icon::bulk, [] { return new MessagesContactsPage(false); }},
        {QStringLiteral("Schedule"), Icon::schedule, [] { return new ScheduleMessagesListScreenPage(false); }},
        {QStringLiteral("Broadcasts"), Icon::broadcasts, [] { return new ContactGroupsPage(false); }},
        {QStringLiteral("Activity"), Icon::analytics, [] { return new MessageReportPageList(false); }},
        {QStringLiteral("Settings"), Icon::settings, [] { return new SettingsPage; }},
    };
    m_built = QList<QWidget*>(kTabCount, nullptr);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(_buildRail());
    row->addWidget(_buildBody(), 1);

    m_widthAnimation = new QVariantAnimation(this);
    m_widthAnimation->setDuration(kWidthMs);
    m_widthAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_widthAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_railWidth = v.toInt();
        // The new fixed width resizes the rail, which lays out its children again, and the row
        // gives the body whatever is left.
        m_rail->setFixedWidth(m_railWidth);
    });
    m_fadeAnimation = new QVariantAnimation(this);
    m_fadeAnimation->setDuration(kFadeMs);
    connect(m_fadeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_labelOpacity = v.toReal();
        m_rail->update();
        // The labels, the wordmark and the chevron read labelOpacity() only when they paint, so
        // each step repaints the widgets below the rail.
        for (QWidget* w : m_rail->findChildren<QWidget*>()) w->update();
    });

    // These two calls come last: _rebuild uses the rail, the stack and both animations. The stored
    // state is read first so that the first _rebuild already shows it, without animating.
    _restoreNavState();
    _rebuild(false);
}

MorvikHomePage::~MorvikHomePage() = default;

int MorvikHomePage::railWidth() const { return m_railWidth; }

// value() gives nullptr for an index out of range as well as for a tab not yet visited.
QWidget* MorvikHomePage::page(int index) const { return m_built.value(index); }

QString MorvikHomePage::tabLabel(int index) const { return index >= 0 && index < kTabCount ? _pages[index].label : QString(); }

// --- the stored rail state ---

void MorvikHomePage::_restoreNavState()
{
    // The preferences store answers at once, so the stored state is applied before the first frame.
    // A value that is not a boolean reads as the current state and changes nothing.
    const Preferences& prefs = Preferences::instance();
    // Without a stored entry the rail keeps its default, collapsed.
    if (!prefs.contains(kCollapsedKey)) return;
    const bool stored = prefs.boolValue(kCollapsedKey, _collapsed);
    if (stored != _collapsed) _collapsed = stored;
}

void MorvikHomePage::_persistNavState()
{
    // A store that refuses the value changes nothing on screen; the next change tries again.
    Preferences::instance().setValue(kCollapsedKey, _collapsed);
}

void MorvikHomePage::_setCollapsed(bool value)
{
    // An unchanged value neither restarts an animation nor writes to the preferences.
    if (value == _collapsed) return;
    _collapsed = value;
    _rebuild(true);
    _persistNavState();
}

void MorvikHomePage::_onSelectTab(int index)
{
    if (index < 0 || index >= kTabCount) return;
    _selectedIndex = index;
    // Tab 0 collapses the rail and any other tab expands it, overriding what the user last chose.
    // There is no early return for the tab already shown: after collapsing the rail on tab 2,
    // another click on tab 2 expands it again. Only the collapsed state is stored, so after
    // leaving on tab 3 the next shell opens tab 0 with the rail expanded.
    _collapsed = index == 0;
    _rebuild(true);
    _persistNavState();
}

// --- building ---

QWidget* MorvikHomePage::_buildRail()
{
    m_rail = new DeskRail(this);
    m_rail->setObjectName(QStringLiteral("deskRail"));
    m_rail->setFixedWidth(kCollapsedWidth);
    _navTop(m_rail);

    auto* scroll = new QScrollArea(m_rail);
    scroll->setFocusPolicy(Qt::NoFocus);  // a click on the page leaves the keys in its field
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // _buildMenuItem appends to m_items, so calling it in index order is what makes navItem(i) the
    // item of tab i.
    for (int i = 0; i < kTabCount; ++i) column->addWidget(_buildMenuItem(i, _pages[i].label, _pages[i].icon, list));
    column->addStretch(1);
    scroll->setWidget(list);
    list->setAutoFillBackground(false);  // setWidget turned it on; the rail paints the paper
    m_menu = scroll;

    _navFooter(m_rail);
    return m_rail;
}

// Creates the controls without placing the brand mark or the top area, which _layoutRail does. The
// collapse button is a child of the top area and moves with it.
QWidget* MorvikHomePage::_navTop(QWidget* rail)
{
    m_brand = new BrandButton(rail);
    m_brand->setObjectName(QStringLiteral("brandToggle"));
    connect(m_brand, &QAbstractButton::clicked, this, [this] { _setCollapsed(!_collapsed); });

    m_topArea = new TopArea(this, rail);
    m_collapseButton = new CollapseButton(this, m_topArea);
    m_collapseButton->setObjectName(QStringLiteral("collapseButton"));
    // Right-aligned in the area and centred in its height: x is 165 - 26 = 139 and y is (42 - 26)
    // / 2 = 8.
    m_collapseButton->move(kTopAreaWidth - kCollapseButton, (kTopHeight - kCollapseButton) / 2);
    connect(m_collapseButton, &QAbstractButton::clicked, this, [this] { _setCollapsed(true); });
    return m_topArea;
}

DeskNavItem* MorvikHomePage::_buildMenuItem(int index, const QString& label, Icon icon, QWidget* parent)
{
    auto* item = new DeskNavItem(this, index, label, icon, parent);
    item->setObjectName(QStringLiteral("navItem_") + label);
    connect(item, &QAbstractButton::clicked, this, [this, index] { _onSelectTab(index); });
    m_items.append(item);
    return item;
}

QWidget* MorvikHomePage::_navFooter(QWidget* rail)
{
    m_footer = _logoutButton(rail);
    return m_footer;
}

QAbstractButton* MorvikHomePage::_logoutButton(QWidget* parent)
{
    const TextStyle label = AppType::body().withColor(AppColors::rose).withSize(13.5).withWeight(600);
    m_logout = new OutlinedButton(QStringLiteral("Log out"), {Icon::logOut, 16, label, AppColors::paper, AppColors::hairline, 11, kFooterHeight},
                                  parent);
    m_logout->setObjectName(QStringLiteral("logoutButton"));
    // No confirmation: the record goes and the sign-in page replaces every screen.
    connect(m_logout, &QAbstractButton::clicked, this, [] { SharedService::logout(); });
    return m_logout;
}

QWidget* MorvikHomePage::_buildBody()
{
    m_stack = new QStackedWidget;
    m_stack->setObjectName(QStringLiteral("deskTabs"));
    // One placeholder per tab makes the stack index equal the tab index from the start, which
    // _showSelectedPage relies on.
    for (int i = 0; i < kTabCount; ++i) m_stack->addWidget(new QWidget);  // empty until visited
    auto* body = new CommandCenterBackground(m_stack);
    // A tab's minimum width (a title, a table's columns) never grows the window: in a window
    // narrower than the tab wants, the tab is laid out in what is left beside the rail.
    body->setSizePolicy(QSizePolicy::Ignored, body->sizePolicy().verticalPolicy());
    return body;
}

void MorvikHomePage::_layoutRail()
{
    const int w = m_rail->width();
    const int h = m_rail->height();
    m_brand->move(kBrandLeft, kRailPadding + (kTopHeight - kBrand) / 2);
    m_topArea->move(kBrandLeft + kBrand + kTopGap, kRailPadding);
    const int menuTop = kRailPadding + kTopHeight + kMenuGap;
    const int footerTop = h - kRailPadding - kFooterHeight;
    // The menu starts at 18 + 42 + 22 = 82 and ends 12 px above the footer. A 700 px rail has its
    // footer at 640 and a menu 546 px high; below 154 px the height would turn negative, so it
    // stops at 0.
    m_menu->setGeometry(0, menuTop, w - 1, qMax(0, footerTop - 12 - menuTop));
    m_footer->setGeometry(kFooterInset, footerTop, qMax(0, w - 2 * kFooterInset), kFooterHeight);
}

void MorvikHomePage::_rebuild(bool animate)
{
    _showSelectedPage();
    _updateTooltips();

    const int targetWidth = _collapsed ? kCollapsedWidth : kExpandedWidth;
    const qreal targetOpacity = _collapsed ? 0.0 : 1.0;
    // Both animations stop before either branch. A running one would otherwise overwrite the end
    // state set directly below.
    m_widthAnimation->stop();
    m_fadeAnimation->stop();
    // A hidden shell, as during construction, takes the end state at once, since nobody would see
    // the movement.
    if (!animate || ccReduceMotion(this) || !isVisible()) {
        m_railWidth = targetWidth;
        m_rail->setFixedWidth(targetWidth);
        m_labelOpacity = targetOpacity;
    } else {
        if (m_railWidth != targetWidth) {
            // Starting from the current width lets a change of mind in mid-movement turn round
            // without a jump: at 150 px on the way out, a collapse runs from 150 to 76.
            m_widthAnimation->setStartValue(m_railWidth);
            m_widthAnimation->setEndValue(targetWidth);
            m_widthAnimation->start();
        }
        if (m_labelOpacity != targetOpacity) {
            m_fadeAnimation->setStartValue(m_labelOpacity);
            m_fadeAnimation->setEndValue(targetOpacity);
            m_fadeAnimation->start();
        }
    }
    // Needed even when width and opacity stay the same: going from tab 2 to tab 3 with the rail
    // expanded starts no animation, yet both items must repaint their selection.
    m_rail->update();
    for (QWidget* w : m_rail->findChildren<QWidget*>()) w->update();
}

void MorvikHomePage::_showSelectedPage()
{
    const int index = _selectedIndex;
    // _visited starts with tab 0 in it, so the first call adds nothing, and a return to a tab
    // keeps its first place in the order.
    if (!_visited.contains(index)) _visited.append(index);
    if (!m_built[index]) {
        QWidget* built = _pages[index].build();
        // Fetched before the insertion, because afterwards this index names the new page.
        QWidget* empty = m_stack->widget(index);
        m_stack->insertWidget(index, built);
        // Inserting at index 2 pushes the placeholder to 3 and the later tabs up by one; removing
        // it brings them back to their own indices. removeWidget does not delete the widget, so
        // that follows separately.
        m_stack->removeWidget(empty);
        delete empty;
        m_built[index] = built;
    }
    m_stack->setCurrentIndex(index);
}

void MorvikHomePage::_updateTooltips()
{
    // Collapsed, the labels are invisible, so tooltips carry the names. Expanded, the empty
    // strings remove them again, except here, where the text names the action a click would take.
    m_brand->setToolTip(_collapsed ? QStringLiteral("Expand menu") : QStringLiteral("Collapse menu"));
    for (DeskNavItem* item : m_items) item->setToolTip(_collapsed ? item->label() : QString());
    m_logout->setToolTip(_collapsed ? QStringLiteral("Log out") : QString());
    // "Log out" follows the glyph only while the rail is expanded.
    m_logout->setShowsLabel(!_collapsed);
}
