#pragma once
// What a host's floating bar covers along the foot of a page it holds (the compact shell's bottom
// navigation floats over its tab page, which extends behind it). The host says how many pixels;
// the page ends its scrolling and places its floating controls above them. A page no host told
// has an inset of 0.
#include <functional>
#include <initializer_list>

class QWidget;

namespace BottomInset {
// Tells `page`, and every follower of it, that `pixels` at its foot are covered.
void set(QWidget* page, int pixels);
int of(const QWidget* page);
// Calls `apply` with the page's inset now and after every change, for as long as `page` lives.
void follow(QWidget* page, std::function<void(int)> apply);
// The room a page keeps under its list so that the list ends above the controls that float over the
// page's foot (children of the page, already placed), shown or not, so that the list keeps its
// length when one takes the other's place: from the highest one's top edge to the page's bottom,
// plus `gap`.
int roomAbove(std::initializer_list<const QWidget*> floating, int gap);
} // namespace BottomInset
