/*
 * Draws an alert as a card inside a modal overlay on the host window. present() finds the window,
 * builds an AlertCard from the alert's texts, fields and actions, and records the overlay under
 * the alert in overlays_. Clicks, keys and taps outside a sheet go back to the alert through tap()
 * or dismiss(); the alert then calls dismiss() here, which releases the text fields and removes
 * the overlay. The fields are lent to the card for that time, so they must leave it before it is
 * deleted.
 */
#include "platform/AlertSheetPresenter.h"

#include "platform/AlertController.h"
#include "platform/ModalOverlay.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDebug>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr int kCardWidth = 320;

QString styleName(AlertAction::Style style)
{
    switch (style) {
    case AlertAction::Style::Default:
        return QStringLiteral("default");
    case AlertAction::Style::Cancel:
        return QStringLiteral("cancel");
    case AlertAction::Style::Destructive:
        return QStringLiteral("destructive");
    }
    return {};
}

AlertAction* cancelAction(const AlertController* alert)
{
    for (AlertAction* action : alert->actions()) {
        if (action->style() == AlertAction::Style::Cancel)
            return action;
    }
    return nullptr;
}

// The card: keys tap the preferred or the cancel action.
class AlertCard : public QFrame
{
public:
    explicit AlertCard(AlertController* alert)
        : alert_(alert)
    {
        setObjectName(QStringLiteral("alertCard"));
        setProperty("alertStyle",
                    alert->preferredStyle() == AlertController::Style::ActionSheet ? "actionSheet" : "alert");
        setFocusPolicy(Qt::StrongFocus);
        setFixedWidth(kCardWidth);
        // Reads the alert through alert_, which the initializer list has set by now. Later changes
        // of title or message do not reach the card.
        build();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        AlertAction* action = nullptr;
        if (alert_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            action = alert_->preferredAction();
            // Without a preferred action, Return taps a lone button; with two or more it does
            // nothing here and the key goes on to QFrame.
            if (!action && alert_->actions().size() == 1)
                action = alert_->actions().first();
        } else if (alert_ && event->key() == Qt::Key_Escape) {
            action = cancelAction(alert_);
        }
        if (action)
            alert_->tap(action);
        else
            QFrame::keyPressEvent(event);
    }

private:
    void build()
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);

        auto* header = new QWidget(this);
        header->setObjectName(QStringLiteral("alertHeader"));
        auto* headerLayout = new QVBoxLayout(header);
        headerLayout->setContentsMargins(16, 20, 16, 16);
        headerLayout->setSpacing(6);
        for (auto [name, text] : {std::pair{"alertTitle", alert_->title()}, std::pair{"alertMessage", alert_->message()}}) {
            if (text.isEmpty())
                continue;
            auto* label = new QLabel(text, header);
            label->setObjectName(QString::fromLatin1(name));
            label->setAlignment(Qt::AlignCenter);
            label->setWordWrap(true);
            label->setTextFormat(Qt::PlainText);
            headerLayout->addWidget(label);
        }
        const QList<AlertTextField*> fields = alert_->textFields();
        if (!fields.isEmpty())
            headerLayout->addSpacing(6);
        for (AlertTextField* field : fields) {
            // The header is the field's parent while the card is up; setParent() hides a widget,
            // hence the show().
            field->setParent(header);
            field->show();
            headerLayout->addWidget(field);
        }
        if (header->layout()->count() > 0)
            layout->addWidget(header);

        QList<AlertAction*> actions = alert_->actions();
        // Counted before the cancel action moves. OK, Cancel in an alert becomes Cancel, OK in one
        // row; A, Cancel, B becomes A, B, Cancel in a column. A sheet is stacked even with two
        // actions.
        const bool sideBySide = actions.size() == 2 && alert_->preferredStyle() == AlertController::Style::Alert;
        // The cancel action goes left of two, else last.
        if (AlertAction* cancel = cancelAction(alert_)) {
            actions.removeOne(cancel);
            if (sideBySide)
                actions.prepend(cancel);
            else
                actions.append(cancel);
        }
        auto* buttons = new QWidget(this);
        buttons->setObjectName(QStringLiteral("alertButtons"));
        QBoxLayout* buttonLayout = sideBySide ? static_cast<QBoxLayout*>(new QHBoxLayout(buttons))
                                              : static_cast<QBoxLayout*>(new QVBoxLayout(buttons));
        buttonLayout->setContentsMargins(0, 0, 0, 0);
        buttonLayout->setSpacing(0);
        for (int i = 0; i < actions.size(); ++i) {
            AlertAction* action = actions.at(i);
            auto* button = new QPushButton(action->title(), buttons);
            button->setObjectName(QStringLiteral("alertButton"));
            button->setProperty("actionStyle", styleName(action->style()));
            button->setProperty("preferred", action == alert_->preferredAction());
            button->setProperty("besideAnother", sideBySide && i == 1);
            button->setEnabled(action->isEnabled());
            if (!action->image().isNull()) {
                button->setIcon(QIcon(action->image()));
                button->setIconSize(QSize(AlertAction::kImageSize, AlertAction::kImageSize));
            }
            button->setFocusPolicy(Qt::NoFocus);
            button->setCursor(Qt::PointingHandCursor);
            // The button is the context object, so the connection ends when the card is deleted,
            // while the action may live on for another showing.
            QObject::connect(action, &AlertAction::changed, button,
                             [button, action] { button->setEnabled(action->isEnabled()); });
            // The actions are children of the alert, so a live alert means that the captured
            // action pointer is valid too.
            QPointer<AlertController> alert(alert_);
            QObject::connect(button, &QPushButton::clicked, button, [alert, action] {
                if (alert)
                    alert->tap(action);
            });
            buttonLayout->addWidget(button);
        }
        if (!actions.isEmpty())
            layout->addWidget(buttons);
        else
            delete buttons;
        if (!fields.isEmpty())
            setFocusProxy(fields.first());
    }

    QPointer<AlertController> alert_;
};

// Looks for a host in falling order of preference: the window of from, the active window, then the
// first visible top-level window that is not itself an overlay. Null when there is none.
QWidget* hostWindow(QWidget* from)
{
    if (from)
        return from->window();
    if (QWidget* active = QApplication::activeWindow())
        return active;
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->isVisible() && !qobject_cast<ModalOverlay*>(window))
            return window;
    }
    return nullptr;
}
}

void AlertSheetPresenter::present(AlertController* alert, QWidget* from)
{
    QWidget* host = hostWindow(from);
    if (!host) {
        // Nowhere to show it: at least the console tells.
        qWarning().noquote() << QStringLiteral("Alert with no window: %1 — %2").arg(alert->title(), alert->message());
        // No entry goes into overlays_, and dismiss() copes with that: take() then yields a null
        // pointer.
        return;
    }
    const bool sheet = alert->preferredStyle() == AlertController::Style::ActionSheet;
    auto* overlay = new ModalOverlay(host, QStringLiteral("alert"));
    auto* card = new AlertCard(alert);
    if (sheet && alert->sourceWidget())
        overlay->setContent(card, ModalOverlay::Placement::Anchored, {}, alert->sourceWidget(), alert->sourceRect());
    else
        overlay->setContent(card, ModalOverlay::Placement::Centered);
    // A tap outside closes a sheet as its cancel action would, or without a handler if it has
    // none. The alert style gets no such connection and waits for a button, a key or dismiss().
    if (sheet) {
        QPointer<AlertController> guarded(alert);
        QObject::connect(overlay, &ModalOverlay::tappedOutside, overlay, [guarded] {
            if (!guarded)
                return;
            if (AlertAction* cancel = cancelAction(guarded))
                guarded->tap(cancel);
            else
                guarded->dismiss();
        });
    }
    overlays_.insert(alert, overlay);
    overlay->showOnTop(false, [] {});
}

void AlertSheetPresenter::dismiss(AlertController* alert)
{
    // take() also drops the entry, so a later alert at the same address cannot find an old
    // overlay.
    QPointer<ModalOverlay> overlay = overlays_.take(alert);
    // The text fields go back to the alert, which may still read them.
    for (AlertTextField* field : alert->textFields()) {
        field->hide();
        field->setParent(nullptr);
    }
    if (overlay) {
        overlay->hide();
        // Deletion waits for the event loop, because this call can come from a click on a button
        // in this very overlay.
        overlay->deleteLater();
    }
}

QWidget* AlertSheetPresenter::cardOf(AlertController* alert) const
{
    const QPointer<ModalOverlay> overlay = overlays_.value(alert);
    return overlay ? overlay->content() : nullptr;
}
