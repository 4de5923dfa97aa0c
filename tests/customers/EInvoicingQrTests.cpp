// The e-invoicing QR code of the company editor: what its JSON must hold, how it fills the form,
// and one code drawn with the code library and read through the camera scanner.
#include "CustomersTestSupport.h"
#include "FakeCamera.h"
#include "TestRegistry.h"

#include "customers/EIContact.h"
#include "platform/MachineCode.h"
#include "platform/Vibration.h"

#include <QPushButton>

using namespace customers_testing;

namespace {
// One complete company record that the tests share, each changing the part it is about. The street
// line is the parameter because the form splits that value over two fields.
EIContact qrCompany(const QString& ind = QStringLiteral("VIA DEI MILLE 12"))
{
    EIContact read;
    read.anag.cf = QStringLiteral("01234567890");
    read.anag.denom = QStringLiteral("OTTICA DEL LAGO SRL");
    // Filled by position: postal code, city, street line, country, province. The country here is
    // FR while the company's own below is IT, so a form that shows Francia must have taken it from
    // the address.
    read.anag.domFisc = {QStringLiteral("22100"), QStringLiteral("COMO"), ind, QStringLiteral("FR"), QStringLiteral("CO")};
    read.anag.naz = QStringLiteral("IT");
    read.anag.piva = QStringLiteral("IT01234567890");
    read.dtGenQr = QStringLiteral("20260310");
    read.SDI = {QStringLiteral("M5UXCR1"), QStringLiteral("fatture@pec.example")};
    return read;
}
}

// The first tests work on the parts: the decoder on raw bytes, then the form given a record or its
// JSON text. The last one sends the same record the whole way, from a drawn image through the
// scanner screen back to the form. Qt Test runs init and cleanup around every row of a data table,
// so each row has its own world and freshly set answers.
class EInvoicingQrTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    std::unique_ptr<CustomersWorld> world_;

    // Opens the editor on an existing company and lets its loading finish. The countries must be
    // there before a record is applied, as the form shows the name found for a code: FR becomes
    // Francia. A timeout does not fail here but in the checks that come after.
    EditLegalPersonViewController* openCompany(std::shared_ptr<Contact> contact)
    {
        EditLegalPersonViewController* editor = world_->openCompany(contact, false);
        (void)QTest::qWaitFor([] { return StateController::shared().countries().has_value(); });
        (void)QTest::qWaitFor([] { return ProgressOverlay::current().count() == 0; });
        return editor;
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerCustomerScreens();
        registerScannerScreens();
    }

    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("1"), QStringLiteral("1"));
        serveClusters(server_);
        signInStore();
        server_.on("GET", countriesPath, Reply::json(200, countriesReply()));
        AlertRecorder::instance().clear();
        world_ = std::make_unique<CustomersWorld>();
    }

    void cleanup()
    {
        // The screens go before the camera and the vibration handler are put back. Those two
        // settings outlive a test, and cleanup also runs when a check has ended the test early.
        world_.reset();
        CaptureDevice::setFactory(CaptureDevice::noCamera());
        Vibration::setHandler([] {});
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
    }

    void theJsonItMustHold_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        const QByteArray whole = qrCompany().encode();
        QTest::newRow("whole") << whole << true;
        // replace works in place, so each row edits a copy and whole stays intact. The patterns
        // rely on the exact text encode writes, without blanks and in this key order; if that text
        // changed, a pattern would match nothing and the row would quietly test the whole record.
        QTest::newRow("an extra key anywhere") << QByteArray(whole).replace("\"cap\"", "\"x\":\"1\",\"cap\"") << true;
        QTest::newRow("no dtGenQr") << QByteArray(whole).replace("\"dtGenQr\":\"20260310\",", "") << false;
        // The digits are the same and only the quotes are gone: a JSON number is refused, not
        // converted.
        QTest::newRow("a number for a text") << QByteArray(whole).replace("\"cap\":\"22100\"", "\"cap\":22100") << false;
        QTest::newRow("a null") << QByteArray(whole).replace("\"pec\":\"fatture@pec.example\"", "\"pec\":null") << false;
        QTest::newRow("keys in another case") << QByteArray(whole).replace("\"SDI\"", "\"sdi\"") << false;
        QTest::newRow("no address object") << QByteArray(R"({"anag":{"cf":"","denom":"","naz":"","piva":""},"dtGenQr":"","SDI":{"cod":"","pec":""}})") << false;
        QTest::newRow("not JSON") << QByteArray("BEGIN:VCARD") << false;
    }
    void theJsonItMustHold()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        QString error;
        const std::optional<EIContact> read = EIContact::decode(json, &error);
        QCOMPARE(read.has_value(), reads);
        // Value and error exclude each other: a record comes with an empty error, a refusal with a
        // filled one.
        QCOMPARE(error.isEmpty(), reads);
        // For the row with the extra key, equal bytes show that the unknown key is ignored and not
        // carried along.
        if (reads)
            QCOMPARE(read->encode(), qrCompany().encode());
    }

    void whatItWritesIntoTheForm_data()
    {
        QTest::addColumn<QString>("ind");
        QTest::addColumn<QString>("pec");
        QTest::addColumn<QString>("typedName");
        QTest::addColumn<QString>("street");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("name");
        // The last word is the number and the others are the street, each followed by one blank:
        // the doubled blank and the one at the end vanish, and VIA DEI MILLE keeps a trailing
        // blank. The pec wins over the code M5UXCR1 when both are present.
        QTest::newRow("three words, pec") << "VIA  DEI MILLE 12 " << "fatture@pec.example" << "" << "VIA DEI MILLE " << "12"
                                          << "fatture@pec.example" << "OTTICA DEL LAGO SRL";
        // A single word counts as the number and leaves the street empty. With an empty pec the
        // code is taken, and a name already in the form is kept.
        QTest::newRow("one word, code") << "CORSO12" << "" << "Ottica Lago" << "" << "CORSO12" << "M5UXCR1" << "Ottica Lago";
        QTest::newRow("no word") << "   " << "" << "" << "" << "" << "M5UXCR1" << "OTTICA DEL LAGO SRL";
    }
    void whatItWritesIntoTheForm()
    {
        QFETCH(QString, ind);
        QFETCH(QString, pec);
        QFETCH(QString, typedName);
        QFETCH(QString, street);
        QFETCH(QString, number);
        QFETCH(QString, destination);
        QFETCH(QString, name);
        auto contact = storedCustomer(true);
        contact->FirstName = typedName;
        EditLegalPersonViewController* editor = openCompany(contact);
        const QString countryBefore = editor->country->text();
        EIContact read = qrCompany(ind);
        read.SDI.pec = pec;
        editor->applyEIContact(read);
        QCOMPARE(editor->streetName->text(), street);
        QCOMPARE(editor->streetNo->text(), number);
        QCOMPARE(editor->eiDestinationCode->text(), destination);
        QCOMPARE(editor->firstName->text(), name);
        QCOMPARE(editor->postalCode->text(), QStringLiteral("22100"));
        QCOMPARE(editor->region->text(), QStringLiteral("CO"));
        QCOMPARE(editor->vatNumber->text(), QStringLiteral("IT01234567890"));
        QCOMPARE(editor->fiscalCode->text(), QStringLiteral("01234567890"));
        QCOMPARE(editor->country->text(), QStringLiteral("Francia"));
        // A country code the list does not hold leaves the field.
        read.anag.domFisc.naz = QStringLiteral("ZZ");
        // The second pass differs only in the country code. The field first gets back its text
        // from opening, so the check is made against that and not against the Francia of the first
        // pass.
        editor->country->setText(countryBefore);
        editor->applyEIContact(read);
        QCOMPARE(editor->country->text(), countryBefore);
    }

    // The code's values go in as typing puts them: upper case where typing upper-cases, and a
    // value too long for its field is left out, the rest taken, and the user told which.
    void valuesObeyTheTypingRules_data()
    {
        QTest::addColumn<QString>("prov");
        QTest::addColumn<QString>("cf");
        QTest::addColumn<QString>("region");     // the fields after
        QTest::addColumn<QString>("fiscalCode");
        QTest::addColumn<QString>("told");       // the values named to the user, empty when none
        QTest::newRow("a province in lower case goes in as typed") << "mi" << "01234567890" << "mi" << "01234567890" << "";
        // Three letters do not fit the region field, so it keeps the RM it showed before. The user
        // is told the label together with the refused value.
        QTest::newRow("a province of three letters is left out") << "MIL" << "01234567890" << "RM" << "01234567890"
                                                                 << "Province: MIL";
        QTest::newRow("a fiscal code in lower case is upper-cased") << "CO" << "dmcnna80c45h501r" << "CO" << "DMCNNA80C45H501R"
                                                                    << "";
    }
    void valuesObeyTheTypingRules()
    {
        QFETCH(QString, prov);
        QFETCH(QString, cf);
        QFETCH(QString, region);
        QFETCH(QString, fiscalCode);
        QFETCH(QString, told);
        EditLegalPersonViewController* editor = openCompany(storedCustomer(true));
        EIContact read = qrCompany();
        read.anag.domFisc.prov = prov;
        read.anag.cf = cf;
        AlertRecorder::instance().clear();
        // Goes in as JSON text, so decoding, filling and reporting run together.
        editor->readEIQRCode(QString::fromUtf8(read.encode()));
        QCOMPARE(editor->region->text(), region);
        QCOMPARE(editor->fiscalCode->text(), fiscalCode);
        // The other values are taken all the same.
        QCOMPARE(editor->city->text(), QStringLiteral("COMO"));
        QCOMPARE(editor->vatNumber->text(), QStringLiteral("IT01234567890"));
        QVERIFY(editor->hasUnsavedChanges());
        if (told.isEmpty()) {
            QVERIFY(AlertRecorder::instance().alerts().isEmpty());
            return;
        }
        QCOMPARE(AlertRecorder::instance().count(), 1);
        QCOMPARE(AlertRecorder::instance().last().message, localizedFormat(QStringLiteral("QRValuesNotApplied"), told));
    }

    void aCodeThroughTheCamera()
    {
        FakeCamera::install();
        Vibration::setHandler([] {});
        EditLegalPersonViewController* editor = openCompany(storedCustomer(true));
        editor->eiDestinationCode->clear();
        editor->EIDecodeDestinationQRCode->click();
        QTRY_VERIFY(qobject_cast<ScannerViewController*>(world_->top()));
        // A frame is fed only once the scanner has its camera and runs it; made() is tested first
        // because it may still be null.
        QTRY_VERIFY(FakeCamera::made() && FakeCamera::made()->active);
        const QImage code = MachineCodes::draw(QString::fromUtf8(qrCompany().encode()), CodeType::QR, QSize(800, 800));
        // Checks the drawing by itself first, so that a failure further down points to the camera
        // or the scanner and not to the image.
        QCOMPARE(MachineCodes::read(code, {CodeType::QR}).value(0).text, QString::fromUtf8(qrCompany().encode()));
        FakeCamera::made()->feed(code.convertToFormat(QImage::Format_RGB32));
        QTRY_COMPARE(world_->top(), editor);
        QCOMPARE(editor->eiDestinationCode->text(), QStringLiteral("fatture@pec.example"));
        QCOMPARE(editor->city->text(), QStringLiteral("COMO"));
        QVERIFY(editor->hasUnsavedChanges());
        QVERIFY(!editor->isEIDestinationQRCodeScanned);
        // The code is read on the device: no request goes out to have it decoded.
        QVERIFY(server_.requests().isEmpty() || !askedPaths(server_).join(' ').contains("DecodeBarcode"));

        // A code that is not the company's JSON: the error, the form as it was.
        editor->EIDecodeDestinationQRCode->click();
        QTRY_VERIFY(qobject_cast<ScannerViewController*>(world_->top()));
        QTRY_VERIFY(FakeCamera::made() && FakeCamera::made()->active);
        // This is valid JSON that lacks the required keys, so the refusal comes from the record's
        // own rules and not from the JSON parser.
        FakeCamera::made()->feed(MachineCodes::draw(QStringLiteral("{\"anag\":{}}"), CodeType::QR, QSize(600, 600)));
        QTRY_COMPARE(world_->top(), editor);
        QTRY_VERIFY(AlertRecorder::instance().count() > 0);
        QCOMPARE(AlertRecorder::instance().last().title, localized("Oops, something went wrong"));
        QVERIFY(AlertRecorder::instance().last().message.startsWith(QStringLiteral("Invalid QR-Code (")));
        QVERIFY(AlertRecorder::instance().last().message.endsWith(QLatin1Char(')')));
        QCOMPARE(editor->eiDestinationCode->text(), QStringLiteral("fatture@pec.example"));
    }
};

BREVAN_TEST(EInvoicingQrTests)
#include "EInvoicingQrTests.moc"
