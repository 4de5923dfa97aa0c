// The two customer editors as forms: the record shown in the fields, the fields written back
// into the record, the consents as the store's setup has them, the validation's order and
// messages, Cancel, and the country list.
#include "CustomersTestSupport.h"
#include "TestRegistry.h"

#include "platform/BarButtonItem.h"
#include "platform/DatePicker.h"
#include "platform/NavigationItem.h"
#include "platform/SegmentedControl.h"
#include "platform/Switch.h"

#include <QPlainTextEdit>

using namespace customers_testing;

namespace {
// What a widget of the form shows, as text: a field's text, a switch "on"/"off" (with
// " hidden" when it does not show), the gender's segment, the notes.
QString shownIn(ContactEditorViewController* editor, const QString& name)
{
    // Widgets are found by object name, one type after another. A name that matches nothing yields
    // a text that no row expects, so a misspelt row fails its comparison instead of crashing.
    if (auto* field = editor->findChild<QLineEdit*>(name))
        return field->text();
    // isHidden() tells whether the switch itself was hidden, and stays false when merely a parent
    // is not on screen.
    if (auto* control = editor->findChild<Switch*>(name))
        return QString::fromLatin1(control->isOn() ? "on" : "off") + (control->isHidden() ? " hidden" : "");
    if (auto* segments = editor->findChild<SegmentedControl*>(name))
        return QString::number(segments->selectedSegmentIndex());
    if (auto* text = editor->findChild<QPlainTextEdit*>(name))
        return text->toPlainText();
    return QStringLiteral("no such widget");
}

// Changes the form as the user would leave it: texts, switches, the gender's segment, the notes.
void editForm(ContactEditorViewController* editor, const QVariantMap& edits)
{
    // The map iterates in key order, so edits are applied alphabetically by widget name, not in
    // the order a row lists them. The QFAIL at the end leaves just this function: the failure is
    // recorded, but the calling test runs on.
    for (auto it = edits.cbegin(); it != edits.cend(); ++it) {
        if (auto* field = editor->findChild<QLineEdit*>(it.key()))
            field->setText(it.value().toString());
        else if (auto* control = editor->findChild<Switch*>(it.key()))
            control->setOn(it.value().toBool());
        else if (auto* segments = editor->findChild<SegmentedControl*>(it.key()))
            segments->setSelectedSegmentIndex(it.value().toInt());
        else if (auto* text = editor->findChild<QPlainTextEdit*>(it.key()))
            text->setPlainText(it.value().toString());
        else
            QFAIL(qPrintable(QStringLiteral("no widget %1").arg(it.key())));
    }
}
}

// The tests open an editor on a contact and change its widgets with editForm() or typed keys. They
// then call applyFormToContact() to inspect the record, validateData() to inspect alerts and
// requests, or trigger Cancel. The fake server, the alert recorder and the clock are set up afresh
// for each data row.
class ContactEditorFormTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Holds the screens of the current row. It is replaced when a test opens an editor and reset
    // in cleanup(), which ends the use of any editor pointer taken from it.
    std::unique_ptr<CustomersWorld> world_;

    // Opens the editor and waits until the shared country list is loaded, since the country field
    // and the saved country id depend on it. A timeout is not reported here; the test's own checks
    // then fail. The requests made while opening stay recorded, which the test of the country list
    // relies on.
    ContactEditorViewController* open(bool company, std::shared_ptr<Contact> contact, bool isNew)
    {
        world_ = std::make_unique<CustomersWorld>();
        ContactEditorViewController* editor = company ? static_cast<ContactEditorViewController*>(world_->openCompany(contact, isNew))
                                                      : world_->openPerson(contact, isNew);
        // The country list is in.
        (void)QTest::qWaitFor([] { return StateController::shared().countries().has_value(); });
        flushEvents();
        return editor;
    }

private Q_SLOTS:
    void initTestCase() { registerCustomerScreens(); }

    // Runs before each data row. The replies let a save go through from start to end, so a test
    // has to replace just the one it wants to fail.
    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("1"), QStringLiteral("1"));
        serveClusters(server_);
        signInStore();
        server_.on("GET", countriesPath, Reply::json(200, countriesReply()));
        // The same code that the stored person carries in the fiscal code field.
        server_.on("GET", fiscalCodePath, Reply::json(200, R"({"value":"DMCNNA80C45H501O"})"));
        // An empty list means no duplicate is found, so the save can go on to the write.
        server_.on("GET", duplicatesPath, Reply::json(200, listReply({})));
        // Matched by method and path prefix, so the PATCH is answered whatever follows
        // contactsPath.
        server_.onRequest([](const FakeHttpServer::Request& request) {
            return request.method == "PATCH" && request.path.startsWith(contactsPath);
        }, [](const FakeHttpServer::Request&) { return Reply::withStatus(204); });
        server_.on("POST", registrationPath, Reply::json(200, "\"sent\""));
        // Freezes the time at testNow, so that stamps written into the record can be compared
        // exactly, as 2026-03-10T10:15:30.
        Clock::setSource([] { return testNow; });
        AlertRecorder::instance().clear();
    }

    void cleanup()
    {
        // The world is destroyed before the clock's source is removed, so nothing in it can read
        // another time on its way out.
        world_.reset();
        Clock::setSource(nullptr);
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
    }

    void theFormShowsTheRecord_data()
    {
        QTest::addColumn<bool>("company");
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("shown");
        // These rows apply to both editors; the fields that one of them alone is checked for
        // follow after the loop.
        for (bool company : {false, true}) {
            const QByteArray kind = company ? "company: " : "person: ";
            const auto row = [&](const char* widget, const QString& shown) {
                QTest::newRow(kind + widget) << company << QString::fromLatin1(widget) << shown;
            };
            // In the company editor the first name field holds the company's name and the last
            // name field its contact person.
            row("firstName", company ? "Ottica D'Amico srl" : "Anna");
            row("lastName", company ? "Marco Neri" : "D'Amico");
            row("city", "Roma");
            row("mobile", "+39 333 1234567");
            row("email", "anna@mail.example");
            row("streetName", "Via Manin");
            row("streetNo", "12");
            row("postalCode", "00184");
            row("region", "RM");
            // The record holds a country id, 1 for this customer; the form shows the name that the
            // country list gives for it.
            row("country", "Italia");
            row("fiscalCode", company ? "01234567890" : "DMCNNA80C45H501O");
            row("notes", "Prefers e-mail");
            row("authMarketingNotification", "on");
            // The one consent the stored customer has refused. Later rows count on it: requiring
            // this consent fails without any edit.
            row("authMarketingAnalysis", "off");
            row("authSensitiveData", "on");
            row("authThirdPartyAnalysis", "on");
        }
        // The record's 1980-03-05 is shown with the day first.
        QTest::newRow("person: birthDate") << false << "birthDate" << "05/03/1980";
        QTest::newRow("person: birthCity") << false << "birthCity" << "Roma";
        QTest::newRow("person: gender F is the first segment") << false << "gender" << "0";
        QTest::newRow("company: vatNumber") << true << "vatNumber" << "01234567890";
        QTest::newRow("company: tel") << true << "tel" << "02 5551234";
        QTest::newRow("company: eiDestinationCode") << true << "eiDestinationCode" << "M5UXCR1";
    }
    void theFormShowsTheRecord()
    {
        QFETCH(bool, company);
        QFETCH(QString, widget);
        QFETCH(QString, shown);
        ContactEditorViewController* editor = open(company, storedCustomer(company), false);
        QCOMPARE(shownIn(editor, widget), shown);
        QCOMPARE(editor->title(), QStringLiteral("Edit"));
        // Filling the fields from the record must not count as a change by the user, or Cancel
        // would ask its question on an untouched form.
        QVERIFY(!editor->hasUnsavedChanges());
    }

    void unsetValuesLeaveTheControlsAsTheyStart()
    {
        auto contact = std::make_shared<Contact>();
        // Neither F nor M, so the gender control has to stay without a selected segment.
        contact->Gender = QStringLiteral("X");
        auto* editor = qobject_cast<EditViewController*>(open(false, contact, true));
        QCOMPARE(editor->gender->selectedSegmentIndex(), SegmentedControl::kNoSegment);
        QCOMPARE(editor->birthDate->text(), QString());
        // The picker starts on today's date while the text field stays empty, so the picker's date
        // alone does not mean that a birth date is set.
        QCOMPARE(editor->birthDatePicker->date(), testNow.date());
        QCOMPARE(shownIn(editor, "authSensitiveData"), QStringLiteral("off"));
        // The store's own country stands for a customer without one.
        QCOMPARE(editor->country->text(), QStringLiteral("Italia"));
        QCOMPARE(editor->title(), QStringLiteral("New"));
    }

    // Each row names the editor, a variation of the store's setup, the edits, and the keys to
    // compare. Keys that a row leaves out are not checked.
    void theRecordFromTheForm_data()
    {
        QTest::addColumn<bool>("company");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QVariantMap>("edits");
        QTest::addColumn<QJsonObject>("expected"); // null: unset

        // These helpers start a row and fill in its first column, so the rows below begin with the
        // setup.
        const auto person = [](const char* name) -> QTestData& { return QTest::newRow(QByteArray("person: ") + name) << false; };
        const auto company = [](const char* name) -> QTestData& { return QTest::newRow(QByteArray("company: ") + name) << true; };
        // U+2019, the curly apostrophe, written by its code point so that it can't be mistaken for
        // the plain one in the source.
        const QString apostrophe = QStringLiteral("D") + QChar(0x2019) + QStringLiteral("Ann");
        // Writing the form back stamps LastUpdateTime and clears TransferTime even without an
        // edit. PrivacySignTime keeps its old value, because the sensitive-data consent did not
        // change.
        person("untouched: the record as it was, updated now")
            << "" << QVariantMap{}
            << QJsonObject{{"FirstName", "Anna"}, {"LastName", "D'Amico"}, {"IsLegalPerson", false}, {"Gender", "F"},
                           {"BirthDate", "1980-03-05T00:00:00"}, {"BirthCity", "Roma"}, {"CountryId", 1}, {"IsUE", true},
                           {"AuthMarketingNotifications", true}, {"AuthSensitiveData", true},
                           {"PrivacySignTime", "2024-01-02T10:00:00"}, {"LastUpdateTime", "2026-03-10T10:15:30"},
                           {"TransferTime", QJsonValue::Null}, {"Notes", "Prefers e-mail"}};
        person("the keyboard's apostrophe becomes a plain one")
            << "" << QVariantMap{{"firstName", apostrophe}, {"lastName", apostrophe}}
            << QJsonObject{{"FirstName", "D'Ann"}, {"LastName", "D'Ann"}};
        // The person editor writes empty texts here, while the company editor writes null for the
        // same five fields; see its row below.
        person("empty address fields are empty texts")
            << "" << QVariantMap{{"city", ""}, {"streetName", ""}, {"streetNo", ""}, {"postalCode", ""}, {"region", ""}}
            << QJsonObject{{"City", ""}, {"StreetName", ""}, {"StreetNumber", ""}, {"PostalCode", ""}, {"RegionCode", ""}};
        // Empty fields are not treated alike: the fiscal code and the birth date become null, the
        // mobile number an empty text.
        person("an empty fiscal code, birth date and mobile")
            << "" << QVariantMap{{"fiscalCode", ""}, {"birthDate", ""}, {"mobile", ""}}
            << QJsonObject{{"FiscalCode", QJsonValue::Null}, {"BirthDate", QJsonValue::Null}, {"Mobile", ""}};
        // Segment 1 is written as "M"; segment 0 is "F", as the form test above shows.
        person("a gender chosen") << "" << QVariantMap{{"gender", 1}} << QJsonObject{{"Gender", "M"}};
        person("notes of one line break are empty") << "" << QVariantMap{{"notes", "\n"}} << QJsonObject{{"Notes", ""}};
        person("empty notes are an empty text") << "" << QVariantMap{{"notes", ""}} << QJsonObject{{"Notes", ""}};
        // The name is looked up in the country list, which supplies both values: Svizzera has id 3
        // and is not marked as UE.
        person("another country") << "" << QVariantMap{{"country", "Svizzera"}}
                                  << QJsonObject{{"CountryId", 3}, {"IsUE", false}};
        // A name that isn't found clears the id. IsUE becomes false for a person, but null for a
        // company.
        person("a country not in the list") << "" << QVariantMap{{"country", "Atlantide"}}
                                            << QJsonObject{{"CountryId", QJsonValue::Null}, {"IsUE", false}};
        // Changing this consent renews PrivacySignTime, which the untouched row keeps at
        // 2024-01-02.
        person("a changed sensitive-data consent is stamped now")
            << "" << QVariantMap{{"authSensitiveData", false}}
            << QJsonObject{{"AuthSensitiveData", false}, {"PrivacySignTime", "2026-03-10T10:15:30"}};
        // With "H" in the setup the switch is hidden, and its position is ignored: it is set to
        // off here, yet the stored true remains.
        person("a hidden marketing-notification consent keeps its value")
            << "notifications H" << QVariantMap{{"authMarketingNotification", false}}
            << QJsonObject{{"AuthMarketingNotifications", true}};
        person("a hidden third-party consent keeps its value")
            << "third parties H" << QVariantMap{{"authThirdPartyAnalysis", false}}
            << QJsonObject{{"AuthThirdPartiesAnalysis", true}};
        // A company has no gender or birth date, so both are expected as explicit nulls.
        company("untouched")
            << "" << QVariantMap{}
            << QJsonObject{{"FirstName", "Ottica D'Amico srl"}, {"IsLegalPerson", true}, {"VatCode", "01234567890"},
                           {"Tel", "02 5551234"}, {"EIDestinationCode", "M5UXCR1"}, {"CountryId", 1}, {"IsUE", true},
                           {"Gender", QJsonValue::Null}, {"BirthDate", QJsonValue::Null},
                           {"LastUpdateTime", "2026-03-10T10:15:30"}, {"TransferTime", QJsonValue::Null}};
        company("empty address fields are unset")
            << "" << QVariantMap{{"city", ""}, {"streetName", ""}, {"streetNo", ""}, {"postalCode", ""}, {"region", ""}}
            << QJsonObject{{"City", QJsonValue::Null}, {"StreetName", QJsonValue::Null}, {"StreetNumber", QJsonValue::Null},
                           {"PostalCode", QJsonValue::Null}, {"RegionCode", QJsonValue::Null}};
        company("a country not in the list leaves IsUE unset")
            << "" << QVariantMap{{"country", "Atlantide"}}
            << QJsonObject{{"CountryId", QJsonValue::Null}, {"IsUE", QJsonValue::Null}};
        // The company editor does not hide this switch under "H", so its position is written,
        // unlike in the person's row above.
        company("its marketing-notification consent is written whatever the setup")
            << "notifications H" << QVariantMap{{"authMarketingNotification", false}}
            << QJsonObject{{"AuthMarketingNotifications", false}};
        company("the destination code as typed") << "" << QVariantMap{{"eiDestinationCode", "pec@legalmail.it"}}
                                                 << QJsonObject{{"EIDestinationCode", "pec@legalmail.it"}};
    }
    void theRecordFromTheForm()
    {
        QFETCH(bool, company);
        QFETCH(QString, setup);
        QFETCH(QVariantMap, edits);
        QFETCH(QJsonObject, expected);
        // Signs in again with the changed setup. This has to come before open(), because the
        // editor is built for the setup in force.
        signInStore([setup](StoreSetup_Result& store) {
            if (setup == QLatin1String("notifications H"))
                store.authMarketingNotificationsRequirements = QStringLiteral("H");
            if (setup == QLatin1String("third parties H"))
                store.authThirdPartiesAnalysisRequirements = QStringLiteral("H");
        });
        ContactEditorViewController* editor = open(company, storedCustomer(company), false);
        editForm(editor, edits);
        // Writes the fields into the contact without validating or saving, so the record can be
        // examined on its own.
        editor->applyFormToContact();
        // A key missing from the object reads as undefined, which is not equal to null. A row that
        // expects null therefore needs the key to be written out as null.
        const QJsonObject written = toJSONObject(*editor->contact, true);
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QVERIFY2(written.value(it.key()) == it.value(),
                     qPrintable(it.key() + QStringLiteral(": ")
                                + QString::fromUtf8(QJsonDocument(QJsonArray{written.value(it.key())}).toJson(QJsonDocument::Compact))));
    }

    // The two marks are separate: either marketing consent sets the first, and the sensitive-data
    // consent sets the second.
    void theChangeMarksFollowTheConsents_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QVariantMap>("edits");
        QTest::addColumn<bool>("marketing");
        QTest::addColumn<bool>("sensitive");
        QTest::newRow("nothing changed") << false << QVariantMap{} << false << false;
        // A new customer sets both marks without any edit, even though the form agrees with the
        // contact it was opened on.
        QTest::newRow("a new customer") << true << QVariantMap{} << true << true;
        QTest::newRow("marketing analysis turned on") << false << QVariantMap{{"authMarketingAnalysis", true}} << true << false;
        QTest::newRow("notifications turned off") << false << QVariantMap{{"authMarketingNotification", false}} << true << false;
        QTest::newRow("sensitive data turned off") << false << QVariantMap{{"authSensitiveData", false}} << false << true;
    }
    void theChangeMarksFollowTheConsents()
    {
        QFETCH(bool, isNew);
        QFETCH(QVariantMap, edits);
        QFETCH(bool, marketing);
        QFETCH(bool, sensitive);
        ContactEditorViewController* editor = open(false, storedCustomer(), isNew);
        editForm(editor, edits);
        // This first write puts the switches' values into the contact, so the second one finds no
        // difference between them. The marks must survive that, rather than be worked out again as
        // false.
        editor->applyFormToContact();
        QCOMPARE(editor->isMarketingAgreementChanged, marketing);
        QCOMPARE(editor->isSensitiveDataChanged, sensitive);
        // Set once, the marks stay when the form is written again unchanged.
        editor->applyFormToContact();
        QCOMPARE(editor->isMarketingAgreementChanged, marketing);
        QCOMPARE(editor->isSensitiveDataChanged, sensitive);
    }

    // "H" hides a consent and "N" leaves it shown and optional. "Y" in the last setup column keeps
    // the switches on screen but disables them.
    void theConsentsAsTheStoreSetupHasThem_data()
    {
        QTest::addColumn<bool>("company");
        QTest::addColumn<QString>("notifications");
        QTest::addColumn<QString>("thirdParties");
        QTest::addColumn<QString>("signedExternally");
        QTest::addColumn<bool>("notificationShown");
        QTest::addColumn<bool>("thirdPartyShown");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("person: optional") << false << "N" << "N" << "N" << true << true << true;
        QTest::newRow("person: notifications hidden") << false << "H" << "N" << "N" << false << true << true;
        QTest::newRow("person: third parties hidden") << false << "N" << "H" << "N" << true << false << true;
        // The same setup hides the switch in the person editor; the company editor shows it
        // regardless.
        QTest::newRow("company: notifications never hidden") << true << "H" << "N" << "N" << true << true << true;
        QTest::newRow("company: third parties hidden") << true << "N" << "H" << "N" << true << false << true;
        QTest::newRow("person: signed on the separate form") << false << "N" << "N" << "Y" << true << true << false;
    }
    void theConsentsAsTheStoreSetupHasThem()
    {
        QFETCH(bool, company);
        QFETCH(QString, notifications);
        QFETCH(QString, thirdParties);
        QFETCH(QString, signedExternally);
        QFETCH(bool, notificationShown);
        QFETCH(bool, thirdPartyShown);
        QFETCH(bool, enabled);
        signInStore([&](StoreSetup_Result& setup) {
            setup.authMarketingNotificationsRequirements = notifications;
            setup.authThirdPartiesAnalysisRequirements = thirdParties;
            setup.privacySignedExternally = signedExternally;
        });
        ContactEditorViewController* editor = open(company, storedCustomer(company), false);
        // isVisible() is true only if the widget and its parents are shown, so these checks need
        // the editor to be really on screen.
        QCOMPARE(editor->authMarketingNotification->isVisible(), notificationShown);
        QCOMPARE(editor->authMarketingNotificationLabel->isVisible(), notificationShown);
        QCOMPARE(editor->authThirdPartyAnalysis->isVisible(), thirdPartyShown);
        QCOMPARE(editor->authThirdPartyAnalysisLabel->isVisible(), thirdPartyShown);
        QCOMPARE(editor->authSensitiveData->isEnabled(), enabled);
        // Disabled switches still show the stored answers.
        QCOMPARE(editor->authSensitiveData->isOn(), true);
    }

    // The first faulty field decides the alert, and several rows break two things at once to pin
    // down the order: first name, last name, country, consents, destination code.
    void validationReportsTheFirstMissing_data()
    {
        QTest::addColumn<bool>("company");
        // The text is taken apart by the test: its start or whole names the consent to require,
        // and the ending "signed elsewhere" sets the external signature as well.
        QTest::addColumn<QString>("required"); // a consent required by the setup, and how consents are signed
        QTest::addColumn<QVariantMap>("edits");
        QTest::addColumn<QString>("alert"); // title / message; empty when the save goes on
        QTest::addColumn<QString>("focused");
        const QString warning = QStringLiteral("Warning / ");
        // Both names are empty, yet just the first one is reported.
        QTest::newRow("person: first name") << false << "" << QVariantMap{{"firstName", ""}, {"lastName", ""}}
                                            << warning + "First Name is required!" << "firstName";
        // The text is not trimmed before the check, so two spaces count as a name.
        QTest::newRow("person: a first name of spaces passes") << false << "" << QVariantMap{{"firstName", "  "}} << ""
                                                               << "";
        QTest::newRow("person: last name") << false << "" << QVariantMap{{"lastName", ""}, {"country", ""}}
                                           << warning + "Last Name is required!" << "lastName";
        QTest::newRow("person: country") << false << "" << QVariantMap{{"country", ""}} << warning + "Country is required!"
                                         << "country";
        // Consent alerts carry the app's name as title instead of "Warning", and these rows expect
        // no particular field to take the focus.
        QTest::newRow("person: sensitive data required") << false << "sensitive" << QVariantMap{{"authSensitiveData", false}}
                                                         << "Brevan / " + localized("SensitiveDataReq") << "";
        // Needs no edit, because the stored customer already has this consent off. The other
        // consents are stored as on and have to be switched off first.
        QTest::newRow("person: marketing analysis required")
            << false << "analysis" << QVariantMap{} << "Brevan / " + localized("MarketingAnalysisReq") << "";
        QTest::newRow("person: notifications required")
            << false << "notifications" << QVariantMap{{"authMarketingNotification", false}}
            << "Brevan / " + localized("MaketingNotificationReq") << "";
        QTest::newRow("person: third parties required")
            << false << "third parties" << QVariantMap{{"authThirdPartyAnalysis", false}}
            << "Brevan / " + localized("AuthThirdPartyAnalysisRequired") << "";
        // Matches two conditions in the test, so the consent is required and signed externally at
        // once; the second overrides the first.
        QTest::newRow("person: consents signed elsewhere are not checked")
            << false << "sensitive signed elsewhere" << QVariantMap{{"authSensitiveData", false}} << "" << "";
        QTest::newRow("company: name") << true << "" << QVariantMap{{"firstName", ""}} << warning + "First Name is required!"
                                       << "firstName";
        // The last name is the company's contact person and may be empty, whereas a person without
        // one is refused.
        QTest::newRow("company: no contact person needed") << true << "" << QVariantMap{{"lastName", ""}} << "" << "";
        QTest::newRow("company: country") << true << "" << QVariantMap{{"country", ""}} << warning + "Country is required!"
                                          << "country";
        // The code is too short as well, but the consent is reported first.
        QTest::newRow("company: consents before the destination code")
            << true << "analysis" << QVariantMap{{"eiDestinationCode", "12345"}}
            << "Brevan / " + localized("MarketingAnalysisReq") << "";
        const QString invalid = "Brevan / " + localized("EIInvalid");
        // A destination code passes with 6 or 7 characters, as a complete e-mail address, or
        // empty. The lengths 5 and 8 lie just outside that range.
        QTest::newRow("company: a code of 5 characters") << true << "" << QVariantMap{{"eiDestinationCode", "12345"}}
                                                          << invalid << "";
        QTest::newRow("company: a code of 8 characters") << true << "" << QVariantMap{{"eiDestinationCode", "12345678"}}
                                                          << invalid << "";
        // Refused because nothing like ".it" follows the host name.
        QTest::newRow("company: not quite an address") << true << "" << QVariantMap{{"eiDestinationCode", "pec@legalmail"}}
                                                        << invalid << "";
        // The whole text has to be an address; one that merely begins with an address is refused.
        QTest::newRow("company: an address with text after it")
            << true << "" << QVariantMap{{"eiDestinationCode", "pec@legalmail.it x"}} << invalid << "";
        QTest::newRow("company: a code of 6") << true << "" << QVariantMap{{"eiDestinationCode", "ABC123"}} << "" << "";
        QTest::newRow("company: a code of 7") << true << "" << QVariantMap{{"eiDestinationCode", "M5UXCR1"}} << "" << "";
        // The text is 8 UTF-16 units long, since the accent U+0301 is a unit of its own, but it
        // reads as 7 characters: A, B, C, D, E, é, F. It passes, so the length is counted in
        // characters as the user sees them.
        QTest::newRow("company: 7 letters, one with its accent apart")
            << true << "" << QVariantMap{{"eiDestinationCode", QStringLiteral("ABCDEe") + QChar(0x0301) + QStringLiteral("F")}}
            << "" << "";
        QTest::newRow("company: an address") << true << "" << QVariantMap{{"eiDestinationCode", "pec@legalmail.it"}} << ""
                                             << "";
        QTest::newRow("company: none") << true << "" << QVariantMap{{"eiDestinationCode", ""}} << "" << "";
    }
    void validationReportsTheFirstMissing()
    {
        QFETCH(bool, company);
        QFETCH(QString, required);
        QFETCH(QVariantMap, edits);
        QFETCH(QString, alert);
        QFETCH(QString, focused);
        signInStore([required](StoreSetup_Result& setup) {
            if (required.startsWith(QLatin1String("sensitive")))
                setup.authSensitiveDataRequirements = QStringLiteral("Y");
            if (required == QLatin1String("analysis"))
                setup.authMarketingAnalysisRequirements = QStringLiteral("Y");
            if (required == QLatin1String("notifications"))
                setup.authMarketingNotificationsRequirements = QStringLiteral("Y");
            if (required == QLatin1String("third parties"))
                setup.authThirdPartiesAnalysisRequirements = QStringLiteral("Y");
            if (required.endsWith(QLatin1String("signed elsewhere")))
                setup.privacySignedExternally = QStringLiteral("Y");
        });
        ContactEditorViewController* editor = open(company, storedCustomer(company), false);
        editForm(editor, edits);
        // Drops the requests made while opening, so that any request found below was sent by the
        // validation.
        server_.clear();
        editor->validateData();
        if (alert.isEmpty()) {
            // The save goes on to the duplicate search and the write.
            QVERIFY(server_.waitForRequestTo(duplicatesPath));
            // The write follows the duplicate search asynchronously, so it is polled for instead
            // of checked once.
            QTRY_VERIFY(askedPaths(server_).join(QLatin1Char(' ')).contains(QStringLiteral("PATCH Contacts")));
            QTRY_COMPARE(ProgressOverlay::current().count(), 0);
            // Leaves time for a late alert from the save, which the next line would report.
            QTest::qWait(50);
            QCOMPARE(AlertRecorder::instance().last().message, QString());
            return;
        }
        // Exactly one alert: the validation stops at the first fault rather than listing them all.
        QCOMPARE(AlertRecorder::instance().count(), 1);
        const AlertRecorder::Entry shown = AlertRecorder::instance().last();
        QCOMPARE(shown.title + QStringLiteral(" / ") + shown.message, alert);
        // Gives a request sent by mistake time to arrive before the count is checked.
        QTest::qWait(30);
        QCOMPARE(server_.requests().size(), 0);
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("OK")));
        // The focus is read after OK is tapped. focusWidget() gives the child that last asked for
        // the focus, so the check does not depend on the window being active. An empty column
        // means that the focus is not checked.
        if (!focused.isEmpty())
            QCOMPARE(editor->focusWidget() ? editor->focusWidget()->objectName() : QString(), focused);
    }

    // The answer column is also the switch between the two cases: a text means the question must
    // appear and is answered with it, an empty one means that no alert may appear.
    void cancelAsksOnlyWithUnsavedChanges_data()
    {
        QTest::addColumn<bool>("company");
        QTest::addColumn<QString>("typedInto");
        QTest::addColumn<QString>("answer"); // empty: no question
        QTest::addColumn<bool>("left");
        QTest::newRow("person untouched: gone at once") << false << "" << "" << true;
        QTest::newRow("person edited, No: stays") << false << "mobile" << "No" << false;
        QTest::newRow("person edited, Yes: gone") << false << "mobile" << "Yes" << true;
        QTest::newRow("person, the fiscal code typed") << false << "fiscalCode" << "Yes" << true;
        // In the company editor a typed fiscal code or region does not count as an unsaved change,
        // whereas the person editor does ask after a typed fiscal code.
        QTest::newRow("company, only the fiscal code typed: gone at once") << true << "fiscalCode" << "" << true;
        QTest::newRow("company, only the region typed: gone at once") << true << "region" << "" << true;
        QTest::newRow("company, the VAT number typed, No") << true << "vatNumber" << "No" << false;
    }
    void cancelAsksOnlyWithUnsavedChanges()
    {
        QFETCH(bool, company);
        QFETCH(QString, typedInto);
        QFETCH(QString, answer);
        QFETCH(bool, left);
        ContactEditorViewController* editor = open(company, storedCustomer(company), false);
        if (!typedInto.isEmpty()) {
            auto* field = editor->findChild<QLineEdit*>(typedInto);
            QVERIFY(field);
            // Emptying the field first leaves "x" as its whole text, which differs from the stored
            // value. Editing is then ended, as it would be when the user leaves the field.
            field->clear();
            typeInto(field, QStringLiteral("x"));
            endEditing(editor);
        }
        editor->navigationItem()->leftBarButtonItem()->trigger();
        if (!answer.isEmpty()) {
            const AlertRecorder::Entry asked = AlertRecorder::instance().last();
            QCOMPARE(asked.title, QStringLiteral("Brevan"));
            QCOMPARE(asked.message, QStringLiteral("Are you sure you want to cancel? All changes will be lost!"));
            QCOMPARE(asked.actionTitles, (QStringList{"Yes", "No"}));
            QVERIFY(AlertRecorder::instance().tap(answer));
        } else {
            QCOMPARE(AlertRecorder::instance().count(), 0);
        }
        // Lets the pop take effect before the top of the navigation is compared.
        flushEvents();
        QCOMPARE(world_->top() != editor, left);
    }

    // Covers the editor appearing a second time: the names must not be appended again, nor the
    // list be requested again.
    void theCountriesAreListedOnceAndTheStoredOneShownAgain()
    {
        ContactEditorViewController* editor = open(false, storedCustomer(), false);
        QCOMPARE(editor->countriesNames, (QStringList{"Italia", "Francia", "Svizzera"}));
        // Set in the field but not written to the contact, so coming back shows the stored country
        // and this text is lost.
        editor->country->setText(QStringLiteral("Francia"));
        // Back from a screen pushed over the editor.
        push(world_->navigation(), new ViewController);
        pop(world_->navigation());
        QCOMPARE(editor->countriesNames, (QStringList{"Italia", "Francia", "Svizzera"}));
        QCOMPARE(editor->country->text(), QStringLiteral("Italia"));
        // Counts from the opening on, because open() in this class does not clear the recorded
        // requests.
        QCOMPARE(askedPaths(server_).count(QStringLiteral("GET Countries")), 1);
    }

    void withoutTheCountriesANewCustomerCannotBeSaved()
    {
        server_.on("GET", countriesPath, Reply::json(500, "{}"));
        // Built by hand instead of through open(), which would wait in vain for a country list
        // that fails to load.
        world_ = std::make_unique<CustomersWorld>();
        EditViewController* editor = world_->openPerson(std::make_shared<Contact>(), true);
        // The request has to be seen first; otherwise the overlay count could be zero simply
        // because loading had not begun.
        QVERIFY(server_.waitForRequestTo(countriesPath));
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        QVERIFY(editor->countriesNames.isEmpty());
        // Without the list even the store's own country can't be filled in, unlike for a new
        // customer with the list loaded.
        QCOMPARE(editor->country->text(), QString());
        // Both names are given, so the country is the first thing that the validation finds
        // missing.
        editForm(editor, {{"firstName", "Anna"}, {"lastName", "Neri"}});
        editor->validateData();
        QCOMPARE(AlertRecorder::instance().last().message, QStringLiteral("Country is required!"));
    }

    // The country field has a text, so the required check passes, but without the list that text
    // has no id. Saving must fetch the list first, or stop.
    void savingWithoutTheCountriesLoadsThemFirst_data()
    {
        QTest::addColumn<bool>("loads");
        QTest::newRow("the list comes: the save goes on") << true;
        QTest::newRow("the list fails: nothing saved, the country kept") << false;
    }
    void savingWithoutTheCountriesLoadsThemFirst()
    {
        QFETCH(bool, loads);
        // The address search put a country's name into the field though the list never came.
        server_.on("GET", countriesPath, Reply::json(500, "{}"));
        world_ = std::make_unique<CustomersWorld>();
        EditViewController* editor = world_->openPerson(storedCustomer(), false);
        QVERIFY(server_.waitForRequestTo(countriesPath));
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        // Differs from the stored country, Italia with id 1, so the checks below can tell which of
        // the two was used.
        editor->country->setText(QStringLiteral("Francia"));
        editor->countryShortName = QStringLiteral("FR");
        // Replaces the failing reply before the save, so the second attempt to load the list
        // succeeds.
        if (loads)
            server_.on("GET", countriesPath, Reply::json(200, countriesReply()));
        server_.clear();
        editor->validateData();
        // Waits for the save to send something, as the overlay count checked next is also zero
        // before it starts.
        QTRY_VERIFY(server_.requests().size() >= 1);
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        QTest::qWait(50);
        if (loads) {
            QVERIFY(server_.waitForRequestTo(duplicatesPath));
            // Francia was resolved to id 2 from the list just loaded. The ampersands on both sides
            // keep an id such as 20 from matching.
            QVERIFY2(lastQueryTo(server_, duplicatesPath).contains(QStringLiteral("&countryId=2&")),
                     qPrintable(lastQueryTo(server_, duplicatesPath)));
        } else {
            // The repeated request for the list is the only one: neither the duplicate search nor
            // the write was started.
            QCOMPARE(askedPaths(server_), QStringList{"GET Countries"});
            QCOMPARE(AlertRecorder::instance().last().title, localized(QStringLiteral("No network connection!")));
            // The contact still has Italia's id. Writing the form without a list would have
            // cleared it, as for any name that isn't found.
            QCOMPARE(editor->contact->CountryId, std::optional<qint64>(1));
        }
    }
};

BREVAN_TEST(ContactEditorFormTests)
#include "ContactEditorFormTests.moc"
