/*
 * Drives the popup selector and its second level against a fake HTTP server and checks what is
 * requested, what is shown and what goes back to the opener. A test registers its replies, calls
 * open() to present the picker in a NavigationController on a host screen, acts on it, then reads
 * the result from the request log, the recorded callback calls or the recorded alerts. Server,
 * host and window are rebuilt around each test, so replies have to be registered inside the test,
 * ahead of the action that asks for them.
 */
#include "AlertRecorder.h"
#include "GuiTestHelpers.h"
#include "TestRegistry.h"
#include "../backoffice/BackOfficeTestSupport.h"

#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Storyboard.h"
#include "platform/Window.h"
#include "records/CatalogueLookupRecords.h"
#include "records/PrescriberRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/WorkOrderViews.h"
#include "ui/PopupSelectorChildViewController.h"
#include "ui/PopupSelectorViewController.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace testing_support;
using namespace backoffice_testing;

namespace {
// Sets nothing but the name; a test that needs an id assigns it afterwards, and one that leaves it
// out gets the record type's default.
template <class Record>
std::shared_ptr<Record> named(const QString& name)
{
    auto record = std::make_shared<Record>();
    record->name = name;
    return record;
}

// Turns a PickerObject into prefixed text, so one string comparison checks both the kind and the
// value: a record named Rossi gives "record:Rossi", the string Acme gives "text:Acme" and the
// number 9 gives "number:9".
QString selectionText(const PickerObject& object)
{
    // get_if yields a pointer to the shared_ptr, hence the two dereferences. A null record gives
    // just "record:" instead of crashing.
    if (const auto* record = std::get_if<std::shared_ptr<INameable>>(&object))
        return QStringLiteral("record:") + (*record ? (*record)->displayName() : QString());
    if (const auto* text = std::get_if<QString>(&object))
        return QStringLiteral("text:") + *text;
    if (const auto* number = std::get_if<qint64>(&object))
        return QStringLiteral("number:%1").arg(*number);
    // The other alternatives have been ruled out, so a type_index is expected here; std::get
    // throws if the variant holds anything else.
    const auto& type = std::get<std::type_index>(object);
    if (type == std::type_index(typeid(Company)))
        return QStringLiteral("type:Company");
    if (type == std::type_index(typeid(Material)))
        return QStringLiteral("type:Material");
    return QStringLiteral("type:other");
}

// "none" stands for a parent that was not given at all, which no prefixed text from
// selectionText() can equal.
QString parentText(const std::optional<PickerObject>& parent)
{
    return parent ? selectionText(*parent) : QStringLiteral("none");
}

// Used as the starting rows for other types too. Tests tell from "Spring" staying or disappearing
// whether a reply replaced the list.
NameableList oneSeason()
{
    return {named<Season>(QStringLiteral("Spring"))};
}
}

// QtTest runs the private slots as tests, and repeats a test that has a _data partner once for
// each row of that table.
class PopupSelectorTests : public QObject
{
    Q_OBJECT
private:
    // One run of itemSelectedCallback, turned into text on the spot. pickerOpen holds whether the
    // host was still presenting at that moment, which separates "callback, then close" from
    // "close, then callback".
    struct Call
    {
        QString selection;
        QString parent;
        bool pickerOpen = false;
    };

    std::unique_ptr<FakeHttpServer> server_;
    // Created by init() and handed to showInWindow(). cleanup() resets the window and does not
    // delete the host itself.
    ViewController* host_ = nullptr;
    std::unique_ptr<Window> window_;
    QList<Call> calls_;

    // Sets the picker up completely before presenting it and flushes events before returning, so
    // callers can click and type straight away. The type string picks the entity, filters and
    // prompts the tests expect; rows is only the starting list.
    PopupSelectorViewController* open(const QString& type, const NameableList& rows, bool withCallback = true,
                                      std::optional<PickerObject> parent = std::nullopt, bool addShown = false)
    {
        auto* picker = Storyboard::instantiate<PopupSelectorViewController>(QStringLiteral("Main"), QStringLiteral("popupSelectorViewController"));
        picker->shouldBeSearchBarHidden = false;
        // The picker's flag says hidden while the parameter says shown, hence the negation.
        picker->shouldBeAddButtonHidden = !addShown;
        // Without a callback the member is left unset, which is the case chosenRow() needs for its
        // last row.
        if (withCallback) {
            // The lambda's parent hides the parameter of open(). What gets recorded is the parent
            // the picker hands over, which may differ: the supplier row of addNew() opens with 9
            // and expects "type:Company".
            picker->itemSelectedCallback = [this](const PickerObject& selection, const std::optional<PickerObject>& parent) {
                calls_.append({selectionText(selection), parentText(parent), host_->presentedViewController() != nullptr});
            };
        }
        picker->dataSource = rows;
        picker->dataSourceType = type;
        picker->parentItem = parent;
        picker->dataSourceURL = hostOf(*server_);
        picker->setTitle(type);
        // The second level is a further controller on this NavigationController, so the tests
        // detect it by the stack growing from 1 to 2.
        host_->present(new NavigationController(picker), true);
        flushEvents();
        return picker;
    }
    bool pickerOpen() const { return host_->presentedViewController() != nullptr; }
    // Null once the picker has closed, so tests use it only while something is presented.
    NavigationController* navigation() const { return qobject_cast<NavigationController*>(host_->presentedViewController()); }
    // The requests received, decoded, after the OData base.
    QStringList searches() const
    {
        QStringList targets;
        const QList<FakeHttpServer::Request> requests = server_->requests();
        // The prefix is cut by length and not checked, so targets are taken to start with
        // odataPath. Decoding lets the expected strings be written with plain spaces and quotes.
        for (const auto& request : requests)
            targets.append(QUrl::fromPercentEncoding(request.target.mid(odataPath.size())));
        return targets;
    }
    // rows is the inside of the JSON array: objects separated by commas, without brackets. The
    // path is registered without a query and the tests count on it answering whatever filter
    // follows, as when a search for 'x' still gets "Classic".
    void replyList(const QByteArray& entity, const QByteArray& rows)
    {
        server_->on("GET", odataPath + entity, Reply::json(200, "{\"value\":[" + rows + "]}"));
    }

private Q_SLOTS:
    // Runs once, before the first init(), so this setup holds for the whole class.
    void initTestCase()
    {
        installUiTestSeams();
        registerPopupSelectorScreens();
    }
    // Runs before each test and each data row. The server comes first because useBackOffice()
    // needs its host.
    void init()
    {
        server_ = std::make_unique<FakeHttpServer>();
        // A request nobody registered gets a valid empty list, not an error, so a wrong entity
        // shows up as an empty table or in searches().
        server_->setFallback(Reply::json(200, R"({"value":[]})"));
        useBackOffice(hostOf(*server_));
        AlertRecorder::install();
        calls_.clear();
        host_ = new ViewController;
        window_ = showInWindow(host_);
    }
    // Also runs after a test that failed halfway. The window goes first and events are flushed
    // while the server still exists, so work left over from the screens does not meet a destroyed
    // server.
    void cleanup()
    {
        window_.reset();
        flushEvents();
        server_.reset();
        // The handler is static and outlives the picker. The one set in the frame line test
        // captures a local by reference, so it must not survive that test.
        PopupSelectorChildViewController::setProductLineHandler({});
    }

    void typingSearchesOnceWithTheLastTextAfterTheDelay()
    {
        replyList("Seasons", R"({"SeasonId":4,"Name":"Winter"})");
        PopupSelectorViewController* picker = open(QStringLiteral("Season"), oneSeason());
        grabToPng(window_.get(), QStringLiteral("popup_selector"));
        // Three separate key events change the text three times, yet only one request with the
        // full text may follow.
        QTest::keyClicks(picker->searchBar(), QStringLiteral("d'a"));
        QVERIFY(picker->searchTimer()->isActive());
        QCOMPARE(picker->searchTimer()->interval(), 2000);
        // The test does not sit out the 2000 ms. A short wait shows that nothing leaves early,
        // then firePendingSearch() runs the waiting search at once.
        QTest::qWait(50);
        QCOMPARE(server_->requests().size(), 0);
        QVERIFY(picker->firePendingSearch());
        QVERIFY(server_->waitForRequests(1));
        // The quote is doubled inside the OData literal.
        QCOMPARE(searches(), QStringList{QStringLiteral("Seasons?$orderby=Name&$filter = substringof('d''a',Name)")});
        QTRY_COMPARE(picker->rowTitles(), QStringList{QStringLiteral("Winter")});
        // Returns false because the search has already run, and the request count confirms that
        // nothing was sent twice.
        QVERIFY(!picker->firePendingSearch());
        QCOMPARE(server_->requests().size(), 1);
    }

    void emptiedOrCancelledSearch_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("sent"); // empty: nothing is sent
        // Deleting the text still searches, with an empty literal, while the cancel row below
        // drops the text filter altogether.
        QTest::newRow("season, text deleted") << "Season" << "delete" << "Seasons?$orderby=Name&$filter = substringof('',Name)";
        QTest::newRow("season, cancel button") << "Season" << "cancel" << "Seasons?$orderby=Name";
        // Cancelling removes only the text filter; the restriction that belongs to the type, Type
        // eq 'SUP', stays.
        QTest::newRow("supplier, cancel button") << "Supplier" << "cancel" << "Companies?$orderby=Name&$filter=Type eq 'SUP'";
        QTest::newRow("cities, typed") << "Cities" << "type" << "Cities?$orderby=Name&$filter = substringof('ab',Name)";
        // Unlike Season, Cities sends nothing for an empty text, whether deleted or cancelled, and
        // keeps its rows.
        QTest::newRow("cities, text deleted") << "Cities" << "delete" << "";
        QTest::newRow("cities, cancel button") << "Cities" << "cancel" << "";
        QTest::newRow("material, typed") << "Material" << "type" << "";
        // Colours are searched within a group, and open() sets no group id, so no request is
        // expected.
        QTest::newRow("colour without its group id") << "Color" << "type" << "";
    }
    void emptiedOrCancelledSearch()
    {
        QFETCH(QString, type);
        QFETCH(QString, action);
        QFETCH(QString, sent);
        PopupSelectorViewController* picker = open(type, oneSeason());
        // The cancel button appears only after the search bar takes focus, possibly a few events
        // later, hence the retrying check.
        picker->searchBar()->setFocus();
        QTRY_VERIFY(picker->searchCancelButton()->isVisible());
        picker->searchBar()->setText(QStringLiteral("ab"));
        if (action == QLatin1String("delete")) {
            picker->searchBar()->setText(QString());
            // True for Cities as well: a search was waiting, even though running it sends no
            // request.
            QVERIFY(picker->firePendingSearch());
        } else if (action == QLatin1String("cancel")) {
            // At once, without waiting for the delay.
            QVERIFY(clickButton(picker, QStringLiteral("searchCancelButton")));
            // Setting "ab" had started the timer. If it kept running, that abandoned search would
            // go out after the reset and replace the list.
            QVERIFY(!picker->searchTimer()->isActive());
            QCOMPARE(picker->searchBar()->text(), QString());
            QVERIFY(!picker->searchCancelButton()->isVisible());
        } else {
            QVERIFY(picker->firePendingSearch());
        }
        if (sent.isEmpty()) {
            // There is no event to wait for when nothing should happen, so a fixed pause gives a
            // stray request time to arrive.
            QTest::qWait(100);
            QCOMPARE(searches(), QStringList());
            QCOMPARE(picker->rowTitles(), QStringList{QStringLiteral("Spring")});
        } else {
            QVERIFY(server_->waitForRequests(1));
            // Comparing the whole list also proves that no search for "ab" went out before the
            // delete or cancel.
            QCOMPARE(searches(), QStringList{sent});
        }
    }

    void searchReply_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("entity");
        // A custom type can be a column only if it is known to Qt's meta-type system.
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QStringList>("rows");
        const Reply failed = Reply::withStatus(500);
        const QStringList kept{QStringLiteral("Spring")};
        QTest::newRow("stored list, failed: rows stay") << "Season" << QByteArray("Seasons") << failed << kept;
        QTest::newRow("stored list, empty: table empties") << "Season" << QByteArray("Seasons") << Reply::json(200, R"({"value":[]})") << QStringList();
        QTest::newRow("handed list, failed: rows stay") << "Supplier" << QByteArray("Companies") << failed << kept;
        QTest::newRow("handed list, found") << "Supplier" << QByteArray("Companies")
                                            << Reply::json(200, R"({"value":[{"CompanyId":2,"Name":"Acme"}]})") << QStringList{"Acme"};
        // The row title joins Code and Name, so S3 and Centro show as "S3 - Centro".
        QTest::newRow("stores on the given host") << "Store" << QByteArray("Stores")
                                                  << Reply::json(200, R"({"value":[{"StoreId":3,"Code":"S3","Name":"Centro"}]})")
                                                  << QStringList{"S3 - Centro"};
        // The role follows the underscore in the type. The server returns ann (OP) and bob (OM),
        // and the picker itself has to drop bob.
        QTest::newRow("users of one role") << "SecuritySystemUser_OP" << QByteArray("WSGetUserAndRole")
                                           << Reply::json(200, R"({"value":[{"UserName":"ann","RoleCode":"OP"},{"UserName":"bob","RoleCode":"OM"}]})")
                                           << QStringList{"ann"};
    }
    void searchReply()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, entity);
        QFETCH(Reply, reply);
        QFETCH(QStringList, rows);
        server_->on("GET", odataPath + entity, reply);
        PopupSelectorViewController* picker = open(type, oneSeason());
        // Called directly, so neither the search bar nor its timer plays a part here.
        picker->filterDataSourceWithSearchText(QStringLiteral("a"));
        QVERIFY(server_->waitForRequests(1));
        QTRY_COMPARE(picker->rowTitles(), rows);
        // Where the rows should stay, the check above passes at once, perhaps before the reply is
        // handled. Looking again after a pause is what proves the reply did not change them.
        QTest::qWait(50);
        QCOMPARE(picker->rowTitles(), rows);
        QVERIFY(pickerOpen());
        // A failed search stays silent: the rows are kept and no alert is raised.
        QCOMPARE(AlertRecorder::instance().count(), 0);
    }

    void chosenRow_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("withCallback");
        QTest::addColumn<bool>("openDuringCallback");
        QTest::addColumn<bool>("closed");
        QTest::newRow("general: callback, then close") << "Prescriber" << true << true << true;
        QTest::newRow("untyped picker") << "" << true << true << true;
        // This type reverses the usual order, so the callback finds the host no longer presenting
        // anything.
        QTest::newRow("discount causes: close, then callback") << "DiscountCauses" << true << false << true;
        // With no callback the click must not even close the picker.
        QTest::newRow("discount causes without callback: nothing") << "DiscountCauses" << false << false << false;
    }
    void chosenRow()
    {
        QFETCH(QString, type);
        QFETCH(bool, withCallback);
        QFETCH(bool, openDuringCallback);
        QFETCH(bool, closed);
        PopupSelectorViewController* picker = open(type, {named<Prescriber>(QStringLiteral("Rossi"))}, withCallback, qint64(9));
        QListWidget* table = picker->tableView();
        // visualItemRect() is in viewport coordinates, so the click has to go to the viewport and
        // not to the list widget.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(0)).center());
        flushEvents();
        QCOMPARE(pickerOpen(), !closed);
        if (!withCallback)
            return;
        QCOMPARE(calls_.size(), 1);
        QCOMPARE(calls_[0].selection, QStringLiteral("record:Rossi"));
        // The 9 given to open() comes back unchanged when an existing row is chosen.
        QCOMPARE(calls_[0].parent, QStringLiteral("number:9"));
        QCOMPARE(calls_[0].pickerOpen, openDuringCallback);
    }

    void addNew_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("openerParent");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("prompt"); // empty: the type has no prompt
        QTest::addColumn<QString>("parent");
        // The opener's parent 9 is replaced by the Company marker, while the prescriber row below
        // passes its 9 through.
        QTest::newRow("supplier: Company marker") << "Supplier" << true << "Acme" << "Insert the name of a new supplier" << "type:Company";
        // An empty name is accepted: the opener receives "text:" with nothing after it.
        QTest::newRow("material, empty name: Material marker") << "Material" << false << "" << "Insert the name of a new type of material" << "type:Material";
        QTest::newRow("prescriber keeps the opener's parent") << "Prescriber" << true << "Dr Neri" << "Insert the name of a new prescriber" << "number:9";
        QTest::newRow("prescriber without parent") << "Prescriber" << false << "Dr Neri" << "Insert the name of a new prescriber" << "none";
        QTest::newRow("user") << "SecuritySystemUser_OM" << false << "ann" << "Insert the name of a new user" << "none";
        QTest::newRow("document type: no prompt") << "DocumentType" << false << "" << "" << "";
    }
    void addNew()
    {
        QFETCH(QString, type);
        QFETCH(bool, openerParent);
        QFETCH(QString, typed);
        QFETCH(QString, prompt);
        QFETCH(QString, parent);
        // The explicit optional type is needed because the two arms of the conditional have no
        // common type otherwise.
        open(type, oneSeason(), true, openerParent ? std::optional<PickerObject>(qint64(9)) : std::nullopt, true);
        QVERIFY(clickButton(host_->presentedViewController(), QStringLiteral("addButton")));
        AlertRecorder& alerts = AlertRecorder::instance();
        // For a type without a prompt the button does nothing: no alert, and the picker stays
        // open.
        if (prompt.isEmpty()) {
            QCOMPARE(alerts.count(), 0);
            QVERIFY(pickerOpen());
            return;
        }
        QCOMPARE(alerts.count(), 1);
        QCOMPARE(alerts.last().title, QStringLiteral("Brevan"));
        QCOMPARE(alerts.last().message, prompt);
        QCOMPARE(alerts.last().actionTitles, (QStringList{"Apply", "Cancel"}));
        QCOMPARE(alerts.last().fields.size(), 1);
        QVERIFY(alerts.fillTextField(0, typed));
        QVERIFY(alerts.tap(QStringLiteral("Apply")));
        flushEvents();
        QVERIFY(!pickerOpen());
        QCOMPARE(calls_.size(), 1);
        QCOMPARE(calls_[0].selection, QStringLiteral("text:") + typed);
        QCOMPARE(calls_[0].parent, parent);
        // A new name is reported after closing, the opposite of the general order for choosing an
        // existing row.
        QVERIFY(!calls_[0].pickerOpen);
    }

    void groupRowOpensTheSecondLevel_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("entity");
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("childType");
        QTest::addColumn<QString>("title");
        // The parent id the child keeps, not the one in the request. All rows filter by 7, but the
        // frame, lens and services producers expect 0 here.
        QTest::addColumn<qint64>("parentId");
        QTest::addColumn<bool>("searchShown");
        QTest::addColumn<bool>("addShown");
        QTest::newRow("producer") << "Producer" << QByteArray("ProducerLines") << QByteArray(R"({"ProducerLineId":1,"Name":"M"})")
                                  << "ProducerLines?$filter=ProducerId eq 7" << "ProducerLine" << "Lines" << qint64(7) << true << false;
        // The sent strings are compared literally, so parameter order and the space before &
        // count.
        QTest::newRow("family") << "Family" << QByteArray("ProductSubfamilies") << QByteArray(R"({"ProductSubfamilyId":1,"Name":"M"})")
                                << "ProductSubfamilies?$filter=ProductFamilyId eq 7 &$orderby=Name" << "Subfamily" << "Subfamilies"
                                << qint64(7) << true << false;
        QTest::newRow("colour group") << "ColorGroup" << QByteArray("Colors") << QByteArray(R"({"ColorId":1,"Name":"M"})")
                                      << "Colors?$orderby=Name&$filter=ColorGroupId eq 7" << "Color" << "Colors" << qint64(7) << true << true;
        // Groups and lines share one view and one type here, so the child keeps the type
        // "FrameProducer". Its level shows neither search bar nor add button.
        QTest::newRow("frame producer") << "FrameProducer" << QByteArray("WSFramesProducerLinesView") << QByteArray(R"({"KeyId":1,"ParentId":-7,"Name":"M"})")
                                        << "WSFramesProducerLinesView?$orderby=Name&$filter=ParentId eq 7" << "FrameProducer" << "Lines"
                                        << qint64(0) << false << false;
        QTest::newRow("lens producer") << "LensProducer" << QByteArray("WSLensProducerLinesView") << QByteArray(R"({"KeyId":1,"ParentId":-7,"Name":"M"})")
                                       << "WSLensProducerLinesView?$orderby=Name&$filter=ParentId eq 7" << "LensProducer" << "Lines"
                                       << qint64(0) << false << false;
        QTest::newRow("services producer") << "ServicesProducer" << QByteArray("WSTreatmentsProducerLinesView")
                                           << QByteArray(R"({"KeyId":1,"ParentId":-7,"Name":"M"})")
                                           << "WSTreatmentsProducerLinesView?$orderby=Name&$filter=ParentId eq 7" << "ServicesProducer"
                                           << "Lines" << qint64(0) << false << false;
    }
    void groupRowOpensTheSecondLevel()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, entity);
        QFETCH(QByteArray, member);
        QFETCH(QString, sent);
        QFETCH(QString, childType);
        QFETCH(QString, title);
        QFETCH(qint64, parentId);
        QFETCH(bool, searchShown);
        QFETCH(bool, addShown);
        replyList(entity, member);
        // Each type keeps its id in a different field of a different record class, so the group is
        // built per type, with id 7 throughout.
        std::shared_ptr<INameable> group;
        if (type == QLatin1String("Producer")) {
            auto producer = named<Producer>(QStringLiteral("G"));
            producer->producerId = 7;
            group = producer;
        } else if (type == QLatin1String("Family")) {
            auto family = named<ProductFamily>(QStringLiteral("G"));
            family->productFamilyId = 7;
            group = family;
        } else if (type == QLatin1String("ColorGroup")) {
            auto colours = named<ColorGroup>(QStringLiteral("G"));
            colours->colorGroupId = 7;
            group = colours;
        } else if (type == QLatin1String("ServicesProducer")) {
            auto row = named<WSTreatmentsProducerLinesView>(QStringLiteral("G"));
            row->keyId = 7;
            row->parentId = 0;
            group = row;
        } else {
            // The first arm is converted to the shared base pointer so that both arms of the
            // conditional have one type.
            auto row = type == QLatin1String("LensProducer") ? std::shared_ptr<ProducerLinesViewRow>(named<WSLensProducerLinesView>(QStringLiteral("G")))
                                                            : named<WSFramesProducerLinesView>(QStringLiteral("G"));
            row->keyId = 7;
            row->parentId = 0;
            group = row;
        }
        // The group reaches the opener within this call. The second level appears only after its
        // rows arrive, hence the retry below.
        open(type, {group})->didSelectRow(0);
        QCOMPARE(calls_.size(), 1);
        QCOMPARE(calls_[0].selection, QStringLiteral("record:G"));
        QTRY_COMPARE(navigation()->viewControllers().size(), 2);
        QCOMPARE(searches(), QStringList{sent});
        auto* child = qobject_cast<PopupSelectorChildViewController*>(navigation()->topViewController());
        QVERIFY(child);
        QCOMPARE(child->dataSourceType, childType);
        QCOMPARE(child->title(), title);
        QCOMPARE(child->selectedParentId, parentId);
        QCOMPARE(child->rowTitles(), QStringList{QStringLiteral("M")});
        QCOMPARE(child->searchBar()->isVisible(), searchShown);
        // open() hid the add button of the first level in all these rows, so the one expected for
        // colours is decided by the second level itself.
        QCOMPARE(child->navigationItem()->rightBarButtonItem() != nullptr, addShown);
        QVERIFY(child->navigationItem()->leftItemsSupplementBackButton());
        QVERIFY(!child->navigationItem()->leftBarButtonItem());
        // Opening the second level must not report the group a second time.
        QCOMPARE(calls_.size(), 1);
    }

    void producerOpensItsLinesAndTheLineReachesTheOpener()
    {
        replyList("ProducerLines", R"({"ProducerLineId":31,"Name":"Classic","ProducerId":3})");
        auto producer = named<Producer>(QStringLiteral("Rayo"));
        producer->producerId = 3;
        PopupSelectorViewController* picker = open(QStringLiteral("Producer"), {producer});
        picker->didSelectRow(0);
        // The producer itself goes back at once, the picker stays for its lines.
        QCOMPARE(calls_.size(), 1);
        QCOMPARE(calls_[0].selection, QStringLiteral("record:Rayo"));
        QCOMPARE(calls_[0].parent, QStringLiteral("none"));
        QVERIFY(calls_[0].pickerOpen);
        QTRY_COMPARE(navigation()->viewControllers().size(), 2);
        QCOMPARE(searches(), QStringList{QStringLiteral("ProducerLines?$filter=ProducerId eq 3")});
        auto* child = qobject_cast<PopupSelectorChildViewController*>(navigation()->topViewController());
        QVERIFY(child);
        QCOMPARE(child->title(), QStringLiteral("Lines"));
        QCOMPARE(child->dataSourceType, QStringLiteral("ProducerLine"));
        QCOMPARE(child->rowTitles(), QStringList{QStringLiteral("Classic")});
        QVERIFY(child->searchBar()->isVisible());
        QVERIFY(child->navigationItem()->leftItemsSupplementBackButton());

        // Drops the request that loaded the lines, so searches() below shows only the child's own
        // search.
        server_->clear();
        child->searchBar()->setText(QStringLiteral("x"));
        QVERIFY(child->firePendingSearch());
        QVERIFY(server_->waitForRequests(1));
        // Searching on the second level narrows within the producer: the text condition is joined
        // to ProducerId eq 3 and does not replace it.
        QCOMPARE(searches(), QStringList{QStringLiteral("ProducerLines?$filter=ProducerId eq 3 and substringof('x',Name)")});
        QTRY_COMPARE(child->rowTitles(), QStringList{QStringLiteral("Classic")});

        child->didSelectRow(0);
        flushEvents();
        QCOMPARE(calls_.size(), 2);
        QCOMPARE(calls_[1].selection, QStringLiteral("record:Classic"));
        // A line goes back with the id of its producer as parent, although the picker was opened
        // without one. Choosing it closes both levels.
        QCOMPARE(calls_[1].parent, QStringLiteral("number:3"));
        QVERIFY(!pickerOpen());
    }

    void aNewColourOnTheSecondLevelGoesBackWithItsGroup()
    {
        replyList("Colors", R"({"ColorId":1,"Name":"Navy","ColorGroupId":5})");
        auto group = named<ColorGroup>(QStringLiteral("Blues"));
        group->colorGroupId = 5;
        PopupSelectorViewController* picker = open(QStringLiteral("ColorGroup"), {group});
        picker->didSelectRow(0);
        QTRY_COMPARE(navigation()->viewControllers().size(), 2);
        QCOMPARE(searches(), QStringList{QStringLiteral("Colors?$orderby=Name&$filter=ColorGroupId eq 5")});
        auto* child = qobject_cast<PopupSelectorChildViewController*>(navigation()->topViewController());
        QCOMPARE(child->title(), QStringLiteral("Colors"));
        QCOMPARE(child->rowTitles(), QStringList{QStringLiteral("Navy")});
        grabToPng(window_.get(), QStringLiteral("popup_selector_colours"));
        QVERIFY(clickButton(navigation(), QStringLiteral("addButton")));
        AlertRecorder& alerts = AlertRecorder::instance();
        QCOMPARE(alerts.last().message, QStringLiteral("Insert the name of a new color"));
        QVERIFY(alerts.fillTextField(0, QStringLiteral("Teal")));
        QVERIFY(alerts.tap(QStringLiteral("Apply")));
        flushEvents();
        QVERIFY(!pickerOpen());
        QCOMPARE(calls_.size(), 2);
        QCOMPARE(calls_[1].selection, QStringLiteral("text:Teal"));
        // The typed name goes back with the group's id 5, which tells the opener where the new
        // colour belongs.
        QCOMPARE(calls_[1].parent, QStringLiteral("number:5"));
    }

    void failedOrIdlessGroupStaysOnTheFirstLevel()
    {
        server_->on("GET", odataPath + "Colors", Reply::withStatus(500));
        auto group = named<ColorGroup>(QStringLiteral("Blues"));
        group->colorGroupId = 5;
        // No colorGroupId is set, so there is nothing to filter the colours by.
        auto idless = named<ColorGroup>(QStringLiteral("Reds"));
        PopupSelectorViewController* picker = open(QStringLiteral("ColorGroup"), {group, idless});
        // Both rows are selected but only one request may be counted: the group without an id
        // sends none, and the failed reply for the other must not open a second level.
        picker->didSelectRow(1);
        picker->didSelectRow(0);
        QVERIFY(server_->waitForRequests(1));
        QTest::qWait(100);
        QCOMPARE(server_->requests().size(), 1);
        QCOMPARE(navigation()->viewControllers().size(), 1);
        QVERIFY(pickerOpen());
        QCOMPARE(AlertRecorder::instance().count(), 0);
    }

    void aFrameLineGoesToTheProductSelectorHook()
    {
        replyList("WSFramesProducerLinesView", R"({"KeyId":30,"ParentId":-7,"Name":"Aviator"})");
        auto maker = named<WSFramesProducerLinesView>(QStringLiteral("Rayo"));
        maker->keyId = 7;
        maker->parentId = 0;
        PopupSelectorViewController* picker = open(QStringLiteral("FrameProducer"), {maker});
        picker->didSelectRow(0);
        QTRY_COMPARE(navigation()->viewControllers().size(), 2);
        QCOMPARE(searches(), QStringList{QStringLiteral("WSFramesProducerLinesView?$orderby=Name&$filter=ParentId eq 7")});
        auto* child = qobject_cast<PopupSelectorChildViewController*>(navigation()->topViewController());
        QVERIFY(!child->searchBar()->isVisible());
        QString chosenLine;
        // With a handler set, the chosen line goes to it and not to the opener, which is why the
        // second call below is "text:product" and not "record:Aviator".
        PopupSelectorChildViewController::setProductLineHandler([&](PopupSelectorChildViewController& level, const std::shared_ptr<INameable>& line) {
            chosenLine = line->displayName();
            // What the product selector will do with a product: back to the opener, all closed.
            level.productSelectorCallback()(QStringLiteral("product"), qint64(1));
        });
        child->didSelectRow(0);
        flushEvents();
        QCOMPARE(chosenLine, QStringLiteral("Aviator"));
        QCOMPARE(calls_.size(), 2);
        QCOMPARE(calls_[1].selection, QStringLiteral("text:product"));
        // The 1 passed to the product callback does not arrive as a parent; the opener sees none.
        QCOMPARE(calls_[1].parent, QStringLiteral("none"));
        QVERIFY(!pickerOpen());
    }
};

// The moc include after this is needed because the Q_OBJECT class is declared in a .cpp file and
// not in a header.
BREVAN_TEST(PopupSelectorTests)
#include "PopupSelectorTests.moc"
