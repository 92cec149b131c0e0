#pragma once
#include "theme/icons.h"

#include <QPlainTextEdit>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QMimeData;
class QToolButton;

// The base of every multi-line input: a paste, a middle click or a drop puts in the source's plain
// text, and nothing from a source without text (a picture, a list of files, an empty clipboard).
// Qt's own insertion reads the first of the source's formats without asking whether there is one,
// and an empty clipboard (nobody owns it, as after every login) has none: it takes the console down.
class CCPlainEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CCPlainEdit(QWidget* parent = nullptr) : QPlainTextEdit(parent) {}

    // What the source puts in; empty for a null source.
    static QString pastedText(const QMimeData* source);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

// The one multi-line input of the console: as tall as its text, from minLines to maxLines, then it
// scrolls (with a scroll bar only past maxLines). Its height counts whatever frame and padding the
// style sheet gives it, the document's margins and the pixel that Qt's "does it fit" test keeps
// free, so the first line never scrolls away while there is room for every line. It lays its text
// out in the text's own direction (ccDirOf) as the text changes, aligned to that side; while empty,
// in emptyDirection (the widget's own direction when unset).
class CCTextEdit : public CCPlainEdit {
    Q_OBJECT
public:
    CCTextEdit(int minLines, int maxLines, QWidget* parent = nullptr);

    void setLineRange(int minLines, int maxLines);
    int minLines() const { return m_minLines; }
    int maxLines() const { return m_maxLines; }
    // Off: the text keeps the widget's direction (phone numbers, addresses).
    void setFollowsDirection(bool follows);
    // Off: past maxLines the text scrolls without a scroll bar (a field of a fixed size).
    void setShowsScrollBar(bool shows);
    void setEmptyDirection(std::function<Qt::LayoutDirection()> direction);
    // No box of its own: transparent, borderless and without padding, for a field drawn inside a
    // box of the page's. The style's rules for the input stay off whatever the application sets.
    void setBare();
    static QString bareStyleSheet();

    // The lines the text takes at the current width (at least 1; counted up to one past maxLines).
    int textLines() const;
    // The widget's height for `lines` lines with its style and margins: the text's own lines as laid
    // out, and a line of the font for each one the text leaves empty.
    int heightForLines(int lines) const;
    // The height inside the frame of `lines` lines of the font with a document margin: the room of a
    // box that must not change as its text does. With `arabic`, lines of either script fit (the
    // Arabic face stands taller).
    static int textHeight(const QFont& font, int lines, qreal documentMargin, bool arabic = true);
    // The direction the text is laid out in right now.
    Qt::LayoutDirection textDirection() const;
    // Takes the direction again (after emptyDirection changed its answer).
    void followText();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    int m_minLines;
    int m_maxLines;
    bool m_follows = true;
    bool m_scrollBar = true;
    bool m_fitting = false;
    std::function<Qt::LayoutDirection()> m_emptyDirection;
};

// The pages' labelled text field: a caption label above a rounded cream box holding a borderless
// input, one line (QLineEdit) or two to four visible lines (CCTextEdit, which scrolls without a
// scroll bar). The box's border turns gold while the input has focus. With followsDirection the text
// is laid out in its own direction (ccDirOf), checked again after every edit, so Arabic or Hebrew
// runs right to left whatever the page's direction.
class CCTextField : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString label;                 // "" for none
        QString hint;                  // shown in the muted tone while empty
        int lines = 1;                 // visible lines, 1 to 4
        bool mono = false;             // monospace (phones, addresses, prices)
        bool followsDirection = true;  // lay the text out by its own script
        std::optional<Icon> trailingIcon;        // a small control at the box's end
        QString trailingLabel;                   // its accessible name
        std::function<void()> onTrailing;
        std::function<void(const QString&)> onChanged;  // every edit, typed or set
        std::function<void()> onSubmit;          // Enter (one line) or Ctrl+Enter (several lines)
    };

    explicit CCTextField(Options options, QWidget* parent = nullptr);
    const Options& options() const { return m_options; }
    // Takes new options; the text typed so far stays.
    void setOptions(Options options);

    QString text() const;
    void setText(const QString& text);
    // The input: one of the two is set, by the number of lines.
    QLineEdit* lineEdit() const { return m_line; }
    CCTextEdit* textEdit() const { return m_multi; }
    QWidget* input() const;
    QToolButton* trailingButton() const { return m_trailing; }
    // The direction the text is laid out in right now.
    Qt::LayoutDirection textDirection() const;

    static constexpr qreal radius = 13;
    static constexpr int padX = 13;
    static constexpr int padY = 11;
    // The box's height for a number of lines in the field's face (with room for Arabic lines).
    static int boxHeight(int lines, bool mono, bool arabic = true);
    static void paintBox(QPainter& painter, const QRectF& box, bool focused);

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void followText();
    void placeChildren();
    void fitHeight();
    QRect boxRect() const;

    Options m_options;
    QLabel* m_label = nullptr;
    QLineEdit* m_line = nullptr;
    CCTextEdit* m_multi = nullptr;
    QToolButton* m_trailing = nullptr;
};
