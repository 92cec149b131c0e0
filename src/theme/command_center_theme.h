#pragma once
// The application theme, built from AppColors and AppType. It is the only theme: the console looks
// the same whatever the desktop's own theme or brightness (despite its name, it is light).
#include "platform/dialogs.h"
#include "platform/overlay_host.h"
#include "theme/app_type.h"

#include <QColor>
#include <QPalette>
#include <QString>

class QApplication;

// The theme's text roles (the toolkit's fifteen).
struct TextTheme {
    TextStyle displayLarge, displayMedium, displaySmall;
    TextStyle headlineLarge, headlineMedium, headlineSmall;
    TextStyle titleLarge, titleMedium, titleSmall;
    TextStyle bodyLarge, bodyMedium, bodySmall;
    TextStyle labelLarge, labelMedium, labelSmall;

    // The toolkit's default roles (sizes, weights, spacing and line heights) in no particular face.
    static TextTheme toolkitDefault();
};

struct AppTheme {
    QPalette palette;
    QString styleSheet;
    TextTheme text;
    QFont font;  // the application font: the body role
    int iconSize = 21;
    QColor iconColor;
    QColor primaryIconColor;
    QColor splash;
    QColor divider;
};

class CommandCenterTheme {
public:
    CommandCenterTheme() = delete;

    static AppTheme dark();
    // Which bundled fonts apply() registers at once: all of them, the first screens' families (the
    // rest when a style names them), or only the sign-in page's faces (the rest follow its first
    // paint).
    enum class Fonts { All, FirstScreen, SignInPage };
    // Loads the bundled fonts and applies the theme (Fusion style, palette, style sheet, font) to
    // the whole application; starting at the sign-in page, the style sheet follows its first paint.
    static void apply(QApplication& app, Fonts fonts = Fonts::All);

    // The style sheet's rules for scroll bars (thin, no arrows); part of the application's, and for
    // bars that must look so before those apply.
    static QString scrollBarRules();
    // An outlined input border: radius 13, a 1 px side of `color` (style sheet declarations).
    static QString _inputBorder(const QColor& color);
    static TextTheme _textTheme(const TextTheme& base);

    // How alerts and confirmations are drawn (apply() installs it): paper, radius 20, a hairline
    // side, the title in displayMd and the texts in body.
    static AlertLook alertLook();

    // The neutral cream snack bar of the inbox, the thread and the attachment picker.
    static SnackBar neutralSnackBar(const QString& text, const QColor& actionColor = QColor());
};
