/*
 * Works out which orientations a screen allows and whether it turns with the device. Questions
 * about any screen are routed by type: a navigation controller is judged by its visible screen, a
 * slide-out container answers for itself, and other screens are read through their Qt properties.
 * The only state kept is the last requested orientation, which does not influence these answers.
 */
#include "ui/Orientation.h"

#include "platform/NavigationController.h"
#include "ui/SlideMenuController.h"

#include <QVariant>

namespace {
std::optional<InterfaceOrientation>& requested()
{
    static std::optional<InterfaceOrientation> orientation;
    return orientation;
}

bool derivesFromPortraitOnly(const QMetaObject* type)
{
    // The whole base-class chain is searched, so subclasses count. className() includes any
    // namespace, and the names must match in full.
    const QStringList upright = Orientation::portraitOnlyScreens();
    for (; type; type = type->superClass()) {
        if (upright.contains(QString::fromLatin1(type->className())))
            return true;
    }
    return false;
}
}

namespace Orientation {

InterfaceOrientations declaredBy(const ViewController* screen)
{
    if (!screen)
        return InterfaceOrientation::Portrait;
    // Read by name, so a declared or a dynamic property both work. A value of 10 (0x2 | 0x8)
    // allows PortraitUpsideDown and LandscapeRight; a screen without the property yields an
    // invalid QVariant.
    const QVariant declared = screen->property("supportedInterfaceOrientations");
    if (declared.isValid())
        return InterfaceOrientations::fromInt(declared.toInt());
    return kAll;
}

void requestDeviceOrientation(InterfaceOrientation orientation)
{
    requested() = orientation;
}

std::optional<InterfaceOrientation> requestedDeviceOrientation()
{
    return requested();
}

QStringList portraitOnlyScreens()
{
    return {
        QStringLiteral("LoginViewController"),
        QStringLiteral("HelloViewController"),
        QStringLiteral("TransactionStatusViewController"),
        QStringLiteral("PrepareViewController"),
        QStringLiteral("LensOrderDetailViewController"),
        QStringLiteral("ValidateGiftCardViewController"),
        QStringLiteral("FidelityCardController"),
        QStringLiteral("FirstConfigurationViewController"),
    };
}

InterfaceOrientations supportedBy(const NavigationController* navigation)
{
    if (!navigation)
        return InterfaceOrientation::Portrait;
    ViewController* visible = navigation->visibleViewController();
    if (!visible) {
        ViewController* top = navigation->topViewController();
        return top ? declaredBy(top) : InterfaceOrientations(InterfaceOrientation::Portrait);
    }
    // Tested before the declaration, so a LoginViewController that declares 0xF still gets
    // Portrait alone.
    if (derivesFromPortraitOnly(visible->metaObject()))
        return InterfaceOrientation::Portrait;
    return declaredBy(visible);
}

InterfaceOrientations supportedByScreen(const ViewController* screen)
{
    if (const auto* navigation = qobject_cast<const NavigationController*>(screen))
        return supportedBy(navigation);
    if (const auto* container = qobject_cast<const SlideMenuController*>(screen))
        return container->supportedInterfaceOrientations();
    return declaredBy(screen);
}

bool shouldAutorotate(const ViewController* screen)
{
    // qobject_cast accepts null and returns null, so the null check can follow it.
    if (const auto* container = qobject_cast<const SlideMenuController*>(screen))
        return container->shouldAutorotate();
    if (!screen)
        return false;
    // A navigation controller also ends up here and answers with its own property, not its visible
    // screen's.
    const QVariant declared = screen->property("shouldAutorotate");
    return declared.isValid() ? declared.toBool() : true;
}

}
