// Saving the glasses against a fake back office: the kit reminders that save all the same,
// the checks that stop the save, the default-service and delivery-action questions, and one
// save with one close whatever the road.
#include "OpticalTestSupport.h"
#include "TestRegistry.h"

#include "AlertRecorder.h"
#include "GuiTestHelpers.h"

#include "optical/configurator/GlassesSaveFlow.h"
#include "optical/configurator/GlassesPricing.h"
#include "backoffice/SettingsController.h"
#include "platform/AlertController.h"
#include "platform/AlertPresenter.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Window.h"

#include <QScopeGuard>
#include <QTest>

using namespace optical_testing;
using namespace testing_support;

namespace {
// The three service paths are registered without a query, while the request targets checked later
// start with the same path and carry a query after it.
const QByteArray actionsPath = odataPath + "OrderActions";
const QByteArray removalPath = odataPath + "RemoveExistingRVSAction";
const QByteArray stylePath = odataPath + "WSStyleInfo";

// With `one` false the list is empty, so there is nothing to remove and the save goes on without a
// question. With it true the list holds one action, whose id must come back in the removal request
// that deliveryActionQuestion checks.
QByteArray deliveryActions(bool one)
{
    QJsonArray actions;
    if (one)
        actions.append(QJsonObject{{"OrderActionId", "0C4B1E2D-3A4F-4B6C-8D7E-9F0A1B2C3D4E"}, {"ActionType", "RVS"}});
    return opticalList(actions);
}
}

// The save flow runs on a real screen stack, with the server and the alerts replaced. Apart from
// totalsTrace, a test calls open(), starts saveConfigurator() and judges the result by the alerts
// recorded, the count of `saved` callbacks and whether the shared order was replaced. Qt Test uses
// one object for all rows, so the fields carry over between rows unless init(), cleanup() or
// open() resets them.
class GlassesSaveFlowTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    std::unique_ptr<Window> window_;
    // Guarded pointers, because resetting the window in cleanup() may destroy these controllers; a
    // QPointer turns null when its object goes, instead of dangling.
    QPointer<NavigationController> navigation_;
    QPointer<ViewController> screen_;
    std::shared_ptr<GlassesConfiguration> configuration_;
    // Set in open(), so a test has to call open() before it uses the flow.
    GlassesSaveFlow* flow_ = nullptr;
    int saves_ = 0;
    int redraws_ = 0;

    // Existing glasses with a frame and a right lens, opened in a kit of `details`, on a screen
    // holding the save flow.
    void open(const QList<std::shared_ptr<ItemTemplateDetail>>& details,
              const std::function<void(WorkOrder&)>& change = {})
    {
        // The frame at 60 and the right lens at 40 are the 100 on which the order totals expected
        // further down are built.
        auto shared = glassesOrder({component("FRM", 60, 1, 2), component("LNR", 40, 1, 3)});
        if (change)
            change(*shared);
        // The change above has to come first: the configuration is opened from this order and
        // would otherwise not be built from the changed rows.
        StateController::shared()._workOrder = shared;
        configuration_ = openExisting(shared, kit(details));
        screen_ = new ViewController;
        navigation_ = new NavigationController(new ViewController);
        window_ = showInWindow(navigation_);
        // The screen sits on top of a root controller, so the navigation controller is there to
        // present an alert once the configurator's own screen is done with.
        push(navigation_, screen_);
        flow_ = new GlassesSaveFlow(configuration_, screen_);
        // Reset here rather than in init(), so the counts start with the flow just created and
        // take nothing over from the row before.
        saves_ = redraws_ = 0;
        flow_->saved = [this] { ++saves_; };
        flow_->redraw = [this] { ++redraws_; };
    }

    // Compares the two pointers, not the contents. The configuration works on an order object of
    // its own, so this is false after open() and turns true when a save puts that object in the
    // shared place.
    bool savedIntoTheSharedOrder() const
    {
        return StateController::shared()._workOrder == configuration_->order;
    }

private Q_SLOTS:
    void initTestCase()
    {
        installUiTestSeams();
    }
    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("12"), QStringLiteral("1"));
        opticalStore();
        // Entries left from the row before would otherwise satisfy the checks on the last alert.
        AlertRecorder::instance().clear();
    }
    void cleanup()
    {
        window_.reset();
        flushEvents();
    }

    void kitRemindersSaveAllTheSame_data()
    {
        QTest::addColumn<QStringList>("kitRows");
        // A localization key, followed after a space by its argument where the text takes one:
        // "KitMinQtyRequired 2" is split into the key and "2".
        QTest::addColumn<QString>("message");
        // The kit asks for a frame and both lenses, while open() supplies a frame and a right
        // lens, so the left one is missing.
        QTest::newRow("no left lens") << QStringList{"FRM", "LNL", "LNR"} << "SelectLeftLens";
        QTest::newRow("services below the kit's minimum of 2") << QStringList{"SRV"} << "KitMinQtyRequired 2";
    }
    void kitRemindersSaveAllTheSame()
    {
        QFETCH(QStringList, kitRows);
        QFETCH(QString, message);
        QList<std::shared_ptr<ItemTemplateDetail>> details;
        for (const QString& type : kitRows)
            details << kitDetail(type, {}, 2);
        open(details);
        flow_->saveConfigurator();
        const QStringList words = message.split(QLatin1Char(' '));
        const QString expected = words.size() > 1 ? localizedFormat(words.at(0), words.at(1)) : localized(words.at(0));
        QCOMPARE(AlertRecorder::instance().last().message, expected);
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("Brevan"));
        // Makes sure the number really reaches the text: a translation without a placeholder would
        // pass the comparison above, since both sides would lack it. For a key without argument
        // this looks for an empty string, which Qt finds in any text.
        QVERIFY(expected.contains(words.size() > 1 ? words.at(1) : QString()));
        // Checked without waiting, since a save that needs no answer from the server is complete
        // when saveConfigurator() returns.
        QCOMPARE(saves_, 1);
        QVERIFY(savedIntoTheSharedOrder());
        // The reminder is shown from what outlives the configurator.
        QCOMPARE(AlertRecorder::instance().last().from.data(), static_cast<QWidget*>(navigation_.data()));
        // An unchanged order is saved without asking the server anything.
        QVERIFY(server_.requests().isEmpty());
    }

    void checksThatStopTheSave_data()
    {
        // Selects the branch that prepares the order in the test below; "chain" is the value
        // handled by the final else.
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("an empty filter category") << "filter" << localized("Not allowed") << localized("FilterCategoryIsMandatory");
        QTest::newRow("a required feature without value") << "feature" << "Brevan" << localized("CustomFeatureRequired");
        QTest::newRow("the chain's customization rule") << "chain" << "Brevan"
                                                        << localized("WorkOrderConfiguratorValidateVintorCustomization");
    }
    void checksThatStopTheSave()
    {
        QFETCH(QString, stop);
        QFETCH(QString, title);
        QFETCH(QString, message);
        open({});
        if (stop == QLatin1String("filter")) {
            configuration_->glasses->orderDetailGlasses = std::make_shared<WorkOrderDetailGlasses>();
            configuration_->glasses->orderDetailGlasses->FilterCategory = QString();
        } else if (stop == QLatin1String("feature")) {
            auto feature = std::make_shared<Features>();
            feature->featureId = 5;
            feature->isRequired = true;
            // The feature is both offered by the configuration and given an empty value, so it
            // counts as required and unanswered.
            configuration_->features << feature;
            configuration_->setGlassesCustomization(feature, QString());
        } else {
            opticalStore([](StoreSetup_Result& setup) { setup.clientName = QStringLiteral("VINTOR!"); });
            for (const auto& [code, value] : {std::pair{"NM7", "X"}, std::pair{"NM8", "Nulla"}, std::pair{"NM5", "Logo VINTOR!"}}) {
                auto feature = std::make_shared<Features>();
                // The number of customizations so far serves as the id, which keeps the three
                // features apart as long as each call adds an entry: 0, 1, 2 from an empty list.
                feature->featureId = configuration_->glasses->Customizations.size();
                feature->code = QString::fromLatin1(code);
                configuration_->setGlassesCustomization(feature, QString::fromLatin1(value));
            }
        }
        // Kept to show that a stopped save leaves the very same order object in the shared place.
        const auto sharedBefore = StateController::shared()._workOrder;
        flow_->saveConfigurator();
        QCOMPARE(AlertRecorder::instance().last().title, title);
        QCOMPARE(AlertRecorder::instance().last().message, message);
        QCOMPARE(saves_, 0);
        QCOMPARE(StateController::shared()._workOrder, sharedBefore);
    }

    void deliveryActionQuestion_data()
    {
        QTest::addColumn<bool>("action");
        QTest::addColumn<QString>("answer");
        // The server's reply to the removal. It is empty in the rows where no removal is
        // requested, and the test uses that to skip the checks on the request.
        QTest::addColumn<QByteArray>("removal");
        QTest::addColumn<int>("saves");
        QTest::addColumn<QString>("lastMessage");
        QTest::newRow("no delivery action: saved") << false << "" << QByteArray() << 1 << "";
        QTest::newRow("Cancel keeps the configurator open") << true << "Cancel" << QByteArray() << 0 << "";
        // A ResultCode other than 0 refuses the removal even though the HTTP status is 200. The
        // server's message is shown if there is one, otherwise a general text, as in the next row.
        QTest::newRow("a refused removal shows the server's message")
            << true << "Confirm" << QByteArray(R"({"ResultCode":1,"ResultMessage":"Già fatturata"})") << 0 << "Già fatturata";
        QTest::newRow("a removal refused without a message says so")
            << true << "Confirm" << QByteArray(R"({"ResultCode":2})") << 0 << localized("Something went wrong");
        QTest::newRow("a removed action: saved") << true << "Confirm" << QByteArray(R"({"ResultCode":0})") << 1 << "";
    }
    void deliveryActionQuestion()
    {
        QFETCH(bool, action);
        QFETCH(QString, answer);
        QFETCH(QByteArray, removal);
        QFETCH(int, saves);
        QFETCH(QString, lastMessage);
        server_.on("GET", actionsPath, Reply::json(200, deliveryActions(action)));
        server_.on("GET", removalPath, Reply::json(200, removal));
        open({});
        // open() leaves the order unchanged, and an unchanged order is saved without any request,
        // so the delivery action question would not come up without this flag.
        configuration_->isOrderChanged = true;
        flow_->saveConfigurator();
        if (action) {
            QTRY_COMPARE(AlertRecorder::instance().last().message, localized("RemoveExistingRVSAction"));
            QCOMPARE(AlertRecorder::instance().last().actionTitles,
                     (QStringList{localized("Confirm"), localized("Cancel")}));
            // Taken before the tap, so that an alert about a refused removal can be told from the
            // question already recorded.
            const int shown = AlertRecorder::instance().count();
            QVERIFY(AlertRecorder::instance().tap(localized(answer)));
            if (!removal.isEmpty()) {
                // In the refused rows saves_ equals the expected 0 from the start, so the wait
                // also needs a new alert to appear. In the successful row the save alone ends the
                // wait.
                QTRY_VERIFY(saves_ == saves && (saves == 1 || AlertRecorder::instance().count() > shown));
                // The id from deliveryActions(), written as an OData guid literal. Being the last
                // request, it also shows that nothing further was asked of the server by then.
                QCOMPARE(server_.requests().last().target,
                         removalPath + "?ActionId=guid'0C4B1E2D-3A4F-4B6C-8D7E-9F0A1B2C3D4E'");
                if (saves == 0)
                    QCOMPARE(AlertRecorder::instance().last().message, lastMessage);
            }
        }
        QTRY_COMPARE(saves_, saves);
        // The callback and the shared order must agree: a cancelled or refused removal leaves both
        // untouched.
        QCOMPARE(savedIntoTheSharedOrder(), saves == 1);
        // The lookup comes before everything else, also when the answer is Cancel. The filter's
        // content is left open by comparing just the start.
        QVERIFY(server_.requests().first().target.startsWith(actionsPath + "?$select=OrderActionId,OrderId&$filter="));
    }

    void missingDefaultService_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("lookupStatus");
        // A sentence the test rebuilds at its end from the saved rows, so it must match that
        // wording exactly.
        QTest::addColumn<QString>("outcome");
        QTest::newRow("No saves without it") << "No" << 200 << "saved without the service";
        QTest::newRow("Yes adds the missing quantity, then saves") << "Yes" << 200 << "saved with 1.0 of the service";
        QTest::newRow("a failed lookup: no connection, then the save goes on") << "Yes" << 500 << "saved without the service";
    }
    void missingDefaultService()
    {
        QFETCH(QString, answer);
        QFETCH(int, lookupStatus);
        QFETCH(QString, outcome);
        server_.on("GET", stylePath,
                   Reply::json(lookupStatus, opticalList({QJsonObject{{"ProductId", "P-DEF"}, {"Code", "DEF"}, {"Name", "Montaggio"},
                                                                      {"StyleId", 77}, {"SalePrice", "6.00"}, {"WOVatRate", 0.22}}})));
        server_.on("GET", actionsPath, Reply::json(200, deliveryActions(false)));
        serveEchoEngine(server_);
        // The kit wants 2 of the service with code DEF and the order already has 1, so 2 - 1 = 1
        // is missing. That is the quantity checked next and the one added on Yes.
        open({kitDetail("SRD", {}, 2, "ProductCode = 'DEF'")}, [](WorkOrder& order) {
            order.OrderDetail.append(component("SRV", 6, 1, 4, QStringLiteral("DEF")));
        });
        QCOMPARE(configuration_->defaultServiceQuantity(), 1.0);
        flow_->saveConfigurator();
        QCOMPARE(AlertRecorder::instance().last().title, QString());
        QCOMPARE(AlertRecorder::instance().last().message, localizedFormat("KitSRDMinQtyRequired", "2"));
        QVERIFY(AlertRecorder::instance().tap(localized(answer)));
        // The announcement comes only when the service was found and added. The flow then waits
        // for OK: the screen has been redrawn once, but nothing is saved yet.
        if (answer == QLatin1String("Yes") && lookupStatus == 200) {
            // Frame 60, lens 40, the service already there 6 and the one added 6 make 112.
            const QString added = QStringLiteral("Product Montaggio added. Price: 6.00. Total Order Value: 112.00");
            QTRY_COMPARE(AlertRecorder::instance().last().message, added);
            QCOMPARE(redraws_, 1);
            QCOMPARE(saves_, 0);
            QVERIFY(AlertRecorder::instance().tap(QStringLiteral("OK")));
        }
        if (lookupStatus != 200)
            QTRY_COMPARE(AlertRecorder::instance().last().title, localized("No network connection!"));
        QTRY_COMPARE(saves_, 1);
        // Leaves time for a late second save to arrive, which the wait above would miss because it
        // ends at the first.
        QTest::qWait(50);
        QCOMPARE(saves_, 1);
        const auto rows = glasses_pricing::components(*StateController::shared()._workOrder,
                                                      *StateController::shared()._workOrder->OrderDetail.first());
        // Frame, right lens and the first service are 3 rows. The added quantity comes as a fourth
        // row of its own and does not raise the existing one.
        const bool withService = rows.size() == 4;
        QCOMPARE(withService ? QStringLiteral("saved with %1 of the service").arg(rows.last()->OrderedQuantity, 0, 'f', 1)
                             : QStringLiteral("saved without the service"),
                 outcome);
        // The added row is an ordinary service row, although the kit line that asked for it is of
        // type SRD.
        if (withService)
            QCOMPARE(rows.last()->RowType, std::optional<QString>("SRV"));
        // The save a second time does nothing.
        flow_->saveConfigurator();
        QCOMPARE(saves_, 1);
    }

    // The default service's question and announcement as staff read them: the count a whole
    // number, the amounts with two decimals in the store's culture, the words in the language.
    void defaultServiceTextsReadInTheStoresCulture_data()
    {
        // Language and culture vary separately: the first picks the words, the second the
        // separators in the amounts. The total is 100 for frame and lens, 6 for the existing
        // service and 1234.50 for the added one, so 1340.50.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("culture");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("added");
        QTest::newRow("English, a store without culture: the device's")
            << "en" << "" << "The kit requires 2 of its default service. Do you want to add it?"
            << "Product Montaggio added. Price: 1,234.50. Total Order Value: 1,340.50";
        QTest::newRow("English, an Italian store")
            << "en" << "it" << "The kit requires 2 of its default service. Do you want to add it?"
            << "Product Montaggio added. Price: 1.234,50. Total Order Value: 1.340,50";
        QTest::newRow("Italian, an Italian store")
            << "it" << "it" << "Il kit richiede 2 del suo servizio predefinito. Vuoi aggiungerlo?"
            << "Prodotto Montaggio aggiunto. Prezzo: 1.234,50. Valore totale dell'ordine: 1.340,50";
    }
    void defaultServiceTextsReadInTheStoresCulture()
    {
        QFETCH(QString, language);
        QFETCH(QString, culture);
        QFETCH(QString, question);
        QFETCH(QString, added);
        Localization::setLanguage(language);
        // The language is shared by the whole process, and a failing QCOMPARE returns from the
        // function at once, so the guard puts English back on that road too.
        const auto restore = qScopeGuard([] { Localization::setLanguage(QStringLiteral("en")); });
        SettingsController::shared().userSettings()->twoLettersISOCultureCode = culture;
        server_.on("GET", stylePath,
                   Reply::json(200, opticalList({QJsonObject{{"ProductId", "P-DEF"}, {"Code", "DEF"}, {"Name", "Montaggio"},
                                                             {"StyleId", 77}, {"SalePrice", "1234.50"}, {"WOVatRate", 0.22}}})));
        server_.on("GET", actionsPath, Reply::json(200, deliveryActions(false)));
        serveEchoEngine(server_);
        open({kitDetail("SRD", {}, 2, "ProductCode = 'DEF'")}, [](WorkOrder& order) {
            order.OrderDetail.append(component("SRV", 6, 1, 4, QStringLiteral("DEF")));
        });
        flow_->saveConfigurator();
        // Copied now, because answering brings up the announcement, which becomes the last entry.
        const AlertRecorder::Entry asked = AlertRecorder::instance().last();
        QCOMPARE(asked.message, question);
        QVERIFY(AlertRecorder::instance().tap(localized("Yes")));
        QTRY_COMPARE(AlertRecorder::instance().last().message, added);
        const AlertRecorder::Entry announced = AlertRecorder::instance().last();

        // Both as the store's alert card draws them, to be looked at.
        window_->resize(1180, 820);
        for (const AlertRecorder::Entry& entry : {asked, announced}) {
            AlertPresenter::setCurrent(&AlertPresenter::standard());
            // The guard ends with each pass of the loop, so the recorder is current again before
            // the next alert of the flow has to be caught.
            const auto recorderBack = qScopeGuard([] { AlertPresenter::setCurrent(&AlertRecorder::instance()); });
            auto* alert = new AlertController(entry.title, entry.message);
            // The buttons get titles but no handlers, so drawing and dismissing these copies does
            // not answer the flow.
            for (const QString& title : entry.actionTitles)
                alert->addAction(title, AlertAction::Style::Default);
            screen_->present(alert, false);
            flushEvents();
            // One picture for each language, culture and text, for example
            // "configurator-default-service-en-device-question" for a store without a culture.
            QString name = QStringLiteral("configurator-default-service-%1-%2-%3")
                               .arg(language, culture.isEmpty() ? QStringLiteral("device") : culture,
                                    entry.message == question ? QStringLiteral("question") : QStringLiteral("added"));
            grabToPng(window_.get(), name);
            alert->dismiss();
            flushEvents();
        }
        // The announcement is still the last entry, as the drawn copies went to the standard
        // presenter. Tapping its OK lets the save go on.
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("OK")));
        QTRY_COMPARE(saves_, 1);
    }

    // Needs neither screen nor server: the trace is built straight from an order.
    void totalsTrace()
    {
        auto order = glassesOrder({component("FRM", 60, 1, 2)}, 60);
        // Row 0 is the glasses and row 1 the frame, so the discount must show up in the FRM line
        // while the GL line keeps 0.0. The frame's Net is expected to stay 60.0, so the trace does
        // not take the row's discount off it; the 55.0 comes from the order's own net value set
        // below.
        order->OrderDetail.at(1)->DiscountValue = 5;
        order->GrossValueVatIncluded = 60;
        order->NetValueVatIncluded = 55;
        QCOMPARE(workOrderTotalsTrace(*order),
                 (QStringList{"60.0", "0.0", "55.0", "GL - Gross: 60.0 Discount: 0.0 Net:60.0",
                              "FRM - Gross: 60.0 Discount: 5.0 Net:60.0"}));
    }
};

BREVAN_TEST(GlassesSaveFlowTests)
#include "GlassesSaveFlowTests.moc"
