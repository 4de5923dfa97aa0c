/*
 * Shows one customer's documents in a single-column table and opens the viewer or the add screen
 * from it. When the screen appears it makes sure the document types are loaded, then asks
 * StateController for the contact's documents, stores them in documents and redraws the table. Row
 * numbers in the table are indexes into documents, so the list and the table have to change
 * together. The contact has to be set before the screen appears, since without one no request is
 * made. Replies arrive later and are dropped if the screen has gone by then.
 */
#include "documents/DocumentsViewController.h"

#include "documents/DocumentTexts.h"

#include "backoffice/StateController.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Storyboard.h"
#include "records/Contact.h"
#include "records/DocumentRecords.h"
#include "ui/ListCells.h"
#include "ui/ScreenHelpers.h"

#include <QTableWidget>
#include <QVBoxLayout>

DocumentsViewController::DocumentsViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("documentsViewController"));
}

DocumentsViewController::~DocumentsViewController() = default;

void DocumentsViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // A plain QWidget subclass does not paint a stylesheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("DocumentsViewController { background: white; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tableView = Util::plainTable(this, QStringLiteral("tableView"));
    layout->addWidget(tableView);
    connect(tableView, &QTableWidget::cellClicked, this, [this](int row, int) { selectRow(row); });
    auto* add = new BarButtonItem(BarButtonItem::SystemItem::Add, [this] { insertNewObject(); }, navigationItem());
    add->setObjectName(QStringLiteral("addButton"));
    navigationItem()->setRightBarButtonItem(add);
}

void DocumentsViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The types are loaded ahead of the documents; once StateController holds them, later
    // appearances go straight to the documents.
    if (StateController::shared()._documentTypes) {
        loadDocuments();
        return;
    }
    QPointer<DocumentsViewController> self(this);
    StateController::shared().loadAttachmentTypes([self](bool loaded) {
        if (!self)
            return;
        if (loaded)
            self->loadDocuments();
        else
            self->showLoadFailure();
    });
}

void DocumentsViewController::loadDocuments()
{
    if (!contact)
        return;
    // The reply may come after the screen is destroyed; the QPointer then reads as null and the
    // callback stops.
    QPointer<DocumentsViewController> self(this);
    StateController::shared().loadContactDocuments(
        contact->ContactId, [self](std::optional<QList<std::shared_ptr<Document>>> loaded) {
            if (!self)
                return;
            // No value means the load failed, and the rows already shown stay. An empty list is a
            // success and empties the table without an alert.
            if (!loaded) {
                self->showLoadFailure();
                return;
            }
            self->documents = std::move(*loaded);
            self->reloadData();
        });
}

void DocumentsViewController::showLoadFailure()
{
    Util::showAlert(Util::kAppTitle, localized(QStringLiteral("An error has occured.\nPlease try again!")), this);
}

void DocumentsViewController::reloadData()
{
    tableView->setRowCount(int(documents.size()));
    for (int row = 0; row < documents.size(); ++row) {
        // A row's cell widget is kept across reloads and made once, when the row has none yet.
        auto* cell = qobject_cast<DocumentCustomCell*>(tableView->cellWidget(row, 0));
        if (!cell) {
            cell = new DocumentCustomCell;
            cell->setObjectName(QStringLiteral("cell"));
            for (QLabel* label : {cell->lfName(), cell->lfDate(), cell->lfType()}) {
                label->setTextFormat(Qt::PlainText);
                // Taps pass through the labels, so the table can report them as cellClicked.
                label->setAttribute(Qt::WA_TransparentForMouseEvents);
                label->setStyleSheet(QStringLiteral("font-size: 17px; color: #1C1C1E;"));
            }
            tableView->setCellWidget(row, 0, cell);
        }
        tableView->setRowHeight(row, 56);
        const std::shared_ptr<Document>& document = documents.at(row);
        if (!document)
            continue;
        cell->lfName()->setText(document->name.value_or(QString()));
        cell->lfDate()->setText(document->createTime ? document->createTime->toLocalTime().toString(QStringLiteral("dd/MM/yyyy"))
                                                      : QString());
        // Type 0 is shown by its number: with invoice number 17 the label holds the localized
        // "Inv. no." text followed by 17. Another type shows its name, and a document without a
        // type leaves the label blank.
        if (!document->documentType)
            cell->lfType()->clear();
        else if (*document->documentType == 0)
            cell->lfType()->setText(localized(QStringLiteral("Inv. no.")) + document->invoiceNumber);
        else
            cell->lfType()->setText(document->documentTypeName);
    }
}

DocumentCustomCell* DocumentsViewController::cellAt(int row) const
{
    // Null before viewDidLoad has built the table, and for a row that has no cell.
    return tableView ? qobject_cast<DocumentCustomCell*>(tableView->cellWidget(row, 0)) : nullptr;
}

void DocumentsViewController::insertNewObject()
{
    NavigationController* navigation = navigationController();
    ViewController* add = Storyboard::instantiate(QStringLiteral("Main"), QStringLiteral("addDocumentViewController"));
    if (!navigation || !add)
        return;
    // Properties are set before the push, so the new screen has them when it appears. Without a
    // contact the id is an empty string.
    add->setProperty("contactId", contact ? contact->ContactId : QString());
    navigation->pushViewController(add, true);
}

void DocumentsViewController::selectRow(int row)
{
    NavigationController* navigation = navigationController();
    // The row comes from the table, so it is checked against documents before it is used as an
    // index.
    if (!navigation || row < 0 || row >= documents.size() || !documents.at(row))
        return;
    const Document& document = *documents.at(row);
    ViewController* viewer = Storyboard::instantiate(QStringLiteral("Main"), QStringLiteral("documentDetailViewController"));
    if (!viewer)
        return;
    viewer->setProperty("contact", QVariant::fromValue(contact));
    // An absent value leaves the viewer's property unset, so the viewer can tell it from a real
    // value such as type 0.
    if (document.documentId)
        viewer->setProperty("documentId", *document.documentId);
    if (document.name)
        viewer->setProperty("viewTitle", *document.name);
    if (document.documentType)
        viewer->setProperty("documentTypeId", *document.documentType);
    if (document.layoutId)
        viewer->setProperty("layoutId", *document.layoutId);
    navigation->pushViewController(viewer, true);
}
