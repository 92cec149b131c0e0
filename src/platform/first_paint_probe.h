#pragma once
// For the start-up benchmark: with MORVIK_REPORT_FIRST_PAINT set, the process prints
// "first-paint rss-kib=<resident KiB> hwm-kib=<peak resident KiB>" on its standard output once its
// first window has painted, then quits. Without the variable nothing happens.
class QApplication;

namespace FirstPaintProbe {
void installIfAsked(QApplication& app);
}
