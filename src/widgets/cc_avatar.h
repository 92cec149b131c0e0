#pragma once
// Identity squares: CCAvatar (initials, or a picture fetched through ImageLoader) and
// CCGroupAvatar (the group glyph in green).
#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

class CCAvatar : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString name;
        QColor tone;
        qreal size = 44;
        QString imageUrl;  // empty: no picture
    };

    explicit CCAvatar(Options options, QWidget* parent = nullptr);
    // Builds the avatar again with new values; with another address the shown picture stays until
    // the new one is ready.
    void setOptions(Options options);
    const Options& options() const { return m_options; }
    // The picture shown, or a null image while the initials are shown.
    QImage picture() const { return m_picture; }

    // The initials: "?" for a blank name; the first letter of the first word of a right-to-left
    // name; else the first letters of the first two words, upper-cased. A letter is a whole code
    // point, so a name that starts with an emoji keeps its surrogate pair.
    static QString _initials(const QString& name);
    // Paints the square with `picture` (or the initials when it is null); `withGlow` paints the
    // glow too (lists that paint their rows; the widget draws it around itself instead).
    static void paint(QPainter& painter, const QRectF& rect, const Options& options, const QImage& picture,
                      bool withGlow = false);
    // As paint, from pictures made once and kept in Qt's pixmap cache (the glow per tone and size,
    // the square per initials, tone and size, or per picture and size): for painted lists, which
    // draw the same avatars on every repaint. `initials`, when given, are _initials(options.name)
    // worked out once by the caller.
    static void paintKept(QPainter& painter, const QRectF& rect, const Options& options, const QImage& picture,
                          bool withGlow = false, const QString& initials = QString());
    // The tinted square of the given tone (gradient, border, optional glow).
    static void paintSquare(QPainter& painter, const QRectF& rect, const QColor& tone, bool withGlow);
    static void _initialsText(QPainter& painter, const QRectF& rect, const Options& options);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fetch();

    Options m_options;
    QImage m_picture;
    QString m_pictureUrl;
};

class CCGroupAvatar : public QWidget {
    Q_OBJECT
public:
    explicit CCGroupAvatar(qreal size = 44, QWidget* parent = nullptr);
    static void paint(QPainter& painter, const QRectF& rect, bool withGlow = false);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_size;
};
