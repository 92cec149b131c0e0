#pragma once
// For the start-up benchmark: with MORVIK_REPORT_FIRST_PAINT set, the process prints
// "first-paint rss-kib=<resident KiB> hwm-kib=<peak resident KiB> cpu-ms=<processor time>" on its
// standard output once its first window has painted, then quits. With the variable set to "hold" it
// first waits, as it is at that paint, until its standard input ends (so that a test can look at what
// it has loaded). With it set to "rows" the report waits for the first paint of a list that shows
// rows (an item view whose first row has a text), and a line "settled rss-kib=<resident KiB>"
// follows a few seconds later, once what the start left to do has run, before the process quits.
// Without the variable nothing happens.
class QApplication;

namespace FirstPaintProbe {
void installIfAsked(QApplication& app);
}
