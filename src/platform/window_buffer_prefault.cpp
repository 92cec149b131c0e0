#include "platform/window_buffer_prefault.h"

#include <QApplication>
#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QWidget>

#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older C libraries do not name it
#endif

namespace {

class FirstPaintPrefault : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        // The first paint event of a frame comes once the buffer for that frame exists and before
        // anything is drawn into it.
        if (QBackingStore* store = static_cast<QWidget*>(watched)->window()->backingStore()) {
            QPaintDevice* device = store->paintDevice();
            if (device && device->devType() == QInternal::Image)
                WindowBufferPrefault::populate(*static_cast<const QImage*>(device));
        }
        deleteLater();
        qApp->removeEventFilter(this);
        return false;
    }
};

} // namespace

void WindowBufferPrefault::installForFirstPaint(QApplication& app)
{
    app.installEventFilter(new FirstPaintPrefault(&app));
}

bool WindowBufferPrefault::populate(const QImage& image)
{
    static const quintptr page = quintptr(sysconf(_SC_PAGESIZE));
    const quintptr start = quintptr(image.constBits());
    const quintptr first = (start + page - 1) & ~(page - 1);
    const quintptr end = (start + quintptr(image.sizeInBytes())) & ~(page - 1);
    if (!start || end <= first) return false;
    return madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0;
}
