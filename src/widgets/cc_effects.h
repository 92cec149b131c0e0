#pragma once
// Painting effects of the design-system controls beyond CCPaint's shadows and text: colour blurs
// and glows, the gold gradient, the ink feedback, and a snapshot of what lies behind a control for
// the frosted surfaces (Qt Widgets has no live backdrop filter).
#include "theme/app_colors.h"
#include "theme/app_type.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <functional>

class QFontMetricsF;
class QWidget;

// Blurs an image in place with a Gaussian of deviation `sigma` (in the image's own pixels),
// approximated by three box passes per axis. Pixels beyond the edges count as transparent.
void ccBlurImage(QImage& image, qreal sigma);

// The same blur, treating the pixels beyond the edges as copies of the edge (for backdrops, whose
// edges must not darken into transparency).
void ccBlurImageClamped(QImage& image, qreal sigma);

// Paints what `draw` draws (in the painter's coordinates, inside `bounds`), blurred with a Gaussian
// of deviation `sigma`: glows of lines and texts.
void ccPaintBlurred(QPainter& painter, const QRectF& bounds, qreal sigma, const std::function<void(QPainter&)>& draw);

// The toolkit's ink feedback on a tappable shape: a light gold wash while hovered, a stronger one
// while pressed.
void ccPaintInk(QPainter& painter, const QPainterPath& shape, bool hovered, bool pressed);

// The gold gradient: goldLight at the top left to gold at the bottom right of `rect`.
QLinearGradient ccGoldGradient(const QRectF& rect);

// `text` cut with an ellipsis to fit `width` in `style`. Only the start that one line can show is
// shaped, however long the text.
QString ccElide(const TextStyle& style, const QString& text, qreal width);
// The same in `font`; `goesOn`: the text given is the start of a longer one, so an ellipsis ends it
// even where it fits.
QString ccElide(const QFont& font, const QString& text, qreal width, bool goesOn = false);
QString ccElide(const QFontMetricsF& metrics, const QString& text, qreal width, bool goesOn = false);

// What lies behind `widget` in its window, at its size (device pixels of its screen): every
// ancestor's own painting and every sibling below it, but nothing of the widget itself or of what
// stands in front of it.
QImage ccBackdropBehind(const QWidget* widget);

// That backdrop blurred by a Gaussian of `sigma`, kept at a quarter of the size (a quarter of the
// size blurred by a quarter of the deviation looks the same and costs little); paint it scaled to
// the widget's rectangle. Null when there is nothing to take.
QImage ccBlurredBackdrop(const QWidget* widget, qreal sigma);
