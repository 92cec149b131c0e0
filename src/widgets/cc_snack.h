#pragma once
// The business pages' snack bars: floating, rounded, in one of three tones. A page calls
// ccSnack(this, text, tone) and the bar lives on the window's overlay host, so it outlives the page.
#include "platform/overlay_host.h"

#include <optional>

class QWidget;

enum class SnackTone {
    Neutral,  // the theme's cream with dark text and a gold action
    Error,    // rose with white text
    Success,  // green with white text
};

struct SnackOptions {
    std::optional<SnackBarAction> action;  // e.g. "Retry"
    int durationMs = 4000;                 // 0 or less: until closed
};

// The bar in a tone, without showing it.
SnackBar ccSnackBar(const QString& text, SnackTone tone, const SnackOptions& options = {});
// Shows the bar on context's window when context is still there and shown; gives whether it did.
bool ccSnack(QWidget* context, const QString& text, SnackTone tone = SnackTone::Neutral, SnackOptions options = {});
