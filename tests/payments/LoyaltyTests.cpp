// The loyalty panel of the sale (points, redemption rules, vouchers, apply) and the loyalty-card
// enrolment screen, against the fake back office.
#include "PaymentsTestSupport.h"
#include "TestRegistry.h"

#include "payments/FidelityCardController.h"
#include "payments/FidelityRegistrationViewController.h"
#include "payments/LoyaltyWrites.h"
#include "payments/RedemptionRulesCustomCell.h"
#include "platform/BarButtonItem.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "records/DeviceSettings.h"
#include "records/Contact.h"
#include "records/LoyaltyRecords.h"
#include "sale/FidelityCardControllerDelegate.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTest>

using namespace payments_testing;

namespace {
const QByteArray cardInfoPath = enginePath + "Fidelity/GetCardInfo";
const QByteArray rulesPath = enginePath + "Fidelity/GetRedemptionRules";
const QByteArray vouchersPath = enginePath + "Contacts/GetContactVouchers";
const QByteArray registerPath = enginePath + "Fidelity/RegisterClientFidelity";
const QByteArray virtualPath = enginePath + "Fidelity/RequestVirtualFidelity";
const QByteArray cartPath = enginePath + "ShoppingCartV2";
const QByteArray welcomePath = enginePath + "Contacts/TryGenerateWelcomeVoucherForContact";
// The key is the ContactId that customer() gives, so a read of that customer's record arrives at
// this path.
const QByteArray customerPath = odataPath + "Contacts(guid'C0FFEE00-0000-0000-0000-000000000001')";
const QString someUserId = QStringLiteral("3F1B6C2E-7A41-4D0E-9C55-1A2B3C4D5E01");

// Panel tests feed this fixed moment to Clock, so "registered today" and "registered yesterday" do
// not depend on when the tests run.
const QDateTime today(QDate(2026, 3, 10), QTime(11, 0));

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The total is worked out from the other two: cardInfo(200, 5) reports 205. With nothing available
// and 4 blocked it is still 4, and LoyaltyPanelTests::open() relies on that to see that the answer
// has come.
QByteArray cardInfo(qint64 available, qint64 blocked = 0)
{
    return json({{"CardInfo", QJsonObject{{"AvailablePointsAmount", available},
                                          {"BlockedPointsAmount", blocked},
                                          {"TotalPointsAmount", available + blocked}}}});
}

// Rules go out in the order given, and the tests address the panel's rows by the same positions.
// ResultCode 0 stands for success; a test of a refusal writes its own reply.
QByteArray rulesReply(const QList<QPair<int, double>>& rules)
{
    QJsonArray list;
    for (const auto& [points, value] : rules)
        list.append(QJsonObject{{"RequiredPoints", points}, {"RedemptionValue", value}});
    return json({{"ResultCode", 0}, {"Rules", list}});
}

// It is a QObject as well as a delegate because open() hands it to the panel as a QObject pointer
// in a property. The codes are kept in a list so that a second, unwanted call would show up too.
class RecordingVoucherReceiver : public QObject, public FidelityCardControllerDelegate
{
    Q_OBJECT
public:
    QStringList chosen;
    void voucherChosen(const QString& voucherCode) override { chosen << voucherCode; }
};

// Keeps the cards the enrolment screen hands back. An empty list is how the tests prove that a
// check, a refusal or a lost answer stopped the card from being passed on.
class RecordingEnrolmentOpener : public QObject, public FidelityRegistrationViewControllerDelegate
{
    Q_OBJECT
public:
    QList<std::shared_ptr<FidelityCard>> cards;
    void fidelityCardRegistered(std::shared_ptr<FidelityCard> card) override { cards << card; }
};

// By default this is a private person created at the fixed moment, which is what the welcome
// voucher asks for. An empty legalPerson means the kind is unknown, which is not the same as
// false.
std::shared_ptr<Contact> customer(std::optional<bool> legalPerson = false, QDateTime created = today)
{
    auto contact = std::make_shared<Contact>();
    contact->ContactId = QStringLiteral("C0FFEE00-0000-0000-0000-000000000001");
    contact->IsLegalPerson = legalPerson;
    contact->CreateTime = created;
    return contact;
}

// A customer holding everything a loyalty repository may ask for.
std::shared_ptr<Contact> completeCustomer()
{
    auto contact = customer();
    contact->Email = QStringLiteral("ada@example.com");
    contact->BirthDate = QDateTime(QDate(1980, 5, 1), QTime(0, 0));
    contact->StreetName = QStringLiteral("Via Roma");
    contact->StreetNumber = QStringLiteral("1");
    contact->PostalCode = QStringLiteral("20100");
    contact->City = QStringLiteral("Milano");
    contact->RegionCode = QStringLiteral("MI");
    // Gender is left blank on purpose of the checks: enrolments of this customer are expected to
    // be sent, so a blank gender must not block them.
    contact->Gender = QString();
    contact->AuthMarketingNotifications = true;
    return contact;
}

// The flags default to false, so a test names just the abilities it needs. `enrol` decides whether
// saving a physical card goes to the back office; without it the card is handed back directly.
// `virtualCards` decides whether the Virtual tab can be chosen.
std::shared_ptr<FidelityCardTypes> cardType(qint64 id, const QString& name, const QString& repository,
                                            const QString& prefix, bool isDefault = false, bool virtualCards = false,
                                            bool enrol = false)
{
    auto type = std::make_shared<FidelityCardTypes>();
    type->fidelityCardTypeId = id;
    type->name = name;
    type->repositoryType = repository;
    type->prefix = prefix;
    type->isDefault = isDefault;
    type->canEnrollVirtual = virtualCards;
    type->canEnrollCustomer = enrol;
    return type;
}
}

// Runs the real panel against a fake server. init() sets replies that suit most cases, a test
// replaces those it cares about, and open() then shows the panel. Replies for card info and
// vouchers must be set before open(), which waits for both; replies for rules, cart and welcome
// voucher can follow, since those are asked for on a click.
class LoyaltyPanelTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Declared before window_, so it is destroyed after it: the panel in that window holds a
    // pointer to this object.
    RecordingVoucherReceiver receiver_;
    std::unique_ptr<Window> window_;
    // A plain pointer, set anew by each open(). It must not be used once cleanup() has reset the
    // window.
    NavigationController* navigation_ = nullptr;
    // The panel is watched, not owned; the pointer turns null when the panel is destroyed.
    QPointer<FidelityCardController> panel_;
    std::shared_ptr<ShoppingCart> cart_;

    // Replaces the whole store setup with a new one that holds just this id, so call it before
    // open() and expect no other setup value to survive.
    void setWelcomeGenerator(const std::optional<QString>& id)
    {
        auto setup = std::make_shared<StoreSetup_Result>();
        setup->welcomeVoucherGeneratorId = id;
        SettingsController::shared().setStoreSetupSettings(setup);
    }

    // The panel over a cart of net value `net`, once its card info and vouchers have come.
    FidelityCardController* open(double net, std::shared_ptr<Contact> contact = customer(),
                                 std::optional<qint64> pointsInCart = std::nullopt, double pointsValue = 0)
    {
        cart_ = cartOf({product("A", net)});
        if (pointsInCart)
            cart_->setUsedPoints(pointsInCart, pointsValue);
        // Set after the points, so the cart ends with exactly `net` whatever setUsedPoints() did
        // to it. `net` is thus the value after the points' discount: net 15 with points worth 5.00
        // stands for a purchase of 20.
        cart_->netValue = net;
        StateController::shared()._shoppingCart = cart_;
        auto card = std::make_shared<FidelityCard>();
        card->cardBarcode = QStringLiteral("9800123");
        // Without a customer the card carries an empty contact id rather than a missing one.
        card->contactId = contact ? contact->ContactId : QString();
        navigation_ = new NavigationController(new ViewController);
        window_ = showInWindow(navigation_);
        window_->resize(1024, 768);
        ViewController* screen = Storyboard::instantiate("Main", "fidelityCardController");
        // The storyboard returns the base type, so the panel's inputs go in as named properties.
        // They are set before the push, which puts the panel on show.
        screen->setProperty("fidelityCard", QVariant::fromValue(card));
        screen->setProperty("contact", QVariant::fromValue(contact));
        screen->setProperty("delegate", QVariant::fromValue<QObject*>(&receiver_));
        push(navigation_, screen);
        panel_ = qobject_cast<FidelityCardController*>(screen);
        // Both answers in: the vouchers listed, the points shown or their failure said.
        (void)QTest::qWaitFor([this] { return panel_->tvVouchers->count() > 0; });
        (void)QTest::qWaitFor([this] {
            // The total is watched, not the available points, because a card with 0 available and
            // 4 blocked is a good answer that leaves the available label at "0". A timeout is not
            // reported here; the test's own checks then fail.
            return AlertRecorder::instance().count() > 0 || panel_->lbTotalPoints->text() != QStringLiteral("0");
        });
        return panel_;
    }

    // Searches from the newest request back. If none went to the path, an empty Request comes
    // back, so comparing its path with the wanted one also proves that a request was sent.
    FakeHttpServer::Request lastRequestTo(const QByteArray& path) const
    {
        const auto requests = server_.requests();
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            if (it->path == path)
                return *it;
        }
        return {};
    }

    int requestsTo(const QByteArray& path) const
    {
        // A named snapshot is needed: cbegin() and cend() must come from the same list, and
        // calling requests() twice could give two.
        const auto requests = server_.requests();
        return int(std::count_if(requests.cbegin(), requests.cend(), [&path](const auto& request) { return request.path == path; }));
    }

    // Writes each row as "text / detail". The welcome entry has an empty detail, so it ends in " /
    // " and cannot be mistaken for a voucher with a code.
    QStringList voucherRows() const
    {
        QStringList rows;
        for (int row = 0; row < panel_->tvVouchers->count(); ++row) {
            QWidget* cell = panel_->tvVouchers->itemWidget(panel_->tvVouchers->item(row));
            rows << findWidget<QLabel>(cell, "textLabel")->text() + " / "
                    + findWidget<QLabel>(cell, "detailTextLabel")->text();
        }
        return rows;
    }

    // Gives null when the row has no widget of this type, so the row must exist and be filled
    // before its labels are read.
    RedemptionRulesCustomCell* ruleCell(int row) const
    {
        return qobject_cast<RedemptionRulesCustomCell*>(
            panel_->tlRedemptionRules->itemWidget(panel_->tlRedemptionRules->item(row)));
    }

    // Sets the reply, presses the button and waits for the request and then the table. A failed
    // check in here returns from this helper alone, and the calling test goes on.
    void showRules(const QList<QPair<int, double>>& rules)
    {
        server_.on("POST", rulesPath, Reply::json(200, rulesReply(rules)));
        const int before = int(server_.requests().size());
        // click() also works on a hidden button as long as it is enabled, so new rules can be
        // asked for while the table is open and the button is gone.
        panel_->btUsePoints->click();
        server_.waitForRequests(before + 1);
        QTRY_VERIFY(panel_->tlRedemptionRules->isVisible());
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerPaymentScreens();
    }
    void init()
    {
        Localization::setLanguage(QStringLiteral("en"));
        useFakeBackOffice(server_, QStringLiteral("1"), QStringLiteral("1"));
        logInWithEuros();
        // An id made of digits, which lets the welcome voucher be offered. Tests of the other
        // cases replace it before open().
        setWelcomeGenerator(QStringLiteral("12"));
        Clock::setSource([] { return today; });
        // With 200 points free, the rules of 100 and 50 points used below can be chosen one after
        // the other.
        server_.on("POST", cardInfoPath, Reply::json(200, cardInfo(200, 5)));
        server_.on("POST", vouchersPath,
                   Reply::json(200, json({{"ContactVouchers", QJsonArray{QJsonObject{{"VoucherCode", "V-10"},
                                                                                      {"VoucherName", "Ten off"}}}}})));
        receiver_.chosen.clear();
        AlertRecorder::instance().clear();
    }
    void cleanup()
    {
        window_.reset();
        // Takes the fixed moment away again, so it does not leak into test classes that run later
        // in the same process.
        Clock::setSource(nullptr);
        // Tests start with nobody logged in. aVoucherGoesToTheCartAndTheWelcomeEntryNeverDoes
        // needs that; those that ask for a welcome voucher set the user themselves.
        UserDefaults::standard().remove(DeviceSettings::loggedInUserIdKey);
        // Each test's customer starts with no write of it kept.
        WriteRoad::shared().forget(loyaltywrites::welcomeVoucherKey(customer()->ContactId));
    }

    void theCardInfoDecidesThePointsAndTheUsePointsButton_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("available");
        QTest::addColumn<bool>("canUsePoints");
        // Blocked points do not count: 4 are on the card, none can be spent, and the button stays
        // hidden.
        QTest::newRow("no points") << 200 << cardInfo(0, 4) << "" << "0" << false;
        QTest::newRow("one point") << 200 << cardInfo(1) << "" << "1" << true;
        // The back office can report an error inside a reply of status 200. Its own text is shown,
        // not the general one.
        QTest::newRow("error block")
            << 200 << json({{"Error", QJsonObject{{"UserFriendlyMessage", "Card blocked"}}}}) << "Card blocked" << "0"
            << false;
        QTest::newRow("no reply") << 500 << QByteArray("{}") << "Could not read fidelity card status." << "0" << false;
        // A reply of status 200 with neither block is treated like a failed read, with the same
        // message as the 500 above.
        QTest::newRow("neither error nor card")
            << 200 << QByteArray("{}") << "Could not read fidelity card status." << "0" << false;
    }
    void theCardInfoDecidesThePointsAndTheUsePointsButton()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, alert);
        QFETCH(QString, available);
        QFETCH(bool, canUsePoints);
        // Takes the place of the reply init() set, and must do so before open(), which brings the
        // card info request.
        server_.on("POST", cardInfoPath, Reply::json(status, reply));
        open(20);
        QTRY_COMPARE(panel_->lbAvailablePoints->text(), available);
        QCOMPARE(panel_->btUsePoints->isVisible(), canUsePoints);
        if (alert.isEmpty()) {
            QCOMPARE(AlertRecorder::instance().count(), 0);
        } else {
            QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("Brevan"));
            // Both kinds of text pass through localized(): the general messages are keys, while
            // the service's own text is expected to come out unchanged.
            QCOMPARE(AlertRecorder::instance().last().message, localized(alert));
            // After a failure the total stays at "0", so no points are shown that nobody
            // confirmed.
            QCOMPARE(panel_->lbTotalPoints->text(), QStringLiteral("0"));
        }
        QCOMPARE(panel_->title(), localized("FidelityCard") + " / " + localized("Vouchers"));
    }

    void aRuleIsOpenOnlyWithinThePointsAndThePurchaseValue()
    {
        server_.on("POST", cardInfoPath, Reply::json(200, cardInfo(100)));
        open(9.99);
        // Written straight into the panel, without choosing a rule. The purchase value therefore
        // stays at 9.99 while 30 of the 100 points count as spent.
        panel_->usedPoints = 30;
        // 100 - 30 leaves 70 points for a purchase of 9.99. So 80 points are too many, exactly 70
        // are allowed, 20 for 3 is fine, 10.00 is worth more than the purchase, and exactly 9.99
        // is allowed.
        showRules({{80, 1}, {70, 1}, {20, 3}, {10, 10.0}, {10, 9.99}});
        const QJsonObject body = bodyOf(lastRequestTo(rulesPath));
        // The request names the full 100 available points, not the 70 left. Points already used
        // travel in their own field, "UsedPoints".
        QCOMPARE(body.value("Points").toInteger(), 100);
        QCOMPARE(panel_->tlRedemptionRules->count(), 5);
        const QList<bool> open{false, true, true, false, true};
        for (int row = 0; row < open.size(); ++row) {
            QCOMPARE(bool(panel_->tlRedemptionRules->item(row)->flags() & Qt::ItemIsEnabled), open[row]);
            // A closed rule must be disabled and also look closed, so the row's flag and the
            // label's style are checked against the same expectation.
            QCOMPARE(ruleCell(row)->lbRequiredPoints->styleSheet().contains("0, 0.2)"), !open[row]);
        }
        QCOMPARE(ruleCell(4)->lbRedemptionValue->text(), QStringLiteral("9.99 \u20AC"));
        QCOMPARE(ruleCell(1)->lbRequiredPoints->text(), "70 " + localized("points"));
        // While the table is open, the button that opens it is hidden.
        QVERIFY(!panel_->btUsePoints->isVisible());

        // A reply whose rules are all worth nothing keeps the rows shown.
        showRules({{0, 5}, {100, 0}});
        // The first rule of this reply costs nothing and the second is worth nothing, so neither
        // could be chosen. The five earlier rules are expected to stay.
        QCOMPARE(panel_->rules.size(), 5);
    }

    // Rules refused, with or without a reason, are told and show no table.
    void refusedRulesAreTold_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("told");
        QTest::newRow("500 without a reason") << Reply::json(500, "{}") << "Could not load fidelity redemption rules.";
        // The reply does carry a usable rule, yet a ResultCode other than 0 outweighs it and
        // nothing is listed.
        QTest::newRow("a code of failure without a reason")
            << Reply::json(200, json({{"ResultCode", 2}, {"Rules", QJsonArray{QJsonObject{{"RequiredPoints", 10}, {"RedemptionValue", 1}}}}}))
            << "Could not load fidelity redemption rules.";
        QTest::newRow("a reason") << Reply::json(200, json({{"ResultCode", 1}, {"ErrorMessage", "Carta bloccata"}}))
                                  << "Carta bloccata";
    }
    void refusedRulesAreTold()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, told);
        open(20);
        // Can be set after open(), since rules are asked for when the button is pressed.
        // showRules() is not used here because it waits for a table that must not appear.
        server_.on("POST", rulesPath, reply);
        panel_->btUsePoints->click();
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);
        QCOMPARE(AlertRecorder::instance().last().message, localized(told));
        QVERIFY(!panel_->tlRedemptionRules->isVisible());
        // The refused reply leaves nothing behind in the panel, not even the rule that came with
        // ResultCode 2.
        QVERIFY(panel_->rules.isEmpty());
    }

    // Each row spoils one side of the rule, either its cost or its worth, and leaves the other
    // side usable.
    void aRuleThatCostsNoPointsOrIsWorthNothingIsShownButClosed_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<double>("value");
        QTest::newRow("no points") << 0 << 3.0;
        QTest::newRow("points below zero") << -50 << 3.0;
        QTest::newRow("worth nothing") << 20 << 0.0;
        QTest::newRow("worth less than nothing") << 20 << -5.0;
        // 0.004 becomes 0.00 at two decimals, so points would be spent for no discount.
        QTest::newRow("worth less than a cent") << 20 << 0.004;
    }
    void aRuleThatCostsNoPointsOrIsWorthNothingIsShownButClosed()
    {
        QFETCH(int, points);
        QFETCH(double, value);
        server_.on("POST", cardInfoPath, Reply::json(200, cardInfo(100)));
        open(20);
        // The second rule is a good one. It gives an open row to compare with and shows that one
        // bad rule does not close the rest.
        showRules({{points, value}, {20, 3}});
        QCOMPARE(panel_->tlRedemptionRules->count(), 2);
        QVERIFY(!(panel_->tlRedemptionRules->item(0)->flags() & Qt::ItemIsEnabled));
        QVERIFY(ruleCell(0)->lbRequiredPoints->styleSheet().contains("0, 0.2)"));
        QVERIFY(panel_->tlRedemptionRules->item(1)->flags() & Qt::ItemIsEnabled);
        // Calls the handler directly, past the disabled flag of the row. The handler itself has to
        // refuse a closed rule; otherwise points of zero or below would be booked.
        panel_->rowSelected(panel_->tlRedemptionRules, 0);
        // Nothing was booked: both values stay empty, not 0, and the purchase is still worth 20.
        QVERIFY(!panel_->usedPoints);
        QVERIFY(!panel_->pointsDiscount);
        QCOMPARE(panel_->purchaseValue, 20.0);
    }

    void chosenRulesAddUpAndApplyWritesThemIntoTheCart()
    {
        open(20);
        showRules({{100, 5}});
        panel_->rowSelected(panel_->tlRedemptionRules, 0);
        // Choosing a rule closes the table and brings up Cancel, since there are now points to
        // take back.
        QVERIFY(!panel_->tlRedemptionRules->isVisible());
        QVERIFY(panel_->btCancel->isVisible());
        showRules({{50, 2.5}});
        // The second request tells the back office about the 100 points already chosen but not yet
        // applied to the cart.
        QCOMPARE(bodyOf(lastRequestTo(rulesPath)).value("UsedPoints").toInteger(), 100);
        panel_->rowSelected(panel_->tlRedemptionRules, 0);
        // Choices add up: 100 + 50 points make 150, 5 + 2.5 make a discount of 7.50, and 20 - 7.50
        // leaves 12.50 to pay.
        QCOMPARE(panel_->usedPoints, std::optional<qint64>(150));
        QCOMPARE(panel_->pointsDiscount, std::optional<double>(7.5));
        QCOMPARE(panel_->purchaseValue, 12.5);
        QCOMPARE(panel_->lbUsedPoints->text(), QStringLiteral("150"));

        server_.on("POST", cartPath, Reply::json(200, engineReply({PricedRow(20, 0, 20)})));
        panel_->btApply->trigger();
        // Checked without waiting: the points are in the cart as soon as Apply is triggered. Going
        // back to the first screen is waited for, because the cart is sent to the back office as
        // well.
        QCOMPARE(cart_->usedPoints, std::optional<qint64>(150));
        QTRY_COMPARE(navigation_->topViewController(), navigation_->viewControllers().first());
        QCOMPARE(lastRequestTo(cartPath).path, cartPath);
    }

    void applyWithoutAChangeLeavesTheCartAndACancelTakesThePointsOut()
    {
        open(20);
        // Counted after open(), so the requests for card info and vouchers are not mistaken for
        // ones caused by Apply.
        const int requests = int(server_.requests().size());
        panel_->btApply->trigger();
        flushEvents();
        QCOMPARE(navigation_->topViewController(), navigation_->viewControllers().first());
        // With no change to the points, Apply just leaves the panel and sends nothing.
        QCOMPARE(int(server_.requests().size()), requests);

        // A cart that already holds 100 points worth 5.00.
        open(15, customer(), 100, 5.0);
        // The panel starts from what the cart already holds, so Cancel is available before any
        // rule was chosen here.
        QCOMPARE(panel_->pointsDiscount, std::optional<double>(5.0));
        QCOMPARE(panel_->usedPoints, std::optional<qint64>(100));
        QVERIFY(panel_->btCancel->isVisible());
        panel_->btCancel->click();
        // No points means an empty value, not 0; just the label shows "0". Apply later writes the
        // same empty value into the cart.
        QCOMPARE(panel_->usedPoints, std::nullopt);
        QCOMPARE(panel_->pointsDiscount, std::nullopt);
        QCOMPARE(panel_->lbUsedPoints->text(), QStringLiteral("0"));
        // The discount goes back onto the net value: 15 + 5.00 gives 20.
        QCOMPARE(panel_->purchaseValue, 20.0);
        QVERIFY(!panel_->btCancel->isVisible());
        server_.on("POST", cartPath, Reply::json(200, engineReply({PricedRow(20, 0, 20)})));
        panel_->btApply->trigger();
        // Taking points out is a change like any other, so this time Apply does write to the cart
        // and sends it.
        QCOMPARE(cart_->usedPoints, std::nullopt);
        QTRY_COMPARE(navigation_->topViewController(), navigation_->viewControllers().first());
        QCOMPARE(lastRequestTo(cartPath).path, cartPath);
    }

    // The first row meets all the conditions. Each later row breaks one of them and leaves the
    // others as they are, so a failing row points at its condition.
    void theWelcomeVoucherIsOfferedToAPersonRegisteredToday_data()
    {
        QTest::addColumn<std::optional<bool>>("legalPerson");
        QTest::addColumn<QDateTime>("created");
        QTest::addColumn<std::optional<QString>>("generator");
        QTest::addColumn<bool>("offered");
        QTest::newRow("person today") << std::optional<bool>(false) << today << std::optional<QString>("12") << true;
        // Exactly 24 hours earlier, at the same time of day, so it is the day that decides.
        QTest::newRow("yesterday") << std::optional<bool>(false) << today.addDays(-1) << std::optional<QString>("12")
                                   << false;
        QTest::newRow("legal person") << std::optional<bool>(true) << today << std::optional<QString>("12") << false;
        // An unknown kind is not taken for a person; the offer needs an explicit false.
        QTest::newRow("kind unknown") << std::optional<bool>() << today << std::optional<QString>("12") << false;
        QTest::newRow("no generator") << std::optional<bool>(false) << today << std::optional<QString>("") << false;
        // The id must be a number as a whole. "1A" starts with a digit and is still refused, as is
        // the empty id above.
        QTest::newRow("generator of letters")
            << std::optional<bool>(false) << today << std::optional<QString>("1A") << false;
    }
    void theWelcomeVoucherIsOfferedToAPersonRegisteredToday()
    {
        QFETCH(std::optional<bool>, legalPerson);
        QFETCH(QDateTime, created);
        QFETCH(std::optional<QString>, generator);
        QFETCH(bool, offered);
        // Replaces the id set by init(), and must come before open(), which builds the list.
        setWelcomeGenerator(generator);
        open(20, customer(legalPerson, created));
        // The ordinary voucher is listed in each case. The welcome entry, when offered, comes
        // after it with an empty detail.
        QStringList expected{"Ten off / V-10"};
        if (offered)
            expected << localized("GenerateWelcomeVoucher") + " / ";
        QTRY_COMPARE(voucherRows(), expected);
    }

    void aPanelWithoutCustomerOffersNoWelcomeVoucher()
    {
        // With no customer the card's contact id is empty too. The vouchers the server returns are
        // still listed, but there is nobody to give a welcome voucher to.
        open(20, nullptr);
        QTRY_COMPARE(voucherRows(), QStringList{"Ten off / V-10"});
    }

    void aVoucherGoesToTheCartAndTheWelcomeEntryNeverDoes()
    {
        open(20);
        // open() returns once the list has a row, so the second row, the welcome entry, is waited
        // for before it is used.
        QTRY_COMPARE(panel_->tvVouchers->count(), 2);
        panel_->rowSelected(panel_->tvVouchers, 0);
        QCOMPARE(receiver_.chosen, QStringList{"V-10"});
        // Without a logged-in user nothing is asked for, and the user is told why.
        panel_->rowSelected(panel_->tvVouchers, 1);
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);
        QCOMPARE(AlertRecorder::instance().last().title, localized("Warning"));
        QCOMPARE(AlertRecorder::instance().last().message,
                 localized("WelcomeVoucherNotAsked").arg(localized("NobodyLoggedIn")));
        // The missing user is noticed before anything is sent.
        QCOMPARE(requestsTo(welcomePath), 0);
        // The list still holds the one code from before: tapping the welcome entry never reached
        // the delegate, which would have put it in the cart.
        QCOMPARE(receiver_.chosen, QStringList{"V-10"});
    }

    // Each way the welcome voucher may fail is told with its own reason, never as missing data.
    void aWelcomeVoucherNotGivenSaysWhy_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("message");
        // A 400 with a reason is a definite answer: no voucher was made, and the store's own words
        // go into the message.
        QTest::newRow("refused by the store")
            << Reply::json(400, R"({"ResultCode":1,"ErrorMessage":"Generatore non attivo"})")
            << localized("WelcomeVoucherRefused").arg("Generatore non attivo");
        // With no answer the request may still have been carried out, so the message must not
        // claim that it failed. A page that is not JSON counts the same way, even with status 200.
        QTest::newRow("answer lost") << Reply::closeWithoutAnswer() << localized("WelcomeVoucherMayHaveBeenGenerated");
        QTest::newRow("not JSON") << Reply::withStatus(200, "<html>busy</html>", "text/html")
                                  << localized("WelcomeVoucherMayHaveBeenGenerated");
        // This is a proper answer, not a failure: the contact is valid but should get no further
        // voucher.
        QTest::newRow("answered: given already")
            << Reply::json(200, R"({"IsContactValid":true,"ShouldGenerateVoucher":false})")
            << localized("VoucherAlreadyGeneratedForContact");
    }
    void aWelcomeVoucherNotGivenSaysWhy()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, message);
        // Without a user id the panel would stop before sending, and none of these replies would
        // be reached.
        UserDefaults::standard().setString(DeviceSettings::loggedInUserIdKey, someUserId);
        server_.on("POST", welcomePath, reply);
        open(20);
        QTRY_COMPARE(panel_->tvVouchers->count(), 2);
        panel_->rowSelected(panel_->tvVouchers, 1);
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);
        QCOMPARE(AlertRecorder::instance().last().title, localized("Warning"));
        QCOMPARE(AlertRecorder::instance().last().message, message);
        // One tap, one request: no failure here leads to a silent second attempt, which could
        // create a second voucher.
        QCOMPARE(requestsTo(welcomePath), 1);
    }

    // After a lost answer the customer's vouchers are read again: a voucher that came is shown
    // and the welcome voucher is not offered again; none came, and a tap asks for it again.
    void aLostWelcomeVoucherIsLookedUpAmongTheCustomersVouchers_data()
    {
        QTest::addColumn<bool>("came");
        QTest::newRow("it came") << true;
        QTest::newRow("it did not come") << false;
    }
    void aLostWelcomeVoucherIsLookedUpAmongTheCustomersVouchers()
    {
        QFETCH(bool, came);
        UserDefaults::standard().setString(DeviceSettings::loggedInUserIdKey, someUserId);
        server_.on("POST", welcomePath, Reply::closeWithoutAnswer());
        open(20);
        QTRY_COMPARE(panel_->tvVouchers->count(), 2);
        // Counted after open() has read the vouchers, so the numbers below refer to reads caused
        // by the taps.
        const int readsBefore = requestsTo(vouchersPath);
        if (came) {
            // Set after the panel's first read and before the tap, so the new voucher can first be
            // seen in the read that follows the lost answer.
            server_.on("POST", vouchersPath,
                       Reply::json(200, json({{"ContactVouchers", QJsonArray{QJsonObject{{"VoucherCode", "V-10"}, {"VoucherName", "Ten off"}},
                                                                            QJsonObject{{"VoucherCode", "W-1"}, {"VoucherName", "Benvenuto"}}}}})));
        }
        panel_->rowSelected(panel_->tvVouchers, 1);
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);
        QCOMPARE(AlertRecorder::instance().last().message, localized("WelcomeVoucherMayHaveBeenGenerated"));
        QTRY_COMPARE(requestsTo(vouchersPath), readsBefore + 1);
        if (came) {
            // The voucher that came takes the place of the welcome entry, so a second one cannot
            // be asked for from this list.
            QTRY_COMPARE(voucherRows(), (QStringList{"Ten off / V-10", "Benvenuto / W-1"}));
            QCOMPARE(requestsTo(welcomePath), 1);
            return;
        }
        QTRY_COMPARE(voucherRows(), (QStringList{"Ten off / V-10", localized("GenerateWelcomeVoucher") + " / "}));
        // Asked again: the vouchers are read first, then the request goes once more.
        server_.on("POST", welcomePath, Reply::json(200, R"({"IsContactValid":true,"ShouldGenerateVoucher":true,"VoucherCode":"W-2"})"));
        panel_->rowSelected(panel_->tvVouchers, 1);
        QTRY_COMPARE(requestsTo(welcomePath), 2);
        // Read after the lost answer, read again just before it went, and read with it given.
        QTRY_COMPARE(requestsTo(vouchersPath), readsBefore + 3);
        const auto requests = server_.requests();
        // The search runs backwards through the requests, so `again` is the latest welcome request
        // and `again + 1` is the one sent just before it.
        const auto again = std::find_if(requests.crbegin(), requests.crend(), [](const auto& r) { return r.path == welcomePath; });
        // Makes sure there is an earlier request before the next line reads it.
        QVERIFY(again + 1 != requests.crend());
        QCOMPARE((again + 1)->path, vouchersPath);
        // Still the single alert from the lost answer: a voucher that is given brings no message
        // of its own.
        QCOMPARE(AlertRecorder::instance().count(), 1);
    }

    void pictures_data() { addLanguageRows(); }
    void pictures()
    {
        QFETCH(QString, language);
        // Overrides the English set by init(), and comes before open() so that the panel's texts
        // are built in this language.
        Localization::setLanguage(language);
        server_.on("POST", cardInfoPath, Reply::json(200, cardInfo(100, 20)));
        open(9.99);
        // Both rules are within the 100 points, but 10 is worth more than the purchase of 9.99.
        // The picture thus shows one open and one dimmed row.
        showRules({{50, 5}, {80, 10}});
        QTRY_COMPARE(panel_->tvVouchers->count(), 2);
        // The dimmed rule (worth more than the purchase) and the green welcome entry.
        QVERIFY(!(panel_->tlRedemptionRules->item(1)->flags() & Qt::ItemIsEnabled));
        QWidget* welcome = panel_->tvVouchers->itemWidget(panel_->tvVouchers->item(1));
        QVERIFY(welcome->styleSheet().contains("rgb(52, 199, 89)"));
        QCOMPARE(panel_->lfPoints->text(), localized("Points"));
        QVERIFY(panel_->fidelityView->isVisible() && panel_->voucherView->isVisible());
        QVERIFY(panel_->voucherView->x() > panel_->fidelityView->x());
        // Rows must be at least 44 high, tall enough to be tapped with a finger.
        QVERIFY(panel_->tlRedemptionRules->visualItemRect(panel_->tlRedemptionRules->item(0)).height() >= 44);
        grabToPng(window_.get(), "loyalty_panel_" + language);
    }
};

// Runs the enrolment screen against the fake server. The card types come from the shared
// StateController, filled anew by init(), and a finished card comes back through opener_. Most
// tests pick a type, give a barcode, press Save and then look at three things: the alert, the
// requests sent and the cards handed over.
class LoyaltyEnrolmentTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Declared before window_, so it outlives the screen that holds a pointer to it.
    RecordingEnrolmentOpener opener_;
    std::unique_ptr<Window> window_;
    QPointer<FidelityRegistrationViewController> screen_;

    // Shows the screen without waiting for the server, unlike the panel's open(). The contact is
    // passed as a shared pointer, so a test can change it afterwards, or read what the enrolment
    // wrote into it.
    FidelityRegistrationViewController* open(std::shared_ptr<Contact> contact = customer())
    {
        auto* navigation = new NavigationController(new ViewController);
        window_ = showInWindow(navigation);
        window_->resize(1024, 768);
        ViewController* screen = Storyboard::instantiate("Main", "fidelityRegistrationViewController");
        screen->setProperty("contact", QVariant::fromValue(contact));
        screen->setProperty("fidelityRegistrationViewControllerDelegate", QVariant::fromValue<QObject*>(&opener_));
        push(navigation, screen);
        screen_ = qobject_cast<FidelityRegistrationViewController*>(screen);
        return screen_;
    }

    QStringList offeredTypes() const
    {
        QStringList names;
        for (const auto& type : std::as_const(screen_->fidelityCardTypes))
            names << type->name;
        return names;
    }

    // Sends real key presses, which the field reports as edits by the user, and so lets the prefix
    // pick the type. QLineEdit's setText() does not emit textEdited; tests that must keep their
    // chosen type use it instead.
    void typeBarcode(const QString& text)
    {
        screen_->tfBarcode->setFocus();
        screen_->tfBarcode->clear();
        QTest::keyClicks(screen_->tfBarcode, text);
    }

    QString lastAlert() const { return AlertRecorder::instance().last().message; }

    int requestsTo(const QByteArray& path) const
    {
        const auto requests = server_.requests();
        return int(std::count_if(requests.cbegin(), requests.cend(), [&path](const auto& request) { return request.path == path; }));
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerPaymentScreens();
    }
    void init()
    {
        Localization::setLanguage(QStringLiteral("en"));
        useFakeBackOffice(server_, QStringLiteral("1"), QStringLiteral("1"));
        // Tests refer to these by position, which is one less than the id: position 3 is "Plain"
        // with id 4. The set has one type with an empty prefix, three defaults and several
        // repositories. The objects are built anew for each test because tests change their flags.
        StateController::shared()._fidelityCardTypes = {
            cardType(1, "Store card", "PBK", "", false),
            cardType(2, "Club", "HWS", "98", true, true, true),
            cardType(3, "Mail club", "ECRM", "77", true, false, true),
            cardType(4, "Plain", "LOCAL", "123", false, false, false),
            cardType(5, "Company", "B2B", "55", true, true, false),
        };
        opener_.cards.clear();
        AlertRecorder::instance().clear();
    }
    void cleanup()
    {
        window_.reset();
        // Each test's customer starts with no enrolment of it kept.
        WriteRoad::shared().forget(loyaltywrites::enrolmentKey(customer()->ContactId));
    }

    void aLegalPersonIsOfferedOnlyTypesOfItsRepositories()
    {
        open(customer(true));
        // Of the five types, a legal person keeps those of the LOCAL and B2B repositories, in
        // their original order.
        QCOMPARE(offeredTypes(), (QStringList{"Plain", "Company"}));
        // The default is looked for among the offered types. "Club" and "Mail club" come earlier
        // but are not offered here, so "Company" is chosen.
        QCOMPARE(screen_->tfCardType->text(), QStringLiteral("Company"));
        open(customer(false));
        QCOMPARE(offeredTypes().size(), 5);
        // The first of the two default types.
        QCOMPARE(screen_->tfCardType->text(), QStringLiteral("Club"));
        // The screen prepares the card when it opens: its store and its enabled flag are there
        // before anything is saved.
        QCOMPARE(screen_->fidelityCard->activationStoreId, 1);
        QVERIFY(screen_->fidelityCard->isEnabled);
    }

    void aBarcodeTypedOrScannedPicksTheTypeByItsPrefix()
    {
        open();
        // Starts from the type with the empty prefix, so that a change of type can be put down to
        // the barcode.
        screen_->cardTypeSelected(StateController::shared()._fidelityCardTypes[0]);
        // "12" is just a part of the prefix "123", so the type must not change yet. The "3" typed
        // next completes it.
        typeBarcode("12");
        QCOMPARE(screen_->tfCardType->text(), QStringLiteral("Store card"));
        QTest::keyClicks(screen_->tfBarcode, "3");
        QCOMPARE(screen_->tfCardType->text(), QStringLiteral("Plain"));
        typeBarcode("5500");
        QCOMPARE(screen_->tfCardType->text(), QStringLiteral("Company"));
        QCOMPARE(screen_->tfBarcode->text(), QStringLiteral("5500"));
        // An empty prefix never picks its type.
        typeBarcode("4444");
        QCOMPARE(screen_->tfCardType->text(), QStringLiteral("Company"));
        // A scanned code follows the same prefix rule as a typed one and also fills the field. The
        // second argument is a callback, which this test has no use for.
        screen_->codeScanned(QStringLiteral("770011"), [] {});
        QCOMPARE(screen_->tfCardType->text(), QStringLiteral("Mail club"));
        QCOMPARE(screen_->tfBarcode->text(), QStringLiteral("770011"));
    }

    void aVirtualCardEmptiesTheBarcodeAndMarksTheSharedType()
    {
        open();
        // The same object the screen uses, not a copy, so the marks made by the screen can be read
        // here.
        const auto club = StateController::shared()._fidelityCardTypes[1];
        typeBarcode("98001");
        QVERIFY(screen_->scCardType->isTabEnabled(1));
        screen_->scCardType->setCurrentIndex(1);
        // A virtual card has no barcode to enter: what was typed is dropped, and both typing and
        // scanning are switched off.
        QVERIFY(screen_->tfBarcode->text().isEmpty());
        QVERIFY(!screen_->tfBarcode->isEnabled());
        QVERIFY(!screen_->btScanBarcode->isEnabled());
        QVERIFY(club->isVirtual);
        screen_->scCardType->setCurrentIndex(0);
        // Going back to the physical card opens the field again but does not bring back the
        // barcode typed earlier.
        QVERIFY(screen_->tfBarcode->text().isEmpty());
        QVERIFY(screen_->tfBarcode->isEnabled());
        // The mark sits on the type that the whole application shares, so it has to be taken back
        // as well; otherwise the next card of this type would start as virtual.
        QVERIFY(!club->isVirtual);
        // A type without virtual cards offers only the physical one.
        screen_->cardTypeSelected(StateController::shared()._fidelityCardTypes[2]);
        QVERIFY(!screen_->scCardType->isTabEnabled(1));
    }

    void aCardIsCheckedBeforeItIsSaved_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QString>("message");
        // -1 stands for no type chosen. Other numbers are positions in the shared list, except 99,
        // which names the type added by the test.
        QTest::newRow("no type") << -1 << "98001" << localized("FidelityCardTypeRequired");
        QTest::newRow("no repository") << 99 << "98001" << localized("RepositoryTypeRequired");
        QTest::newRow("no barcode") << 3 << "" << localized("BarcodeRequired");
        // Position 3 has the prefix "123", which "89001" does not start with. The two replacements
        // fill the prefix in whichever of the two placeholder styles the translation uses.
        QTest::newRow("wrong prefix") << 3 << "89001"
                                      << localized("InvalidBarcodeForPrefix").replace("%@", "123").replace("%1", "123");
    }
    void aCardIsCheckedBeforeItIsSaved()
    {
        QFETCH(int, type);
        QFETCH(QString, barcode);
        QFETCH(QString, message);
        auto& types = StateController::shared()._fidelityCardTypes;
        for (const auto& each : std::as_const(types))
            each->isDefault = false;
        types.append(cardType(99, "Broken", "", "98"));
        // cardType() can give an empty repository but not a missing one, so the value is removed
        // here.
        types.last()->repositoryType = std::nullopt;
        open();
        if (type == 99)
            screen_->cardTypeSelected(types.last());
        else if (type >= 0)
            screen_->cardTypeSelected(types[type]);
        // Set without key presses: typing "98001" would pick a type by its prefix "98" and spoil
        // the row that needs none.
        screen_->tfBarcode->setText(barcode);
        screen_->saveButton()->trigger();
        QCOMPARE(AlertRecorder::instance().last().title, localized("Not allowed"));
        QCOMPARE(lastAlert(), message);
        QVERIFY(opener_.cards.isEmpty());
    }

    // Takes one field away from a complete customer for each repository. An empty alert means that
    // the repository does not need the field and the enrolment must go through: ECRM does without
    // the region, PBK without the e-mail.
    void anEnrolmentAsksTheRepositoryForWhatItNeeds_data()
    {
        QTest::addColumn<QString>("repository");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("alert");
        QTest::newRow("HWS without province") << "HWS" << "RegionCode" << localized("Province");
        QTest::newRow("HWS without consent") << "HWS" << "AuthMarketingNotifications" << localized("MaketingNotificationReq");
        QTest::newRow("ECRM without e-mail") << "ECRM" << "Email" << localized("Email");
        QTest::newRow("ECRM without region") << "ECRM" << "RegionCode" << "";
        QTest::newRow("PBK without e-mail") << "PBK" << "Email" << "";
    }
    void anEnrolmentAsksTheRepositoryForWhatItNeeds()
    {
        QFETCH(QString, repository);
        QFETCH(QString, field);
        QFETCH(QString, alert);
        server_.on("POST", registerPath, Reply::json(200, json({{"FidelityCustomerId", "F-1"}, {"Barcode", "98999"}})));
        auto contact = completeCustomer();
        // The e-mail is made empty, while region and consent are removed altogether; both forms
        // have to count as missing.
        if (field == "RegionCode")
            contact->RegionCode = std::nullopt;
        else if (field == "Email")
            contact->Email = QString();
        else
            contact->AuthMarketingNotifications = std::nullopt;
        open(contact);
        // This type is not in the shared list; it is handed to the screen directly. It can enrol
        // and has no virtual cards, so Save leads to the register request.
        auto type = cardType(7, "Test", repository, "98", false, false, true);
        screen_->cardTypeSelected(type);
        screen_->tfBarcode->setText(QStringLiteral("98001"));
        const int before = int(server_.requests().size());
        screen_->saveButton()->trigger();
        if (!alert.isEmpty()) {
            // One alert may name several things, so the message has to contain the missing field
            // rather than equal it.
            QVERIFY(lastAlert().contains(alert));
            // Lets pending events run first, so that a request sent by mistake would be counted
            // below.
            flushEvents();
            QCOMPARE(int(server_.requests().size()), before);
            QVERIFY(opener_.cards.isEmpty());
            return;
        }
        QTRY_COMPARE(opener_.cards.size(), 1);
        const QJsonObject body = bodyOf(server_.requests().last());
        QCOMPARE(body.value("Barcode").toString(), QStringLiteral("98001"));
        QCOMPARE(body.value("RepositoryType").toString(), repository);
        // The back office's barcode replaces the typed one.
        QCOMPARE(opener_.cards[0]->cardBarcode, QStringLiteral("98999"));
        // The id from the reply is written into the same contact object that was given to the
        // screen.
        QCOMPARE(contact->fidelityCustomerId, std::optional<QString>("F-1"));
    }

    void aVirtualCardWhoseCustomerLacksDataIsNotSaved()
    {
        auto contact = completeCustomer();
        contact->City = std::nullopt;
        open(contact);
        // The default type "Club" allows virtual cards, so the tab can be chosen straight after
        // opening.
        screen_->scCardType->setCurrentIndex(1);
        const int before = int(server_.requests().size());
        screen_->saveButton()->trigger();
        flushEvents();
        QVERIFY(lastAlert().contains(localized("City")));
        // One missing field gives one alert, and nothing is sent.
        QCOMPARE(AlertRecorder::instance().count(), 1);
        QCOMPARE(int(server_.requests().size()), before);
        QVERIFY(opener_.cards.isEmpty());

        // Changed in the object the screen already holds. The second Save must check the
        // customer's data again and not remember the first result.
        contact->City = QStringLiteral("Milano");
        server_.on("POST", virtualPath, Reply::json(200, json({{"FidelityCustomerId", "F-2"}, {"Barcode", "98777"}})));
        screen_->saveButton()->trigger();
        QTRY_COMPARE(opener_.cards.size(), 1);
        // A virtual card goes to its own request, not to the one for physical cards. The barcode
        // comes from the reply, since none was typed.
        QCOMPARE(server_.requests().last().path, virtualPath);
        QCOMPARE(opener_.cards[0]->cardBarcode, QStringLiteral("98777"));
    }

    void aTypeWithoutEnrolmentHandsTheCardBackWithTheBarcodeAsTyped()
    {
        open();
        // Position 3 is "Plain", which has no enrolment: the card is complete with its type and
        // barcode, and the back office is not asked.
        screen_->cardTypeSelected(StateController::shared()._fidelityCardTypes[3]);
        screen_->tfBarcode->setText(QStringLiteral("1234567"));
        const int before = int(server_.requests().size());
        screen_->saveButton()->trigger();
        // Checked without waiting, because no answer is needed before the card is handed over.
        QCOMPARE(opener_.cards.size(), 1);
        QCOMPARE(opener_.cards[0]->cardBarcode, QStringLiteral("1234567"));
        QCOMPARE(opener_.cards[0]->fidelityCardTypeId, 4);
        QCOMPARE(int(server_.requests().size()), before);
    }

    void aRefusedOrFailedEnrolmentSaysWhy_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        // The failure is the title; what the service said, then its code, are the message.
        QTest::newRow("refused") << 200 << json({{"ResultCode", 4}, {"ErrorMessage", "Duplicate"}})
                                 << "Duplicate\n" + localized("EnrolmentErrorCode").arg(4);
        // When there is no ErrorMessage, the ResultMessage gives the reason. It is the code other
        // than 0 that makes this a refusal, even with status 200.
        QTest::newRow("refused by its code with a result message")
            << 200 << json({{"ResultCode", 1}, {"ResultMessage", "Carta già registrata"}})
            << "Carta già registrata\n" + localized("EnrolmentErrorCode").arg(1);
        // A refusal without any text gets a general sentence, and the HTTP status takes the place
        // of the service's code.
        QTest::newRow("refused by status") << 400 << QByteArray("{}")
                                           << localized("WriteRefused") + "\n" + localized("EnrolmentErrorCode").arg(400);
    }
    void aRefusedOrFailedEnrolmentSaysWhy()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        server_.on("POST", registerPath, Reply::json(status, reply));
        open(completeCustomer());
        typeBarcode("98001");
        screen_->saveButton()->trigger();
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);
        QCOMPARE(AlertRecorder::instance().last().title, localized("ClientRegistrationError"));
        QCOMPARE(lastAlert(), message);
        QVERIFY(opener_.cards.isEmpty());
        // The barcode stays on the card after the refusal, so Save can be tried again without
        // typing it once more.
        QCOMPARE(screen_->fidelityCard->cardBarcode, QStringLiteral("98001"));
    }

    // A lost answer (none, or a server's or gateway's error: not the store's refusal) may have
    // enrolled the customer: it is told as unknown, and the next Save reads the customer's
    // record first. No card there: enrolled again only when the staff say so.
    void aLostEnrolmentIsNeverSentAgainUnasked_data()
    {
        QTest::addColumn<Reply>("lost");
        QTest::newRow("no answer") << Reply::closeWithoutAnswer();
        QTest::newRow("a server error") << Reply::json(500, "{}");
        QTest::newRow("a gateway's page") << Reply::withStatus(504, "<html>Gateway Time-out</html>", "text/html");
    }
    void aLostEnrolmentIsNeverSentAgainUnasked()
    {
        QFETCH(Reply, lost);
        server_.on("POST", registerPath, lost);
        // The customer's record cannot be found, so it gives no proof that the first attempt
        // worked. That is the case in which the staff have to decide.
        server_.on("GET", customerPath, Reply::json(404, R"({"odata.error":{"message":{"value":"not found"}}})"));
        open(completeCustomer());
        typeBarcode("98001");
        screen_->saveButton()->trigger();
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);
        QCOMPARE(lastAlert(), localized("EnrolmentOutcomeUnknown"));
        QVERIFY(opener_.cards.isEmpty());

        // The second Save reads the record and then asks, instead of sending the enrolment.
        screen_->saveButton()->trigger();
        QTRY_COMPARE(AlertRecorder::instance().count(), 2);
        QCOMPARE(lastAlert(), localized("EnrolAgainQuestion"));
        QCOMPARE(requestsTo(customerPath), 1);
        QVERIFY(AlertRecorder::instance().tap(localized("Cancel")));
        flushEvents();
        // Cancel sends nothing: the count still stands at the first, lost request.
        QCOMPARE(requestsTo(registerPath), 1);

        // The server would now accept the enrolment. Even so the next Save asks again, because
        // Cancel did not settle what became of the first one.
        server_.on("POST", registerPath, Reply::json(200, json({{"ResultCode", 0}, {"FidelityCustomerId", "F-3"}, {"Barcode", "98001"}})));
        screen_->saveButton()->trigger();
        QTRY_COMPARE(AlertRecorder::instance().count(), 3);
        QCOMPARE(lastAlert(), localized("EnrolAgainQuestion"));
        QVERIFY(AlertRecorder::instance().tap(localized("EnrolAgain")));
        QTRY_COMPARE(opener_.cards.size(), 1);
        // Two requests in all: the lost one and the one the staff agreed to.
        QCOMPARE(requestsTo(registerPath), 2);
        QCOMPARE(opener_.cards[0]->cardBarcode, QStringLiteral("98001"));
    }

    // A card the customer's record shows after a lost answer is the enrolment's: kept, and
    // nothing is sent again.
    void aCardFoundAfterALostEnrolmentIsKept()
    {
        server_.on("POST", virtualPath, Reply::closeWithoutAnswer());
        // The record spells the id in small letters while the customer has capitals, so the two
        // must be matched without regard to case.
        server_.on("GET", customerPath,
                   Reply::json(200, json({{"ContactId", "c0ffee00-0000-0000-0000-000000000001"},
                                          {"FidelityCustomerId", "F-9"},
                                          {"FidelityCards", QJsonObject{{"CardBarcode", "2980000000010"}, {"FidelityCardTypeId", 2}}}})));
        auto contact = completeCustomer();
        open(contact);
        screen_->scCardType->setCurrentIndex(1);
        screen_->saveButton()->trigger();
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);
        QCOMPARE(lastAlert(), localized("EnrolmentOutcomeUnknown"));
        // This Save looks the customer up, finds the card and finishes with it, without a question
        // to the staff.
        screen_->saveButton()->trigger();
        QTRY_COMPARE(opener_.cards.size(), 1);
        QCOMPARE(opener_.cards[0]->cardBarcode, QStringLiteral("2980000000010"));
        QCOMPARE(contact->fidelityCustomerId, std::optional<QString>("F-9"));
        // The lost request remains the only one, and the alert count below shows that no question
        // was asked.
        QCOMPARE(requestsTo(virtualPath), 1);
        QCOMPARE(AlertRecorder::instance().count(), 1);
    }

    void pictures_data() { addLanguageRows(); }
    void pictures()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        open();
        typeBarcode("98001");
        QCOMPARE(screen_->title(), localized("Registration"));
        QCOMPARE(screen_->scCardType->tabText(0), localized("Physical"));
        QCOMPARE(screen_->scCardType->tabText(1), localized("Virtual"));
        QVERIFY(screen_->tfBarcode->isVisible() && screen_->tfBarcode->height() >= 30);
        // The scan button must be at least 44 high, while 30 is enough for the field.
        QVERIFY(screen_->btScanBarcode->isVisible() && screen_->btScanBarcode->height() >= 44);
        grabToPng(window_.get(), "loyalty_enrolment_" + language);
    }

    // A refused enrolment as the staff read it: the failure as the title, the service's reason
    // and its code below, each its own line.
    void refusedEnrolmentPictures_data() { addLanguageRows(); }
    void refusedEnrolmentPictures()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        server_.on("POST", registerPath, Reply::json(200, json({{"ResultCode", 4}, {"ErrorMessage", "Carta già registrata."}})));
        open(completeCustomer());
        typeBarcode("98001");
        // The recorder only notes alerts and draws nothing. The standard presenter is put in its
        // place so that the picture shows a real alert.
        AlertPresenter::setCurrent(&AlertPresenter::standard());
        // Puts the recorder back when the test ends, also when a failed check returns early.
        // Without it the tests that follow would find no recorded alerts.
        const auto recorder = qScopeGuard([] { AlertPresenter::setCurrent(&AlertRecorder::instance()); });
        screen_->saveButton()->trigger();
        QLabel* title = nullptr;
        // The search is repeated until the label exists. The assignment inside the check leaves
        // the found label in `title` for the lines below.
        QTRY_VERIFY((title = window_->findChild<QLabel*>(QStringLiteral("alertTitle"))));
        QCOMPARE(title->text(), localized("ClientRegistrationError"));
        grabToPng(window_.get(), "loyalty_enrolment_refused_" + language);
        auto* ok = window_->findChild<QPushButton*>(QStringLiteral("alertButton"));
        QVERIFY(ok);
        // Closes the alert as the staff would, so it is not left open when the window is
        // destroyed.
        QTest::mouseClick(ok, Qt::LeftButton);
    }
};

BREVAN_TEST(LoyaltyPanelTests)
BREVAN_TEST(LoyaltyEnrolmentTests)
#include "LoyaltyTests.moc"
