#pragma once
// Screenshots of controls and screens for people to look at: each CC_SCREENSHOT is a test that builds
// a widget with sample values, lays it on the page background and writes
// <build>/screenshots/<Name>.png. Add one anywhere in any suite:
//
//   CC_SCREENSHOT(PillQueued, 200, 80) { return CCPill::status("queued"); }
//
// and run it alone with --gtest_filter='Screenshots.*'.
#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace screenshots {

using Builder = std::function<QWidget*()>;

// Where the pictures go.
QString outputDir();
// Builds the widget, shows it (offscreen) on a page of `size` for a moment so pending work lands,
// grabs it and returns the picture.
QImage render(const Builder& build, const QSize& size);
// render() and save as outputDir()/<name>.png; gives the file path ("" when it could not be written).
QString capture(const QString& name, const QSize& size, const Builder& build);
// A window as the operator sees it: its own picture with every dialog and menu that stands over it
// (each is a window of its own) drawn where it stands. A window that asks for a translucent
// background is drawn over black, as an X server without a compositor shows it.
QImage grabWindow(QWidget* window);
// Reduced motion while `widget` lives, so a picture shows its resting state; gives `widget`.
QWidget* atRest(QWidget* widget);

} // namespace screenshots

#define CC_SCREENSHOT(Name, width, height)                                                          \
    static QWidget* ccScreenshot_##Name();                                                          \
    TEST(Screenshots, Name)                                                                         \
    {                                                                                               \
        const QString file = screenshots::capture(QStringLiteral(#Name), QSize(width, height),     \
                                                  &ccScreenshot_##Name);                            \
        EXPECT_FALSE(file.isEmpty()) << "screenshot " #Name " was not written";                    \
    }                                                                                               \
    static QWidget* ccScreenshot_##Name()
