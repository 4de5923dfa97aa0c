/*
 * Decides whether a drag may move the slide-out menu, and turns panel actions into console lines.
 * The panning check starts at the key window's root screen, descends to the screen the user sees,
 * and compares that screen's class chain with a fixed list of names. Matching is by text through
 * Qt's meta-object system, so this code needs no header of the listed screens.
 */
#include "ui/ExSlideMenuController.h"

#include "platform/Window.h"
#include "platform/WindowLevel.h"

#include <QDebug>
#include <QMetaObject>

const QStringList& ExSlideMenuController::panScreenClassNames()
{
    // Built on the first call and shared afterwards. Entries are compared as whole, case-sensitive
    // strings, so renaming a screen class without its entry here turns panning off for it, with no
    // compile error.
    static const QStringList names{
        QStringLiteral("MasterViewController"),
        QStringLiteral("ClinicalStatusViewContoller"),
        QStringLiteral("WorkOrderViewContoller"),
        QStringLiteral("ScannerViewController"),
        QStringLiteral("ProductFamilyViewController"),
        QStringLiteral("ShoppingCartViewController"),
        QStringLiteral("ReportViewController"),
        QStringLiteral("SettingsViewController"),
        QStringLiteral("AppointmentsViewController"),
        QStringLiteral("HelpViewController"),
        QStringLiteral("FiscalDayClosesViewController"),
        QStringLiteral("LensOrderViewController"),
        QStringLiteral("ProspectViewController"),
        QStringLiteral("ProductContainersViewController"),
        QStringLiteral("EntranceGoodsViewController"),
        QStringLiteral("AuthorizationRequestsViewController"),
    };
    return names;
}

bool ExSlideMenuController::isPanScreen(const ViewController* screen)
{
    if (!screen)
        return false;
    // By class name, the subclasses included; a namespace does not count, so that the screens
    // of any library qualify.
    for (const QMetaObject* type = screen->metaObject(); type; type = type->superClass()) {
        QString name = QString::fromLatin1(type->className());
        // For "app::ui::ReportViewController" the last "::" is at index 7, so mid(9) leaves
        // "ReportViewController"; a name without "::" gives -1 and stays whole.
        const qsizetype colon = name.lastIndexOf(QLatin1String("::"));
        if (colon >= 0)
            name = name.mid(colon + 2);
        if (panScreenClassNames().contains(name))
            return true;
    }
    return false;
}

ViewController* ExSlideMenuController::topVisibleViewController(ViewController* screen)
{
    return visibleScreen(screen);
}

bool ExSlideMenuController::allowsPanning() const
{
    Window* window = WindowLevel::keyWindow();
    // With no key window or no root screen there is nothing to judge, so the pan is refused.
    if (!window || !window->rootViewController())
        return false;
    return isPanScreen(topVisibleViewController(window->rootViewController()));
}

QString ExSlideMenuController::trackActionLine(TrackAction action)
{
    switch (action) {
    case TrackAction::LeftTapOpen:
        return QStringLiteral("TrackAction: left tap open.");
    case TrackAction::LeftTapClose:
        return QStringLiteral("TrackAction: left tap close.");
    case TrackAction::LeftFlickOpen:
        return QStringLiteral("TrackAction: left flick open.");
    case TrackAction::LeftFlickClose:
        return QStringLiteral("TrackAction: left flick close.");
    case TrackAction::RightTapOpen:
        return QStringLiteral("TrackAction: right tap open.");
    case TrackAction::RightTapClose:
        return QStringLiteral("TrackAction: right tap close.");
    case TrackAction::RightFlickOpen:
        return QStringLiteral("TrackAction: right flick open.");
    case TrackAction::RightFlickClose:
        return QStringLiteral("TrackAction: right flick close.");
    }
    // Reached only by a value outside the cases above; the line is then a null string.
    return {};
}

void ExSlideMenuController::reportTrackAction(TrackAction action)
{
    qInfo().noquote() << trackActionLine(action);
}
