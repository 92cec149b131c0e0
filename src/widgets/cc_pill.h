#pragma once
// Small labels: CCPill (with its status form) and CCConnectedPill.
#include "theme/icons.h"

#include <QColor>
#include <QWidget>
#include <optional>

// The palette tone of a delivery or job status word (compared upper-cased, whole and exactly).
QColor ccStatusColor(const QString& status);

class CCPill : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString label;
        QColor tone;
        std::optional<QColor> background;  // absent: tone at 14 %
        std::optional<Icon> icon;
        bool uppercase = true;
    };

    explicit CCPill(Options options, QWidget* parent = nullptr);
    // A status word in its tone, upper-cased, without background or icon.
    static CCPill* status(const QString& status, QWidget* parent = nullptr);
    static Options statusOptions(const QString& status);

    const Options& options() const { return m_options; }
    // The text shown: upper-cased when asked, unless it is right to left.
    static QString shownText(const Options& options);
    static QSize sizeFor(const Options& options);
    static void paint(QPainter& painter, const QRectF& rect, const Options& options);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Options m_options;
};

class CCConnectedPill : public QWidget {
    Q_OBJECT
public:
    // Connected: the green "Connected"; not: the amber "Reconnecting…", while the live session is
    // down, so the pill never says connected when no live update can arrive.
    explicit CCConnectedPill(QWidget* parent = nullptr);
    void setConnected(bool connected);
    bool isConnected() const { return m_connected; }
    static QString label(bool connected);
    static QSize size(bool connected = true);
    static void paint(QPainter& painter, const QRectF& rect, bool connected = true);

    QSize sizeHint() const override { return size(m_connected); }
    QSize minimumSizeHint() const override { return size(m_connected); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_connected = true;
};
