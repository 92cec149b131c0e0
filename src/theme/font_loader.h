#pragma once
// Registers the bundled font files (the five families and the icon font) with QFontDatabase, one
// family at a time. Every face registered makes each later font lookup dearer (Qt and fontconfig
// match against all of them), so the console registers at start only the families its first
// screens draw with; the sign-in page's start registers the rest once that page has painted, the
// start with a login stored when a style first names one of them.
#include <QString>
#include <QStringList>

class QObject;

class FontLoader {
public:
    // Registers every bundled face once; later calls do nothing. Gives the families registered.
    static QStringList load();
    // Registers the bundled faces of the given families (names as in AppType; the icon font is
    // "lucide"); families already registered or not bundled are skipped. Before loadNamedOnly()
    // the first use of any family registers every family.
    static void loadFamilies(const QStringList& families);
    // The families the first screens of a start with a login stored (the gate, then the inbox) draw
    // with: the sans and serif faces, the icon font and the Arabic fallbacks of both.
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
    // From now on registers a family only when it is named.
    static void loadNamedOnly();
    // As loadNamedOnly(), and the remaining families once the first window has painted: the next
    // turn of the event loop after its first paint event.
    static void loadRestAfterFirstPaint(QObject* application);
    // The registered name of a bundled family (as its files spell it), registering the family first
    // if it is not yet; `family` itself when no bundled file carries it.
    static QString familyName(const QString& family);
    // The icon font's family name (registered on first use).
    static QString iconFamily();
};
