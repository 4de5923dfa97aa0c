// The address search of both editors: the place search with scripted predictions (a place with
// an id, one without, an error, cancel), and the geocoding service on 127.0.0.1 whose first
// result's components fill the address fields.
#include "CustomersTestSupport.h"
#include "TestRegistry.h"

#include "backoffice/DefaultsController.h"
#include "platform/ListRowDelegate.h"
#include "platform/PlaceAutocomplete.h"

#include <QListWidget>
#include <QPushButton>

using namespace customers_testing;

namespace {
// Follows an address from the typed text to the editor's fields: the place search asks a scripted
// provider for predictions, picking one sends its id to a geocoding address served by the fake
// server, and the components in the reply fill the form. Tests vary the predictions or the
// geocoding reply, then compare the six address fields, the contact's country and the
// unsaved-changes flag. The provider, the API key, the service address and the country list are
// shared settings, so init() sets them up before an editor is opened. A geocoding reply has to be
// set before a prediction is tapped.
const QByteArray geocodePath = "/maps/api/geocode/json";

// Predictions as a test scripts them: the texts asked for, and the answer to give (now, or held
// until the test answers).
class ScriptedPlaceProvider : public PlacePredictionProvider
{
public:
    QStringList asked;
    QList<int> filterTypes;
    // nullopt together with an error text plays a failed search; an empty list would be a search
    // that found nothing.
    std::optional<QList<AutocompletePrediction>> predictions;
    QString error;
    bool holding = false;
    // Completions kept while holding is set. The test calls them itself, which lets it look at the
    // screen while a search is still running.
    QList<Completion> held;

    // Without holding, the answer is given before the call returns, using the predictions as they
    // stand at that moment; a test may therefore change them after the provider is installed.
    void findPredictions(const QString& text, const AutocompleteFilter& filter, Completion done) override
    {
        asked << text;
        filterTypes << filter.type;
        if (holding) {
            held << std::move(done);
            return;
        }
        done(predictions, error);
    }
};

// A null shortName leaves the "short_name" key out altogether, whereas an empty but non-null
// string would still be written. The rows about missing short names depend on this.
QJsonObject component(const QString& shortName, const QString& longName, const QStringList& types)
{
    QJsonObject object{{"long_name", longName}, {"types", QJsonArray::fromStringList(types)}};
    if (!shortName.isNull())
        object.insert("short_name", shortName);
    return object;
}

// The components go into a single result. Its formatted address stays the same in all rows, so a
// field filled from that text instead of the components would show up as a mismatch.
QByteArray geocodeReply(const QJsonArray& components)
{
    return jsonBytes({{"status", "OK"},
                      {"results", QJsonArray{QJsonObject{{"formatted_address", "Via Manin, 12, 20121 Milano MI, Italia"},
                                                         {"place_id", "ChIJ-place"},
                                                         {"address_components", components}}}}});
}

// The example of a whole Italian address, in the order the service lists it.
QJsonArray wholeAddress()
{
    // Short and long names differ on purpose: the street must read "Via Manin", not "Via
    // Alessandro Manin", and the region must be "MI", since "Lombardia" is not a two-letter code.
    return {component("12", "12", {"street_number"}),
            component("Via Manin", "Via Alessandro Manin", {"route"}),
            component("Milano", "Milano", {"locality", "political"}),
            component("MI", "Città Metropolitana di Milano", {"administrative_area_level_2", "political"}),
            component("Lombardia", "Lombardia", {"administrative_area_level_1", "political"}),
            component("IT", "Italia", {"country", "political"}),
            component("20121", "20121", {"postal_code"})};
}
}

// Covers both the person's and the company's editor, which share the address fields but open the
// search from different buttons.
class AddressSearchTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    std::unique_ptr<CustomersWorld> world_;
    // Kept here as well as installed, so that a test can change the script or read what was asked
    // during the search.
    std::shared_ptr<ScriptedPlaceProvider> provider_;

    // Returns the editor once its own loading is over, so that later checks see just the effect of
    // the address search. With countriesLoaded false, the country list request fails with HTTP
    // 500.
    ContactEditorViewController* open(bool company, bool countriesLoaded = true)
    {
        if (!countriesLoaded)
            server_.on("GET", countriesPath, Reply::json(500, "{}"));
        world_ = std::make_unique<CustomersWorld>();
        auto contact = storedCustomer(company);
        // The two open calls return different types; the cast gives the conditional their common
        // base.
        ContactEditorViewController* editor = company ? static_cast<ContactEditorViewController*>(world_->openCompany(contact, false))
                                                      : world_->openPerson(contact, false);
        // Waits for the request first: before it starts the overlay count is already 0, and the
        // next wait could pass too early.
        server_.waitForRequestTo(countriesPath);
        if (!QTest::qWaitFor([] { return ProgressOverlay::current().count() == 0; })) {
            // qFail records the failure but does not leave the function, hence the explicit
            // return.
            QTest::qFail("the editor's requests did not end", __FILE__, __LINE__);
            return nullptr;
        }
        flushEvents();
        return editor;
    }

    // Opens the place search with the editor's button, as a user does.
    AutocompleteViewController* openPlaceSearch(ContactEditorViewController* editor)
    {
        // The two editors name their search button differently, so the editor's type picks the
        // name.
        const QString button = qobject_cast<EditViewController*>(editor) ? QStringLiteral("mapButton")
                                                                         : QStringLiteral("googleAutoCompleteButton");
        if (!clickButton(editor, button))
            return nullptr;
        flushEvents();
        // Gives null when nothing, or some other screen, is presented.
        return qobject_cast<AutocompleteViewController*>(editor->presentedViewController());
    }

    // Types into the place search, lets the pause pass and picks the first prediction.
    void chooseFirstPlace(AutocompleteViewController* search)
    {
        typeInto(search->searchField(), QStringLiteral("via manin"));
        // Runs the waiting search at once instead of sitting out the typing pause. A failed
        // QVERIFY leaves just this helper, not the test that called it.
        QVERIFY(search->firePendingSearch());
        QVERIFY(search->predictionsList()->count() > 0);
        QVERIFY(tapRow(search->predictionsList(), 0));
    }

    // Joins the six fields in a fixed order. Empty fields keep their separators, so a value in the
    // wrong field changes the text: a region alone reads " |  |  |  | LO | ".
    QString addressShown(ContactEditorViewController* editor) const
    {
        return QStringList{editor->streetName->text(), editor->streetNo->text(), editor->postalCode->text(),
                           editor->city->text(), editor->region->text(), editor->country->text()}
            .join(QStringLiteral(" | "));
    }

private Q_SLOTS:
    void initTestCase() { registerCustomerScreens(); }

    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("1"), QStringLiteral("1"));
        serveClusters(server_);
        // Sends geocoding requests to the fake server instead of the public service.
        UserDefaults::standard().setString(SettingsController::Keys::geocodingService, QString::fromLatin1(server_.baseUrl()));
        // Expected again, as the key parameter, in the request that the lookup test checks.
        DefaultsController::shared().googleApiKey = QStringLiteral("places-key");
        signInStore();
        AlertRecorder::instance().clear();
        server_.on("GET", countriesPath, Reply::json(200, countriesReply()));
        provider_ = std::make_shared<ScriptedPlaceProvider>();
        provider_->predictions = QList<AutocompletePrediction>{
            {QStringLiteral("ChIJ-place"), QStringLiteral("Via Manin, 12"), QStringLiteral("20121 Milano MI, Italia")}};
        PlacePredictionProvider::install(provider_);
    }

    void cleanup()
    {
        world_.reset();
        // The provider is installed globally and would otherwise answer searches in later tests.
        PlacePredictionProvider::install(nullptr);
        DefaultsController::shared().googleApiKey.clear();
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        // The network indicator is counted, so a search that began without ending would leave it
        // above 0.
        QCOMPARE(NetworkActivityIndicator::count(), 0);
    }

    void thePlaceSearchListsAddressesWhileTheIndicatorRuns()
    {
        ContactEditorViewController* editor = open(false);
        AutocompleteViewController* search = openPlaceSearch(editor);
        QVERIFY(search);
        QCOMPARE(search->autocompleteFilter.type, AutocompleteFilter::addressType);
        // The cast matters: with several base classes, the delegate part may lie at another
        // address than the editor itself.
        QCOMPARE(search->delegate.get(), static_cast<AutocompleteViewControllerDelegate*>(editor));
        // Holds the answer back so that the indicator can be seen running between question and
        // answer.
        provider_->holding = true;
        typeInto(search->searchField(), QStringLiteral("via manin 12"));
        // Typing just starts the timer; the provider is asked when the timer fires.
        QVERIFY(search->typingTimer()->isActive());
        QVERIFY(search->firePendingSearch());
        QCOMPARE(provider_->asked, QStringList{"via manin 12"});
        QCOMPARE(provider_->filterTypes, QList<int>{AutocompleteFilter::addressType});
        QVERIFY(NetworkActivityIndicator::isVisible());
        // Delivers the held answer. The completion runs inside this call, so the indicator and the
        // list can be checked straight after it.
        provider_->held.takeFirst()(provider_->predictions, QString());
        QVERIFY(!NetworkActivityIndicator::isVisible());
        QCOMPARE(search->predictionsList()->count(), 1);
        QCOMPARE(search->predictionsList()->item(0)->text(), QStringLiteral("Via Manin, 12"));
        QCOMPARE(search->predictionsList()->item(0)->data(ListRowDelegate::kSubtitleRole).toString(),
                 QStringLiteral("20121 Milano MI, Italia"));
    }

    void theAddressFromTheChosenPlace_data()
    {
        QTest::addColumn<bool>("company");
        QTest::addColumn<QJsonArray>("components");
        QTest::addColumn<QString>("address"); // street | number | postal code | city | region | country
        QTest::addColumn<qint64>("countryId");
        QTest::addColumn<QString>("countryCode");
        QTest::newRow("a whole address: the region's two-letter code")
            << false << wholeAddress() << "Via Manin | 12 | 20121 | Milano | MI | Italia" << qint64(1) << "IT";
        QTest::newRow("the same in the company's editor")
            << true << wholeAddress() << "Via Manin | 12 | 20121 | Milano | MI | Italia" << qint64(1) << "IT";
        // The components are read in order and both short names have two letters, so "LO"
        // overwrites "MI". With no country among them, the contact keeps country 1 and the code
        // stays empty.
        QTest::newRow("both area levels of two letters: the later wins")
            << false
            << QJsonArray{component("MI", "Milano", {"administrative_area_level_2"}),
                          component("LO", "Lombardia", {"administrative_area_level_1"})}
            << " |  |  |  | LO | " << qint64(1) << "";
        QTest::newRow("no street number: the number emptied")
            << false << QJsonArray{component("Via Manin", "Via Manin", {"route"})} << "Via Manin |  |  |  |  | " << qint64(1)
            << "";
        // The shown country is cleared and the short name becomes "DE", yet CountryId stays 1
        // because no entry of the list matches.
        QTest::newRow("a country not in the list: emptied, the customer's country kept")
            << false << QJsonArray{component("DE", "Germania", {"country", "political"})} << " |  |  |  |  | " << qint64(1)
            << "DE";
        // The field shows "Francia", the name in the country list, although the reply says
        // "France": the short name "FR" finds the entry and its id 2.
        QTest::newRow("another country of the list")
            << false << QJsonArray{component("FR", "France", {"country", "political"})} << " |  |  |  |  | Francia"
            << qint64(2) << "FR";
        QTest::newRow("read by the first type only: political first is skipped")
            << false << QJsonArray{component("Milano", "Milano", {"political", "locality"})} << " |  |  |  |  | "
            << qint64(1) << "";
        QTest::newRow("a component without types is skipped")
            << false << QJsonArray{component("Milano", "Milano", {}), component("12", "12", {"street_number"})}
            << " | 12 |  |  |  | " << qint64(1) << "";
        QTest::newRow("a country without a short name is skipped")
            << false << QJsonArray{component(QString(), "Francia", {"country"})} << " |  |  |  |  | " << qint64(1) << "";
        // The long name is not used in place of the missing short one. Reading goes on afterwards,
        // so the postal code is still filled in.
        QTest::newRow("a route without a short name: an empty street")
            << false << QJsonArray{component(QString(), "Via Manin", {"route"}), component("20121", "20121", {"postal_code"})}
            << " |  | 20121 |  |  | " << qint64(1) << "";
    }
    void theAddressFromTheChosenPlace()
    {
        QFETCH(bool, company);
        QFETCH(QJsonArray, components);
        QFETCH(QString, address);
        QFETCH(qint64, countryId);
        QFETCH(QString, countryCode);
        server_.on("GET", geocodePath, Reply::json(200, geocodeReply(components)));
        ContactEditorViewController* editor = open(company);
        // Opening alone must not mark the form as changed; otherwise the later check would prove
        // nothing about the lookup.
        QVERIFY(!editor->hasUnsavedChanges());
        AutocompleteViewController* search = openPlaceSearch(editor);
        QVERIFY(search);
        chooseFirstPlace(search);
        QVERIFY(server_.waitForRequestTo(geocodePath));
        QTRY_VERIFY(!editor->presentedViewController());
        // Compares the whole target, so an extra parameter or a different order fails as well.
        QCOMPARE(lastRequestTo(server_, geocodePath).target, geocodePath + "?place_id=ChIJ-place&key=places-key");
        QCOMPARE(addressShown(editor), address);
        QCOMPARE(editor->contact->CountryId, std::optional<qint64>(countryId));
        QCOMPARE(editor->countryShortName, countryCode);
        QVERIFY(editor->hasUnsavedChanges());
        QCOMPARE(AlertRecorder::instance().count(), 0);
    }

    void withoutTheCountryListTheCountrysNameIsShown()
    {
        server_.on("GET", geocodePath, Reply::json(200, geocodeReply({component("FR", "Francia", {"country"})})));
        ContactEditorViewController* editor = open(false, false);
        // Clears any list left in the shared state, since the failed request does not by itself
        // show that none was there.
        StateController::shared().setCountries(std::nullopt);
        AutocompleteViewController* search = openPlaceSearch(editor);
        chooseFirstPlace(search);
        QTRY_VERIFY(!editor->presentedViewController());
        QCOMPARE(editor->country->text(), QStringLiteral("Francia"));
        QCOMPARE(editor->countryShortName, QStringLiteral("FR"));
        // The name comes from the reply's long name, but without a list there is no id to find, so
        // the contact keeps country 1.
        QCOMPARE(editor->contact->CountryId, std::optional<qint64>(1));
    }

    void aLookupThatFindsNothing_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("said");
        QTest::newRow("no results") << Reply::json(200, R"({"results":[],"status":"ZERO_RESULTS"})") << true;
        QTest::newRow("no results list at all") << Reply::json(200, R"({"status":"OK"})") << true;
        QTest::newRow("HTTP 500") << Reply::json(500, "{}") << true;
        QTest::newRow("a body that is no JSON") << Reply::withStatus(200, "<html>", "text/html") << true;
        QTest::newRow("no answer") << Reply::closeWithoutAnswer() << true;
        // A first result was found, so this counts as an answer: the search closes without an
        // alert and, having no components, changes no field.
        QTest::newRow("a first result without components: closed, nothing said")
            << Reply::json(200, R"({"results":[{"place_id":"x"}]})") << false;
    }
    void aLookupThatFindsNothing()
    {
        QFETCH(Reply, reply);
        QFETCH(bool, said);
        server_.on("GET", geocodePath, reply);
        ContactEditorViewController* editor = open(false);
        const QString before = addressShown(editor);
        chooseFirstPlace(openPlaceSearch(editor));
        // Allows 15 seconds, more than the 5 that QTRY_VERIFY gives by default, for the failing
        // requests to end.
        QTRY_VERIFY_WITH_TIMEOUT(!editor->presentedViewController(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(AlertRecorder::instance().count(), said ? 1 : 0, 15000);
        if (said) {
            const AlertRecorder::Entry alert = AlertRecorder::instance().last();
            QCOMPARE(alert.title, QStringLiteral("Brevan"));
            QCOMPARE(alert.message, QStringLiteral("An error has occurred.\nPlease try again!"));
            QCOMPARE(alert.actionTitles, QStringList{"Ok"});
        }
        // A failed lookup must not clear the old address; compare a successful one, which empties
        // the fields its components do not mention.
        QCOMPARE(addressShown(editor), before);
        QVERIFY(!editor->hasUnsavedChanges());
    }

    void theSearchsOwnOutcomes_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("a place without an id: nothing looked up") << "no id" << true;
        QTest::newRow("a failed search: the user may try again") << "error" << true;
        QTest::newRow("cancelled: closed, the form unchanged") << "cancel" << false;
    }
    void theSearchsOwnOutcomes()
    {
        QFETCH(QString, outcome);
        QFETCH(bool, staysOpen);
        ContactEditorViewController* editor = open(true);
        const QString before = addressShown(editor);
        AutocompleteViewController* search = openPlaceSearch(editor);
        QVERIFY(search);
        if (outcome == QLatin1String("no id")) {
            // Replaces the prediction set in init() with one that has a title but no id, so there
            // is nothing to send to the geocoding service.
            provider_->predictions = QList<AutocompletePrediction>{{std::nullopt, QStringLiteral("Milano"), QString()}};
            chooseFirstPlace(search);
        } else if (outcome == QLatin1String("error")) {
            provider_->predictions = std::nullopt;
            provider_->error = QStringLiteral("the place service did not answer");
            typeInto(search->searchField(), QStringLiteral("via"));
            QVERIFY(search->firePendingSearch());
        } else {
            QVERIFY(clickButton(search, QStringLiteral("placeSearchCancel")));
        }
        flushEvents();
        // The checks below are about things that must not happen, so a stray request or alert gets
        // a moment to appear first.
        QTest::qWait(50);
        // For "no id" and "error" the same search must still be presented; for "cancel" it must be
        // gone.
        QCOMPARE(editor->presentedViewController() == search, staysOpen);
        // An empty target means that no geocoding request was recorded in any of the three
        // outcomes.
        QVERIFY(lastRequestTo(server_, geocodePath).target.isEmpty());
        QCOMPARE(addressShown(editor), before);
        // Not even the failed search raises an alert, unlike a failed geocoding lookup.
        QCOMPARE(AlertRecorder::instance().count(), 0);
        QVERIFY(!NetworkActivityIndicator::isVisible());
    }
};

BREVAN_TEST(AddressSearchTests)
#include "AddressSearchTests.moc"
