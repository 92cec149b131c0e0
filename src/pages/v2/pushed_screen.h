#pragma once
// The frame the pushed business screens share: the flat top bar over a stack whose first page is the
// centred gold spinner shown while the screen loads; the screen adds its other pages after it. And the
// scroll area of a screen's column, which paints nothing itself (the screen paints its background)
// and never scrolls sideways.
#include <QString>

class QScrollArea;
class QStackedLayout;
class QWidget;

// Lays `screen` out as the top bar titled `title` over the returned stack (its page 0: the spinner).
QStackedLayout* pushedScreenFrame(QWidget* screen, const QString& title);
// A scroll area holding `content` at the area's width.
QScrollArea* screenScrollArea(QWidget* content, QWidget* parent);
