#pragma once
#include "platform/AlertAction.h"
#include "platform/AlertTextField.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>

class AlertPresenter;

// An alert (or action sheet): title, message, buttons (actions) and text fields, shown through the
// current AlertPresenter. A tap on an enabled action closes the alert, then runs the action's
// handler, which may still read the text fields.
//
//   auto* alert = new AlertController(QStringLiteral("Brevan"), localized("Quantity"));
//   alert->addTextField([](AlertTextField* field) { field->setKeyboardKind(AlertTextField::KeyboardKind::Number); });
//   alert->addAction(QStringLiteral("OK"), AlertAction::Style::Default,
//                    [alert] { apply(alert->textFields().at(0)->text()); });
//   present(alert, true);
//
// Ownership: an alert without a parent becomes the child of the widget it is shown from, and is
// deleted (deleteLater) once it has closed; one given a parent of your own stays until that parent
// deletes it, and may be shown again.
class AlertController : public QObject
{
    Q_OBJECT
public:
    enum class Style { Alert, ActionSheet };

    AlertController(const QString& title, const QString& message, Style style = Style::Alert,
                    QObject* parent = nullptr);
    ~AlertController() override;

    QString title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }
    QString message() const { return message_; }
    void setMessage(const QString& message) { message_ = message; }
    Style preferredStyle() const { return style_; }

    AlertAction* addAction(const QString& title, AlertAction::Style style = AlertAction::Style::Default,
                           std::function<void()> handler = {});
    QList<AlertAction*> actions() const { return actions_; }
    // The first action with this title, or null.
    AlertAction* action(const QString& title) const;
    // The action that the Return key taps (shown in bold).
    AlertAction* preferredAction() const { return preferredAction_; }
    void setPreferredAction(AlertAction* action) { preferredAction_ = action; }

    // Adds a text field (alert style only) and lets `configure` set it up before it shows.
    AlertTextField* addTextField(const std::function<void(AlertTextField*)>& configure = {});
    QList<AlertTextField*> textFields() const;

    // Where an action sheet points (like a popover): a widget and a rectangle in it (empty: all of it).
    void setSourceWidget(QWidget* widget, const QRect& rect = {});
    QWidget* sourceWidget() const { return sourceWidget_; }
    QRect sourceRect() const { return sourceRect_; }

    bool isShown() const { return shown_; }
    // The widget it was shown from (null when gone or never shown).
    QWidget* presentingWidget() const { return from_; }

    // Shows `alert` from `from` (a screen, or any widget of the window) through the current
    // presenter. From a ViewController it is that screen's presentedAlert().
    static void show(AlertController* alert, QWidget* from);
    // A tap on `action`: when shown and the action enabled, closes the alert and runs the handler.
    void tap(AlertAction* action);
    // Closes the alert without running any handler.
    void dismiss();

Q_SIGNALS:
    void dismissed();

private:
    void close();

    QString title_;
    QString message_;
    Style style_;
    QList<AlertAction*> actions_;
    QPointer<AlertAction> preferredAction_;
    QList<QPointer<AlertTextField>> textFields_;
    QPointer<QWidget> sourceWidget_;
    QRect sourceRect_;
    bool shown_ = false;
    bool deleteWhenClosed_ = false;
    QPointer<QWidget> from_;
    AlertPresenter* presenter_ = nullptr;
};
