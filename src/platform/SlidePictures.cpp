/*
 * Covers its parent area with still pictures of views and moves those, so that a slide repaints
 * images instead of live widgets. Layers stack in the order they are added, the last on top, and
 * the index returned by an add method is the handle for setPosition() and setOpacity(). addView()
 * renders at once, while addViewLater() only notes the view until the next setter call takes all
 * pending pictures. paintEvent() draws from the stored images and renders no view itself.
 */
#include "platform/SlidePictures.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <utility>

#if defined(Q_OS_UNIX)
#include <sys/mman.h>
#endif

SlidePictures::SlidePictures(QWidget* area)
    : QWidget(area)
    , background_(area ? area->palette().color(area->backgroundRole()) : QColor(Qt::white))
{
    setObjectName(QStringLiteral("slidePictures"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // With this and the next attribute Qt clears nothing beforehand, so paintEvent() must fill
    // every exposed pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    if (area) {
        setGeometry(area->rect());
        // No layout manages this widget; eventFilter() follows the area's size instead.
        area->installEventFilter(this);
    }
    show();
    raise();
}

namespace {
// A picture's pixels, mapped on their own where the system allows it: a slide's pictures are
// large and brief, and given back to the system when they go they leave no hole in the heap for
// the pictures of later slides to miss.
QImage blankPicture(QSize size)
{
#if defined(Q_OS_UNIX)
    const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
    const size_t bytes = size_t(bytesPerLine) * size_t(size.height());
    if (bytes > 0) {
        void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pixels != MAP_FAILED) {
            // QImage does not own a buffer handed to it: the cleanup function runs when the last
            // image sharing the pixels goes. munmap() needs the length too, hence the
            // heap-allocated pair, which the cleanup deletes.
            return QImage(static_cast<uchar*>(pixels), size.width(), size.height(), bytesPerLine, QImage::Format_RGB32,
                          [](void* mapped) {
                              const auto* mapping = static_cast<std::pair<void*, size_t>*>(mapped);
                              munmap(mapping->first, mapping->second);
                              delete mapping;
                          },
                          new std::pair<void*, size_t>(pixels, bytes));
        }
    }
#endif
    // Reached off Unix, for an empty size and when the mapping fails.
    return QImage(size, QImage::Format_RGB32);
}
}

QImage SlidePictures::picture(QWidget* view, const QColor& background)
{
    const qreal ratio = view->devicePixelRatioF();
    QImage image = blankPicture(view->size() * ratio);
    // Set before rendering, so painting uses the view's own coordinates: at ratio 2 a 400 by 300
    // view fills 800 by 600 pixels and is still drawn as 400 by 300.
    image.setDevicePixelRatio(ratio);
    // DrawChildren alone leaves out the view's own background, so the fill supplies it and gives
    // every pixel a value.
    image.fill(background);
    view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

int SlidePictures::addView(QWidget* view, QPoint position)
{
    Layer layer;
    layer.size = view->size();
    layer.image = picture(view, background_);
    layer.position = position;
    layers_.append(layer);
    update();
    return int(layers_.size() - 1);
}

int SlidePictures::addViewLater(QWidget* view, QPoint position)
{
    Layer layer;
    layer.view = view;
    layer.size = view->size();
    layer.position = position;
    // No update() here: the layer has no image yet, and paintEvent() skips it.
    layers_.append(layer);
    return int(layers_.size() - 1);
}

int SlidePictures::addDimming(const QColor& colour, double opacity)
{
    Layer layer;
    layer.dimming = true;
    layer.colour = colour;
    layer.opacity = opacity;
    layers_.append(layer);
    update();
    return int(layers_.size() - 1);
}

void SlidePictures::takePendingPictures()
{
    for (Layer& layer : layers_) {
        if (layer.view) {
            // Read again, since the view may have been resized after it was added; paintEvent()
            // relies on size and image agreeing.
            layer.size = layer.view->size();
            layer.image = picture(layer.view, background_);
            layer.view = nullptr;
        }
    }
}

void SlidePictures::setPosition(int layer, QPoint position)
{
    takePendingPictures();
    if (layer < 0 || layer >= layers_.size() || layers_[layer].position == position)
        return;
    layers_[layer].position = position;
    update();
}

void SlidePictures::setOpacity(int layer, double opacity)
{
    takePendingPictures();
    if (layer < 0 || layer >= layers_.size() || layers_[layer].opacity == opacity)
        return;
    layers_[layer].opacity = opacity;
    update();
}

void SlidePictures::paintEvent(QPaintEvent* event)
{
    // Each picture is opaque: a layer is painted only where no picture above it covers it.
    const qsizetype count = layers_.size();
    QList<QRegion> shown(count);
    QRegion covered;
    // Runs from the top layer down, collecting what is covered. With a 100-wide picture at x = 0
    // and another above it at x = 40, the lower one is painted only in its left 40 columns.
    for (qsizetype i = count - 1; i >= 0; --i) {
        const Layer& layer = layers_.at(i);
        if (layer.dimming) {
            // Dimming is not added to covered, because what lies beneath must show through it.
            shown[i] = event->region() - covered;
            continue;
        }
        if (layer.image.isNull())
            continue; // its picture is not taken yet: the view does not show
        const QRect area(layer.position, layer.size);
        shown[i] = (event->region() & area) - covered;
        covered += area;
    }
    QPainter painter(this);
    const QRegion bare = event->region() - covered;
    if (!bare.isEmpty()) {
        painter.setClipRegion(bare);
        painter.fillRect(rect(), background_);
    }
    // Painted from the bottom up, so that a dimming layer blends over the pictures already drawn
    // below it.
    for (qsizetype i = 0; i < count; ++i) {
        const Layer& layer = layers_.at(i);
        if (shown.at(i).isEmpty())
            continue;
        painter.setClipRegion(shown.at(i));
        if (layer.dimming) {
            QColor colour = layer.colour;
            // Opacity scales the colour's own alpha: 0.5 at opacity 0.4 gives 0.2.
            colour.setAlphaF(float(colour.alphaF() * qBound(0.0, layer.opacity, 1.0)));
            if (colour.alpha() > 0)
                painter.fillRect(rect(), colour);
        } else {
            painter.drawImage(layer.position, layer.image);
        }
    }
}

bool SlidePictures::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}
