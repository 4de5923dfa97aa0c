/*
 * Shows prescriptions in a one-column table whose row numbers are indexes into the list held by
 * the shared StateController. Coming into view requests the first page; the answer passes through
 * listArrived to reloadTable, which rebuilds the rows from that list and then checks whether the
 * last one is in view. That check, also run on scrolling, can request a further page, whose answer
 * takes the same path. A clicked row goes to the delegate if there is one, otherwise to an editor
 * pushed on the navigation stack; the add button opens the same editor on a fresh record.
 */
#include "optical/clinical/ClinicalStatusViewContoller.h"

#include "optical/clinical/ClinicalStatusDetailViewController.h"
#include "optical/clinical/ClinicalWidgets.h"

#include "backoffice/NetworkController.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/BarButtonItem.h"
#include "platform/ListRowDelegate.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Storyboard.h"
#include "records/ClinicalStatus.h"
#include "ui/MenuButton.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Fixed height of every row: less the cell's 6-pixel margins above and below, 84 pixels remain for
// its three lines of text.
constexpr int kHistoryRowHeight = 96;
}

// Lays out an empty row: the icon spans all three grid lines on the left, title and date share the
// first, subtitle and detail take the full width of the other two. fillCell supplies the contents.
ClinicalStatusCustomCell::ClinicalStatusCustomCell(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CellHistory"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setHorizontalSpacing(12);
    clinicalStatusTypeImage = new QLabel(this);
    clinicalStatusTypeImage->setObjectName(QStringLiteral("clinicalStatusTypeImage"));
    clinicalStatusTypeImage->setFixedSize(50, 50);
    tfTitle = new QLabel(this);
    tfTitle->setObjectName(QStringLiteral("tfTitle"));
    QFont titleFont = tfTitle->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(18);
    tfTitle->setFont(titleFont);
    tfSubtitle = new QLabel(this);
    tfSubtitle->setObjectName(QStringLiteral("tfSubtitle"));
    lfDetail = new QLabel(this);
    lfDetail->setObjectName(QStringLiteral("lfDetail"));
    // The two-line summary shows whole.
    lfDetail->setWordWrap(true);
    lfDate = new QLabel(this);
    lfDate->setObjectName(QStringLiteral("lfDate"));
    lfDate->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // QLabel guesses the format by default, so text that looks like markup would be rendered;
    // plain format shows names and summaries literally.
    for (QLabel* text : {tfTitle.data(), tfSubtitle.data(), lfDetail.data(), lfDate.data()})
        text->setTextFormat(Qt::PlainText);
    layout->addWidget(clinicalStatusTypeImage, 0, 0, 3, 1, Qt::AlignTop);
    layout->addWidget(tfTitle, 0, 1);
    layout->addWidget(lfDate, 0, 2);
    layout->addWidget(tfSubtitle, 1, 1, 1, 2);
    layout->addWidget(lfDetail, 2, 1, 1, 2);
    // The title column takes the spare width, which keeps the date against the right edge.
    layout->setColumnStretch(1, 1);
}

ClinicalStatusViewContoller::ClinicalStatusViewContoller(QWidget* parent)
    : ViewController(parent)
    , addCSButton(new QPushButton(this))
{
    setObjectName(QStringLiteral("history"));
    addCSButton->hide();
}

ClinicalStatusViewContoller::~ClinicalStatusViewContoller() = default;

void ClinicalStatusViewContoller::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("Prescriptions")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The table exists only from here on, so the methods that can run earlier test tableView for
    // null.
    tableView = new QTableWidget(0, 1, this);
    tableView->setObjectName(QStringLiteral("tableView"));
    tableView->horizontalHeader()->hide();
    tableView->horizontalHeader()->setStretchLastSection(true);
    tableView->verticalHeader()->hide();
    tableView->verticalHeader()->setDefaultSectionSize(kHistoryRowHeight);
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The table doesn't take ownership of an item delegate, so passing it as the parent is what
    // frees the delegate.
    tableView->setItemDelegate(new TouchRowDelegate(tableView));
    layout->addWidget(tableView);
    connect(tableView, &QTableWidget::cellClicked, this, [this](int row, int) { selectRow(row); });
    connect(tableView->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { checkLastRowShown(); });
    if (isSlideMenuEnabled)
        SlideMenu::installMenuButton(this);
}

void ClinicalStatusViewContoller::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (isAddNewCSEnable)
        installAddButton();
    // Runs on each appearance, not once at load, so a prescription changed in the editor is
    // fetched again on the way back.
    loadFirstPage();
}

void ClinicalStatusViewContoller::installAddButton()
{
    auto* button = new QPushButton;
    button->setObjectName(QStringLiteral("addCSButton"));
    button->setIcon(clinicalui::drawnIcon(QStringLiteral("add"), 50));
    button->setIconSize(QSize(32, 32));
    button->setFixedSize(50, 50);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton#addCSButton { background: transparent; border: none; }"));
    connect(button, &QPushButton::clicked, this, [this] { insertNewObject(); });
    // Must run before addCSButton is overwritten. Only a button still parented to the screen is
    // deleted; one placed in a bar item was created without that parent.
    if (addCSButton && addCSButton->parent() == this)
        addCSButton->deleteLater();
    addCSButton = button;
    navigationItem()->setRightBarButtonItem(new BarButtonItem(button));
}

void ClinicalStatusViewContoller::loadFirstPage()
{
    // With a contact the request is limited to that customer; without one it covers the whole
    // store. The QPointer drops an answer that arrives after the screen is destroyed.
    StateController::shared().loadClinicalStatuses(contact ? std::optional<QString>(contact->ContactId) : std::nullopt,
                                                   prescriptionType, kFirstPageSize, 0,
                                                   [screen = QPointer(this)](std::optional<bool> hadRows) {
                                                       if (screen)
                                                           screen->listArrived(hadRows);
                                                   });
}

// Takes the answer to a first or later page. No value means the request failed: the table and
// lastRequestReturnData stay as they were, so paging can be tried again. False means no rows came,
// which stops willDisplayRow from asking further.
void ClinicalStatusViewContoller::listArrived(std::optional<bool> hadRows)
{
    if (!hadRows) {
        NetworkController::showNoConnectionAlert(this);
        return;
    }
    lastRequestReturnData = *hadRows;
    reloadTable();
}

ClinicalStatusViewContollerDelegate* ClinicalStatusViewContoller::delegate() const
{
    // The delegate is stored as a QObject pointer that clears itself when the object dies. The
    // cast gives null then, and also for an object that doesn't implement the interface; selectRow
    // treats both as having no delegate.
    return dynamic_cast<ClinicalStatusViewContollerDelegate*>(delegate_.data());
}

int ClinicalStatusViewContoller::numberOfRows() const
{
    return int(StateController::shared()._clinicalStatus.size());
}

ClinicalStatusCustomCell* ClinicalStatusViewContoller::cellForRow(int row) const
{
    return tableView ? qobject_cast<ClinicalStatusCustomCell*>(tableView->cellWidget(row, 0)) : nullptr;
}

// Rebuilds every row from the shared list instead of adding just the new ones, so table rows and
// list indexes agree again after any answer.
void ClinicalStatusViewContoller::reloadTable()
{
    if (!tableView)
        return;
    const auto& list = StateController::shared()._clinicalStatus;
    tableView->clearContents();
    tableView->setRowCount(int(list.size()));
    for (int row = 0; row < list.size(); ++row) {
        auto* cell = new ClinicalStatusCustomCell;
        // A null entry still gets a blank cell; skipping it would leave the row without one.
        // selectRow ignores clicks on such a row.
        if (list.at(row))
            fillCell(cell, *list.at(row));
        tableView->setCellWidget(row, 0, cell);
    }
    // A rebuild need not move the scroll bar, so the last row may be in view without valueChanged
    // ever firing.
    checkLastRowShown();
}

void ClinicalStatusViewContoller::fillCell(ClinicalStatusCustomCell* cell, const ClinicalStatus& status) const
{
    // Any type other than "GL", including an empty one, gets the lens icon.
    cell->iconName = status.PrescriptionType == QStringLiteral("GL") ? QStringLiteral("glasses") : QStringLiteral("lens");
    cell->clinicalStatusTypeImage->setPixmap(QPixmap::fromImage(clinicalui::drawnImage(cell->iconName, 50)));
    cell->tfTitle->setText(status.prescriptionTypeText() + QStringLiteral(" - ") + status.distancesText());
    QString subtitle;
    // A legal person is shown by LastName alone, anyone else by name, gender and age. An unset
    // IsLegalPerson counts as false, and a prescription without a contact gets an empty line.
    if (status.Contact)
        subtitle = status.Contact->IsLegalPerson.value_or(false) ? status.Contact->LastName : status.Contact->nameGenderAge();
    cell->tfSubtitle->setText(subtitle);
    // Converted first so that the day is the local one: 23:30 UTC appears as the following day in
    // a UTC+1 zone.
    cell->lfDate->setText(status.CreateTime.toLocalTime().toString(QStringLiteral("dd/MM/yyyy")));
    cell->lfDetail->setText(status.prescriptionSummary());
}

void ClinicalStatusViewContoller::checkLastRowShown()
{
    if (!tableView || tableView->rowCount() == 0 || !isOnScreen())
        return;
    const int last = tableView->rowCount() - 1;
    // rowAt gives the row under the lowest visible pixel, or -1 if the rows end above it, which
    // also means the last one is in view. With 100 rows of 96 pixels in a 480-pixel viewport,
    // pixel 479 is over row 4 at the top and over row 99 when fully scrolled down.
    const int bottom = tableView->rowAt(tableView->viewport()->height() - 1);
    if (bottom < 0 || bottom >= last)
        willDisplayRow(last);
}

// Requests the next page when the last row shows. A full first page has 100 rows, so row 99 asks
// for 20 more from offset 100; a list of 40 rows never asks, since it came back short of a page.
void ClinicalStatusViewContoller::willDisplayRow(int row)
{
    const int count = numberOfRows();
    // Only the store-wide list comes in pages, and one page is asked for at a time.
    if (row != count - 1 || count <= 99 || !lastRequestReturnData || contact || pageRequestPending_)
        return;
    pageRequestPending_ = true;
    StateController::shared().loadClinicalStatuses(std::nullopt, prescriptionType, kNextPageSize, count,
                                                   [screen = QPointer(this)](std::optional<bool> hadRows) {
                                                       if (!screen)
                                                           return;
                                                       // Cleared before listArrived, because that rebuilds
                                                       // the table and may lead straight back to
                                                       // willDisplayRow, which would refuse while the flag
                                                       // is set. It is cleared on failure too, so later
                                                       // scrolling can retry.
                                                       screen->pageRequestPending_ = false;
                                                       screen->listArrived(hadRows);
                                                   });
}

void ClinicalStatusViewContoller::selectRow(int row)
{
    const auto& list = StateController::shared()._clinicalStatus;
    if (row < 0 || row >= list.size() || !list.at(row))
        return;
    // A shared copy of the pointer keeps the record alive even if the list is replaced while the
    // delegate or the editor uses it.
    const std::shared_ptr<ClinicalStatus> chosen = list.at(row);
    if (ClinicalStatusViewContollerDelegate* chooser = delegate()) {
        chooser->clinicalStatusSelected(chosen);
        return;
    }
    NavigationController* navigation = navigationController();
    const QString storyboard = storyboardName().isEmpty() ? QStringLiteral("Main") : storyboardName();
    auto* editor = Storyboard::instantiate<ClinicalStatusDetailViewController>(storyboard, QStringLiteral("clinicalStatus"));
    if (!editor || !navigation) {
        // Nothing owns the editor until it is pushed, so it is deleted here when there is no
        // navigation controller; deleting null does nothing.
        delete editor;
        return;
    }
    // Both fields receive the same shared record; no copy is made at this point.
    editor->originalClinicalStatus = chosen;
    editor->copyClinicalStatus = chosen;
    editor->isNew = false;
    navigation->pushViewController(editor, true);
}

// Offers the two prescription types and leaves the rest to createPrescription. Without a contact
// there is no customer to file a prescription under, so nothing opens.
void ClinicalStatusViewContoller::insertNewObject()
{
    if (!contact)
        return;
    auto* sheet = new AlertController(localized(QStringLiteral("Prescription type")), QString(),
                                      AlertController::Style::ActionSheet);
    AlertAction* glasses = sheet->addAction(localized(QStringLiteral("Glasses")), AlertAction::Style::Default,
                                            [this] { createPrescription(QStringLiteral("GL")); });
    glasses->setImage(clinicalui::drawnImage(QStringLiteral("glasses")));
    AlertAction* lens = sheet->addAction(localized(QStringLiteral("Contact Lens")), AlertAction::Style::Default,
                                         [this] { createPrescription(QStringLiteral("CL")); });
    lens->setImage(clinicalui::drawnImage(QStringLiteral("eye")));
    sheet->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive);
    if (addCSButton)
        sheet->setSourceWidget(addCSButton, addCSButton->rect());
    present(sheet, true);
}

// Opens the editor on a new record of the given type, "GL" or "CL" from the sheet. Nothing is
// stored here: the record exists only in memory when the editor is pushed.
void ClinicalStatusViewContoller::createPrescription(const QString& type)
{
    NavigationController* navigation = navigationController();
    if (!contact || !navigation)
        return;
    const QString storyboard = storyboardName().isEmpty() ? QStringLiteral("Main") : storyboardName();
    auto* editor = Storyboard::instantiate<ClinicalStatusDetailViewController>(storyboard, QStringLiteral("clinicalStatus"));
    if (!editor)
        return;
    auto status = std::make_shared<ClinicalStatus>();
    status->ContactId = contact->ContactId;
    status->Contact = contact;
    editor->isNew = true;
    editor->originalClinicalStatus = status;
    editor->copyClinicalStatus = status;
    editor->contact = contact;
    // The editor already shares this record, so a type set now reaches it as well; it has to be
    // set before the push.
    status->PrescriptionType = type;
    navigation->pushViewController(editor, true);
}
