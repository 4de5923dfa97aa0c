/*
 * Builds an alert from actions and text fields and takes it through showing and closing. show()
 * hands the alert to the current presenter and remembers that presenter; tap() and dismiss() both
 * go through close(), which has the same presenter take it away. The shown_ flag guards the cycle:
 * show() ignores an alert that is already shown, tap() and dismiss() ignore one that is not.
 */
#include "platform/AlertController.h"

#include "platform/AlertPresenter.h"
#include "platform/ViewController.h"

AlertController::AlertController(const QString& title, const QString& message, Style style, QObject* parent)
    : QObject(parent)
    , title_(title)
    , message_(message)
    , style_(style)
{
}

AlertController::~AlertController()
{
    // Must come before the fields are deleted: the presenter still walks through them to take them
    // out of its card.
    close();
    // The presenter has given the fields back; they are ours.
    for (const auto& field : std::as_const(textFields_))
        delete field.data();
}

AlertAction* AlertController::addAction(const QString& title, AlertAction::Style style, std::function<void()> handler)
{
    auto* action = new AlertAction(title, style, std::move(handler), this);
    actions_.append(action);
    return action;
}

AlertAction* AlertController::action(const QString& title) const
{
    for (AlertAction* action : actions_) {
        if (action->title() == title)
            return action;
    }
    return nullptr;
}

AlertTextField* AlertController::addTextField(const std::function<void(AlertTextField*)>& configure)
{
    // Created without a parent, since the presenter takes the field into its card and releases it
    // on closing; the destructor deletes it.
    auto* field = new AlertTextField;
    textFields_.append(field);
    if (configure)
        configure(field);
    return field;
}

QList<AlertTextField*> AlertController::textFields() const
{
    QList<AlertTextField*> fields;
    for (const auto& field : textFields_) {
        if (field)
            fields.append(field.data());
    }
    return fields;
}

void AlertController::setSourceWidget(QWidget* widget, const QRect& rect)
{
    sourceWidget_ = widget;
    sourceRect_ = rect;
}

void AlertController::show(AlertController* alert, QWidget* from)
{
    if (!alert || alert->shown_)
        return;
    if (!alert->parent()) {
        alert->setParent(from);
        alert->deleteWhenClosed_ = true;
    }
    alert->shown_ = true;
    alert->from_ = from;
    alert->presenter_ = &AlertPresenter::current();
    if (auto* screen = qobject_cast<ViewController*>(from))
        screen->presentedAlert_ = alert;
    alert->presenter_->present(alert, from);
}

void AlertController::tap(AlertAction* action)
{
    if (!shown_ || !action || !action->isEnabled() || !actions_.contains(action))
        return;
    // Copied out of the action, because close() emits dismissed() and a listener may delete the
    // alert and with it this action.
    const std::function<void()> handler = action->handler();
    QPointer<AlertController> self(this);
    close();
    if (handler)
        handler();
    // The handler may have deleted the alert (with its screen) or shown it again.
    if (self && deleteWhenClosed_ && !shown_)
        deleteLater();
}

void AlertController::dismiss()
{
    if (!shown_)
        return;
    close();
    if (deleteWhenClosed_)
        deleteLater();
}

void AlertController::close()
{
    if (!shown_)
        return;
    // Cleared first, so that a close() reached again from the presenter or from a dismissed()
    // listener returns at once.
    shown_ = false;
    AlertPresenter* presenter = presenter_;
    presenter_ = nullptr;
    if (presenter)
        presenter->dismiss(this);
    emit dismissed();
}
