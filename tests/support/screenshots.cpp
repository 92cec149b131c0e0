#include "support/screenshots.h"

#include "pages/v2/safe_image_view.h"
#include "platform/motion.h"
#include "support/await.h"
#include "theme/command_center_theme.h"
#include "widgets/cc_background.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace screenshots {

QString outputDir() { return QStringLiteral(CC_BINARY_DIR "/screenshots"); }

QWidget* atRest(QWidget* widget)
{
    const bool was = Motion::reduced();
    Motion::setReduced(true);
    QObject::connect(widget, &QObject::destroyed, [was] { Motion::setReduced(was); });
    return widget;
}

QImage render(const Builder& build, const QSize& size)
{
    // What the operator sees: the console's theme (fonts, palette, style sheet, alert look).
    CommandCenterTheme::apply(*qApp);
    // The control sits centred on the page background, with room for its shadows.
    auto* stage = new CommandCenterBackground();
    auto* layout = qobject_cast<QVBoxLayout*>(stage->layout());
    layout->setContentsMargins(24, 24, 24, 24);
    QWidget* control = build();
    if (control) layout->addWidget(control, 0, Qt::AlignCenter);
    stage->resize(size);
    stage->show();
    testutil::spin(60);  // layouts, pictures from memory, first animation frames
    // Thumbnails of picked files come from the decoder's process, a start and a decode away.
    testutil::waitFor([stage] {
        const QList<SafeImageView*> views = stage->findChildren<SafeImageView*>();
        return std::none_of(views.cbegin(), views.cend(),
                            [](const SafeImageView* v) { return v->state() == SafeImageView::State::Checking; });
    });

    // grab(), not render() into an image of our own: Qt 6.4 leaves the children that carry a
    // graphics effect (shadows, entrances) out of the latter.
    const QImage image = stage->grab().toImage();
    delete stage;
    return image;
}

QImage grabWindow(QWidget* window)
{
    if (!window) return {};
    // grab(), not render(): Qt 6.4 leaves the children that carry a graphics effect out of the latter.
    QImage image = window->grab().toImage();
    QPainter painter(&image);
    const QPoint origin = window->geometry().topLeft();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == window || !top->isVisible() || top->isMinimized()) continue;
        const QRect where(top->geometry().topLeft() - origin, top->size());
        if (!where.intersects(image.rect())) continue;
        if (top->testAttribute(Qt::WA_TranslucentBackground)) painter.fillRect(where, Qt::black);
        painter.drawPixmap(where.topLeft(), top->grab());
    }
    return image;
}

QString capture(const QString& name, const QSize& size, const Builder& build)
{
    QDir().mkpath(outputDir());
    const QString path = outputDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    return render(build, size).save(path) ? path : QString();
}

} // namespace screenshots
