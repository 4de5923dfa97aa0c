#pragma once
#include "platform/AlertPresenter.h"

#include <QHash>
#include <QPointer>

class ModalOverlay;
class QWidget;

// The standard presenter: a card over the dimmed window, with the title in bold, the message, the
// text fields and the buttons (two side by side, the cancel one on the left; more, or an action
// sheet, stacked with the cancel one last). A tap on a button taps the action; Return taps the
// preferred action, Escape the cancel one; a tap beside an action sheet cancels it. It never blocks.
class AlertSheetPresenter : public AlertPresenter
{
public:
    void present(AlertController* alert, QWidget* from) override;
    void dismiss(AlertController* alert) override;

    // The card that shows `alert` (objectName "alertCard"), or null.
    QWidget* cardOf(AlertController* alert) const;

private:
    QHash<AlertController*, QPointer<ModalOverlay>> overlays_;
};
