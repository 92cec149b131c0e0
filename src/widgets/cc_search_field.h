#pragma once
// The search box: a search glyph, a one-line text input and, when the screen offers one, a clear
// glyph. The screen reads and sets the text through controller(); the field only reports edits.
#include <QLineEdit>
#include <QWidget>

#include <functional>

class QAbstractButton;

class CCSearchField : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString hint;                                   // shown while the field is empty
        std::function<void(const QString&)> onChanged;  // after every edit, with the whole text
        std::function<void()> onClear;                  // given: a clear glyph runs it
    };

    explicit CCSearchField(Options options, QWidget* parent = nullptr);

    const Options& options() const { return m_options; }
    void setOptions(Options options);
    // The edited text. The field never changes it by itself (a clear tap only calls onClear).
    QLineEdit* controller() const { return _input; }
    QAbstractButton* clearButton() const { return _clear; }

    static constexpr qreal radius = 13;
    static void paintBox(QPainter& painter, const QRectF& box);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Options m_options;
    QLineEdit* _input;
    QAbstractButton* _clear;
};
