#pragma once
#include <QFlags>
#include <QStringList>
#include <optional>

class NavigationController;
class ViewController;

// The interface orientations a screen allows. On a desktop window they change nothing; they are
// kept so that the screens that must stay upright say so in one place.
enum class InterfaceOrientation {
    Portrait = 0x1,
    PortraitUpsideDown = 0x2,
    LandscapeLeft = 0x4,
    LandscapeRight = 0x8,
};
Q_DECLARE_FLAGS(InterfaceOrientations, InterfaceOrientation)
Q_DECLARE_OPERATORS_FOR_FLAGS(InterfaceOrientations)

namespace Orientation {
inline constexpr InterfaceOrientations kAll = InterfaceOrientations::fromInt(0xF);
// Alerts turn with the device whatever the screen under them allows.
inline constexpr InterfaceOrientations kAlerts = kAll;

// What a screen declares: the "supportedInterfaceOrientations" property when it has one (an int of
// InterfaceOrientation flags), else every orientation.
InterfaceOrientations declaredBy(const ViewController* screen);

// The class names of the screens shown upright only, whatever they declare themselves.
QStringList portraitOnlyScreens();

// Asks the device to turn (the signature pad wants landscape right). A desktop window does not
// turn: the request is only remembered.
void requestDeviceOrientation(InterfaceOrientation orientation);
std::optional<InterfaceOrientation> requestedDeviceOrientation();

// A navigation controller's rule: its visible screen decides (its top screen when nothing is
// visible; portrait with neither); the portrait-only screens and those derived from them are
// portrait only; any other screen allows what it declares.
InterfaceOrientations supportedBy(const NavigationController* navigation);

// What any screen answers when the device asks: a navigation controller by its rule, a slide-out
// container for its main screen, another screen what it declares.
InterfaceOrientations supportedByScreen(const ViewController* screen);
// Whether a screen turns with the device: the "shouldAutorotate" property when it has one, else
// true; a slide-out container answers for its main screen.
bool shouldAutorotate(const ViewController* screen);
}
