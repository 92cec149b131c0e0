#pragma once
// A local image file that may have gone missing or be unreadable, shown without failing: a spinner
// while the file is looked for, the image when it is there, an icon when it is not (or when it is
// too large to decode). The picture comes from the kit's thumbnails, decoded once per file.
#include <QFuture>
#include <QImage>
#include <QWidget>

class BusySpinner;

enum class ImageFit {
    Contain,  // wholly inside, without cropping
    Cover,    // fills the view, cropped
};

class SafeImageView : public QWidget {
    Q_OBJECT
public:
    enum class State { Checking, Shown, Undecodable, Missing };

    SafeImageView(const QString& path, qreal width, qreal height, ImageFit fit, QWidget* parent = nullptr);

    // A different path starts a new check; the same path keeps the one there is.
    void setPath(const QString& path);
    QString path() const { return m_path; }
    State state() const { return m_state; }
    // Corners cut to this radius (0: square).
    void setCornerRadius(qreal radius);
    // Shows the spinner also when there is no file, as the caption dialog's preview does.
    void setSpinnerWhenMissing(bool spinner);
    void setBackground(const QColor& color);

    QSize sizeHint() const override { return size(); }

signals:
    void stateChanged(SafeImageView::State state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void startCheck();
    void setState(State state);

    QString m_path;
    ImageFit m_fit;
    qreal m_radius = 0;
    bool m_spinnerWhenMissing = false;
    QColor m_background;
    int m_generation = 0;
    State m_state = State::Checking;
    QImage m_image;
    BusySpinner* m_spinner;
};
