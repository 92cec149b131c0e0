#pragma once
// Painting pieces that the design-system controls share: blurs, box shadows, the gold gradient,
// glyphs of the icon font, single text lines in a style, and a snapshot of what lies behind a
// control (for the frosted surfaces; Qt Widgets has no live backdrop filter).
#include "theme/app_colors.h"
#include "theme/app_type.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <functional>

class QWidget;

// The Gaussian deviation of a shadow's blur radius (the usual conversion: radius * 1/sqrt(3) + 0.5).
qreal ccShadowSigma(qreal blurRadius);

// Blurs an image in place with a Gaussian of deviation `sigma` (in the image's own pixels),
// approximated by three box passes per axis. Pixels beyond the edges count as transparent.
void ccBlurImage(QImage& image, qreal sigma);

// The same blur, treating the pixels beyond the edges as copies of the edge (for backdrops, whose
// edges must not darken into transparency).
void ccBlurImageClamped(QImage& image, qreal sigma);

// Paints the shadow of a rounded box: the box moved by the shadow's offset, grown by its spread,
// filled in its colour and blurred by its blur radius. The blurred shape is cached per size.
void ccPaintBoxShadow(QPainter& painter, const QRectF& box, qreal radius, const BoxShadow& shadow);

// Paints what `draw` draws (in the painter's coordinates, inside `bounds`), blurred with a Gaussian
// of deviation `sigma`: glows of lines and texts.
void ccPaintBlurred(QPainter& painter, const QRectF& bounds, qreal sigma, const std::function<void(QPainter&)>& draw);

// How far a shadow can reach beyond the box it belongs to, on each side.
QMarginsF ccShadowReach(const BoxShadow& shadow);

// The toolkit's ink feedback on a tappable shape: a light gold wash while hovered, a stronger one
// while pressed.
void ccPaintInk(QPainter& painter, const QPainterPath& shape, bool hovered, bool pressed);

// The gold gradient: goldLight at the top left to gold at the bottom right of `rect`.
QLinearGradient ccGoldGradient(const QRectF& rect);

// One line of text in a style. The line box is the style's (size x height ratio); the glyphs sit
// in it with the leading shared evenly above and below, as the type scale is specified.
qreal ccTextWidth(const TextStyle& style, const QString& text);
QString ccElide(const TextStyle& style, const QString& text, qreal width);
void ccDrawTextLine(QPainter& painter, const QRectF& lineBox, const TextStyle& style, const QString& text,
                    Qt::Alignment horizontal = Qt::AlignLeft,
                    Qt::LayoutDirection direction = Qt::LeftToRight);

// What lies behind `widget` in its window, at its size (device pixels of its screen): every
// ancestor's own painting and every sibling below it, but nothing of the widget itself or of what
// stands in front of it.
QImage ccBackdropBehind(const QWidget* widget);
