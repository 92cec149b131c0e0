#pragma once
// The faint, hand-drawn pattern behind a conversation's messages: small line drawings repeated on
// a staggered grid, each slightly tilted, in ink at very low opacity. It fills the space it is
// given from its top-left corner, so a smaller size shows part of a larger one. The drawn pattern is
// kept once for the whole process (one picture per device pixel ratio and ink, the last two used),
// and painted again only when a widget grows past it: a new thread, and every redraw, only copies it.
#include <QPointF>
#include <QSize>
#include <QWidget>

class QBrush;
class QPen;

class ChatDoodleBackground : public QWidget {
    Q_OBJECT
public:
    struct Cell {
        QPointF centre;
        int motif;   // 0 speech bubble, 1 heart, 2 smiley, 3 sun, 4 cup, 5 paper plane, 6 music notes
        qreal tilt;  // radians; positive turns clockwise on screen
    };

    explicit ChatDoodleBackground(QWidget* parent = nullptr);

    static constexpr qreal pitch = 78;
    static constexpr qreal unit = 15;
    static constexpr qreal lineWidth = 1.7;

    // Columns and rows for a box: one more than fit, so the grid reaches past the edges.
    static QSize gridSize(const QSizeF& box);
    static Cell cell(int row, int column);

    // _ChatDoodlePainter: the whole pattern into a box of `size`.
    static void paintPattern(QPainter& painter, const QSizeF& size);
    // One motif, centred on the painter's origin.
    static void paintMotif(QPainter& painter, const QPen& stroke, const QBrush& fill, int motif);
    static const QColor& ink();

    // How many times this process has painted the pattern into its kept pictures.
    static int paintedCount();
    // Drops the kept pictures, so that the next paint draws the pattern afresh.
    static void forgetKeptPatterns();

protected:
    void paintEvent(QPaintEvent* event) override;
    // Draws the part of the pattern in `region` (the widget's coordinates) from the kept picture.
    void paintKeptPattern(QPainter& painter, const QRegion& region);
};
