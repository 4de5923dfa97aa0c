#pragma once
#include <QString>

class AlertController;
class QWidget;

// A brief notice: an alert with a title and a message and no buttons, shown through the current
// AlertPresenter from `from`, that closes itself after `seconds` (0: at the next pass of the event
// loop). Returns the alert, which is deleted once closed.
class Notice
{
public:
    static AlertController* show(QWidget* from, const QString& title, const QString& message, double seconds);
};
