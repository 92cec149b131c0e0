#pragma once
// The reduced-motion setting. Qt 6.4 reads no such platform setting, so the console keeps its own
// (default off); every animation and entrance shows its end state at once while it is on.
#include <QObject>

class Motion : public QObject {
    Q_OBJECT
public:
    static Motion& instance();
    static bool reduced();
    static void setReduced(bool reduced);

signals:
    void reducedChanged(bool reduced);

private:
    Motion() = default;
    bool m_reduced = false;
};
