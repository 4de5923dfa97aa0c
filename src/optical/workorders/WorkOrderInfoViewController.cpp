/*
 * Shows a work order's details and lets its notes be read or edited on two screens. The
 * information screen fills header, notes and action list once, when its view loads, from the order
 * it holds in its own member. The notes screen has only the text field and takes the shared
 * state's current order, reading it again at each appearance. Both use the same helpers for the
 * field's look and for the tap that ends editing. Neither has a save step: as a screen disappears,
 * the field's text is put into the order object in memory.
 */
#include "optical/workorders/WorkOrderInfoViewController.h"

#include "optical/workorders/WorkOrderScreenParts.h"

#include "backoffice/StateController.h"
#include "platform/GestureRecognizer.h"
#include "platform/Localization.h"
#include "records/WorkOrder.h"
#include "ui/ScreenHelpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
QLabel* infoLabel(QWidget* parent, const QString& name, int pixelSize = 17, bool bold = false)
{
    return workorderscreen::plainLabel(parent, name, pixelSize, bold);
}

QPlainTextEdit* notesView(QWidget* parent)
{
    auto* notes = new QPlainTextEdit(parent);
    // styleNotes selects the field by this object name, so a new name here without the same change
    // there would drop the frame and the ground colour.
    notes->setObjectName(QStringLiteral("tvNotes"));
    notes->setMinimumHeight(120);
    return notes;
}

// The notes' frame: 1 point, dark gray, rounded by 10; a light-gray ground when read-only
// (half transparent on the information screen).
void styleNotes(QPlainTextEdit* notes, bool editable, bool halfTransparent)
{
    // halfTransparent counts only for a read-only field. For example, editable false with
    // halfTransparent true gives the gray at alpha 128 of 255, about half, while editable true
    // gives white either way.
    const QString ground = editable ? QStringLiteral("white")
                                    : (halfTransparent ? QStringLiteral("rgba(211, 211, 211, 128)")
                                                       : QStringLiteral("rgb(211, 211, 211)"));
    notes->setStyleSheet(QStringLiteral("QPlainTextEdit#tvNotes { border: 1px solid darkgray; border-radius: 10px;"
                                        " padding: 4px; background: %1; font-size: 17px; }")
                             .arg(ground));
    notes->setReadOnly(!editable);
}

// Ends editing on a tap of the screen outside the notes.
class OutsideNotesTap : public GestureRecognizerDelegate
{
public:
    explicit OutsideNotesTap(QPlainTextEdit* notes)
        : notes_(notes)
    {
    }
    bool gestureRecognizerShouldReceiveTouch(GestureRecognizer* recognizer, const QPointF& location) override
    {
        // With no field or no view there is nothing to measure against, so the tap is let through
        // and simply ends editing.
        if (!notes_ || !recognizer->view())
            return true;
        // The tap arrives in the screen's coordinates and is moved into the field's own. With the
        // field at (24, 200), a tap at (30, 210) becomes (6, 10), lies inside and is refused, so
        // the field keeps its focus. mapFrom needs the recognizer's view to be an ancestor of the
        // field.
        const QPoint at = notes_->mapFrom(recognizer->view(), location.toPoint());
        return !notes_->rect().contains(at);
    }

private:
    QPointer<QPlainTextEdit> notes_;
};

// The closures passed in capture the screen itself, so the tap must not fire once that screen is
// gone.
void installDismissTap(ViewController* screen, QPlainTextEdit* notes, std::function<void()> dismiss)
{
    auto* tap = new TapGestureRecognizer([dismiss = std::move(dismiss)](GestureRecognizer*) { dismiss(); });
    auto* outside = new OutsideNotesTap(notes);
    tap->setDelegate(outside);
    // The delegate has no other owner here. Its deletion is tied to the end of the recognizer,
    // which holds a plain pointer to it and may ask it about a touch until then.
    QObject::connect(tap, &QObject::destroyed, [outside] { delete outside; });
    tap->attachTo(screen);
}
}

WorkOrderActionCell::WorkOrderActionCell(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WorkOrderActionCell"));
    lbActionName = infoLabel(this, QStringLiteral("lbActionName"));
    lbActionDate = infoLabel(this, QStringLiteral("lbActionDate"));
    lbActionDate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 4, 16, 4);
    // The stretch gives the name all the spare width, which keeps the date at the right edge.
    layout->addWidget(lbActionName, 1);
    layout->addWidget(lbActionDate);
}

// ---- Information -----------------------------------------------------------------------------------

WorkOrderInfoViewController::WorkOrderInfoViewController(QWidget* parent)
    : ViewController(parent), workOrder(std::make_shared<WorkOrder>())
{
    setObjectName(QStringLiteral("WorkOrderInfoViewController"));
}

WorkOrderInfoViewController::~WorkOrderInfoViewController() = default;

void WorkOrderInfoViewController::buildView()
{
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("WorkOrderInfoViewController { background: white; }"));
    lbWONumber = infoLabel(this, QStringLiteral("lbWONumber"), 22, true);
    lbWODate = infoLabel(this, QStringLiteral("lbWODate"));
    lbWOBarcode = infoLabel(this, QStringLiteral("lbWOBarcode"));
    lbWOStatus = infoLabel(this, QStringLiteral("lbWOStatus"));
    lbClientInfo = infoLabel(this, QStringLiteral("lbClientInfo"), 17, true);
    lbNotes = infoLabel(this, QStringLiteral("lbNotes"), 15, true);
    tvNotes = notesView(this);
    lbActions = infoLabel(this, QStringLiteral("lbActions"), 15, true);
    tvActions = Util::plainTable(this, QStringLiteral("tvActions"));
    tvActions->setMinimumHeight(200);
    tvActions->setStyleSheet(QStringLiteral("QTableWidget#tvActions { border: 1px solid #E5E5EA; border-radius: 10px; }"));

    auto* header = new QGridLayout;
    header->setHorizontalSpacing(24);
    header->setVerticalSpacing(8);
    header->addWidget(lbWONumber, 0, 0);
    header->addWidget(lbWODate, 0, 1, Qt::AlignRight);
    header->addWidget(lbClientInfo, 1, 0);
    header->addWidget(lbWOStatus, 1, 1, Qt::AlignRight);
    header->addWidget(lbWOBarcode, 2, 0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    layout->addLayout(header);
    layout->addSpacing(10);
    layout->addWidget(lbNotes);
    layout->addWidget(tvNotes);
    layout->addSpacing(10);
    layout->addWidget(lbActions);
    layout->addWidget(tvActions, 1);
}

void WorkOrderInfoViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("Info")));
    buildView();
    // The member can be set to null from outside, and everything below, reloadActions included,
    // uses it unchecked. An empty order stands in then.
    if (!workOrder)
        workOrder = std::make_shared<WorkOrder>();
    // Oldest first, stable, in the order's own list. An action without a time sorts as the
    // oldest: it cannot be placed by date.
    std::stable_sort(workOrder->OrderAction.begin(), workOrder->OrderAction.end(),
                     [](const std::shared_ptr<WorkOrderAction>& a, const std::shared_ptr<WorkOrderAction>& b) {
                         // A null action and one without a time both become an invalid date, so
                         // the list may hold either.
                         const QDateTime first = a && a->CreateTime ? *a->CreateTime : QDateTime();
                         const QDateTime second = b && b->CreateTime ? *b->CreateTime : QDateTime();
                         // An undated action comes before a dated one, and two undated ones count
                         // as equal, which keeps the ordering consistent as the sort requires. For
                         // example, 10:00, none, 09:00 becomes none, 09:00, 10:00.
                         if (!first.isValid() || !second.isValid())
                             return !first.isValid() && second.isValid();
                         return first < second;
                     });
    lbWONumber->setText(QStringLiteral("No. ") + QString::number(workOrder->OrderNumber));
    lbWODate->setText(workOrder->CreateTime.toString(QStringLiteral("yyyy-MM-dd")));
    lbWOBarcode->setText(workOrder->Barcode.value_or(QString()));
    lbWOStatus->setText(workOrder->saleStateText());
    lbClientInfo->setText(workOrder->contact ? workOrder->contact->nameGenderAge() : QString());
    tvNotes->setPlainText(workOrder->Notes.value_or(QString()));
    // The editable flag is read only here on this screen, so it has to be set before the view
    // loads.
    styleNotes(tvNotes, isNotesEditable, true);
    // Must follow the sort, because the table shows the actions in list order.
    reloadActions();
    lbNotes->setText(localized(QStringLiteral("Notes")));
    lbActions->setText(localized(QStringLiteral("Actions")));
    installDismissTap(this, tvNotes, [this] { dismissKeyboard(); });
}

void WorkOrderInfoViewController::reloadActions()
{
    const auto& actions = workOrder->OrderAction;
    tvActions->setRowCount(int(actions.size()));
    for (int row = 0; row < tvActions->rowCount(); ++row) {
        auto* cell = new WorkOrderActionCell;
        // A null action keeps its blank row, so that table row and list index stay equal.
        if (const auto& action = actions.at(row)) {
            cell->lbActionName->setText(action->actionTypeText());
            cell->lbActionDate->setText(action->CreateTime ? action->CreateTime->toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                                           : QString());
        }
        // The table takes ownership of the cell and deletes the one it replaces, so the method can
        // run again without leaking.
        tvActions->setCellWidget(row, 0, cell);
        tvActions->setRowHeight(row, WorkOrderActionCell::rowHeight);
    }
}

void WorkOrderInfoViewController::dismissKeyboard()
{
    if (tvNotes)
        tvNotes->clearFocus();
    // Also releases whichever other child of the screen holds the focus.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
}

void WorkOrderInfoViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    dismissKeyboard();
    // Runs on every disappearance, edited or not. An order that had no notes then holds an empty
    // string instead of no value. If the view was never built, the order is left alone.
    if (workOrder && tvNotes)
        workOrder->Notes = tvNotes->toPlainText();
}

// ---- Notes ----------------------------------------------------------------------------------------------

CustomNotesViewController::CustomNotesViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("customNotesViewController"));
}

void CustomNotesViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("Notes")));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("CustomNotesViewController { background: white; }"));
    tvNotes = notesView(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->addWidget(tvNotes, 1);
    styleNotes(tvNotes, isNoteEditable, false);
    installDismissTap(this, tvNotes, [this] { dismissKeyboard(); });
}

void CustomNotesViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Emptied first, so that an order without notes, or no current order, does not show the text
    // of the previous appearance.
    tvNotes->clear();
    const auto& order = StateController::shared()._workOrder;
    if (order && order->Notes)
        tvNotes->setPlainText(*order->Notes);
    // Styled again because the editable flag may have changed since the view loaded.
    styleNotes(tvNotes, isNoteEditable, false);
}

void CustomNotesViewController::dismissKeyboard()
{
    if (tvNotes)
        tvNotes->clearFocus();
}

void CustomNotesViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    dismissKeyboard();
    // The text goes to whichever order is current at this moment, so the shared order must stay
    // the same while the screen is showing.
    if (const auto& order = StateController::shared()._workOrder; order && tvNotes)
        order->Notes = tvNotes->toPlainText();
}
