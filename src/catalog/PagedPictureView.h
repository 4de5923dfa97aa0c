#pragma once
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

class QVariantAnimation;

// The dots under paged pictures: one per page, the current one in its own colour. A tap on
// the right of the current dot moves one page on, on its left one page back, and reports it;
// setting the page from code reports nothing.
class PageControl : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 37;
    static constexpr int kDot = 8;
    static constexpr int kSpacing = 10;

    explicit PageControl(QWidget* parent = nullptr);

    int numberOfPages() const { return pages_; }
    // Negative counts as none; the current page is kept within the pages.
    void setNumberOfPages(int pages);
    int currentPage() const { return current_; }
    void setCurrentPage(int page);
    QColor pageIndicatorTintColor = QColor(199, 199, 204);
    QColor currentPageIndicatorTintColor = Qt::white;
    // Where the dot of `page` is drawn.
    QRect dotRect(int page) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void valueChanged(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int pages_ = 0;
    int current_ = 0;
};

// A scroll view that pages: its pictures side by side, each as wide and high as the view and
// drawn whole (aspect fit), the first at x 0, the next at x = its index × the width. A drag
// moves them; the release settles on the nearest page and reports that the scrolling ended.
class PagedScrollView : public QScrollArea
{
    Q_OBJECT
public:
    explicit PagedScrollView(QWidget* parent = nullptr);

    void setPictures(const QList<QImage>& pictures);
    QList<QImage> pictures() const { return pictures_; }
    // The views of the pictures, in order (for tests and grabs).
    QList<QWidget*> pageViews() const;
    // Pictures × width by the height.
    QSize contentSize() const;
    int contentOffset() const;
    void setContentOffset(int x, bool animated);
    int pageWidth() const;

Q_SIGNALS:
    // A drag has settled on a page.
    void didEndDecelerating();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOutPages();
    void settle();

    QList<QImage> pictures_;
    QList<QPointer<QWidget>> pages_;
    QPointer<QVariantAnimation> scrolling_;
    bool dragging_ = false;
    int dragStartX_ = 0;
    int dragStartOffset_ = 0;
};

// Paged pictures with their dots: the product detail's photos, the product editor's photo
// strip. The dots show only when there is more than one picture; a tap on them moves the
// pictures, and a drag of the pictures moves the current dot.
class PagedPictureView : public QWidget
{
    Q_OBJECT
public:
    explicit PagedPictureView(QWidget* parent = nullptr);

    PagedScrollView* scrollView() const { return scroll_; }
    PageControl* pageControl() const { return dots_; }

    // The pictures, one page each.
    void setPictures(const QList<QImage>& pictures);
    // With more than one picture: a dot each, the first current, grey dots and a black current
    // one, shown; otherwise the dots stay as they were.
    void setUpPageControl();
    // The pictures scroll (animated) to the current dot's page.
    void changePage();
    // The current dot becomes the page the pictures rest on.
    void scrollViewDidEndDecelerating();

private:
    PagedScrollView* scroll_;
    PageControl* dots_;
};
