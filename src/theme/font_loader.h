#pragma once
// Registers the bundled font files (the five families and the icon font) with QFontDatabase, one
// family at a time: decoding a face costs start-up time, so the console registers at start only
// the families its first screen draws with, and the rest once that screen has painted or when a
// style first names one of them.
#include <QString>
#include <QStringList>

class QObject;

class FontLoader {
public:
    // Registers every bundled face once; later calls do nothing. Gives the families registered.
    static QStringList load();
    // Registers the bundled faces of the given families (names as in AppType; the icon font is
    // "lucide"); families already registered or not bundled are skipped. Before
    // loadRestAfterFirstPaint() the first use of any family registers every family.
    static void loadFamilies(const QStringList& families);
    // The families the first screen (the sign-in page or the post-login gate) draws with: the sans
    // and serif faces and the icon font.
    static QStringList firstScreenFamilies();
    // Only some weights of a family (all of them for none); the family's other faces come with
    // loadRestAfterFirstPaint(), or at once when it has not been called.
    struct Face {
        QString family;
        QList<int> weights;
    };
    static void loadFaces(const QList<Face>& faces);
    // The faces the sign-in page draws with, when it is the first screen: fewer faces registered
    // before the first paint.
    static QList<Face> signInPageFaces();
    // From now on registers a family only when it is named, and the remaining ones once the first
    // window has painted: the next turn of the event loop after its first paint event.
    static void loadRestAfterFirstPaint(QObject* application);
    // The registered name of a bundled family (as its files spell it), registering the family first
    // if it is not yet; `family` itself when no bundled file carries it.
    static QString familyName(const QString& family);
    // The icon font's family name (registered on first use).
    static QString iconFamily();
};
