/*
 * Hooks the first paint and asks the kernel to map the pages of the window's image buffer before
 * drawing writes to them.
 */
#include "platform/window_buffer_prefault.h"

#include "platform/after_first_paint.h"

#include <QBackingStore>
#include <QImage>
#include <QWidget>

#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older C libraries do not name it
#endif

void WindowBufferPrefault::installForFirstPaint()
{
    cc::atFirstPaint([](QWidget* widget) {
        if (QBackingStore* store = widget->window()->backingStore()) {
            QPaintDevice* device = store->paintDevice();
            if (device && device->devType() == QInternal::Image) populate(*static_cast<const QImage*>(device));
        }
    });
}

bool WindowBufferPrefault::populate(const QImage& image)
{
    static const quintptr page = quintptr(sysconf(_SC_PAGESIZE));
    const quintptr start = quintptr(image.constBits());
    // madvise needs a page-aligned start, so the range shrinks inwards to whole pages: with
    // 4096-byte pages, 10000 bytes from address 5000 give 8192 to 12288, one page.
    const quintptr first = (start + page - 1) & ~(page - 1);
    const quintptr end = (start + quintptr(image.sizeInBytes())) & ~(page - 1);
    if (!start || end <= first) return false;
    return madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0;
}
