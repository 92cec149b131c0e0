#pragma once
// For the start-up benchmark: with MORVIK_REPORT_FIRST_PAINT set, the process prints
// "first-paint rss-kib=<resident KiB> hwm-kib=<peak resident KiB>" on its standard output once its
// first window has painted, then quits. With the variable set to "hold" it first waits, as it is at
// that paint, until its standard input ends (so that a test can look at what it has loaded). Without
// the variable nothing happens.
class QApplication;

namespace FirstPaintProbe {
void installIfAsked(QApplication& app);
}
