/*
 * Turns the palette and the type scale into what Qt needs: dark() builds an AppTheme value, and
 * apply() installs it on the application. The helpers at the top write colours and text styles as
 * style sheet declarations. Building a style asks FontLoader for its family's name, which can
 * itself register fonts, so apply() settles how fonts are loaded before it calls dark().
 */
#include "theme/command_center_theme.h"

#include "platform/after_first_paint.h"
#include "theme/app_colors.h"
#include "theme/font_loader.h"

#include <QApplication>
#include <QStyleFactory>

namespace {
QString css(const QColor& c)
{
    // The alpha goes out as a whole number up to 255, which Qt's style sheets accept: goldSplash,
    // 0x24D2A23C, becomes rgba(210, 162, 60, 36).
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Takes the line box in pixels but stores a ratio, so a later withSize() scales the box too: 57
// with a box of 64 gives about 1.12. Families and colour stay empty for _textTheme() to fill.
TextStyle role(qreal size, qreal lineBox, int weight, qreal spacing)
{
    return {{}, size, weight, spacing, lineBox / size, {}};
}

// The size goes out in points, by the same conversion as setPixelSizeF(), so 13 pixels become
// 9.75pt. Letter spacing and line height are not carried over. Families are quoted because names
// such as Plus Jakarta Sans contain spaces.
QString fontCss(const TextStyle& s)
{
    QString families;
    for (const QString& f : s.families) families += (families.isEmpty() ? "" : ", ") + QStringLiteral("\"%1\"").arg(f);
    return QStringLiteral("font-family: %1; font-size: %2pt; font-weight: %3; color: %4;")
        .arg(families).arg(AppType::pointSizeOf(s.size)).arg(s.weight).arg(css(s.color));
}
} // namespace

TextTheme TextTheme::toolkitDefault()
{
    // Filled by position: each row of three follows one line of TextTheme's declaration, large to
    // small, so reordering the fields there would silently mix up the roles.
    return {role(57, 64, 400, -0.25), role(45, 52, 400, 0), role(36, 44, 400, 0),
            role(32, 40, 400, 0),     role(28, 36, 400, 0), role(24, 32, 400, 0),
            role(22, 28, 400, 0),     role(16, 24, 500, 0.15), role(14, 20, 500, 0.1),
            role(16, 24, 400, 0.5),   role(14, 20, 400, 0.25), role(12, 16, 400, 0.4),
            role(14, 20, 500, 0.1),   role(12, 16, 500, 0.5), role(11, 16, 500, 0.5)};
}

QString CommandCenterTheme::_inputBorder(const QColor& color)
{
    // The closing semicolon matters: dark() puts a padding declaration straight after this text.
    return QStringLiteral("border: 1px solid %1; border-radius: 13px;").arg(css(color));
}

TextTheme CommandCenterTheme::_textTheme(const TextTheme& base)
{
    TextTheme t = base;
    const QStringList families = QStringList{FontLoader::familyName(AppType::jakarta)} + AppType::arFallback();
    // This loop has to precede the assignments below, which bring their own families and colours;
    // run last, it would turn the serif headings into the sans and the gold overline into ink.
    // headlineLarge, titleSmall and labelMedium are not replaced, so they keep the base's sizes in
    // this face.
    for (TextStyle* s : {&t.displayLarge, &t.displayMedium, &t.displaySmall, &t.headlineLarge, &t.headlineMedium,
                         &t.headlineSmall, &t.titleLarge, &t.titleMedium, &t.titleSmall, &t.bodyLarge,
                         &t.bodyMedium, &t.bodySmall, &t.labelLarge, &t.labelMedium, &t.labelSmall}) {
        s->families = families;
        s->color = AppColors::ink;
    }
    t.displayLarge = AppType::displayXl();
    t.displayMedium = AppType::displayLg();
    t.displaySmall = AppType::displayMd();
    t.headlineMedium = AppType::displayLg();
    t.headlineSmall = AppType::displayMd();
    t.titleLarge = AppType::displayMd();
    t.titleMedium = AppType::titleMd();
    // The copy keeps the ratio of 19/13, so at 14 pixels the line box grows to about 20.5.
    t.bodyLarge = AppType::body().withSize(14).withColor(AppColors::ink);
    t.bodyMedium = AppType::body();
    t.bodySmall = AppType::caption();
    t.labelLarge = AppType::buttonLg();
    t.labelSmall = AppType::overline();
    return t;
}

AppTheme CommandCenterTheme::dark()
{
    AppTheme theme;
    theme.text = _textTheme(TextTheme::toolkitDefault());
    theme.font = theme.text.bodyMedium.font();
    theme.iconColor = AppColors::muted;
    theme.primaryIconColor = AppColors::gold;
    theme.splash = AppColors::goldSplash;
    theme.divider = AppColors::hairline;

    QPalette& p = theme.palette;
    // The groups are set alike, so a window keeps its colours when it loses the focus. The
    // disabled text roles are faded after the loop, which would otherwise overwrite them with ink.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Window, AppColors::cream);
        p.setColor(g, QPalette::WindowText, AppColors::ink);
        p.setColor(g, QPalette::Base, AppColors::panel);
        p.setColor(g, QPalette::AlternateBase, AppColors::sunken);
        p.setColor(g, QPalette::Text, AppColors::ink);
        p.setColor(g, QPalette::PlaceholderText, AppColors::faint);
        p.setColor(g, QPalette::Button, AppColors::panel);
        p.setColor(g, QPalette::ButtonText, AppColors::ink);
        p.setColor(g, QPalette::BrightText, AppColors::rose);
        p.setColor(g, QPalette::Highlight, AppColors::gold);
        p.setColor(g, QPalette::HighlightedText, AppColors::onGold);
        p.setColor(g, QPalette::Link, AppColors::gold);
        p.setColor(g, QPalette::LinkVisited, AppColors::goldDeep);
        p.setColor(g, QPalette::ToolTipBase, AppColors::paper);
        p.setColor(g, QPalette::ToolTipText, AppColors::ink);
        p.setColor(g, QPalette::Light, AppColors::paper);
        p.setColor(g, QPalette::Midlight, AppColors::hairlineSoft);
        p.setColor(g, QPalette::Mid, AppColors::hairline);
        p.setColor(g, QPalette::Dark, AppColors::faint);
        p.setColor(g, QPalette::Shadow, AppColors::muted);
    }
    for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, r, AppColors::faint);

    const TextStyle body = theme.text.bodyMedium;
    const QString bodyInk = fontCss(body.withColor(AppColors::ink));
    // The first arg() call fills %1 to %9 and leaves %10 for the second; %3, %5, %6 and %8 are
    // whole declarations, not single values. The error rule stands after the focus rule because
    // both selectors weigh the same and the later one wins, so a field in error keeps its rose
    // border while it has the focus.
    theme.styleSheet =
        QStringLiteral(
            "QDialog, QMessageBox { background: %1; }\n"
            "QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QComboBox { background: %2; %3 padding: 12px 13px; "
            "selection-background-color: %4; }\n"
            "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QComboBox:focus { %5 }\n"
            "QLineEdit[error=\"true\"], QTextEdit[error=\"true\"], QPlainTextEdit[error=\"true\"] { %6 }\n"
            "QMenu { background: %1; border: 1px solid %7; border-radius: 13px; %8 }\n"
            "QMenu::item:selected { background: %9; }\n"
            "QToolTip { background: %1; border: 1px solid %7; %8 }\n"
            "QProgressBar { background: %10; border: none; border-radius: 2px; }\n"
            "QProgressBar::chunk { background: %4; border-radius: 2px; }\n")
            .arg(css(AppColors::paper), css(AppColors::panel), _inputBorder(AppColors::hairline), css(AppColors::gold),
                 _inputBorder(AppColors::gold), _inputBorder(AppColors::rose), css(AppColors::hairline), bodyInk,
                 css(AppColors::goldSplash))
            .arg(css(AppColors::sunken)) +
        scrollBarRules();
    return theme;
}

// The handle is muted at opacity 0.35, an alpha of 89, and at 0.6, or 153, when hovered or
// pressed. The 28px minimum keeps it from shrinking to a sliver in a long list.
QString CommandCenterTheme::scrollBarRules()
{
    // Thin scroll bars in the theme, without arrow buttons, in every list, thread and page.
    return QStringLiteral(
               "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 1px; border: none; }\n"
               "QScrollBar:horizontal { background: transparent; height: 8px; margin: 1px 2px; border: none; }\n"
               "QScrollBar::handle { background: %1; border-radius: 3px; }\n"
               "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %2; }\n"
               "QScrollBar::handle:vertical { min-height: 28px; margin: 0 1px; }\n"
               "QScrollBar::handle:horizontal { min-width: 28px; margin: 1px 0; }\n"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }\n"
               "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
        .arg(css(AppColors::withOpacity(AppColors::muted, 0.35)), css(AppColors::withOpacity(AppColors::muted, 0.6)));
}

void CommandCenterTheme::apply(QApplication& app, Fonts fonts)
{
    if (fonts == Fonts::All) {
        FontLoader::load();
    } else if (fonts == Fonts::SignInPage) {
        // This call sets the deferral that loadFaces() tests. The other way round, loadFaces()
        // would register every bundled family at once, and the first paint would wait for them.
        FontLoader::loadRestAfterFirstPaint(&app);
        FontLoader::loadFaces(FontLoader::signInPageFaces());
    } else {
        // Nothing more after the gate's first paint: registering the monospaced face then would
        // empty the font cache before the inbox draws (and make every lookup of its rows dearer);
        // it comes when a style first names it.
        FontLoader::loadNamedOnly();
        FontLoader::loadFamilies(FontLoader::firstScreenFamilies());
    }
    const AppTheme theme = dark();
    // Fusion draws the same on every desktop and follows the palette fully.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    QApplication::setPalette(theme.palette);
    QApplication::setFont(theme.font);
    // The deferred callback can run after apply() has returned, so it holds its own copy of the
    // sheet and not a reference to the local theme.
    if (fonts == Fonts::SignInPage) {
        // Matching the application's rules against every widget of the sign-in page would cost its
        // first paint about a tenth; the page styles its own few controls and scroll bars (and reads
        // nothing else of the rules), so they follow the paint.
        cc::afterFirstPaint(&app, [sheet = theme.styleSheet] { qApp->setStyleSheet(sheet); });
    } else {
        app.setStyleSheet(theme.styleSheet);
    }
    AlertDialog::setLook(alertLook());
}

// A QFont carries no colour, so title, message and detail each get a font and a colour; the
// styles' line heights are not passed on.
AlertLook CommandCenterTheme::alertLook()
{
    AlertLook look;
    look.background = AppColors::paper;
    look.border = AppColors::hairline;
    look.radius = 20;
    look.titleFont = AppType::displayMd().font();
    look.titleColor = AppType::displayMd().color;
    look.messageFont = AppType::body().font();
    look.messageColor = AppColors::ink;
    look.detailFont = AppType::caption().font();
    look.detailColor = AppType::caption().color;
    look.buttonFont = AppType::body().withSize(14).withWeight(600).font();
    look.accent = AppColors::goldDeep;
    look.pressTint = AppColors::goldSplash;
    return look;
}

// The default actionColor is an invalid QColor, handed on unchanged.
SnackBar CommandCenterTheme::neutralSnackBar(const QString& text, const QColor& actionColor)
{
    SnackBar bar;
    bar.text = text;
    bar.background = AppColors::paper;
    bar.textColor = AppColors::ink;
    bar.actionColor = actionColor;
    bar.borderColor = AppColors::hairline;
    bar.radius = 13;
    return bar;
}
