/*
 * Keeps the child screens stacked in a content area and shows the selected one, with a row of
 * buttons below that mirrors the list. A tap goes through tabTapped() to setSelectedIndex() and
 * select(), which swaps the screens by transition(); selection from code enters at
 * setSelectedIndex() and skips the two tap hooks. selectedIndex_ is the shared state: the buttons'
 * checked marks are set from it again whenever it changes or the buttons are rebuilt. It is -1
 * while no screen is selected.
 */
#include "platform/TabBarController.h"

#include "platform/TabBarItem.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

TabBarController::TabBarController(QWidget* parent)
    : ViewController(parent)
    , content_(new QWidget(this))
    , tabBar_(new QWidget(this))
{
    setObjectName(QStringLiteral("tabBarController"));
    content_->setObjectName(QStringLiteral("tabBarContent"));
    tabBar_->setObjectName(QStringLiteral("tabBar"));
    // Lets the stylesheet paint this plain widget's background.
    tabBar_->setAttribute(Qt::WA_StyledBackground);
    tabBar_->setFixedHeight(kTabBarHeight);
    auto* barLayout = new QHBoxLayout(tabBar_);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The content takes all the height the bar leaves: 744 of 800.
    layout->addWidget(content_, 1);
    layout->addWidget(tabBar_);
    // No layout manages the screens inside content_, so eventFilter() sizes them when it resizes.
    content_->installEventFilter(this);
}

void TabBarController::setViewControllers(const QList<ViewController*>& wanted, bool animated)
{
    Q_UNUSED(animated);
    // Must be read before replaceChildren(), because the selection is an index into the list that
    // call changes.
    ViewController* oldSelected = selectedViewController();
    const QList<ViewController*> removed = replaceChildren(wanted, content_);
    const QList<ViewController*> screens = viewControllers();
    // UniqueConnection matters for screens that stay: without it each call would add another
    // connection, and one title change would rebuild the tabs several times.
    for (ViewController* screen : screens)
        connect(screen->tabBarItem(), &TabBarItem::changed, this, &TabBarController::rebuildTabs, Qt::UniqueConnection);
    for (ViewController* screen : removed)
        disconnect(screen->tabBarItem(), nullptr, this, nullptr);
    // The buttons are checked here by the old index; the loop further down corrects them once the
    // new index is known.
    rebuildTabs();

    // The screen is kept, not its index: with B selected in A, B, C, a new list B, C moves the
    // index from 1 to 0 without any transition.
    const int keep = int(screens.indexOf(oldSelected));
    if (keep >= 0) {
        selectedIndex_ = keep;
    } else {
        // The old selected screen goes (with its appearance calls) and the first tab comes.
        selectedIndex_ = -1;
        Change change;
        change.from = oldSelected;
        change.fromMotion = Motion::MovingFromParent;
        // With an empty list there is nothing to show, and the index stays -1.
        change.to = screens.isEmpty() ? nullptr : screens.first();
        change.toMotion = Motion::MovingToParent;
        if (change.to)
            selectedIndex_ = 0;
        transition(change, isOnScreen(), false, [change](bool, std::function<void()> done) {
            if (change.to)
                change.to->show();
            if (change.from)
                change.from->hide();
            done();
        });
    }
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_.at(i)->setChecked(i == selectedIndex_);
    // Released last, since the old selected screen may be among them and the transition above
    // still uses it.
    for (ViewController* screen : removed)
        releaseRemoved(screen);
}

void TabBarController::setSelectedIndex(int index)
{
    // Out-of-range values, -1 included, are ignored, and choosing the current tab again starts no
    // transition.
    if (index < 0 || index >= viewControllers().size() || index == selectedIndex_)
        return;
    select(index);
}

ViewController* TabBarController::selectedViewController() const
{
    const QList<ViewController*> screens = viewControllers();
    return selectedIndex_ >= 0 && selectedIndex_ < screens.size() ? screens.at(selectedIndex_) : nullptr;
}

void TabBarController::setSelectedViewController(ViewController* screen)
{
    // A screen that is not among the tabs gives index -1, which setSelectedIndex() ignores.
    setSelectedIndex(int(viewControllers().indexOf(screen)));
}

QToolButton* TabBarController::tabButton(int index) const
{
    return index >= 0 && index < buttons_.size() ? buttons_.at(index) : nullptr;
}

bool TabBarController::shouldSelectViewController(ViewController* screen)
{
    Q_UNUSED(screen);
    return true;
}

void TabBarController::didSelectViewController(ViewController* screen)
{
    Q_UNUSED(screen);
}

bool TabBarController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == content_) {
            // Hidden screens are resized too, so they already fit when their tab is chosen.
            for (ViewController* screen : viewControllers())
                screen->setGeometry(content_->rect());
        } else if (auto* button = qobject_cast<QToolButton*>(watched)) {
            // The badge sits at the upper right of the tab's middle.
            if (auto* badge = button->findChild<QLabel*>(QStringLiteral("tabBadge")))
                badge->move(button->width() / 2 + 10, 4);
        }
    }
    return ViewController::eventFilter(watched, event);
}

// Expects a valid index other than the current one, which setSelectedIndex() has checked.
void TabBarController::select(int index)
{
    Change change;
    // Taken before selectedIndex_ changes, or it would name the new screen.
    change.from = selectedViewController();
    change.to = viewControllers().at(index);
    selectedIndex_ = index;
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_.at(i)->setChecked(i == index);
    transition(change, isOnScreen(), false,
               [this, change](bool, std::function<void()> done) {
                   // Sized before it is shown, and shown before the old screen is hidden, so the
                   // content area is not left empty between the two.
                   change.to->setGeometry(content_->rect());
                   change.to->show();
                   if (change.from)
                       change.from->hide();
                   // Nothing is animated, so the step reports its end at once.
                   done();
               },
               [this, index] { emit selectedIndexChanged(index); });
}

void TabBarController::tabTapped(int index)
{
    const QList<ViewController*> screens = viewControllers();
    if (index < 0 || index >= screens.size()) {
        return;
    }
    // The click has already toggled the checkable button, so a refusal must set the marks back:
    // with tab 0 selected and tab 2 refused, 0 is checked and 2 is not.
    if (!shouldSelectViewController(screens.at(index))) {
        // The tab bar shows the selection it had.
        for (int i = 0; i < buttons_.size(); ++i)
            buttons_.at(i)->setChecked(i == selectedIndex_);
        return;
    }
    setSelectedIndex(index);
    // Called for a tap on the tab already selected as well, although setSelectedIndex() does
    // nothing then.
    didSelectViewController(screens.at(index));
}

// Makes all the buttons anew from the tab bar items; runs for a new list of screens and for each
// change of an item.
void TabBarController::rebuildTabs()
{
    // The old buttons leave at once but are deleted later: a badge may change from inside a tap on
    // one of them.
    for (QToolButton* button : std::as_const(buttons_)) {
        button->hide();
        // Leaving the parent also takes the button out of the bar's layout.
        button->setParent(nullptr);
        button->deleteLater();
    }
    buttons_.clear();
    const QList<ViewController*> screens = viewControllers();
    for (int i = 0; i < screens.size(); ++i) {
        const TabBarItem* item = screens.at(i)->tabBarItem();
        auto* button = new QToolButton(tabBar_);
        button->setObjectName(QStringLiteral("tabBarButton"));
        button->setProperty("tabIndex", i);
        button->setText(item->title());
        button->setIcon(item->icon());
        button->setIconSize(QSize(26, 26));
        // Without an icon, only the title is laid out.
        button->setToolButtonStyle(item->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextUnderIcon);
        button->setCheckable(true);
        button->setChecked(i == selectedIndex_);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        if (!item->badgeValue().isEmpty()) {
            auto* badge = new QLabel(item->badgeValue(), button);
            badge->setObjectName(QStringLiteral("tabBadge"));
            badge->setAlignment(Qt::AlignCenter);
            badge->adjustSize();
            // Installed before the layout gives the button its size, so that resize places the
            // badge.
            button->installEventFilter(this);
        }
        // The index is captured by value; it stays right because a new list of screens replaces
        // every button.
        connect(button, &QToolButton::clicked, this, [this, i] { tabTapped(i); });
        button->show();
        tabBar_->layout()->addWidget(button);
        buttons_.append(button);
    }
}
