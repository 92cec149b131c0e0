#pragma once
// The older report screen's export button.
#include <QAbstractButton>
#include <functional>

class ExportButton : public QAbstractButton {
    Q_OBJECT
public:
    static inline const QColor kRed = QColor::fromRgba(0xFFF44336);
    static inline const QString kLabel = QStringLiteral("Export to Excel");

    explicit ExportButton(QWidget* parent = nullptr);
    static QSize sizeFor();
    static void paint(QPainter& painter, const QRectF& rect, bool pressed);
    QSize sizeHint() const override { return sizeFor(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

class HelperUtils {
public:
    HelperUtils() = delete;
    // A red raised button with the download glyph and "Export to Excel", running `onPressed`.
    static ExportButton* imgButton(std::function<void()> onPressed, QWidget* parent = nullptr);
};
