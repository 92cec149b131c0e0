#include "theme/font_loader.h"

#include <QDir>
#include <QFontDatabase>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFonts, "cc.fonts")

// Outside any namespace: Q_INIT_RESOURCE must be, and the resources live in a static library whose
// initialisers the linker would otherwise drop.
static void initFontResources() { Q_INIT_RESOURCE(cc_fonts); }

namespace {
QStringList& registered()
{
    static QStringList families;
    return families;
}
} // namespace

QStringList FontLoader::load()
{
    static const bool done = [] {
        initFontResources();
        QDir dir(QStringLiteral(":/fonts"));
        const QStringList files = dir.entryList({QStringLiteral("*.woff2"), QStringLiteral("*.woff"),
                                                 QStringLiteral("*.ttf")}, QDir::Files, QDir::Name);
        for (const QString& file : files) {
            const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
            if (id < 0) {
                qCWarning(lcFonts) << "could not load font" << file;
                continue;
            }
            for (const QString& family : QFontDatabase::applicationFontFamilies(id))
                if (!registered().contains(family)) registered().append(family);
        }
        return true;
    }();
    Q_UNUSED(done);
    return registered();
}

QString FontLoader::familyName(const QString& family)
{
    for (const QString& f : registered())
        if (f.compare(family, Qt::CaseInsensitive) == 0) return f;
    return family;
}

QString FontLoader::iconFamily() { return familyName(QStringLiteral("lucide")); }
