#pragma once
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <functional>

// A button of an alert: its title, its style, an optional picture beside the title, what a tap
// does, and whether it can be tapped.
class AlertAction : public QObject
{
    Q_OBJECT
public:
    enum class Style { Default, Cancel, Destructive };

    AlertAction(const QString& title, Style style, std::function<void()> handler, QObject* parent = nullptr);

    QString title() const { return title_; }
    Style style() const { return style_; }
    const std::function<void()>& handler() const { return handler_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

    // The picture is redrawn to fit 25 x 25 points (its proportions kept, centred), whatever the
    // size of the image given; a null image removes it.
    static constexpr int kImageSize = 25;
    QPixmap image() const { return image_; }
    void setImage(const QImage& image);

Q_SIGNALS:
    void changed();

private:
    QString title_;
    Style style_;
    std::function<void()> handler_;
    bool enabled_ = true;
    QPixmap image_;
};
