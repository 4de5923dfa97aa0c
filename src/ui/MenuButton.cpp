/*
 * Connects a screen to the slide-out container above it. Panel commands, main-screen replacement
 * and gesture set-up first climb the parent chain to find that container, and do without it when
 * there is none. The menu buttons live in the screen's navigation item, and a tap on one goes
 * through the same lookup. Nothing is cached between calls, so a screen moved to another container
 * addresses the new one from then on.
 */
#include "ui/MenuButton.h"

#include "platform/BarButtonItem.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Resources.h"
#include "platform/ViewController.h"
#include "ui/SlideMenuController.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

namespace SlideMenu {

SlideMenuController* findSlideMenuController(ViewController* screen)
{
    // The walk begins with the screen itself, so a container passed in is its own answer, and with
    // nested containers the innermost wins. A null screen ends the loop at once.
    for (ViewController* current = screen; current; current = current->parentViewController()) {
        if (auto* container = qobject_cast<SlideMenuController*>(current))
            return container;
    }
    return nullptr;
}

NavigationController* replaceMainScreen(ViewController* from, ViewController* screen)
{
    if (!screen)
        return nullptr;
    auto* navigation = new NavigationController(screen);
    SlideMenuController* container = findSlideMenuController(from);
    if (!container) {
        // Nobody else has received the new controller yet, so it is removed here. `screen` goes
        // with it, and the caller must not use it after this.
        delete navigation;
        return nullptr;
    }
    container->replaceMainViewController(navigation, true);
    return navigation;
}

void toggleLeft(ViewController* screen)
{
    if (SlideMenuController* container = findSlideMenuController(screen))
        container->toggleLeft();
}

void toggleRight(ViewController* screen)
{
    if (SlideMenuController* container = findSlideMenuController(screen))
        container->toggleRight();
}

void openLeft(ViewController* screen)
{
    if (SlideMenuController* container = findSlideMenuController(screen))
        container->openLeft();
}

void openRight(ViewController* screen)
{
    if (SlideMenuController* container = findSlideMenuController(screen))
        container->openRight();
}

void closeLeft(ViewController* screen)
{
    if (SlideMenuController* container = findSlideMenuController(screen))
        container->closeLeft();
}

void closeRight(ViewController* screen)
{
    if (SlideMenuController* container = findSlideMenuController(screen))
        container->closeRight();
}

namespace {
enum class Side { Left, Right };

// A new bar button in place of the one on that side (which goes, when the item owns it).
void setMenuButton(ViewController* screen, Side side, const QIcon& image, const QString& name)
{
    // The button's handler can run long after this function returns. The QPointer turns null when
    // the screen is destroyed, so a late tap does nothing instead of reaching a dead object.
    QPointer<ViewController> target(screen);
    auto* button = new BarButtonItem(image, [target, side] {
        if (!target)
            return;
        if (side == Side::Left)
            toggleLeft(target);
        else
            toggleRight(target);
    });
    button->setObjectName(name);
    button->setStyle(BarButtonItem::Style::Plain);
    NavigationItem* item = screen->navigationItem();
    // Read before the setter below runs; afterwards the item would return the new button and the
    // old one could no longer be disposed of.
    BarButtonItem* old = side == Side::Left ? item->leftBarButtonItem() : item->rightBarButtonItem();
    if (side == Side::Left)
        item->setLeftBarButtonItem(button);
    else
        item->setRightBarButtonItem(button);
    // A button with another parent belongs to someone else and is left alone. Deletion waits for
    // the event loop because the replacement may be happening inside the old button's own tap
    // handler.
    if (old && old != button && old->parent() == item)
        old->deleteLater();
}
}

void addLeftMenuButton(ViewController* screen, const QIcon& image)
{
    if (screen)
        setMenuButton(screen, Side::Left, image, QStringLiteral("leftMenuButton"));
}

void addRightMenuButton(ViewController* screen, const QIcon& image)
{
    if (screen)
        setMenuButton(screen, Side::Right, image, QStringLiteral("rightMenuButton"));
}

QIcon leftMenuImage()
{
    initBrevanResources();
    // The PNG is preferred; the SVG is used only when there is no PNG.
    for (const QString& path : {QStringLiteral(":/images/leftMenu.png"), QStringLiteral(":/images/leftMenu.svg")}) {
        if (QFile::exists(path))
            return QIcon(path);
    }
    // The usual menu sign: three rounded bars.
    QPixmap pixmap(44, 44);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1f, 0x5f, 0x9f));
    // The bars start at y = 11, 20 and 29 and are 4 high, so the last ends at 33 and leaves 11
    // below, the same as above. Radius 2 is half the height, which makes the ends round.
    for (int row = 0; row < 3; ++row)
        painter.drawRoundedRect(QRectF(8, 11 + row * 9, 28, 4), 2, 2);
    painter.end();
    return QIcon(pixmap);
}

void installMenuButton(ViewController* screen)
{
    if (!screen)
        return;
    // A screen installs its menu button each time it appears: the one it has already stays.
    const NavigationItem* item = screen->navigationItem();
    const QList<BarButtonItem*> left = item->leftBarButtonItems();
    // All three conditions must hold: a single left button, with the menu button's name, owned by
    // this item. Otherwise the menu button is put in again.
    const bool installed = left.size() == 1 && left.first()->objectName() == QLatin1String("leftMenuButton")
                           && left.first()->parent() == item;
    if (!installed)
        addLeftMenuButton(screen, leftMenuImage());
    // Looked up anew before each step: the screen may have moved meanwhile.
    if (SlideMenuController* container = findSlideMenuController(screen))
        container->uninstallLeftGestures();
    if (SlideMenuController* container = findSlideMenuController(screen))
        container->uninstallRightGestures();
    // Installing comes only after both sides were uninstalled, so each appearance starts afresh
    // instead of adding to the recognizers of the last one.
    if (SlideMenuController* container = findSlideMenuController(screen))
        container->installLeftGestures();
    if (SlideMenuController* container = findSlideMenuController(screen))
        container->installRightGestures();
}

void removeMenuButtons(ViewController* screen)
{
    if (!screen)
        return;
    NavigationItem* item = screen->navigationItem();
    // The lists are copied before the setters empty both sides; the loop below needs them to find
    // the buttons to delete.
    const QList<BarButtonItem*> old = item->leftBarButtonItems() + item->rightBarButtonItems();
    item->setLeftBarButtonItem(nullptr);
    item->setRightBarButtonItem(nullptr);
    for (BarButtonItem* button : old) {
        if (button->parent() == item)
            button->deleteLater();
    }
    if (SlideMenuController* container = findSlideMenuController(screen)) {
        container->uninstallLeftGestures();
        container->uninstallRightGestures();
    }
}

void deferScrollViewPanToMenu(ViewController* screen, QAbstractScrollArea* scrollView)
{
    // The container's recognizers see every press before the widgets under it and claim the drag
    // once it is a pan: a scroll view never gets the moves of a pan they took, so it has nothing
    // to wait for.
    Q_UNUSED(screen);
    Q_UNUSED(scrollView);
}

}
