/*
 * Lets a customer sign on a white surface and hands out the picture together with its PNG bytes.
 * Mouse events become stroke steps, and each step that draws rebuilds one transparent picture,
 * which painting then shows over white. The screen around the surface adds the Save and Clear
 * buttons; Save passes the picture on only when something has been drawn, and leaves the surface
 * as it was.
 */
#include "ui/SignatureWriterViewController.h"

#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/NavigationItem.h"
#include "ui/Orientation.h"

#include <QBuffer>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

SignatureSurface::SignatureSurface(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("signatureSurface"));
    setAttribute(Qt::WA_StyledBackground);
    setMinimumSize(200, 120);
}

void SignatureSurface::clear()
{
    // A null picture is what isEmpty() tests, so Save does nothing again until the next stroke.
    // With the stroke state gone too, a release that follows leaves no dot.
    image_ = QImage();
    lastPoint_.reset();
    swiping_.reset();
    update();
}

void SignatureSurface::beginStroke(const QPointF& point)
{
    // False means pressed but not moved yet, which endStroke() turns into a dot; an empty value
    // means no stroke is open. Nothing is drawn here, so the picture can still be null after a
    // press.
    swiping_ = false;
    lastPoint_ = point;
}

void SignatureSurface::moveStroke(const QPointF& point)
{
    swiping_ = true;
    drawLine(lastPoint_.value_or(point), point);
    lastPoint_ = point;
}

void SignatureSurface::endStroke()
{
    // A tap without movement leaves a dot.
    if (swiping_ == false && lastPoint_)
        drawLine(*lastPoint_, *lastPoint_);
    swiping_.reset();
}

void SignatureSurface::drawLine(const QPointF& from, const QPointF& to)
{
    // The picture always has the surface's current size: what was drawn in another size is
    // scaled into it, as the surface shows it.
    QImage next(size(), QImage::Format_ARGB32_Premultiplied);
    // Starts transparent: the white seen on screen is painted by paintEvent() and is not part of
    // the picture or its PNG.
    next.fill(Qt::transparent);
    QPainter painter(&next);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // For example, ink at (100, 50) in a 400 x 200 picture lands at (200, 100) once the surface is
    // 800 x 400.
    if (!image_.isNull())
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size())), image_);
    const QColor ink(0, 0, 0, 255);
    if (from == to) {
        // What a round cap makes of a line of no length; the painter draws no such line.
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawEllipse(from, kStrokeWidth / 2, kStrokeWidth / 2);
    } else {
        painter.setPen(QPen(ink, kStrokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(from, to);
    }
    // Painting has to end before the picture is handed over to image_.
    painter.end();
    image_ = next;
    update();
}

void SignatureSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // Drawn to fill the surface, also while a resize has not yet been drawn on.
    if (!image_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect()), image_);
    }
}

void SignatureSurface::mousePressEvent(QMouseEvent* event)
{
    beginStroke(event->position());
}

void SignatureSurface::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        moveStroke(event->position());
}

void SignatureSurface::mouseReleaseEvent(QMouseEvent*)
{
    endStroke();
}

SignatureWriterViewController::SignatureWriterViewController(QWidget* parent)
    : ViewController(parent), surface_(new SignatureSurface(this))
{
    setObjectName(QStringLiteral("SignatureWriterViewController"));
    // Signed on a tablet turned on its side.
    setProperty("supportedInterfaceOrientations", int(InterfaceOrientation::LandscapeRight));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(surface_);
}

void SignatureWriterViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    Orientation::requestDeviceOrientation(InterfaceOrientation::LandscapeRight);
    auto* save = new BarButtonItem(BarButtonItem::SystemItem::Save, [this] { saveImage(); }, this);
    save->setObjectName(QStringLiteral("saveSignatureButton"));
    auto* clear = new BarButtonItem(localized(QStringLiteral("Clear")), [this] { undoDrawing(); }, this);
    clear->setObjectName(QStringLiteral("clearSignatureButton"));
    navigationItem()->setRightBarButtonItems({save, clear});
}

void SignatureWriterViewController::saveImage()
{
    if (surface_->isEmpty())
        return;
    // Held here, so a receiver that clears the surface does not change the picture it was given.
    const QImage image = surface_->image();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    if (delegate)
        delegate->signatureCaptured(image, png);
    Q_EMIT signatureCaptured(image, png);
}

// Drops the whole picture, not just the last stroke.
void SignatureWriterViewController::undoDrawing()
{
    surface_->clear();
}
