#pragma once
// The shared state of the delivery report. The report screens fill it; the root only provides it
// (see AppProviders), so nothing beyond its change signal is relied on yet.
#include <QObject>

class ReportProvider : public QObject {
    Q_OBJECT
public:
    explicit ReportProvider(QObject* parent = nullptr) : QObject(parent) {}

signals:
    void changed();
};
