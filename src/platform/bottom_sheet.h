#pragma once
// A modal bottom sheet that returns a value: a panel rising from the bottom of the host window
// over a dimming barrier. The content closes it with finish(value) (found through
// BottomSheet::of); a click outside or Esc closes it without a value when the caller allows it.
#include "platform/future_utils.h"
#include "platform/modal_barrier.h"
#include "platform/surface.h"

#include <QPointer>
#include <QVariant>
#include <optional>

class QVariantAnimation;

struct SheetOptions {
    bool dismissible = true;
    SurfaceStyle surface{QColor(0xFF, 0xFF, 0xFF), QColor(), 16, true};
    QColor barrierColor = QColor(0, 0, 0, 0x8A);
    int maxWidth = 640;
};

class BottomSheet : public ModalBarrier {
    Q_OBJECT
public:
    // The sheet covers anchor's host window and takes ownership of content.
    BottomSheet(QWidget* anchor, QWidget* content, const SheetOptions& options = {});
    ~BottomSheet() override;

    // The sheet that holds a widget (nullptr outside any sheet).
    static BottomSheet* of(const QWidget* widget);

    // Shows the sheet; the future gives the value it was finished with, or nothing when it was
    // dismissed. The sheet deletes itself once closed.
    QFuture<std::optional<QVariant>> present();
    void finish(const QVariant& value);
    // Closes without a value (also when not dismissible: this is the caller's own close).
    void dismiss();

    QWidget* panel() const { return m_panel; }

protected:
    void windowResized() override;

private:
    void closeWith(std::optional<QVariant> value);
    void place();
    void outside();

    SheetOptions m_options;
    QWidget* m_panel = nullptr;
    cc::Deferred<std::optional<QVariant>> m_result;
    QVariantAnimation* m_animation = nullptr;
    qreal m_shown = 1;   // how much of the panel has risen into view, 0 to 1
    bool m_closing = false;
};
