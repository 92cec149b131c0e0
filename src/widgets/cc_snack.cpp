/*
 * Builds a bar from the theme's neutral one, recolours it for the error and success tones, and
 * hands it to the overlay host of the context's window.
 */
#include "widgets/cc_snack.h"

#include "theme/app_colors.h"
#include "theme/command_center_theme.h"

#include <QWidget>

SnackBar ccSnackBar(const QString& text, SnackTone tone, const SnackOptions& options)
{
    SnackBar bar = CommandCenterTheme::neutralSnackBar(text, AppColors::goldDeep);
    if (tone != SnackTone::Neutral) {
        bar.background = tone == SnackTone::Error ? AppColors::rose : AppColors::green;
        bar.textColor = AppColors::paper;
        bar.actionColor = AppColors::paper;
        bar.borderColor = QColor();
    }
    bar.action = options.action;
    bar.durationMs = options.durationMs;
    return bar;
}

bool ccSnack(QWidget* context, const QString& text, SnackTone tone, SnackOptions options)
{
    // isVisible is also false when an enclosing widget is hidden, so a page that has been left
    // shows no bar.
    if (!context || !context->isVisible()) return false;
    OverlayHost::of(context)->showSnackBar(ccSnackBar(text, tone, options));
    return true;
}
