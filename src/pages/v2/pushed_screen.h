#pragma once
// The frame the pushed business screens share: the flat top bar over a stack whose first page is the
// centred gold spinner shown while the screen loads; the screen adds its other pages after it. And the
// scroll area of a screen's column, which paints nothing itself (the screen paints its background)
// and never scrolls sideways.
#include <QString>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QScrollArea;
class QStackedLayout;
class StyledLabel;

// Lays `screen` out as the top bar titled `title` over the returned stack (its page 0: the spinner).
QStackedLayout* pushedScreenFrame(QWidget* screen, const QString& title);
// A scroll area holding `content` at the area's width.
QScrollArea* screenScrollArea(QWidget* content, QWidget* parent);

// What a screen shows in place of its content after its load failed: an offline glyph, why (the
// reply's message or the screen's own words) and "Try again", which runs `retry`. Nothing that could
// be saved stands behind it, and it stays after the snack bar that said the same has gone.
class LoadFailureView : public QWidget {
    Q_OBJECT
public:
    LoadFailureView(const QString& text, std::function<void()> retry, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;
    QAbstractButton* retryButton() const { return m_retry; }

private:
    StyledLabel* m_text;
    QAbstractButton* m_retry;
};
