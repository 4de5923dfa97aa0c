/*
 * Covers a host widget with a layer that holds one content widget, filling it, centred or placed
 * beside an anchor. setContent() comes first, then showOnTop() and hideAway(), which slide the
 * content vertically unless it is anchored or animation is off. contentRect() computes the resting
 * place, and placeContent() applies it whenever no slide is running. Slides end in finishSlide(),
 * which also runs the caller's completion, whether the animation ran out or was cut short.
 */
#include "platform/ModalOverlay.h"

#include "platform/ViewController.h"

#include <QEvent>
#include <QMouseEvent>
#include <QVariantAnimation>

namespace {
constexpr int kMargin = 20;
constexpr int kAnchorGap = 8;
}

ModalOverlay::ModalOverlay(QWidget* host, const QString& kind)
    : QWidget(host)
{
    setObjectName(QStringLiteral("modalOverlay"));
    setProperty("kind", kind);
    setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::StrongFocus);
    hide();
    if (host) {
        setGeometry(host->rect());
        host->installEventFilter(this);
    }
}

void ModalOverlay::setContent(QWidget* content, Placement placement, const QSize& size, QWidget* anchor,
                              const QRect& anchorRect)
{
    content_ = content;
    placement_ = placement;
    size_ = size;
    anchor_ = anchor;
    anchorRect_ = anchorRect;
    content->setParent(this);
    // setParent() hides a widget, so it needs showing again; it becomes visible together with the
    // overlay.
    content->show();
    placeContent();
}

void ModalOverlay::releaseContent()
{
    // Ends a running slide, completion included, while the content is still in place. Afterwards
    // the content has no parent and the overlay no longer deletes it.
    finishSlide();
    if (content_) {
        content_->hide();
        content_->setParent(nullptr);
    }
    content_ = nullptr;
}

void ModalOverlay::showOnTop(bool animate, std::function<void()> done)
{
    placeContent();
    show();
    raise();
    if (content_)
        content_->setFocus();
    // Without a slide the completion runs before this call returns.
    if (!animate || !content_ || placement_ == Placement::Anchored) {
        done();
        return;
    }
    const QRect target = contentRect();
    // In an overlay 600 high with the content resting at 200, y runs from 600 to 200; hideAway()
    // goes the other way.
    slide(height(), target.y(), std::move(done));
}

void ModalOverlay::hideAway(bool animate, std::function<void()> done)
{
    // If the overlay is still sliding in, that slide's completion runs before the hiding starts.
    finishSlide();
    if (!animate || !content_ || placement_ == Placement::Anchored) {
        hide();
        done();
        return;
    }
    slide(content_->y(), height(), [this, done = std::move(done)] {
        hide();
        done();
    });
}

bool ModalOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void ModalOverlay::mousePressEvent(QMouseEvent* event)
{
    if (!content_ || !content_->geometry().contains(event->position().toPoint()))
        emit tappedOutside();
    // An ignored press would go on to the host underneath.
    event->accept();
}

void ModalOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The slide's end points were computed for the old height, so it is cut short.
    finishSlide();
    placeContent();
}

QRect ModalOverlay::contentRect() const
{
    if (!content_ || placement_ == Placement::Fill)
        return rect();
    const QRect bounds = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    int width = size_.isEmpty() ? content_->sizeHint().width() : size_.width();
    // The content's own limits override the requested width, and the overlay's margins override
    // both. Width is settled first because the height may depend on it.
    width = qMin(qBound(content_->minimumWidth(), width, content_->maximumWidth()), bounds.width());
    int height = size_.isEmpty() ? (content_->hasHeightForWidth() ? content_->heightForWidth(width)
                                                                  : content_->sizeHint().height())
                                 : size_.height();
    height = qMin(height, bounds.height());

    QRect placed(0, 0, width, height);
    placed.moveCenter(rect().center());
    // Example: in a 400 by 300 overlay, content of 200 by 100 with a 40 by 20 anchor at (300, 10)
    // gets left 219 and top 38, below the anchor. The margin step then pulls left back to 180.
    if (placement_ == Placement::Anchored && anchor_ && parentWidget()) {
        const QRect source = anchorRect_.isEmpty() ? anchor_->rect() : anchorRect_;
        const QRect inHost(anchor_->mapTo(parentWidget(), source.topLeft()), source.size());
        placed.moveLeft(inHost.center().x() - width / 2);
        if (inHost.bottom() + 1 + kAnchorGap + height <= bounds.bottom())
            placed.moveTop(inHost.bottom() + 1 + kAnchorGap);
        else
            placed.moveBottom(inHost.top() - 1 - kAnchorGap);
    }
    // Keep it inside the margins.
    placed.moveLeft(qBound(bounds.left(), placed.left(), bounds.right() - width + 1));
    // The height was capped to the bounds above, so the upper limit is not below the lower one, as
    // qBound() requires.
    placed.moveTop(qBound(bounds.top(), placed.top(), bounds.bottom() - height + 1));
    return placed;
}

void ModalOverlay::placeContent()
{
    // During a slide the animation owns the position.
    if (content_ && !slide_)
        content_->setGeometry(contentRect());
}

void ModalOverlay::slide(int fromY, int toY, std::function<void()> done)
{
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(ViewController::kTransitionMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(fromY);
    animation->setEndValue(toY);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& y) {
        if (content_)
            content_->move(content_->x(), y.toInt());
    });
    connect(animation, &QVariantAnimation::finished, this, &ModalOverlay::finishSlide);
    slide_ = animation;
    slideDone_ = std::move(done);
    if (content_)
        content_->move(content_->x(), fromY);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ModalOverlay::finishSlide()
{
    if (slide_) {
        QVariantAnimation* animation = slide_;
        // Cleared before the rest: placeContent() does nothing while it is set, and the animation
        // deletes itself once stopped.
        slide_ = nullptr;
        animation->stop();
    }
    placeContent();
    if (slideDone_) {
        // Moved out before the call, so the completion can start another slide or come back here
        // without being run twice.
        auto done = std::move(slideDone_);
        slideDone_ = nullptr;
        done();
    }
}
