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

// Receives the signature: the picture as drawn and the same picture as PNG.
class SignatureDelegate
{
public:
    virtual ~SignatureDelegate() = default;
    virtual void signatureCaptured(const QImage& image, const QByteArray& png) = 0;
};

// A screen on which the customer signs with a finger. Save hands the picture (and its PNG) to
// its delegate (and to whoever listens to signatureCaptured()), who stores it and goes back; the pad
// never closes itself. Clear starts again. Saving an empty surface does nothing.
class SignatureWriterViewController : public ViewController
{
    Q_OBJECT
public:
    explicit SignatureWriterViewController(QWidget* parent = nullptr);

    // Not owned: the screen that pushed the pad, which outlives it.
    SignatureDelegate* delegate = nullptr;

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
