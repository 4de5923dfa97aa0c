/*
 * Shows the customers as a searchable list that loads page by page, and opens, picks or adds one.
 * The contacts live in StateController's _contacts: searches fill that list, refreshList then
 * rebuilds the rows from it, and a row's index is the contact's index there. Typing searches after
 * a short delay, while scrolling, resizing and fresh results may ask for the next page. A
 * head-office search puts its results into the same list, and a contact found there has to be
 * copied before it can be opened.
 */
#include "customers/MasterViewController.h"

#include "backoffice/NetworkController.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Storyboard.h"
#include "records/Contact.h"
#include "records/StoreSetupRecords.h"
#include "platform/ListRowDelegate.h"
#include "ui/MenuButton.h"
#include "ui/ScreenHelpers.h"
#include "ui/SlideMenuController.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kContactRowHeight = 64;

// The keyboard's smart apostrophe, as typed into the search bar.
constexpr QChar kTypographicApostrophe(0x2019);

std::shared_ptr<StoreSetup_Result> contactListSetup()
{
    // The setup may be null, so callers test the pointer before reading a setting.
    return SettingsController::shared().storeSetupSettings();
}
}

MasterViewController::MasterViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("contactsViewController"));
    // Its rows are names at the left edge, all under the open menu: the menu moves the list aside
    // so that they stay readable beside it.
    setProperty(SlideMenuController::kMovesAsideForLeftPanel, true);
}

MasterViewController::~MasterViewController() = default;

void MasterViewController::setDelegateObject(QObject* object)
{
    delegateObject_ = object;
    // Gives null when the object does not implement the interface; a tapped row then opens the
    // dashboard as if no delegate were set.
    delegate = dynamic_cast<MasterViewControllerDelegate*>(object);
}

// ---- Life cycle --------------------------------------------------------------------------------

void MasterViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("Contacts")));

    searchBar = new QLineEdit(this);
    searchBar->setObjectName(QStringLiteral("searchBar"));
    searchBar->setPlaceholderText(localized(QStringLiteral("Search")));
    searchBar->setClearButtonEnabled(true);
    searchCancel_ = new QPushButton(localized(QStringLiteral("Cancel")), this);
    searchCancel_->setObjectName(QStringLiteral("searchBarCancelButton"));
    // Cancel shows from the moment the search bar gets the focus until it is pressed.
    searchCancel_->hide();
    btSearchOnHQ = new QPushButton(localized(QStringLiteral("SearchOnHeadOffice")), this);
    btSearchOnHQ->setObjectName(QStringLiteral("btSearchOnHQ"));
    btSearchOnHQ->setStyleSheet(QStringLiteral("QPushButton#btSearchOnHQ { margin: 0 12px; }"));
    btSearchOnHQ->hide();
    tableView = new QListWidget(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    // A customer's name over her birth city.
    tableView->setItemDelegate(new ListRowDelegate(ListRowDelegate::Kind::TitlesOverDetails, kContactRowHeight, tableView));
    // Lets the list measure one row instead of all of them; this holds because the delegate gives
    // the rows one fixed height.
    tableView->setUniformItemSizes(true);
    tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 10, 12, 10);
    bar->setSpacing(10);
    bar->addWidget(searchBar, 1);
    bar->addWidget(searchCancel_);
    // The head-office button and the list have a container of their own, so that the gap between
    // them can change without moving the search bar.
    tableArea_ = new QWidget(this);
    auto* area = new QVBoxLayout(tableArea_);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    btSearchOnHQ->setParent(tableArea_);
    tableView->setParent(tableArea_);
    area->addWidget(btSearchOnHQ);
    area->addWidget(tableView, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(tableArea_, 1);

    // Each keystroke restarts the single-shot timer, so a quickly typed word causes one search,
    // with the text as it stood at the last key.
    typingTimer_ = new QTimer(this);
    typingTimer_->setSingleShot(true);
    typingTimer_->setInterval(kTypingDelayMs);
    connect(typingTimer_, &QTimer::timeout, this, [this] { filteredContactsWithSearchText(pendingText_); });
    // Only the user's typing schedules a search: texts set from code do not.
    connect(searchBar, &QLineEdit::textEdited, this, [this](const QString& text) {
        pendingText_ = text;
        typingTimer_->start();
    });
    connect(searchBar, &QLineEdit::returnPressed, this, &MasterViewController::searchBarSearchButtonClicked);
    // QLineEdit has no signal for gaining the focus, so eventFilter watches for it.
    searchBar->installEventFilter(this);
    connect(searchCancel_, &QPushButton::clicked, this, &MasterViewController::searchBarCancelButtonClicked);
    connect(btSearchOnHQ, &QPushButton::clicked, this, &MasterViewController::btSearchOnHQ_Click);
    connect(tableView, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { didSelectRow(tableView->row(item)); });
    // Scrolling is one of three triggers for the next page; the others are a resized viewport and
    // a finished search.
    connect(tableView->verticalScrollBar(), &QScrollBar::valueChanged, this, &MasterViewController::pageWhenLastRowShows);
    tableView->viewport()->installEventFilter(this);

    // The same flag brings the menu button in viewWillAppear. Without it, the list offers neither
    // the menu nor the adding of contacts.
    if (isSlideButtonEnabled) {
        auto* add = new BarButtonItem(BarButtonItem::SystemItem::Add, [this] { insertNewObject(); }, this);
        add->setObjectName(QStringLiteral("addButton"));
        navigationItem()->setRightBarButtonItem(add);
    }
}

void MasterViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (isSlideButtonEnabled)
        SlideMenu::installMenuButton(this);
    if (!searchActive)
        hideSearchOnHQButton();
    // Starts again from the first page at each appearance, keeping the text in the search bar, so
    // that changes made on another screen show up.
    searchContacts(kFirstPageSize, 0, searchText());
}

bool MasterViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == searchBar && event->type() == QEvent::FocusIn)
        searchBarDidBeginEditing();
    // A taller view may uncover the last row without any scrolling. The check waits for the next
    // turn of the event loop, when the rows have their new places.
    if (tableView && watched == tableView->viewport() && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &MasterViewController::pageWhenLastRowShows);
    return ViewController::eventFilter(watched, event);
}

void MasterViewController::setEditing(bool editing, bool animated)
{
    // Rows are never edited from the list; the table only follows the screen's mode.
    ViewController::setEditing(editing, animated);
}

// ---- Searching ---------------------------------------------------------------------------------

std::optional<QString> MasterViewController::searchText() const
{
    // An empty bar becomes no text at all, which asks for the unfiltered list.
    if (!searchBar || searchBar->text().isEmpty())
        return std::nullopt;
    return searchBar->text();
}

bool MasterViewController::firePendingSearch()
{
    // Runs a search that is still waiting for its delay at once, and tells whether there was one.
    if (!typingTimer_ || !typingTimer_->isActive())
        return false;
    typingTimer_->stop();
    filteredContactsWithSearchText(pendingText_);
    return true;
}

void MasterViewController::filteredContactsWithSearchText(const std::optional<QString>& text)
{
    std::optional<QString> searched = text;
    // A typed ’ becomes ', so "D’A" searches for "D'A". The person's editor saves names with plain
    // apostrophes, and the curly one would not match them.
    if (searched)
        searched->replace(kTypographicApostrophe, QLatin1Char('\''));
    searchContacts(kFirstPageSize, 0, searched);
}

void MasterViewController::searchContacts(int pageSize, int skip, const std::optional<QString>& text)
{
    // A search from the start makes a new list, so the mark of the last page asked no longer
    // applies. Left in place, it could block a page when the new list reaches the same length.
    if (skip == 0)
        pageAskedAt_ = -1;
    // The reply carries only a success or more-data flag; the contacts themselves arrive in
    // _contacts. The request's text, skip and size travel with the callback, because the search
    // bar may have changed by then.
    StateController::shared().searchContacts(
        pageSize, skip, text, [self = QPointer<MasterViewController>(this), text, skip, pageSize](std::optional<bool> result) {
            if (self)
                self->refreshList(result, text, skip, pageSize);
        });
}

void MasterViewController::refreshList(std::optional<bool> result, const std::optional<QString>& text, int skip,
                                       int asked)
{
    // No result means that the request failed. The rows and the paging state stay as they were.
    if (!result) {
        NetworkController::showNoConnectionAlert(this);
        if (skip > 0)
            pageAskedAt_ = -1; // the page may be asked again
        return;
    }
    const QList<std::shared_ptr<Contact>>& contacts = StateController::shared()._contacts;
    // A text as long as a fiscal code that finds nobody may belong to a customer known only to the
    // head office, so a copy is tried.
    if (text && text->size() == kFiscalCodeLength && contacts.isEmpty())
        copyFromHeadOffice(*text);
    reloadData();
    // The reply's own word on whether more contacts follow; for searched texts the count below can
    // overrule it.
    lastRequestReturnData = *result;
    // A searched text ends on a page shorter than asked: asking on would bring nothing new.
    const qsizetype received = skip == 0 ? contacts.size() : std::max<qsizetype>(0, contacts.size() - skip);
    // The list holds earlier pages too, so the skipped ones are taken off: 70 contacts after skip
    // 50 make 20 received, and with 50 asked that was the last page. An unfiltered list keeps the
    // reply's flag.
    if (text && !text->isEmpty() && received < asked)
        lastRequestReturnData = false;
    // If the rows do not fill the view there is nothing to scroll, so the next page has to be
    // asked from here, once the rows are laid out.
    QTimer::singleShot(0, this, &MasterViewController::pageWhenLastRowShows);
}

void MasterViewController::copyFromHeadOffice(const QString& fiscalCode)
{
    // One copy per code: a copy that the next search still does not find is not asked again.
    if (copiedFiscalCodes_.contains(fiscalCode))
        return;
    QPointer<MasterViewController> self(this);
    // The check digit is verified first, so a text that merely has the right length is not sent to
    // the head office.
    StateController::shared().validateFiscalCodeCheckDigit(fiscalCode, [self, fiscalCode](bool valid) {
        if (!self || !valid)
            return;
        StateController::shared().downloadContactFromCentralDB(fiscalCode, [self, fiscalCode](std::optional<bool> copied) {
            if (!self || !copied.value_or(false))
                return;
            // Marked only after a successful copy, so a failed one can be tried again. The mark
            // must precede the new search: if that finds nothing, refreshList comes back here and
            // would copy without end.
            self->copiedFiscalCodes_.insert(fiscalCode);
            self->searchContacts(kFirstPageSize, 0, self->searchText());
        });
    });
}

void MasterViewController::reloadData()
{
    if (!tableView)
        return;
    const QList<std::shared_ptr<Contact>>& contacts = StateController::shared()._contacts;
    const int scrolled = tableView->verticalScrollBar()->value();
    tableView->clear();
    for (const auto& contact : contacts) {
        // A null contact still gets an empty row. Skipping it would shift the rows after it, and
        // didSelectRow would take the wrong contact.
        auto* item = new QListWidgetItem(contact ? rowTitle(*contact) : QString());
        item->setData(ListRowDelegate::kSubtitleRole, contact ? rowSubtitle(*contact) : QString());
        tableView->addItem(item);
    }
    tableView->verticalScrollBar()->setValue(scrolled);
}

QString MasterViewController::rowTitle(const Contact& contact)
{
    // A legal person's name is held in FirstName alone. An unset flag counts as a private person,
    // shown last name first.
    if (contact.IsLegalPerson.value_or(false))
        return contact.FirstName;
    return contact.LastName + QLatin1Char(' ') + contact.FirstName;
}

QString MasterViewController::rowSubtitle(const Contact& contact)
{
    return contact.BirthCity.value_or(QString());
}

void MasterViewController::pageWhenLastRowShows()
{
    // Nothing is loaded for a list that is empty or off the screen, so a covered list does not
    // page on by itself.
    if (!tableView || tableView->count() == 0 || !isOnScreen())
        return;
    QListWidgetItem* last = tableView->item(tableView->count() - 1);
    if (!tableView->viewport()->rect().intersects(tableView->visualItemRect(last)))
        return;
    const int held = int(StateController::shared()._contacts.size());
    // Fewer contacts than a first page means that there are no more. The mark keeps repeated
    // scroll events from asking for the same page: with 80 held it becomes 80, and paging resumes
    // once the list has grown, say to 130.
    if (held < kFirstPageSize || !lastRequestReturnData || pageAskedAt_ == held)
        return;
    pageAskedAt_ = held;
    searchContacts(kNextPageSize, held, searchText());
}

// ---- Search bar and head office ----------------------------------------------------------------

void MasterViewController::searchBarDidBeginEditing()
{
    searchCancel_->show();
    searchActive = true;
    // The head-office search is offered only where the store's setup allows it; a missing setup
    // counts as not allowed.
    if (auto setup = contactListSetup(); setup && setup->isSearchContactOnHQEnabled)
        showSearchOnHQButton();
}

void MasterViewController::searchBarSearchButtonClicked()
{
    // Return starts no search of its own: the text typed last is still searched by the running
    // timer. The search stays active, so the head-office button survives the loss of focus.
    searchBar->clearFocus();
    searchActive = true;
    if (auto setup = contactListSetup(); setup && setup->isSearchContactOnHQEnabled)
        showSearchOnHQButton();
}

void MasterViewController::searchBarCancelButtonClicked()
{
    // Stopped first, or the delayed search for the old text would replace the full list asked for
    // below.
    typingTimer_->stop();
    searchBar->clear();
    searchCancel_->hide();
    searchBar->clearFocus();
    searchActive = false;
    hideSearchOnHQButton();
    // Clearing the bar from code does not set off the typing search, so the full list is asked for
    // explicitly.
    searchContacts(kFirstPageSize, 0, std::nullopt);
}

void MasterViewController::showSearchOnHQButton()
{
    // isHidden tells whether the button itself was hidden, even while the whole screen is not
    // showing; isVisible would be false in both cases.
    if (!btSearchOnHQ || !btSearchOnHQ->isHidden())
        return;
    btSearchOnHQ->show();
    // Keeps the room the button takes above the list: a button 30 high adds 30 plus the gap.
    // hideSearchOnHQButton sets it back to 0.
    tvTopConstraint = btSearchOnHQ->sizeHint().height() + kButtonGap;
    tableArea_->layout()->setSpacing(kButtonGap);
    // Applies the new spacing now instead of at the next layout pass.
    tableArea_->layout()->activate();
}

void MasterViewController::hideSearchOnHQButton()
{
    if (!btSearchOnHQ || btSearchOnHQ->isHidden())
        return;
    btSearchOnHQ->hide();
    tvTopConstraint = 0;
    tableArea_->layout()->setSpacing(0);
    tableArea_->layout()->activate();
}

void MasterViewController::btSearchOnHQ_Click()
{
    // A local search still waiting for its delay would otherwise overwrite the head-office
    // results.
    typingTimer_->stop();
    const QString text = searchBar->text();
    if (text.isEmpty()) {
        Util::showAlert(this, localized(QStringLiteral("EnterSearchString")), Util::kAppTitle);
        return;
    }
    QPointer<MasterViewController> self(this);
    StateController::shared().searchContactOnCentralDB(text, [self](bool found) {
        if (!self)
            return;
        self->reloadData();
        // Paging goes through searchContacts, the ordinary search, and would add its contacts to
        // the head office's, so it is turned off until the next search.
        self->lastRequestReturnData = false;
        // The flag tells whether the search could be made, not whether it found someone. An empty
        // list after a successful search gets its own message.
        if (!found)
            Util::showAlert(self, localized(QStringLiteral("CouldNotSearchTheContactInHQ")), Util::kAppTitle);
        else if (StateController::shared()._contacts.isEmpty())
            Util::showAlert(self, localized(QStringLiteral("NoContactFound")), Util::kAppTitle);
    });
}

// ---- Rows --------------------------------------------------------------------------------------

void MasterViewController::didSelectRow(int row)
{
    const QList<std::shared_ptr<Contact>>& contacts = StateController::shared()._contacts;
    // The shared list may have changed since the rows were built, so the index is checked against
    // it again.
    if (row < 0 || row >= contacts.size() || !contacts.at(row))
        return;
    const std::shared_ptr<Contact> contact = contacts.at(row);
    // Comes before the delegate, so a contact that exists only at the head office is neither
    // handed over nor opened.
    if (contact->IsFromCentralDB) {
        askToDownload(contact);
        return;
    }
    if (MasterViewControllerDelegate* receiver = delegate.get()) {
        receiver->contactSelected(contact);
        return;
    }
    openDashboard(contact);
}

void MasterViewController::askToDownload(const std::shared_ptr<Contact>& contact)
{
    auto* alert = new AlertController(Util::kAppTitle, localizedFormat(QStringLiteral("ExternalContactDownloadMessage"),
                                                                       contact->listDescription()));
    QPointer<MasterViewController> self(this);
    // The id is copied for the alert's answer, which does not depend on the list still holding
    // this contact.
    const QString contactId = contact->ContactId;
    alert->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default, [self, contactId] {
        if (!self)
            return;
        StateController::shared().downloadContactByContactId(contactId, [self](std::optional<bool> copied) {
            if (!self)
                return;
            // After the copy the list is searched again, so that its rows come from a fresh
            // answer. The user then taps the customer once more to open it.
            if (copied.value_or(false))
                self->searchContacts(kFirstPageSize, 0, self->searchText());
            else
                Util::showAlert(self, localized(QStringLiteral("CouldNotDownloadContact")), Util::kAppTitle);
            // Cleared after success and failure alike, and on No, so that no row stays marked as
            // if it were open.
            self->tableView->clearSelection();
        });
    });
    alert->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default, [self] {
        if (self)
            self->tableView->clearSelection();
    });
    present(alert, true);
}

void MasterViewController::openDashboard(const std::shared_ptr<Contact>& contact)
{
    NavigationController* navigation = navigationController();
    if (!navigation)
        return;
    // Companies and persons have different dashboards; an unset flag leads to the person's.
    const QString identifier = contact->IsLegalPerson.value_or(false) ? QStringLiteral("LegalPersonDetailViewController")
                                                                      : QStringLiteral("detailViewController");
    ViewController* dashboard =
        Storyboard::instantiate(storyboardName().isEmpty() ? QStringLiteral("Main") : storyboardName(), identifier);
    if (!dashboard)
        return;
    // Set before the push, so that the dashboard has its contact when it comes up.
    dashboard->setProperty("contact", QVariant::fromValue(contact));
    dashboard->navigationItem()->setLeftItemsSupplementBackButton(true);
    navigation->pushViewController(dashboard, true);
}

// ---- Adding --------------------------------------------------------------------------------------

void MasterViewController::insertNewObject()
{
    auto* choice = new AlertController(localized(QStringLiteral("Add new contact")), QString());
    QPointer<MasterViewController> self(this);
    choice->addAction(localized(QStringLiteral("Individual Person")), AlertAction::Style::Default, [self] {
        if (self)
            self->openEditor(QStringLiteral("editViewController"));
    });
    choice->addAction(localized(QStringLiteral("Legal Person")), AlertAction::Style::Default, [self] {
        if (self)
            self->openEditor(QStringLiteral("EditLegalPersonViewController"));
    });
    // Cancel needs no handler, as nothing has been created before a choice is made.
    choice->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive);
    present(choice, true);
}

void MasterViewController::openEditor(const QString& identifier)
{
    NavigationController* navigation = navigationController();
    if (!navigation)
        return;
    ViewController* editor =
        Storyboard::instantiate(storyboardName().isEmpty() ? QStringLiteral("Main") : storyboardName(), identifier);
    if (!editor)
        return;
    // The editor gets an empty contact of its own, which is not in the list; it appears there
    // through a later search.
    editor->setProperty("contact", QVariant::fromValue(std::make_shared<Contact>()));
    // Has to be set before the editor loads: the person's editor reads it in viewDidLoad to decide
    // on the welcome voucher.
    editor->setProperty("isNew", true);
    navigation->pushViewController(editor, true);
}
