// The customer list against the fake back office: the typed search and its pause, paging, the
// automatic head-office copy of a fiscal code, the head-office search, the rows and what a tap
// on one does, and adding a customer.
#include "CustomersTestSupport.h"
#include "TestRegistry.h"

#include "platform/BarButtonItem.h"
#include "platform/NavigationItem.h"

#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QUrlQuery>

using namespace customers_testing;

namespace {
// Stands in for the customer dashboards, which keep the customer they were given.
class StubDashboard : public ViewController
{
    Q_OBJECT
    Q_PROPERTY(std::shared_ptr<Contact> contact MEMBER contact)
public:
    // Compared by pointer with the first customer of the shared list, to show that the dashboard
    // received the tapped one.
    std::shared_ptr<Contact> contact;
};

// Receives the customer tapped on the list used as a picker.
class RecordingPicker : public QObject, public MasterViewControllerDelegate
{
    Q_OBJECT
public:
    // Kept across tests with picker_, so init empties it.
    QList<std::shared_ptr<Contact>> chosen;
    void contactSelected(std::shared_ptr<Contact> contact) override { chosen.append(contact); }
};

// A query value of a list request ("$skip", "$top", "$filter"), decoded.
QString listQueryValue(const FakeHttpServer::Request& request, const QString& key)
{
    // Without a '?' the mark is -1 and the whole target is parsed as a query; the key is not found
    // in it and the result is empty. An empty "$skip" then reads as 0, the first page.
    const qsizetype mark = request.target.indexOf('?');
    const QUrlQuery query(QString::fromUtf8(request.target.mid(mark + 1)));
    // Full decoding turns percent escapes back into characters, so the tests can compare filters
    // with plain quotes.
    return query.queryItemValue(key, QUrl::FullyDecoded);
}
}

// Each test pushes the list into a new world, drives it by typing, scrolling or tapping, and
// compares the requests the server recorded. What the customer list answers comes from page_,
// which a test replaces before it opens the list.
class MasterViewControllerTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    std::unique_ptr<CustomersWorld> world_;
    // The list lives in the navigation of world_. A QPointer becomes null when the list is
    // destroyed, so nothing stale is left after cleanup.
    QPointer<MasterViewController> list_;
    RecordingPicker picker_;
    // What the Contacts list answers: given the skip and the $filter, the page.
    std::function<QJsonArray(int skip, const QString& filter)> page_;

    // The list pushed as the main menu shows it (or as a picker), after its first search.
    MasterViewController* openList(bool asPicker = false)
    {
        world_ = std::make_unique<CustomersWorld>();
        auto* list = Storyboard::instantiate<MasterViewController>(QStringLiteral("Main"), QStringLiteral("contactsViewController"));
        if (asPicker) {
            // The delegate is set by property name and passed as a QObject pointer, so the variant
            // must hold exactly that type and not RecordingPicker.
            list->setProperty("delegate", QVariant::fromValue<QObject*>(&picker_));
            list->setProperty("isSlideButtonEnabled", false);
        }
        push(world_->navigation(), list);
        list_ = list;
        // Opening makes one search by itself. Every later count includes it, so the first typed
        // search is number 2.
        waitForSearches(1);
        return list;
    }

    // Matches the path exactly, without the query, and keeps the server's order, so last() is the
    // newest request.
    QList<FakeHttpServer::Request> requestsTo(const QByteArray& path) const
    {
        QList<FakeHttpServer::Request> found;
        for (const auto& request : server_.requests()) {
            if (request.path == path)
                found << request;
        }
        return found;
    }

    // Waits until `count` list searches have been answered and drawn.
    void waitForSearches(int count)
    {
        // The count is a total, not an increase, and must be met exactly: one search too many
        // fails as well. A timeout leaves only this helper; the failure is recorded, but the
        // calling test goes on.
        QTRY_COMPARE(requestsTo(contactsPath).size(), count);
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        flushEvents();
    }

    // Texts are returned untrimmed, since the name test depends on leading and trailing spaces.
    QStringList rowTitles() const
    {
        QStringList titles;
        for (int row = 0; row < list_->tableView->count(); ++row)
            titles << list_->tableView->item(row)->text();
        return titles;
    }

    // Only types. The search waits for the typing pause, which the tests end with
    // firePendingSearch instead of sitting it out.
    void typeSearch(const QString& text)
    {
        typeInto(list_->searchBar, text);
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerCustomerScreens();
        // One stub class serves both dashboards; aTappedRow tells them apart by
        // storyboardIdentifier.
        Storyboard::registerScreen<StubDashboard>(QStringLiteral("Main"), QStringLiteral("detailViewController"));
        Storyboard::registerScreen<StubDashboard>(QStringLiteral("Main"), QStringLiteral("LegalPersonDetailViewController"));
    }

    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("1"), QStringLiteral("1"));
        signInStore();
        AlertRecorder::instance().clear();
        picker_.chosen.clear();
        // By default there are three customers and nothing after them, so a test that does not
        // care about paging gets a short, finished list.
        page_ = [](int skip, const QString&) { return skip == 0 ? contactsNumbered(1, 3) : QJsonArray(); };
        // The handler calls page_ when a request arrives, so replacing page_ changes the answers
        // without registering a new handler.
        server_.onRequest([](const FakeHttpServer::Request& request) { return request.path == contactsPath; },
                          [this](const FakeHttpServer::Request& request) {
                              return Reply::json(200, listReply(page_(listQueryValue(request, "$skip").toInt(),
                                                                      listQueryValue(request, "$filter"))));
                          });
    }

    void cleanup()
    {
        world_.reset();
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
    }

    // Covers the pause, the apostrophe and the first page's range in a single search.
    void typingSearchesOnceAfterThePauseWithPlainApostrophes()
    {
        openList();
        // A typographic apostrophe is typed. The filter must carry the plain one, doubled as an
        // OData string literal needs it: D’Amico becomes 'D''Amico'.
        typeSearch(QStringLiteral("D") + QChar(0x2019) + QStringLiteral("Am"));
        QVERIFY(list_->typingTimer()->isActive());
        // The pause is two seconds, started by the typing and still running when the next keys
        // arrive.
        QCOMPARE(list_->typingTimer()->interval(), 2000);
        QTest::keyClicks(list_->searchBar, QStringLiteral("ico"));
        // Nothing is asked while the user types.
        QTest::qWait(50);
        // 50 ms is far inside the pause, so the only request is the one from opening the list.
        QCOMPARE(requestsTo(contactsPath).size(), 1);
        // Returns true when a typed search was waiting and has now been started. The same call at
        // the end gives false, because nothing waits any more.
        QVERIFY(list_->firePendingSearch());
        waitForSearches(2);
        const FakeHttpServer::Request search = requestsTo(contactsPath).last();
        QVERIFY2(listQueryValue(search, "$filter").startsWith(QStringLiteral("((substringof('D''Amico',concat(")),
                 qPrintable(listQueryValue(search, "$filter")));
        QCOMPARE(listQueryValue(search, "$top"), QStringLiteral("100"));
        QCOMPARE(listQueryValue(search, "$skip"), QStringLiteral("0"));
        QVERIFY(!list_->firePendingSearch());
    }

    // The first page asks for 100 rows and the following ones for 20, each skipping the rows
    // already there. With 100 and then 20 rows the requests are 100/0, 20/100 and 20/120, the last
    // one empty.
    void pagesOfAHundredThenTwenty_data()
    {
        QTest::addColumn<int>("firstPage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("secondPage");
        QTest::addColumn<QStringList>("pages"); // "$top/$skip" of every list request
        QTest::newRow("100 rows: the last row asks for 20 more after them")
            << 100 << "" << 20 << QStringList{"100/0", "20/100", "20/120"};
        QTest::newRow("99 rows: nothing more") << 99 << "" << 0 << QStringList{"100/0"};
        QTest::newRow("without a text an empty page stops the paging")
            << 100 << "" << 0 << QStringList{"100/0", "20/100"};
        // The first 100/0 is the opening search, the second the typed one. The next page brings 5
        // rows where 20 were asked for, and paging ends without another request.
        QTest::newRow("a searched text stops on a page shorter than asked")
            << 100 << "Cognome" << 5 << QStringList{"100/0", "100/0", "20/100"};
    }
    void pagesOfAHundredThenTwenty()
    {
        QFETCH(int, firstPage);
        QFETCH(QString, text);
        QFETCH(int, secondPage);
        QFETCH(QStringList, pages);
        page_ = [firstPage, secondPage](int skip, const QString&) {
            if (skip == 0)
                return contactsNumbered(1, firstPage);
            // After the second page, nothing more.
            return skip == 100 ? contactsNumbered(1000, secondPage) : QJsonArray();
        };
        openList();
        if (!text.isEmpty()) {
            typeSearch(text);
            QVERIFY(list_->firePendingSearch());
            waitForSearches(2);
        }
        // The user scrolls to the last row, and again once more rows have come.
        for (int scroll = 0; scroll < 3; ++scroll) {
            list_->tableView->scrollToBottom();
            // Gives the scroll time to start a request; without it the overlay count could still
            // be 0 from before and the wait below would end too early.
            QTest::qWait(100);
            QTRY_COMPARE(ProgressOverlay::current().count(), 0);
            flushEvents();
        }
        QStringList asked;
        for (const auto& request : requestsTo(contactsPath))
            asked << listQueryValue(request, "$top") + QLatin1Char('/') + listQueryValue(request, "$skip");
        // Compares the whole sequence, so a repeated page fails as much as a missing one.
        QCOMPARE(asked, pages);
        // The table and the shared list of customers must not drift apart, as rows are matched to
        // customers by position.
        QCOMPARE(list_->tableView->count(), int(StateController::shared()._contacts.size()));
    }

    // The chain runs only for exactly 16 characters, hence the rows with 15 and 17, and only when
    // the store finds nobody. Each later step needs a yes from the one before: the check digit,
    // then the copy, then one more search.
    void aFullFiscalCodeThatFindsNobodyIsCopiedFromTheHeadOffice_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("inTheStore");
        QTest::addColumn<QByteArray>("checkDigit");
        QTest::addColumn<QByteArray>("copied");
        QTest::addColumn<bool>("foundAfterCopy");
        QTest::addColumn<QStringList>("asked");
        // The first Contacts request comes from opening the list, the second from the typed code,
        // and the last one follows the copy.
        const QStringList copyAndSearch{"GET Contacts", "GET Contacts", "GET ValidateFiscalCodeCheckDigit",
                                        "GET DownloadContactFromCentralDB", "GET Contacts"};
        QTest::newRow("16 characters, nobody: checked, copied, searched again")
            << "RSSMRA80A01H501U" << false << QByteArray("true") << QByteArray("true") << true << copyAndSearch;
        // The search after the copy finds nobody again, which would meet the starting condition
        // once more. The expected list ends there, so the chain must not start over.
        QTest::newRow("copied but still nobody: no second copy")
            << "RSSMRA80A01H501U" << false << QByteArray("true") << QByteArray("true") << false << copyAndSearch;
        QTest::newRow("15 characters: nothing more")
            << "RSSMRA80A01H501" << false << QByteArray("true") << QByteArray("true") << true
            << QStringList{"GET Contacts", "GET Contacts"};
        QTest::newRow("17 characters: nothing more")
            << "RSSMRA80A01H501UX" << false << QByteArray("true") << QByteArray("true") << true
            << QStringList{"GET Contacts", "GET Contacts"};
        QTest::newRow("16 characters found in the store: nothing more")
            << "RSSMRA80A01H501U" << true << QByteArray("true") << QByteArray("true") << true
            << QStringList{"GET Contacts", "GET Contacts"};
        QTest::newRow("a wrong check digit ends the chain")
            << "RSSMRA80A01H501X" << false << QByteArray("false") << QByteArray("true") << true
            << QStringList{"GET Contacts", "GET Contacts", "GET ValidateFiscalCodeCheckDigit"};
        QTest::newRow("the head office does not copy: the chain ends")
            << "RSSMRA80A01H501U" << false << QByteArray("true") << QByteArray("false") << true
            << QStringList{"GET Contacts", "GET Contacts", "GET ValidateFiscalCodeCheckDigit",
                           "GET DownloadContactFromCentralDB"};
    }
    void aFullFiscalCodeThatFindsNobodyIsCopiedFromTheHeadOffice()
    {
        QFETCH(QString, typed);
        QFETCH(bool, inTheStore);
        QFETCH(QByteArray, checkDigit);
        QFETCH(QByteArray, copied);
        QFETCH(bool, foundAfterCopy);
        QFETCH(QStringList, asked);
        // Set by the download handler and read by page_, so the customer can appear only after the
        // copy, as in a real store.
        bool copiedYet = false;
        page_ = [&](int, const QString& filter) {
            // An empty filter is the opening search, which always finds two customers and so never
            // starts the chain.
            if (filter.isEmpty())
                return contactsNumbered(1, 2);
            // Read as found in the store, or copied and meant to be found afterwards. With
            // neither, the page is empty.
            return inTheStore || (copiedYet && foundAfterCopy) ? contactsNumbered(50, 1) : QJsonArray();
        };
        server_.on("GET", odataPath + "ValidateFiscalCodeCheckDigit", Reply::json(200, "{\"value\":" + checkDigit + "}"));
        // A handler instead of a fixed reply, because answering must also set copiedYet.
        server_.onRequest([](const FakeHttpServer::Request& r) { return r.path == odataPath + "DownloadContactFromCentralDB"; },
                          [&](const FakeHttpServer::Request&) {
                              copiedYet = copied == "true";
                              return Reply::json(200, "{\"value\":" + copied + "}");
                          });
        openList();
        typeSearch(typed);
        QVERIFY(list_->firePendingSearch());
        // The chain is several requests in a row, and in some rows the point is that nothing more
        // comes, so time passes before the overlay is checked.
        QTest::qWait(300);
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        QCOMPARE(askedPaths(server_), asked);
        // No outcome of the automatic copy is announced, not even a wrong check digit or a refused
        // copy.
        QCOMPARE(AlertRecorder::instance().count(), 0);
        // The same code typed again asks the head office no more once it has copied.
        if (copiedYet && !foundAfterCopy) {
            // Forgets the earlier requests, so the comparison below sees only what the repeat
            // asks.
            server_.clear();
            QVERIFY(!list_->firePendingSearch());
            // Called directly, as no typed search is waiting. One Contacts request and no check
            // digit request shows that the code is remembered.
            list_->filteredContactsWithSearchText(typed);
            QTest::qWait(300);
            QTRY_COMPARE(ProgressOverlay::current().count(), 0);
            QCOMPARE(askedPaths(server_), QStringList{"GET Contacts"});
        }
    }

    void theHeadOfficeButtonShowsWhileSearchingWhereTheStoreAllowsIt_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::newRow("allowed") << true;
        QTest::newRow("not allowed") << false;
    }
    void theHeadOfficeButtonShowsWhileSearchingWhereTheStoreAllowsIt()
    {
        QFETCH(bool, allowed);
        // Signs in again over the sign-in made by init, before the list opens, so the list is
        // built with this setting.
        signInStore([allowed](StoreSetup_Result& setup) { setup.isSearchContactOnHQEnabled = allowed; });
        openList();
        QVERIFY(list_->btSearchOnHQ->isHidden());
        QCOMPARE(list_->tvTopConstraint, 0);
        // Focus alone starts the searching state; no text is needed for the button and Cancel to
        // appear.
        list_->searchBar->setFocus(Qt::MouseFocusReason);
        QVERIFY(list_->searchActive);
        QVERIFY(list_->searchCancelButton()->isVisible());
        QCOMPARE(list_->btSearchOnHQ->isVisible(), allowed);
        // The table moves down by the button's height plus 8, so a button 32 high gives 40. Where
        // the button is not allowed the table stays at 0.
        QCOMPARE(list_->tvTopConstraint, allowed ? list_->btSearchOnHQ->sizeHint().height() + 8 : 0);
        // Cancel: no text, no button, the whole list again.
        QTest::keyClicks(list_->searchBar, QStringLiteral("Ros"));
        // Cancel comes while the search for "Ros" still waits, so it must also stop the timer.
        QVERIFY(clickButton(list_, QStringLiteral("searchBarCancelButton")));
        QVERIFY(!list_->searchActive);
        QVERIFY(list_->btSearchOnHQ->isHidden());
        QCOMPARE(list_->tvTopConstraint, 0);
        QCOMPARE(list_->searchBar->text(), QString());
        QVERIFY(!list_->typingTimer()->isActive());
        waitForSearches(2);
        // The second search has no filter: it comes from cancelling and not from the typed text.
        QCOMPARE(listQueryValue(requestsTo(contactsPath).last(), "$filter"), QString());
    }

    // The alert column holds a text key, and an empty one means no alert. Without a text the two
    // rows already there stay. Every failure leaves an empty table, as does finding nobody.
    void theHeadOfficeSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<int>("rows");
        QTest::newRow("no text: nothing asked") << "" << Reply::json(200, "{}") << "EnterSearchString" << 2;
        QTest::newRow("found two") << "O'Neil" << Reply::json(200, listReply(contactsNumbered(70, 2))) << "" << 2;
        QTest::newRow("found nobody") << "O'Neil" << Reply::json(200, listReply({})) << "NoContactFound" << 0;
        QTest::newRow("HTTP 500") << "O'Neil" << Reply::json(500, "{}") << "CouldNotSearchTheContactInHQ" << 0;
        // A 200 without the list counts as a failure, unlike a 200 with an empty list, which means
        // that nobody was found.
        QTest::newRow("a body without a list") << "O'Neil" << Reply::json(200, "{\"odata.metadata\":\"m\"}")
                                               << "CouldNotSearchTheContactInHQ" << 0;
        QTest::newRow("no answer") << "O'Neil" << Reply::closeWithoutAnswer() << "CouldNotSearchTheContactInHQ" << 0;
    }
    void theHeadOfficeSearch()
    {
        QFETCH(QString, text);
        QFETCH(Reply, reply);
        QFETCH(QString, alert);
        QFETCH(int, rows);
        signInStore([](StoreSetup_Result& setup) { setup.isSearchContactOnHQEnabled = true; });
        // Two ordinary customers, so that the row without a text can show them still in place.
        page_ = [](int, const QString&) { return contactsNumbered(1, 2); };
        server_.on("GET", odataPath + "SearchContactOnCentralDB", reply);
        openList();
        list_->searchBar->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(list_->searchBar, text);
        QVERIFY(clickButton(list_, QStringLiteral("btSearchOnHQ")));
        // The button cancels the typed search that was waiting.
        QVERIFY(!list_->typingTimer()->isActive());
        // With a text the request must go out before the overlay is checked, or a count of 0 could
        // mean that nothing had started yet. The limit is longer than usual, which leaves room for
        // the row whose connection closes without an answer.
        if (!text.isEmpty())
            QVERIFY(server_.waitForRequestTo(odataPath + "SearchContactOnCentralDB", 15000));
        QTRY_COMPARE_WITH_TIMEOUT(ProgressOverlay::current().count(), 0, 15000);
        QTest::qWait(50);
        QCOMPARE(AlertRecorder::instance().last().message, alert.isEmpty() ? QString() : localized(alert));
        QCOMPARE(list_->tableView->count(), rows);
        // With no text the head office is not asked. Otherwise lastRequestReturnData ends up false
        // whatever the answer was, even with two customers found.
        if (text.isEmpty())
            QVERIFY(requestsTo(odataPath + "SearchContactOnCentralDB").isEmpty());
        else
            QVERIFY(!list_->lastRequestReturnData);
    }

    void rowsShowTheNameAsTheCustomerKindHasIt()
    {
        page_ = [](int, const QString&) {
            return QJsonArray{contactJson(1, "Ottica Rossi srl", "Mario Rossi", true), contactJson(2, "Anna", "Bianchi"),
                              contactJson(3, "", "Verdi"), contactJson(4, "Luca", "")};
        };
        openList();
        // A company shows its first name field alone, a person the surname and then the first
        // name. The separating space stays when one half is missing, hence "Verdi " and " Luca".
        QCOMPARE(rowTitles(), (QStringList{"Ottica Rossi srl", "Bianchi Anna", "Verdi ", " Luca"}));
        QCOMPARE(list_->tableView->item(1)->data(Qt::UserRole + 1).toString(), QStringLiteral("Milano"));
        // The company's row leaves this second text empty, while the person's row above has one.
        QCOMPARE(list_->tableView->item(0)->data(Qt::UserRole + 1).toString(), QString());
    }

    void aFailedSearchKeepsTheListAndSaysSo()
    {
        openList();
        QCOMPARE(list_->tableView->count(), 3);
        // Set only after the list has opened with its three rows, so the failure hits the typed
        // search alone.
        server_.on("GET", contactsPath, Reply::json(500, "{}"));
        typeSearch(QStringLiteral("x"));
        QVERIFY(list_->firePendingSearch());
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);
        QCOMPARE(AlertRecorder::instance().last().title, localized(QStringLiteral("No network connection!")));
        QCOMPARE(list_->tableView->count(), 3);
        // The flag keeps the value from the last good search; a failure neither empties the list
        // nor marks it as finished.
        QVERIFY(list_->lastRequestReturnData);
    }

    void aTappedRow_data()
    {
        QTest::addColumn<bool>("asPicker");
        QTest::addColumn<bool>("company");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("a person opens its dashboard") << false << false << "pushed detailViewController";
        QTest::newRow("a company opens its dashboard") << false << true << "pushed LegalPersonDetailViewController";
        QTest::newRow("picker: a person goes to the delegate") << true << false << "chosen";
        QTest::newRow("picker: a company goes to the delegate") << true << true << "chosen";
    }
    // The result is gathered into one string, so a failed comparison shows what happened instead:
    // "?" for another customer, "without it" for a dashboard with the wrong one, and an empty text
    // when neither screen nor delegate was reached.
    void aTappedRow()
    {
        QFETCH(bool, asPicker);
        QFETCH(bool, company);
        QFETCH(QString, outcome);
        page_ = [company](int, const QString&) { return QJsonArray{contactJson(7, "Ottica", "Rossi", company)}; };
        openList(asPicker);
        QVERIFY(tapRow(list_->tableView, 0));
        flushEvents();
        QString happened;
        // The delegate is looked at first, then the top screen. In the picker rows the later check
        // that the list is still on top rules out a push as well.
        if (!picker_.chosen.isEmpty())
            happened = picker_.chosen.first()->ContactId == StateController::shared()._contacts.first()->ContactId ? "chosen" : "?";
        else if (auto* dashboard = qobject_cast<StubDashboard*>(world_->top()))
            happened = QStringLiteral("pushed ") + dashboard->storyboardIdentifier()
                + (dashboard->contact == StateController::shared()._contacts.first() ? QString() : QStringLiteral(" without it"));
        QCOMPARE(happened, outcome);
        // A picker stays as it is: on screen, its row still chosen.
        if (asPicker) {
            QCOMPARE(world_->top(), list_.data());
            QCOMPARE(list_->tableView->selectedItems().size(), 1);
        }
    }

    // Yes leads to the copy and, if the back office agrees, to a new search. A picker gets the
    // same course: the customer is copied but not passed to the delegate. A refusal ends with an
    // alert and no search.
    void aHeadOfficeRowAsksBeforeCopying_data()
    {
        QTest::addColumn<bool>("asPicker");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QByteArray>("copied");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QString>("alert");
        QTest::newRow("No: nothing asked") << false << "No" << QByteArray("true") << QStringList{} << "";
        QTest::newRow("Yes: copied and searched again")
            << false << "Yes" << QByteArray("true") << QStringList{"GET DownloadContactByContactId", "GET Contacts"} << "";
        QTest::newRow("Yes, in a picker: copied, never handed over")
            << true << "Yes" << QByteArray("true") << QStringList{"GET DownloadContactByContactId", "GET Contacts"} << "";
        QTest::newRow("Yes, refused") << false << "Yes" << QByteArray("false")
                                      << QStringList{"GET DownloadContactByContactId"} << "CouldNotDownloadContact";
    }
    void aHeadOfficeRowAsksBeforeCopying()
    {
        QFETCH(bool, asPicker);
        QFETCH(QString, answer);
        QFETCH(QByteArray, copied);
        QFETCH(QStringList, asked);
        QFETCH(QString, alert);
        signInStore([](StoreSetup_Result& setup) { setup.isSearchContactOnHQEnabled = true; });
        QJsonObject headOffice = contactJson(9, "Anna", "Neri");
        // Added so that the question has a fiscal code to show under the name.
        headOffice.insert("FiscalCode", "NRENNA80A41F205X");
        server_.on("GET", odataPath + "SearchContactOnCentralDB", Reply::json(200, listReply({headOffice})));
        server_.on("GET", odataPath + "DownloadContactByContactId", Reply::json(200, "{\"value\":" + copied + "}"));
        openList(asPicker);
        list_->searchBar->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(list_->searchBar, QStringLiteral("Neri"));
        QVERIFY(clickButton(list_, QStringLiteral("btSearchOnHQ")));
        QTRY_COMPARE(list_->tableView->count(), 1);
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        // Opening and searching have made requests of their own; after this only those caused by
        // the answer are counted.
        server_.clear();
        // Selects the row through the list's own method instead of a tap on the table; the
        // question is there as soon as the call returns.
        list_->didSelectRow(0);
        const AlertRecorder::Entry question = AlertRecorder::instance().last();
        QCOMPARE(question.title, QStringLiteral("Brevan"));
        QVERIFY2(question.message.contains(QStringLiteral("Anna Neri\nNRENNA80A41F205X")), qPrintable(question.message));
        QCOMPARE(question.actionTitles, (QStringList{"Yes", "No"}));
        QVERIFY(AlertRecorder::instance().tap(answer));
        // Time for a request to start, which matters most for the No row, where none may come.
        QTest::qWait(200);
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        QCOMPARE(askedPaths(server_), asked);
        // Where no alert is expected, the newest entry must still be the question itself.
        QCOMPARE(AlertRecorder::instance().last().message, alert.isEmpty() ? question.message : localized(alert));
        QVERIFY(picker_.chosen.isEmpty());
        // The row does not stay selected, whatever the answer, unlike the ordinary picker row in
        // aTappedRow.
        QCOMPARE(list_->tableView->selectedItems().size(), 0);
    }

    // Cancel expects the list's own identifier, meaning that no editor was pushed.
    void addingACustomerOpensTheChosenEditor_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("editor");
        QTest::newRow("a person") << "Individual Person" << "editViewController";
        QTest::newRow("a company") << "Legal Person" << "EditLegalPersonViewController";
        QTest::newRow("cancel") << "Cancel" << "contactsViewController";
    }
    void addingACustomerOpensTheChosenEditor()
    {
        QFETCH(QString, choice);
        QFETCH(QString, editor);
        openList();
        QVERIFY(list_->navigationItem()->rightBarButtonItem());
        // Triggers the bar button's action directly; the question it raises is read from the
        // recorder.
        list_->navigationItem()->rightBarButtonItem()->trigger();
        const AlertRecorder::Entry asked = AlertRecorder::instance().last();
        QCOMPARE(asked.title, QStringLiteral("Add new contact"));
        QCOMPARE(asked.message, QString());
        QCOMPARE(asked.style, AlertController::Style::Alert);
        QCOMPARE(asked.actionTitles, (QStringList{"Individual Person", "Legal Person", "Cancel"}));
        QVERIFY(AlertRecorder::instance().tap(choice));
        flushEvents();
        QCOMPARE(world_->top()->storyboardIdentifier(), editor);
        // For Cancel the top screen is the list, the cast gives null and these checks are skipped.
        // For both editors the customer must exist already, yet be empty and marked as new.
        if (auto* opened = qobject_cast<ContactEditorViewController*>(world_->top())) {
            QVERIFY(opened->isNew);
            QVERIFY(opened->contact);
            QCOMPARE(opened->contact->FirstName, QString());
            QCOMPARE(opened->title(), QStringLiteral("New"));
        }
    }

    // The counterpart of addingACustomerOpensTheChosenEditor, which finds the button when the list
    // is opened from the menu.
    void asAPickerItHasNoAddButton()
    {
        openList(true);
        QVERIFY(!list_->navigationItem()->rightBarButtonItem());
    }
};

// The generated moc code is included below because the Q_OBJECT classes are declared in this
// source and not in a header.
BREVAN_TEST(MasterViewControllerTests)
#include "MasterViewControllerTests.moc"
