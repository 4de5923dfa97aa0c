/*
 * Shows a row of pictures that can be dragged sideways and come to rest on whole pages, with a row
 * of dots that follows them. The two halves are tied together by signals: a tap on the dots
 * scrolls the pictures, and a settled drag sets the current dot. Neither path sets off the other,
 * because code that sets the page or the offset emits no report. Pictures must be set before the
 * dots are set up, since the number of dots is taken from them.
 */
#include "catalog/PagedPictureView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace {
constexpr int kSettleMs = 250;

// One picture, drawn whole and centred in its view.
class AspectFitPicture : public QWidget
{
public:
    AspectFitPicture(const QImage& picture, QWidget* parent)
        : QWidget(parent), picture_(picture)
    {
        setObjectName(QStringLiteral("pictureView"));
        // Presses fall through the picture and reach the viewport, where the event filter of
        // PagedScrollView handles the drag.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (picture_.isNull() || width() <= 0 || height() <= 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // A picture of 800 × 400 in a view of 400 × 400 becomes 400 × 200 and is drawn from y =
        // 100, with the same free space above and below.
        const QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect area((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(), fitted.height());
        painter.drawImage(area, picture_);
    }

private:
    QImage picture_;
};
}

// ---- Dots -----------------------------------------------------------------------------------

PageControl::PageControl(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pageControl"));
    setFixedHeight(kHeight);
}

void PageControl::setNumberOfPages(int pages)
{
    pages_ = std::max(0, pages);
    // The current page stays valid when the count shrinks: page 4 of 5 becomes page 1 when 2 pages
    // are left. With no pages it is 0.
    current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
    updateGeometry();
    update();
}

void PageControl::setCurrentPage(int page)
{
    current_ = std::clamp(page, 0, std::max(0, pages_ - 1));
    update();
}

QRect PageControl::dotRect(int page) const
{
    // The row is centred: 3 pages take 3 × 8 + 2 × 10 = 44 pixels, so in a width of 100 the dots
    // start at x = 28, 46 and 64. A row wider than the control starts at a negative x.
    const int total = pages_ * kDot + std::max(0, pages_ - 1) * kSpacing;
    const int left = (width() - total) / 2;
    return QRect(left + page * (kDot + kSpacing), (height() - kDot) / 2, kDot, kDot);
}

QSize PageControl::sizeHint() const
{
    // The row of dots plus one gap at each end, 64 pixels for 3 pages, and never narrower than it
    // is high.
    return QSize(std::max(kHeight, pages_ * (kDot + kSpacing) + kSpacing), kHeight);
}

void PageControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Only the dots that fit are drawn: a count from outside may be anything.
    for (int page = 0; page < pages_; ++page) {
        const QRect dot = dotRect(page);
        if (dot.right() < 0)
            continue;
        if (dot.left() > width())
            break;
        painter.setBrush(page == current_ ? currentPageIndicatorTintColor : pageIndicatorTintColor);
        painter.drawEllipse(dot);
    }
}

void PageControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (pages_ < 2 || !rect().contains(event->position().toPoint()))
        return;
    // The tap is measured against the current dot, not against the dot under the finger, so a tap
    // far to the right still moves one page. At either end the tap changes and reports nothing.
    const int next = event->position().x() > dotRect(current_).center().x() ? current_ + 1 : current_ - 1;
    if (next < 0 || next >= pages_)
        return;
    current_ = next;
    update();
    Q_EMIT valueChanged(current_);
}

// ---- Pages ----------------------------------------------------------------------------------

PagedScrollView::PagedScrollView(QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("imageScrollView"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("imagePages"));
    setWidget(content);
    // The scroll area gets its mouse events through the viewport, so the drag is caught there.
    viewport()->installEventFilter(this);
}

void PagedScrollView::setPictures(const QList<QImage>& pictures)
{
    for (const auto& page : std::as_const(pages_))
        delete page.data();
    pages_.clear();
    pictures_ = pictures;
    for (const QImage& picture : pictures)
        pages_.append(new AspectFitPicture(picture, widget()));
    layOutPages();
    // Widgets added to a parent that is already visible stay hidden until they are shown.
    for (const auto& page : std::as_const(pages_))
        page->show();
}

QList<QWidget*> PagedScrollView::pageViews() const
{
    QList<QWidget*> views;
    for (const auto& page : pages_)
        views.append(page.data());
    return views;
}

int PagedScrollView::pageWidth() const
{
    return viewport()->width();
}

QSize PagedScrollView::contentSize() const
{
    return QSize(int(pages_.size()) * pageWidth(), viewport()->height());
}

int PagedScrollView::contentOffset() const
{
    return horizontalScrollBar()->value();
}

void PagedScrollView::setContentOffset(int x, bool animated)
{
    // A running animation would go on writing the scroll bar and pull against the new offset.
    if (scrolling_)
        scrolling_->stop();
    if (!animated) {
        horizontalScrollBar()->setValue(x);
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(kSettleMs);
    animation->setStartValue(contentOffset());
    animation->setEndValue(x);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { horizontalScrollBar()->setValue(value.toInt()); });
    scrolling_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void PagedScrollView::layOutPages()
{
    const int width = pageWidth();
    const int height = viewport()->height();
    widget()->resize(contentSize());
    for (qsizetype index = 0; index < pages_.size(); ++index)
        pages_.at(index)->setGeometry(int(index) * width, 0, width, height);
}

void PagedScrollView::resizeEvent(QResizeEvent* event)
{
    const int width = pageWidth();
    const int page = width > 0 ? int(std::lround(double(contentOffset()) / width)) : 0;
    QScrollArea::resizeEvent(event);
    layOutPages();
    horizontalScrollBar()->setValue(page * pageWidth());
}

bool PagedScrollView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != viewport())
        return QScrollArea::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* press = static_cast<QMouseEvent*>(event);
        dragging_ = true;
        dragStartX_ = int(press->position().x());
        dragStartOffset_ = contentOffset();
        // Taking hold of moving pictures stops them where they are. An animation stopped before
        // its end emits no finished signal, so didEndDecelerating waits for the settling after
        // this new drag.
        if (scrolling_)
            scrolling_->stop();
        return true;
    }
    case QEvent::MouseMove:
        if (dragging_) {
            const int moved = int(static_cast<QMouseEvent*>(event)->position().x()) - dragStartX_;
            // The pictures follow the pointer, so the offset moves against it: from offset 400, a
            // drag of 120 to the left gives 400 - (-120) = 520. The scroll bar keeps the value
            // within its range.
            horizontalScrollBar()->setValue(dragStartOffset_ - moved);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (dragging_) {
            dragging_ = false;
            settle();
            return true;
        }
        break;
    default:
        break;
    }
    return QScrollArea::eventFilter(watched, event);
}

void PagedScrollView::settle()
{
    // With no width or no pages there is nothing to settle on, but the end of the drag is still
    // reported.
    const int width = pageWidth();
    if (width <= 0 || pages_.isEmpty()) {
        Q_EMIT didEndDecelerating();
        return;
    }
    const int last = int(pages_.size()) - 1;
    // At a width of 400, an offset of 620 is 1.55 pages, which rounds to page 2 and settles at x =
    // 800. The clamp keeps the result on an existing page.
    const int page = std::clamp(int(std::lround(double(contentOffset()) / width)), 0, last);
    setContentOffset(page * width, true);
    // The report hangs on this one animation rather than on setContentOffset, so a scroll started
    // by changePage ends without it.
    if (scrolling_)
        connect(scrolling_, &QAbstractAnimation::finished, this, &PagedScrollView::didEndDecelerating);
    else
        Q_EMIT didEndDecelerating();
}

// ---- Pictures with dots ---------------------------------------------------------------------

PagedPictureView::PagedPictureView(QWidget* parent)
    : QWidget(parent), scroll_(new PagedScrollView(this)), dots_(new PageControl(this))
{
    setObjectName(QStringLiteral("pagedPictureView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll_, 1);
    layout->addWidget(dots_);
    dots_->hide();
    connect(dots_, &PageControl::valueChanged, this, &PagedPictureView::changePage);
    connect(scroll_, &PagedScrollView::didEndDecelerating, this, &PagedPictureView::scrollViewDidEndDecelerating);
}

void PagedPictureView::setPictures(const QList<QImage>& pictures)
{
    scroll_->setPictures(pictures);
}

void PagedPictureView::setUpPageControl()
{
    // The dots start hidden and one picture needs none, so a single page leaves the control
    // untouched.
    const int count = int(scroll_->pictures().size());
    if (count <= 1)
        return;
    dots_->setNumberOfPages(count);
    dots_->setCurrentPage(0);
    dots_->pageIndicatorTintColor = Qt::gray;
    dots_->currentPageIndicatorTintColor = Qt::black;
    dots_->show();
}

void PagedPictureView::changePage()
{
    scroll_->setContentOffset(dots_->currentPage() * scroll_->pageWidth(), true);
}

void PagedPictureView::scrollViewDidEndDecelerating()
{
    const int width = scroll_->pageWidth();
    // Runs after the settling, so the rounding absorbs no more than a small remainder; the width
    // check avoids a division by zero.
    if (width > 0)
        dots_->setCurrentPage(int(std::lround(double(scroll_->contentOffset()) / width)));
}
