#pragma once
#include "platform/DelegatePointer.h"
#include "platform/ViewController.h"
#include "sale/MasterViewControllerDelegate.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

class Contact;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

// The customer list: the first screen after login, the main menu's customers entry, and the
// customer picker of other screens. It searches the store's customers as the user types (once
// the typing pauses), pages through long results, adds a customer (a person or a company),
// opens a customer's dashboard, and, where the store allows it, searches the head office's
// customers and copies one of them into the store. A fiscal code typed in full that finds
// nobody in the store is copied from the head office without asking.
//
// The rows are the shared list StateController::_contacts, which every search replaces or
// extends.
//
// Made by identifier ("Main", "contactsViewController"); a screen that uses it as a picker sets
// before pushing it (also by property):
//   delegate              QObject*, a MasterViewControllerDelegate: the tapped customer goes to it
//   isSlideButtonEnabled  false: no menu button and no add button
class MasterViewController : public ViewController
{
    Q_OBJECT
    Q_PROPERTY(QObject* delegate READ delegateObject WRITE setDelegateObject)
    Q_PROPERTY(bool isSlideButtonEnabled MEMBER isSlideButtonEnabled)
public:
    static constexpr int kTypingDelayMs = 2000;
    static constexpr int kFirstPageSize = 100;
    static constexpr int kNextPageSize = 20;
    static constexpr int kFiscalCodeLength = 16;
    // Space between the head-office button and the table.
    static constexpr int kButtonGap = 8;

    explicit MasterViewController(QWidget* parent = nullptr);
    ~MasterViewController() override;

    // ---- Outlets ------------------------------------------------------------------------------
    QPointer<QListWidget> tableView;
    QPointer<QLineEdit> searchBar;
    QPointer<QPushButton> btSearchOnHQ;
    // The table's top offset: 0 while the head-office button is hidden.
    int tvTopConstraint = 0;

    // ---- State --------------------------------------------------------------------------------
    bool searchActive = false;
    DelegatePointer<MasterViewControllerDelegate> delegate;
    bool isSlideButtonEnabled = true;
    bool lastRequestReturnData = true;

    void setDelegateObject(QObject* object);
    QObject* delegateObject() const { return delegateObject_; }

    // ---- Actions ------------------------------------------------------------------------------
    void insertNewObject();
    void btSearchOnHQ_Click();
    void filteredContactsWithSearchText(const std::optional<QString>& text);
    // The search bar's cancel button.
    void searchBarCancelButtonClicked();
    // A tap on row `row`.
    void didSelectRow(int row);

    // The delayed typed search, and its text; firePendingSearch() runs it now (tests).
    QTimer* typingTimer() const { return typingTimer_; }
    bool firePendingSearch();
    QPushButton* searchCancelButton() const { return searchCancel_; }

    // A row's title and subtitle as the table shows them.
    static QString rowTitle(const Contact& contact);
    static QString rowSubtitle(const Contact& contact);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void setEditing(bool editing, bool animated) override;

private:
    // The search bar's text as it stands; none when it is empty.
    std::optional<QString> searchText() const;
    void searchContacts(int pageSize, int skip, const std::optional<QString>& text);
    // The completion of every customer search of this screen.
    void refreshList(std::optional<bool> result, const std::optional<QString>& text, int skip, int asked);
    void copyFromHeadOffice(const QString& fiscalCode);
    void reloadData();
    // Asks for the next page once the last row is on screen.
    void pageWhenLastRowShows();
    void searchBarDidBeginEditing();
    void searchBarSearchButtonClicked();
    void showSearchOnHQButton();
    void hideSearchOnHQButton();
    void openDashboard(const std::shared_ptr<Contact>& contact);
    void askToDownload(const std::shared_ptr<Contact>& contact);
    void openEditor(const QString& identifier);

    QPointer<QObject> delegateObject_;
    QPushButton* searchCancel_ = nullptr;
    QWidget* tableArea_ = nullptr;
    QTimer* typingTimer_ = nullptr;
    QString pendingText_;
    // The skip of the page asked for last, so that the same page is not asked twice.
    int pageAskedAt_ = -1;
    // Fiscal codes the head office has already copied for a typed text: no second copy.
    QSet<QString> copiedFiscalCodes_;
};
