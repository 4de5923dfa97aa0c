/*
 * Shows one navigation item in three parts: a row of buttons on each side and a title or title
 * widget placed by hand between them. A new item from showItem() and a change signalled by the
 * current one both end in rebuild(), which empties the rows, gives back lent widgets, fills the
 * rows anew and calls layoutParts(). A resize runs only layoutParts(), since the parts stay the
 * same and just their places move.
 */
#include "platform/NavigationBar.h"

#include "platform/BarButtonItem.h"
#include "platform/NavigationItem.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace {
constexpr int kSideMargin = 8;

// The back chevron, drawn rather than typed: fonts draw "‹" too small for a finger to aim at.
QIcon backChevron()
{
    // Drawn at twice the size for sharp edges on dense screens: the pixmap has 26 by 44 pixels,
    // but with the ratio set before the painter starts, the points below are given on a 13 by 22
    // grid.
    const qreal scale = 2;
    QPixmap pixmap(QSize(13, 22) * scale);
    pixmap.setDevicePixelRatio(scale);
    // A new pixmap starts with undefined pixels, so it must be cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x00, 0x7A, 0xFF), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({QPointF(11, 2), QPointF(2, 11), QPointF(11, 20)}));
    return QIcon(pixmap);
}

QHBoxLayout* rowLayout(QWidget* box)
{
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    return layout;
}

// Taking entry 0 moves the rest up, so the loop ends when the layout is empty. A taken layout
// entry belongs to the caller and does not own its widget, hence the separate delete. Widgets
// without the "barButton" property, such as the back button, stay children of the box and only
// leave its layout.
void clearRow(QWidget* box)
{
    QLayout* layout = box->layout();
    while (QLayoutItem* entry = layout->takeAt(0)) {
        // Our own buttons leave at once but are deleted later: the tap being handled may come
        // from one of them.
        if (QWidget* widget = entry->widget(); widget && widget->property("barButton").toBool()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete entry;
    }
}
}

NavigationBar::NavigationBar(QWidget* parent)
    : QWidget(parent)
    , left_(new QWidget(this))
    , right_(new QWidget(this))
    , back_(new QToolButton(left_))
    , title_(new QLabel(this))
{
    setObjectName(QStringLiteral("navigationBar"));
    // A QWidget subclass paints a style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(kHeight);
    back_->setObjectName(QStringLiteral("backButton"));
    back_->setIcon(backChevron());
    back_->setIconSize(QSize(13, 22));
    back_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back_->setProperty("barButtonStyle", "plain");
    // A tap on the back button leaves the keyboard focus where it is.
    back_->setFocusPolicy(Qt::NoFocus);
    back_->setCursor(Qt::PointingHandCursor);
    back_->hide();
    connect(back_, &QToolButton::clicked, this, &NavigationBar::backTapped);
    title_->setObjectName(QStringLiteral("navigationTitle"));
    title_->setAlignment(Qt::AlignCenter);
    rowLayout(left_);
    rowLayout(right_);
}

void NavigationBar::showItem(NavigationItem* item, const QString& backTitle, bool canGoBack)
{
    // Showing the same item again keeps its one connection; connecting again would run rebuild()
    // twice for each change.
    if (item_ != item) {
        if (item_)
            disconnect(item_, nullptr, this, nullptr);
        item_ = item;
        if (item)
            connect(item, &NavigationItem::changed, this, &NavigationBar::rebuild);
    }
    backTitle_ = backTitle;
    canGoBack_ = canGoBack;
    rebuild();
}

QString NavigationBar::titleText() const
{
    return title_->text();
}

void NavigationBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

// A widget that has been deleted reads as null, and one that its owner has already moved out of
// the bar is left where it is.
void NavigationBar::giveBackLentWidgets()
{
    for (const auto& widget : std::as_const(lent_)) {
        if (widget && isAncestorOf(widget)) {
            widget->hide();
            widget->setParent(nullptr);
        }
    }
    lent_.clear();
}

// Lent widgets must go back before the new ones are placed: the same title view or custom view is
// often lent again, and giving back afterwards would take it out of the bar.
void NavigationBar::rebuild()
{
    clearRow(left_);
    clearRow(right_);
    giveBackLentWidgets();

    const QList<BarButtonItem*> leftItems = item_ ? item_->leftBarButtonItems() : QList<BarButtonItem*>{};
    const QList<BarButtonItem*> rightItems = item_ ? item_->rightBarButtonItems() : QList<BarButtonItem*>{};
    // With left items set, the back button gives way to them unless the item says they supplement
    // it; then it comes first in the row.
    const bool showsBack = item_ && canGoBack_ && !item_->hidesBackButton()
                           && (leftItems.isEmpty() || item_->leftItemsSupplementBackButton());
    back_->setText(backTitle_);
    back_->setVisible(showsBack);
    if (showsBack)
        left_->layout()->addWidget(back_);

    // Widgets are shown before the bar measures them: a layout leaves hidden ones out.

    auto place = [this](BarButtonItem* item, QWidget* box) {
        // setParent() hides a widget, so the show() after it is needed even for one that was
        // visible before.
        if (QWidget* custom = item->customView()) {
            lent_.append(custom);
            custom->setParent(box);
            custom->show();
            box->layout()->addWidget(custom);
        } else {
            QToolButton* button = item->makeButton(box);
            button->show();
            box->layout()->addWidget(button);
        }
    };
    for (BarButtonItem* item : leftItems)
        place(item, left_);
    // Added in reverse: items a, b go in as b, a, which puts a at the outer edge.
    for (auto it = rightItems.crbegin(); it != rightItems.crend(); ++it)
        place(*it, right_);

    titleView_ = item_ ? item_->titleView() : nullptr;
    // While a title view is shown the label is emptied, so titleText() returns an empty string.
    title_->setText(item_ && !titleView_ ? item_->title() : QString());
    title_->setVisible(!titleView_);
    if (titleView_) {
        lent_.append(titleView_);
        titleView_->setParent(this);
        titleView_->show();
    }
    layoutParts();
}

// In a bar 400 wide with rows of 60 and 40, the free span runs from 75 to 344. A title 100 wide
// sits centred at 150; one 260 wide would start at 70 and is pushed to 75. A title wider than the
// 269 free is cut to that width.
void NavigationBar::layoutParts()
{
    const int height = this->height();
    const QSize leftSize = left_->sizeHint();
    const QSize rightSize = right_->sizeHint();
    left_->setGeometry(kSideMargin, 0, leftSize.width(), height);
    right_->setGeometry(width() - kSideMargin - rightSize.width(), 0, rightSize.width(), height);

    // The title is centred in the bar, pushed aside only as far as the buttons need.
    QWidget* middle = titleView_ ? titleView_.data() : title_;
    const int freeLeft = left_->geometry().right() + kSideMargin;
    const int freeRight = right_->geometry().left() - kSideMargin;
    const int freeWidth = qMax(0, freeRight - freeLeft);
    const int wanted = qMin(middle->sizeHint().width(), freeWidth);
    int x = (width() - wanted) / 2;
    // The inner qMax keeps the upper bound from falling below the lower one, which qBound
    // requires, when the rows leave no room.
    x = qBound(freeLeft, x, qMax(freeLeft, freeRight - wanted));
    // The label takes the full height and centres its own text; a title view keeps its preferred
    // height, up to that of the bar.
    const int middleHeight = middle == title_ ? height : qMin(height, middle->sizeHint().height());
    middle->setGeometry(x, (height - middleHeight) / 2, wanted, middleHeight);
}
