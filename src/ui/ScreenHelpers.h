#pragma once
// Screen-level helpers shared by every screen: the common alerts, the prompt text field,
// dismissing, finding an open screen, the label highlight, the analytics event log and the
// bundle settings lookup. They join the Util namespace of the records library.

#include "records/Util.h"

#include <QColor>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

class AlertController;
class NavigationController;
class QAbstractAnimation;
class QLabel;
class QLineEdit;
class QTableWidget;
class QWidget;
class ViewController;

namespace Util {

// A one-column list table without headers, grid, selection or editing, scrolled by pixel: the
// plain lists the screens fill row by row.
QTableWidget* plainTable(QWidget* parent, const QString& objectName);

// The title of the plain alerts and brief notices; a name, never localized.
inline const QString kAppTitle = QStringLiteral("Brevan");
// The one button of the common alerts; never localized.
inline const QString kOkTitle = QStringLiteral("OK");

// Alerts over `from` (a screen or any widget of the window) with one "OK" button.
AlertController* showAlert(QWidget* from, const QString& message, const QString& title);
AlertController* showAlert(const QString& title, const QString& message, QWidget* from);
AlertController* showErrorAlert(QWidget* from, const QString& message);
AlertController* showNotAllowedAlert(QWidget* from, const QString& message);
// "OK" runs `action`.
AlertController* showWarningAlert(QWidget* from, const QString& message, std::function<void()> action);
// `fieldName` comes already localized: "<field name> is required!".
AlertController* showRequiredFieldAlert(const QString& fieldName, QWidget* from);
// As above; "OK" gives `input` the keyboard focus.
AlertController* showRequiredFieldAlertAndFocus(QWidget* input, const QString& fieldName, QWidget* from);
// A notice titled "Brevan", without buttons, that closes itself after `seconds`.
AlertController* showAutoDismissAlert(QWidget* from, const QString& message, double seconds);

// The single text field of the prompts for a new value: a 100 x 22 grey label on its right,
// always shown and empty. Returns the label.
QLabel* configurePromptTextField(QLineEdit* field);
// A text field with a clear button whose tap also ends the field's editing.
void enableClearButtonEndingEditing(QLineEdit* field);
// Calls `action` with the text of the alert's first text field; with nothing when the alert has
// no text field or the field is empty.
void readFirstAlertTextField(const AlertController* alert, const std::function<void(std::optional<QString>)>& action);

// Dismisses `presented` (animated) and runs `action` once it is gone.
void dismissAndRun(ViewController* presented, std::function<void()> action);
// Dismisses the alert that `screen` presents without waiting and restarts scanning at once.
void dismissAndResumeScanning(ViewController* screen, const std::function<void()>& restartCapture);
// The "No network connection!" alert for a code read with the camera that the back office
// could not be asked about (never "not found"); its Ok scans again.
void showNoConnectionAndResumeScanning(ViewController* screen, const std::function<void()>& restartCapture);

// The lowest screen of the stack whose class is `sample`'s or derives from it; null when there is
// no navigation controller or no such screen.
ViewController* findViewControllerInStack(const NavigationController* navigation, const ViewController* sample);
template <class Screen>
Screen* findViewControllerInStack(const NavigationController* navigation);

// The screen the user sees on top in the main window (the last of those presented over its
// root); null when no main window is shown.
ViewController* topMostScreen();

// Label highlight: the label takes `colour` and blinks three times over `durationMs` each.
// The returned animation is owned by the label and deletes itself when done.
QAbstractAnimation* blinkLabel(QLabel* label, const QColor& colour, int durationMs = 300);
QAbstractAnimation* blinkLabelRed(QLabel* label, int durationMs = 300);
// The same from `from` to `colour` instead of in from nothing: a label that must stay legible
// while it calls for attention (a list's count) blinks from its own colour, never fainter than
// the two. Ends on `colour`.
QAbstractAnimation* blinkLabelBetween(QLabel* label, const QColor& from, const QColor& colour, int durationMs);
void resetLabelColour(QLabel* label);
// The same for a text field (its text blinks).
QAbstractAnimation* blinkLabel(QLineEdit* field, const QColor& colour, int durationMs = 300);
void resetLabelColour(QLineEdit* field);

// Logs `event` with "name" and "full_text" = "[store id][cash register]" + text.
void logAnalyticsEvent(const QString& event, const QString& name, const QString& text);
// Logs "login" with "method" and "success"; extra parameters never replace those two.
void logLoginEvent(const QString& method, int success, const QMap<QString, QString>& extra = {});

// A value of the application bundle's settings; empty when absent. Only the key's name is ever
// written to the console: values may be secrets.
QString infoPlistValue(const QString& key);

}

#include "platform/NavigationController.h"

template <class Screen>
Screen* Util::findViewControllerInStack(const NavigationController* navigation)
{
    if (!navigation)
        return nullptr;
    const QList<ViewController*> stack = navigation->viewControllers();
    for (ViewController* screen : stack) {
        if (auto* typed = qobject_cast<Screen*>(screen))
            return typed;
    }
    return nullptr;
}
