#pragma once
// A short notice in a tone: a rounded box tinted with the tone, its glyph in the tone and a wrapped
// line of text (plain text). The text label is named `name` + "Text" for tests and tools.
#include "theme/icons.h"

#include <QColor>
#include <QString>

class QWidget;

QWidget* tintedNotice(const QString& name, Icon icon, const QColor& tone, const QString& text,
                      QWidget* parent = nullptr);
