#pragma once
#include "platform/ViewController.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <optional>

// The drawing surface of the signature pad: black strokes 5 points wide with round caps; a tap
// leaves a dot. The picture is empty until the first stroke.
class SignatureSurface : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kStrokeWidth = 5.0;

    explicit SignatureSurface(QWidget* parent = nullptr);

    QImage image() const { return image_; }
    bool isEmpty() const { return image_.isNull(); }
    void clear();

    // The stroke steps, in the surface's coordinates (the mouse events call them).
    void beginStroke(const QPointF& point);
    void moveStroke(const QPointF& point);
    void endStroke();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void drawLine(const QPointF& from, const QPointF& to);

    QImage image_;
    std::optional<QPointF> lastPoint_;
    std::optional<bool> swiping_;
};

// A screen on which the customer signs with a finger. Save hands the picture (and its PNG) to
// whoever listens to signatureCaptured(), who stores it and goes back; Clear starts again. Saving
// an empty surface does nothing.
class SignaturePadViewController : public ViewController
{
    Q_OBJECT
public:
    explicit SignaturePadViewController(QWidget* parent = nullptr);

    SignatureSurface* surface() const { return surface_; }
    void saveImage();
    void undoDrawing();

Q_SIGNALS:
    void signatureCaptured(const QImage& image, const QByteArray& png);

protected:
    void viewDidLoad() override;

private:
    SignatureSurface* surface_;
};
