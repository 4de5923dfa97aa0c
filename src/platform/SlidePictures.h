#pragma once
#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QWidget>

// What a slide shows, as pictures: each view that moves is drawn once into a picture, and each
// frame of the slide paints the pictures where the views stand at that moment, instead of
// painting every widget of every view again. It covers its area, on top of it, opaque (the
// views beneath are not painted while it is up) and transparent to the mouse: taps reach the
// views themselves, which stay where they will be at the end of the slide.
//
// Layers are painted in the order added, each over those before it; a dimming layer is a
// colour over the layers before it, its alpha scaled by its opacity. What no layer covers shows
// the area's background colour.
class SlidePictures : public QWidget
{
    Q_OBJECT
public:
    explicit SlidePictures(QWidget* area);

    // A layer showing `view` (a widget of this area or of one of its descendants) as it stands
    // now, drawn in its own geometry, at `position` in the area. Returns the layer's index.
    int addView(QWidget* view, QPoint position = {});
    // A layer whose picture is taken at the first setPosition() or setOpacity() after this call,
    // once what was posted for the view (its layout, its rows) has been done.
    int addViewLater(QWidget* view, QPoint position = {});
    int addDimming(const QColor& colour, double opacity);

    void setPosition(int layer, QPoint position);
    void setOpacity(int layer, double opacity);

    // The picture of `view` as it stands, over `background` where the view is transparent, at
    // the device pixel ratio of the screen it shows on.
    static QImage picture(QWidget* view, const QColor& background);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Layer
    {
        QPointer<QWidget> view; // until its picture is taken
        QImage image;
        QSize size;
        QPoint position;
        QColor colour;          // a dimming layer's
        double opacity = 1.0;
        bool dimming = false;
    };
    void takePendingPictures();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QList<Layer> layers_;
    QColor background_;
};
