#pragma once
// The selectable list row (with its ready-made forms for a person and for a WhatsApp group) and
// the select-all row above such a list.
#include "theme/app_colors.h"
#include "widgets/cc_shadow_layer.h"

#include <QAbstractButton>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <optional>

class CCCheck;
class CCTween;

class CCCheckableListTile : public QAbstractButton {
    Q_OBJECT
public:
    // The widgets handed over (leading, titleTrailing) are placed in the row and owned by it; one
    // that a later build no longer passes is deleted.
    struct Options {
        QWidget* leading = nullptr;         // the avatar at the row's start
        QString title;                      // its script decides the direction of the text block
        std::optional<QString> subtitle;    // the second line; an empty text still takes a line
        bool monoSubtitle = false;          // a phone number: monospace, always left to right
        QWidget* titleTrailing = nullptr;   // a small badge after the title
        bool selected = false;
        QColor accent = AppColors::gold;    // the chosen state and its tick box
        std::function<void()> onTap;
        int index = 0;                      // staggers the entrance
    };

    // A person: a CCAvatar of the name and tone, the phone as a monospaced second line, in gold.
    struct ContactOptions {
        QString name;
        QString phone;
        QColor tone;
        bool selected = false;
        std::function<void()> onTap;
        int index = 0;
        QString key;                        // the row's identity (its object name)
        QWidget* titleTrailing = nullptr;
    };

    // A WhatsApp group: a CCGroupAvatar, one line, in green.
    struct GroupOptions {
        QString name;
        bool selected = false;
        std::function<void()> onTap;
        int index = 0;
    };

    // Where the parts of a row stand, for a row of `size` (the box and the 8 px below it).
    struct Layout {
        QRectF box;       // the rounded box: the tap target
        QRectF leading;
        QRectF text;      // the text block
        QRectF title;     // the title line (the title's own width, cut to fit)
        QRectF trailing;  // the badge after the title
        QRectF subtitle;
        QRectF check;
    };

    explicit CCCheckableListTile(Options options, QWidget* parent = nullptr);
    static CCCheckableListTile* contact(ContactOptions options, QWidget* parent = nullptr);
    static CCCheckableListTile* group(GroupOptions options, QWidget* parent = nullptr);

    const Options& options() const { return m_options; }
    void setOptions(Options options);
    // Builds a contact or group row again, keeping its avatar widget.
    void setContact(ContactOptions options);
    void setGroup(GroupOptions options);

    // How chosen the box is drawn right now (0 to 1, animated).
    qreal shownSelection() const;
    CCCheck* check() const { return _check; }

    static constexpr qreal radius = 16;
    static constexpr qreal gap = 8;  // below each box, outside the tap target
    static constexpr int durationMs = 180;

    static Layout layout(const QSizeF& size, const QSizeF& leading, const QSizeF& trailing, const Options& options,
                         Qt::LayoutDirection ambient);
    static qreal heightFor(const QSizeF& leading, const Options& options);
    // The box and the texts; `selection` is the animated chosen amount. The leading widget, the
    // badge and the tick box are drawn by themselves.
    static void paint(QPainter& painter, const Layout& geometry, const Options& options, qreal selection);
    static void paintGlow(QPainter& painter, const QRectF& box, const QColor& accent, qreal selection);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void adopt(QPointer<QWidget>& slot, QWidget* widget);
    void placeChildren();
    Layout currentLayout() const;
    void installGlow();

    Options m_options;
    QPointer<QWidget> _leading, _trailing;
    CCCheck* _check;
    CCTween* _selection;
    CCShadowLayer* _shadow = nullptr;

    void redraw() { ccRedraw(this, _shadow); }
};

class CCSelectAllRow : public QAbstractButton {
    Q_OBJECT
public:
    struct Options {
        int selectedCount = 0;
        int total = 0;
        QColor accent = AppColors::gold;
        std::function<void()> onTap;
        QString label;  // "Select All", or "Select all results" while a search narrows the list
    };

    explicit CCSelectAllRow(Options options, QWidget* parent = nullptr);

    const Options& options() const { return m_options; }
    void setOptions(Options options);
    CCCheck* check() const { return _check; }

    // Ticked exactly when there is something to choose and all of it is chosen.
    static bool ticked(int selectedCount, int total);
    static QString countText(int selectedCount, int total);  // "3 of 40"

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Options m_options;
    CCCheck* _check;
};
