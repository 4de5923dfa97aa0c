/*
 * Shows an alert without buttons and starts the timer that dismisses it.
 */
#include "platform/Notice.h"

#include "platform/AlertController.h"

#include <QTimer>

AlertController* Notice::show(QWidget* from, const QString& title, const QString& message, double seconds)
{
    auto* alert = new AlertController(title, message);
    AlertController::show(alert, from);
    // 2.5 seconds become 2500 ms; negative times count as 0. An alert deleted earlier takes its
    // timer call with it.
    QTimer::singleShot(qMax(0, qRound(seconds * 1000)), alert, [alert] { alert->dismiss(); });
    return alert;
}
