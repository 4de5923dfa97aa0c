/*
 * Opens the scanner screen over another one, taken from the same storyboard where that screen
 * names one, and gives it the object its reads go to.
 */
#include "payments/CameraScanner.h"

#include "platform/NavigationController.h"
#include "platform/Storyboard.h"

#include <QVariant>

bool pushCameraScanner(ViewController* screen, QObject* reader)
{
    NavigationController* navigation = screen ? screen->navigationController() : nullptr;
    if (!navigation)
        return false;
    const QString storyboard = screen->storyboardName().isEmpty() ? QStringLiteral("Main") : screen->storyboardName();
    ViewController* scanner = Storyboard::instantiate(storyboard, QStringLiteral("scannerViewController"));
    if (!scanner)
        return false;
    // Set before the push, so the scanner has both when it comes on screen.
    scanner->setProperty("delegate", QVariant::fromValue(reader));
    scanner->setProperty("isSlideButtonVisible", false);
    navigation->pushViewController(scanner, true);
    return true;
}
