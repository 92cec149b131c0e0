#pragma once
// What a host's floating bar covers along the foot of a page it holds (the compact shell's bottom
// navigation floats over its tab page, which extends behind it). The host says how many pixels;
// the page ends its scrolling and places its floating controls above them. A page no host told
// has an inset of 0.
#include <functional>

class QWidget;

namespace BottomInset {
// Tells `page`, and every follower of it, that `pixels` at its foot are covered.
void set(QWidget* page, int pixels);
int of(const QWidget* page);
// Calls `apply` with the page's inset now and after every change, for as long as `page` lives.
void follow(QWidget* page, std::function<void(int)> apply);
} // namespace BottomInset
