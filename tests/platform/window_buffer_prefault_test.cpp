// A window buffer's pages are mapped in one call, before anything is painted into them.
#include "platform/window_buffer_prefault.h"

#include <QImage>
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// How many of the whole pages of `image`'s pixels are mapped now.
int residentPages(const QImage& image, int* total)
{
    const quintptr page = quintptr(sysconf(_SC_PAGESIZE));
    const quintptr start = quintptr(image.constBits());
    const quintptr first = (start + page - 1) & ~(page - 1);
    const quintptr end = (start + quintptr(image.sizeInBytes())) & ~(page - 1);
    std::vector<unsigned char> resident((end - first) / page);
    *total = int(resident.size());
    if (mincore(reinterpret_cast<void*>(first), end - first, resident.data()) != 0) return -1;
    int count = 0;
    for (unsigned char r : resident) count += r & 1;
    return count;
}

} // namespace

TEST(WindowBufferPrefault, AWholeWindowBufferIsMappedInOneCall)
{
    // A new buffer of a large window, in memory that is reserved and not yet mapped (the pixels of
    // a window's first buffer; fresh from the system here, whatever the allocator kept from before).
    const int width = 1280, height = 800;
    const size_t bytes = size_t(width) * height * 4;
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    {
        const QImage buffer(static_cast<uchar*>(memory), width, height, width * 4,
                            QImage::Format_ARGB32_Premultiplied);
        int total = 0;
        ASSERT_EQ(residentPages(buffer, &total), 0);
        ASSERT_GT(total, 900);
        if (!WindowBufferPrefault::populate(buffer)) {
            munmap(memory, bytes);
            GTEST_SKIP() << "this kernel cannot map pages ahead of use";
        }
        EXPECT_EQ(residentPages(buffer, &total), total);
    }
    munmap(memory, bytes);
    EXPECT_FALSE(WindowBufferPrefault::populate(QImage())) << "a null image has nothing to map";
}
