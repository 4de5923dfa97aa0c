#pragma once
#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

// A plain view of the slide-out container with the layer properties it animates: the opacity of
// its background colour, clipping and a drop shadow. The screens placed in it fill it.
class SlideLayerView : public QWidget
{
    Q_OBJECT
public:
    explicit SlideLayerView(QWidget* parent = nullptr);

    QColor backgroundColor() const { return background_; }
    void setBackgroundColor(const QColor& color);
    double layerOpacity() const { return opacity_; }
    void setLayerOpacity(double opacity);

    bool clipsToBounds() const { return clips_; }
    void setClipsToBounds(bool clips);
    double shadowOpacity() const { return shadowOpacity_; }
    double shadowRadius() const { return shadowRadius_; }
    QSizeF shadowOffset() const { return shadowOffset_; }
    QRectF shadowPath() const { return shadowPath_; }
    void setShadow(double opacity, double radius, const QSizeF& offset, const QRectF& path);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateShadow();

    QColor background_ = Qt::transparent;
    double opacity_ = 1.0;
    bool clips_ = true;
    double shadowOpacity_ = 0.0;
    double shadowRadius_ = 0.0;
    QSizeF shadowOffset_;
    QRectF shadowPath_;
};
