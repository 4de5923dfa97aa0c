#pragma once
#include <QIcon>

class NavigationController;
class QAbstractScrollArea;
class SlideMenuController;
class ViewController;

// What every screen can do with the slide-out container that holds it: find it, send it the panel
// commands, and put the menu button in its navigation bar.
namespace SlideMenu {

// The nearest container among the screen itself and its parent screens; null when none.
SlideMenuController* findSlideMenuController(ViewController* screen);

// Puts `screen` in a new navigation controller and makes that the main screen of the container
// holding `from`, closing the menu. Returns the navigation controller; without a container
// nothing is shown, `screen` is deleted and the answer is null.
NavigationController* replaceMainScreen(ViewController* from, ViewController* screen);

// The panel commands, sent to the screen's container; nothing happens without one.
void toggleLeft(ViewController* screen);
void toggleRight(ViewController* screen);
void openLeft(ViewController* screen);
void openRight(ViewController* screen);
void closeLeft(ViewController* screen);
void closeRight(ViewController* screen);

// A plain bar button with `image` that toggles the left (right) panel, in place of the screen's
// left (right) bar button.
void addLeftMenuButton(ViewController* screen, const QIcon& image);
void addRightMenuButton(ViewController* screen, const QIcon& image);

// The main screens' menu button ("leftMenuButton") on the left of the navigation bar; the
// container gets fresh edge-pan and tap recognizers.
void installMenuButton(ViewController* screen);
// No bar buttons, and no pans or taps on the container until a screen installs the button again.
void removeMenuButtons(ViewController* screen);

// Lets the container's pans win over a scroll view's own dragging.
void deferScrollViewPanToMenu(ViewController* screen, QAbstractScrollArea* scrollView);

// The image "leftMenu" of the application's resources (three bars when it is missing).
QIcon leftMenuImage();

}
