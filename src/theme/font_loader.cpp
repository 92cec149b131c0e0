#include "theme/font_loader.h"

#include "platform/after_first_paint.h"
#include "theme/app_type.h"

#include <QFontDatabase>
#include <QHash>
#include <QLoggingCategory>
#include <QResource>
#include <utility>

Q_LOGGING_CATEGORY(lcFonts, "cc.fonts")

// Outside any namespace: Q_INIT_RESOURCE must be, and the resources live in a static library whose
// initialisers the linker would otherwise drop.
static void initFontResources() { Q_INIT_RESOURCE(cc_fonts); }

namespace {
const QString kIconFamily = QStringLiteral("lucide");

// The bundled families by the lower-cased name their files register, with their resource files
// (the file names begin with the family's name in lower case, words joined by dashes).
QHash<QString, QStringList>& bundled()
{
    static QHash<QString, QStringList> files = [] {
        initFontResources();
        QHash<QString, QStringList> byFamily;
        // The resource tree's own list of names (QResource keeps it protected): a directory listing
        // would make a file info of every entry.
        struct ResourceDir : QResource {
            using QResource::QResource;
            using QResource::children;
        };
        const QString dir = QStringLiteral(":/fonts");
        QStringList names;
        for (const QString& name : ResourceDir(dir).children())
            if (name.endsWith(u".woff2") || name.endsWith(u".woff") || name.endsWith(u".ttf")) names << name;
        names.sort();
        for (const QString& name : {AppType::jakarta, AppType::fraunces, AppType::jetbrainsMono, AppType::tajawal,
                                    AppType::amiri, kIconFamily}) {
            const QString family = name.toLower();
            const QString prefix = QString(family).replace(u' ', u'-');
            for (const QString& file : names)
                if (file.startsWith(prefix + u'-') || file.startsWith(prefix + u'.'))
                    byFamily[family] << dir + u'/' + file;
        }
        return byFamily;
    }();
    return files;
}

QStringList& registered()
{
    static QStringList families;
    return families;
}

// The face's bytes without a copy where the resource is stored uncompressed (the font database
// keeps them for the life of the process, and so does the executable).
QByteArray resourceBytes(const QString& path)
{
    const QResource resource(path);
    if (!resource.isValid()) return {};
    if (resource.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size()));
    return resource.uncompressedData();
}

// Set once the start defers the families its first screen does not draw with; until then the first
// use of any bundled family registers them all.
bool deferring = false;

// Registers the family's files whose weight is in `weights` (all of them for none), each once;
// the others stay for a later call.
void registerFiles(const QString& key, const QList<int>& weights = {})
{
    auto it = bundled().find(key);
    if (it == bundled().end()) return;
    QStringList files;
    if (weights.isEmpty()) {
        files = std::exchange(*it, {});  // each file once, even if it fails
    } else {
        for (qsizetype i = it->size() - 1; i >= 0; --i) {
            const QString& file = it->at(i);
            for (int weight : weights)
                if (file.contains(u'-' + QString::number(weight) + u'-')) {
                    files.prepend(file);
                    it->removeAt(i);
                    break;
                }
        }
    }
    for (const QString& file : files) {
        const int id = QFontDatabase::addApplicationFontFromData(resourceBytes(file));
        if (id < 0) {
            qCWarning(lcFonts) << "could not load font" << file;
            continue;
        }
        for (const QString& family : QFontDatabase::applicationFontFamilies(id))
            if (!registered().contains(family)) registered().append(family);
    }
}

void registerFamily(const QString& key)
{
    if (deferring)
        registerFiles(key);
    else
        FontLoader::load();
}

} // namespace

QStringList FontLoader::load()
{
    for (const QString& family : bundled().keys()) registerFiles(family);
    return registered();
}

void FontLoader::loadFamilies(const QStringList& families)
{
    for (const QString& family : families) registerFamily(family.toLower());
}

void FontLoader::loadFaces(const QList<Face>& faces)
{
    for (const Face& face : faces) {
        if (deferring)
            registerFiles(face.family.toLower(), face.weights);
        else
            registerFamily(face.family.toLower());
    }
}

QList<FontLoader::Face> FontLoader::signInPageFaces()
{
    // The page's texts are the sans at normal and bold weight, its word-mark the serif at 600.
    return {{AppType::jakarta, {400, 700}}, {AppType::fraunces, {600}}, {kIconFamily, {}}};
}

QStringList FontLoader::firstScreenFamilies()
{
    // The Arabic fallbacks with them: a row or a label may draw Arabic at any time, and a face
    // registered before the first font is looked up costs a fraction of a millisecond, where one
    // registered later empties Qt's font cache under the screens already drawn.
    return {AppType::jakarta, AppType::fraunces, kIconFamily, AppType::tajawal, AppType::amiri};
}

void FontLoader::loadNamedOnly() { deferring = true; }

void FontLoader::loadRestAfterFirstPaint(QObject* application)
{
    loadNamedOnly();
    cc::afterFirstPaint(application, [] { FontLoader::load(); });
}

QString FontLoader::familyName(const QString& family)
{
    const auto find = [&family]() -> QString {
        for (const QString& f : registered())
            if (f.compare(family, Qt::CaseInsensitive) == 0) return f;
        return {};
    };
    QString name = find();
    if (name.isNull()) {
        registerFamily(family.toLower());
        name = find();
    }
    return name.isNull() ? family : name;
}

QString FontLoader::iconFamily() { return familyName(kIconFamily); }
