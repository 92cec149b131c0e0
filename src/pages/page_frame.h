#pragma once
// A full-window page's frame: its base colour filled behind everything and one column, edge to
// edge, for its bars and content.
#include <QColor>

class QVBoxLayout;
class QWidget;

QVBoxLayout* pageColumn(QWidget* page, const QColor& base);
