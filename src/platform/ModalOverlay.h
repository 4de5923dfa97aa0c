#pragma once
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <functional>

class QVariantAnimation;

// A layer over the whole content of a top-level widget that holds one presented widget (a screen or
// an alert card): filling the layer, centred in it, or beside an anchor rectangle like a popover.
// It follows the host's size, takes every touch meant for what lies beneath, and is styled by its
// property "kind" ("fullScreen", "formSheet", "popover", "alert").
class ModalOverlay : public QWidget
{
    Q_OBJECT
public:
    enum class Placement { Fill, Centered, Anchored };

    ModalOverlay(QWidget* host, const QString& kind);

    // Puts `content` on the layer. `size` empty: the content's own size for its width.
    // Anchored: placed below `anchorRect` of `anchor` (in its coordinates), or above when there is no
    // room below; centred when the anchor is gone.
    void setContent(QWidget* content, Placement placement, const QSize& size = {},
                    QWidget* anchor = nullptr, const QRect& anchorRect = {});
    QWidget* content() const { return content_; }
    // Gives the content back to nobody (it is no longer the layer's child) before the layer goes.
    void releaseContent();

    // Shows the layer on top of the host; slides the content up when `animate` (a popover never
    // slides). `done` runs when in place.
    void showOnTop(bool animate, std::function<void()> done);
    // Slides the content down when `animate` (as above), hides the layer; `done` runs at the end.
    void hideAway(bool animate, std::function<void()> done);

Q_SIGNALS:
    // A touch on the layer outside the content.
    void tappedOutside();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect contentRect() const;
    void placeContent();
    void slide(int fromY, int toY, std::function<void()> done);
    void finishSlide();

    QPointer<QWidget> content_;
    Placement placement_ = Placement::Fill;
    QSize size_;
    QPointer<QWidget> anchor_;
    QRect anchorRect_;
    QPointer<QVariantAnimation> slide_;
    std::function<void()> slideDone_;
};
