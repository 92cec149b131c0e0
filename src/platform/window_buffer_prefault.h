#pragma once
// The first frame's window buffer, made ready in one go.
class QImage;

class WindowBufferPrefault {
public:
    WindowBufferPrefault() = delete;

    // At the first paint of any window, asks the system for all of that window's buffer at once.
    // A new buffer's memory is only mapped page by page as painting first touches it: a full-window
    // frame takes a thousand page faults, which cost more of the first paint than all its drawing
    // and vary widely with the system's state. Once only; a buffer that is not an image is left
    // alone.
    static void installForFirstPaint();

    // Maps every whole page of `image`'s pixels now, for writing. False where the system cannot
    // (kernels before Linux 5.14): the pages then come as the image is first written, as usual.
    static bool populate(const QImage& image);
};
