#pragma once

class AlertController;
class QWidget;

// How alerts reach the user: the seam between the alerts that screens build and what shows them.
// The standard presenter draws an in-window sheet; tests install a recorder.
class AlertPresenter
{
public:
    virtual ~AlertPresenter() = default;

    // Shows `alert` over the window of `from` (which may be null). Must not block.
    virtual void present(AlertController* alert, QWidget* from) = 0;
    // Takes a shown alert away; called once per present, by the alert itself as it closes.
    virtual void dismiss(AlertController* alert) = 0;

    // The process-wide presenter: the one set, else the standard one.
    static AlertPresenter& current();
    // Not owned; null restores the standard presenter.
    static void setCurrent(AlertPresenter* presenter);
    static AlertPresenter& standard();
};
