#pragma once
// A work order's header, its notes and the history of its actions, oldest first (the order's
// own action list is sorted so). Leaving writes the notes back into the order, which the
// detail screen saves with the order.
//
// Made by identifier ("Main", "WorkOrderInfoViewController"); the detail screen sets `workOrder`
// (the shared order itself) and `isNotesEditable` (its editing mode) before pushing it.

#include "platform/ViewController.h"

#include <QLabel>
#include <QPointer>
#include <memory>

class QPlainTextEdit;
class QTableWidget;
class WorkOrder;

// A row of the actions: the action's name and its date.
class WorkOrderActionCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 50;
    explicit WorkOrderActionCell(QWidget* parent = nullptr);

    QPointer<QLabel> lbActionName;
    QPointer<QLabel> lbActionDate;
};

class WorkOrderInfoViewController : public ViewController
{
    Q_OBJECT
public:
    explicit WorkOrderInfoViewController(QWidget* parent = nullptr);
    ~WorkOrderInfoViewController() override;

    QPointer<QLabel> lbWONumber;
    QPointer<QLabel> lbWODate;
    QPointer<QLabel> lbWOBarcode;
    QPointer<QLabel> lbWOStatus;
    QPointer<QLabel> lbClientInfo;
    QPointer<QLabel> lbNotes;
    QPointer<QPlainTextEdit> tvNotes;
    QPointer<QLabel> lbActions;
    QPointer<QTableWidget> tvActions;

    std::shared_ptr<WorkOrder> workOrder;
    bool isNotesEditable = false;

    void dismissKeyboard();

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    void buildView();
    void reloadActions();
};

// The current work order's notes alone. Nothing of ours opens it, so they show read-only unless
// an opener sets `isNoteEditable`; leaving writes them back into the order.
//
// Made by identifier ("Main", "customNotesViewController").
class CustomNotesViewController : public ViewController
{
    Q_OBJECT
    Q_PROPERTY(bool isNoteEditable MEMBER isNoteEditable)
public:
    explicit CustomNotesViewController(QWidget* parent = nullptr);

    QPointer<QPlainTextEdit> tvNotes;
    bool isNoteEditable = false;

    void dismissKeyboard();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
};
