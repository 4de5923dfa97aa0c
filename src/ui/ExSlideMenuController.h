#pragma once
#include "ui/SlideMenuController.h"

#include <QStringList>

// The application's slide-out container: pans move the menu only while one of the main screens
// is the visible top screen, and every panel action is written to the console.
class ExSlideMenuController : public SlideMenuController
{
    Q_OBJECT
public:
    using SlideMenuController::SlideMenuController;

    bool allowsPanning() const override;
    void reportTrackAction(TrackAction action) override;

    // The screen the user sees on top of `screen`: through navigation stacks, selected tabs,
    // presented screens and slide-out containers' main screens.
    static ViewController* topVisibleViewController(ViewController* screen);
    // The screen classes (or their subclasses) on which pans move the menu.
    static const QStringList& panScreenClassNames();
    static bool isPanScreen(const ViewController* screen);
    // The console line of an action.
    static QString trackActionLine(TrackAction action);
};
