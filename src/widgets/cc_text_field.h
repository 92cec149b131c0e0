#pragma once
// The pages' labelled text field: a caption label above a rounded cream box holding a borderless
// input, one line (QLineEdit) or two to four visible lines (QPlainTextEdit, which scrolls without a
// scroll bar). The box's border turns gold while the input has focus. With followsDirection the text
// is laid out in its own direction (ccDirOf), checked again after every edit, so Arabic or Hebrew
// runs right to left whatever the page's direction.
#include "theme/icons.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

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
    QPlainTextEdit* textEdit() const { return m_multi; }
    QWidget* input() const;
    QToolButton* trailingButton() const { return m_trailing; }
    // The direction the text is laid out in right now.
    Qt::LayoutDirection textDirection() const;

    static constexpr qreal radius = 13;
    static constexpr int padX = 13;
    static constexpr int padY = 11;
    // The box's height for a number of lines in the field's face.
    static int boxHeight(int lines, bool mono);
    static void paintBox(QPainter& painter, const QRectF& box, bool focused);

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void followText();
    void placeChildren();
    QRect boxRect() const;

    Options m_options;
    QLabel* m_label = nullptr;
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_multi = nullptr;
    QToolButton* m_trailing = nullptr;
};
