// Codes entered at the cart: the typed-code screen and the camera through the universal
// decoder and what each kind of reply does, a voucher chosen on the loyalty screen, a fiscal
// code, loyalty cards, and the keyboard-wedge reader through the product-only decoder.
#include "CartScreenTestSupport.h"
#include "LookupFaults.h"
#include "TestRegistry.h"

#include "ui/ActivityView.h"

#include <QApplication>
#include <QScopeGuard>

using namespace cart_testing;

namespace {
// Puts a fresh store setup in the shared settings that carries nothing but a client name. It
// replaces the whole setup, so a test that needs another store setting as well has to put it in
// the same object. Call it before the code is decoded, since the client name decides how a card
// joins the sale.
void setStoreClient(const QString& clientName)
{
    auto setup = std::make_shared<StoreSetup_Result>();
    setup->clientName = clientName;
    SettingsController::shared().setStoreSetupSettings(setup);
}
}

// Drives a real cart against a fake HTTP server. A test scripts the decoder's reply, brings a code
// in by typing, scanning, choosing a voucher or sending wedge keystrokes, lets the event loop
// settle, and then checks the sale, the labels, the alerts and the screen on top. Typed, scanned
// and voucher codes go to decoderPath, wedge codes to wedgeDecoderPath, and the request counts
// prove which one was asked.
class CartCodeEntryTests : public CartScreenTestBase
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once for the class. The cart opens its neighbours by name, and the tests find a
    // StubScreen there, whose properties, fields and delegate can be inspected.
    void initTestCase() { registerCartScreens(); }
    // QtTest runs this before every data row as well as every plain test, which is why the tests
    // can compare absolute counts of requests and alerts. The back office comes first because the
    // cart asks for prices as soon as it appears.
    void init()
    {
        setUpBackOffice();
        showCart();
    }
    void cleanup() { tearDownCart(); }

    // ---- The universal decoder ------------------------------------------------------------------

    void whatNobodyKnowsClosesTheTypedCodeScreenAndSaysSo_data()
    {
        // The first argument of decoded() is the kind of the reply: 0 is nothing found, 1 a
        // product, 4 a loyalty card, 5 a receipt, 6 a work order and 7 a fiscal code. The second
        // is the data and the third the server's message. Kinds the cart has no use for end like
        // kind 0: the server's message if there is one, otherwise the standard text.
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing found") << decoded(0) << "Barcode not found!";
        QTest::newRow("nothing found, the server says why") << decoded(0, {}, "Voucher 12 is gone")
                                                            << "Voucher 12 is gone";
        QTest::newRow("a receipt") << decoded(5, QJsonObject{{"ReceiptId", "X"}}) << "Barcode not found!";
        QTest::newRow("a work order, the server says why") << decoded(6, QJsonObject{{"Notes", "x"}}, "Not at the till")
                                                           << "Not at the till";
        QTest::newRow("a product without product") << decoded(1) << "Barcode not found!";
        // A 404 with a JSON ResultCode is still an answer from the decoder, so the code counts as
        // unknown. It must not be reported as a connection failure, which is what a 500 in plain
        // text becomes in the next test.
        QTest::newRow("an unknown code refused under 404") << Reply::json(404, R"({"ResultCode":"NOTFOUND"})")
                                                           << "Barcode not found!";
    }
    // The typed-code screen has to be gone by the time the alert shows, so the cart is checked to
    // be on top again. A single request also shows that an unknown code is not asked about twice.
    void whatNobodyKnowsClosesTheTypedCodeScreenAndSaysSo()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, message);
        server_->on("POST", decoderPath, reply);
        typeCode(QStringLiteral("8001234567890"));
        QCOMPARE(requestsTo(decoderPath), 1);
        QCOMPARE(bodyOf(lastRequestTo(decoderPath)).value("Barcode").toString(), QStringLiteral("8001234567890"));
        QCOMPARE(topScreen(), cart_.data());
        QCOMPARE(alerts().last().title, QStringLiteral("Brevan"));
        QCOMPARE(alerts().last().message, message);
        QVERIFY(sale()->cartItems.isEmpty());
    }

    // A code the decoder could not be asked about is no code it does not know: the screen above
    // the cart closes and the connection is named, to try again; typed, scanned or a voucher chosen.
    void aCodeThatCouldNotBeLookedUpNamesTheConnection_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<Reply>("reply");
        // The shared faults become typed rows, with the prefix keeping their names apart from the
        // scanned and voucher rows below.
        for (const auto& [name, reply] : lookupFaults())
            QTest::addRow("typed: %s", name) << "typed" << reply;
        QTest::newRow("typed: HTTP 500 in plain text") << "typed" << Reply::withStatus(500, "Internal Server Error", "text/plain");
        QTest::newRow("typed: a body that is not JSON") << "typed" << Reply::json(200, "<html/>");
        // Picked by position: index 1 has to remain the gateway's page and index 3 the server's
        // failure. Reordering lookupFaults() would leave these two rows running under the wrong
        // names.
        QTest::newRow("scanned: a gateway's page") << "scanned" << lookupFaults().at(1).second;
        QTest::newRow("a voucher chosen: a server's failure") << "a voucher chosen" << lookupFaults().at(3).second;
    }
    void aCodeThatCouldNotBeLookedUpNamesTheConnection()
    {
        QFETCH(QString, source);
        QFETCH(Reply, reply);
        server_->on("POST", decoderPath, reply);
        if (source == "typed") {
            typeCode(QStringLiteral("8001234567890"));
        } else {
            // Something has to stand above the cart here. Without it, the later check that the
            // cart is on top would pass even if the cart had closed nothing.
            push(navigation_, new StubScreen(source == "scanned" ? QStringLiteral("scannerViewController")
                                                                : QStringLiteral("fidelityCardController")));
            if (source == "scanned")
                cart_->codeScanned(QStringLiteral("8001234567890"), {});
            else
                cart_->voucherChosen(QStringLiteral("8001234567890"));
            settle();
        }
        QCOMPARE(requestsTo(decoderPath), 1);
        QCOMPARE(topScreen(), cart_.data());
        // Exactly one alert: the connection is named, and no "Barcode not found!" comes before or
        // after it.
        QCOMPARE(alerts().count(), 1);
        QCOMPARE(alerts().last().title, kNotLookedUpTitle);
        QCOMPARE(alerts().last().message, kNotLookedUp);
        QVERIFY(sale()->cartItems.isEmpty());
    }

    // The good case for a typed code: no alert, one line in the sale, and both the counter and the
    // pay button refreshed. A price of 25 reads "Pay 25.00€", with two decimals.
    void aDecodedProductJoinsTheSale()
    {
        server_->on("POST", decoderPath, decoded(1, productJson("F1", 25)));
        typeCode(QStringLiteral("8001"));
        QCOMPARE(topScreen(), cart_.data());
        QVERIFY(alerts().alerts().isEmpty());
        QCOMPARE(sale()->cartItems.size(), 1);
        QCOMPARE(cart_->lfNumberOfProducts->text(), QStringLiteral("1 Product"));
        QCOMPARE(cart_->buttonPayment->text(), QStringLiteral("Pay 25.00€"));
    }

    // The kind of each decoded code is for whoever asks for it: the console of the till stays
    // quiet at the default level.
    void theKindOfADecodedCodeStaysOffTheConsole_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("kind");
        QTest::newRow("a product") << decoded(1, productJson("F1", 25)) << "Product";
        QTest::newRow("a loyalty card") << decoded(4, QJsonObject{{"CardBarcode", "FC-9"}}) << "FidelityCard";
    }
    void theKindOfADecodedCodeStaysOffTheConsole()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, kind);
        // A Qt message handler is a plain function pointer, so the lambda cannot capture and can
        // reach only static storage. The list therefore outlives a row and has to be cleared
        // before the next one.
        static QStringList written;
        written.clear();
        const QtMessageHandler previous
            = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { written << text; });
        server_->on("POST", decoderPath, reply);
        typeCode(QStringLiteral("8001"));
        // Put back before the first check, because a failing QCOMPARE returns from the function at
        // once and would leave the test's handler installed for whatever runs next.
        qInstallMessageHandler(previous);
        QCOMPARE(topScreen(), cart_.data());
        // QStringList::contains compares whole entries, so this looks for a message that is
        // exactly "Product" or "FidelityCard". A longer message that merely includes the word does
        // not fail the row; the full log is printed if the check does fail.
        QVERIFY2(!written.contains(kind), qPrintable(written.join(QLatin1Char('\n'))));
    }

    // Follows the scanner's whole round trip: the button opens the scanner with the cart as its
    // delegate, the code comes back through that delegate, and the cart closes the scanner and
    // decodes.
    void aScannedCodeIsDecodedLikeATypedOne()
    {
        QVERIFY(clickButton(cart_, QStringLiteral("buttonBarcodeScanner")));
        auto* scanner = qobject_cast<StubScreen*>(topScreen());
        QCOMPARE(scanner->objectName(), QStringLiteral("scannerViewController"));
        QCOMPARE(scanner->delegateObject(), cart_.data());
        QCOMPARE(scanner->property("isSlideButtonVisible"), QVariant(false));
        // The scanner was opened for a product code, so the lottery flag has to be down before the
        // code arrives.
        QVERIFY(!cart_->isLotteryCodeScanned);
        server_->on("POST", decoderPath, decoded(0));
        // The code is handed over through the delegate interface, as a scanner would do it, rather
        // than by calling the cart directly. This also proves that the object set as delegate
        // implements the interface.
        dynamic_cast<ScannerViewControllerDelegate*>(scanner->delegateObject())->codeScanned(QStringLiteral("8002"), {});
        settle();
        QCOMPARE(bodyOf(lastRequestTo(decoderPath)).value("Barcode").toString(), QStringLiteral("8002"));
        QCOMPARE(topScreen(), cart_.data());
        QCOMPARE(alerts().last().message, QStringLiteral("Barcode not found!"));
    }

    // The reply is a valid product, the same one that joins the sale when its code is typed.
    // Coming from voucherChosen it has to be turned down as not found, so the source of a code
    // matters as much as the kind of the reply.
    void aVoucherChosenOnTheLoyaltyScreenIsUsedOnlyAsAVoucher()
    {
        push(navigation_, new StubScreen(QStringLiteral("fidelityCardController")));
        server_->on("POST", decoderPath, decoded(1, productJson("F1", 25)));
        cart_->voucherChosen(QStringLiteral("V-100"));
        settle();
        QCOMPARE(topScreen(), cart_.data());
        QCOMPARE(alerts().last().message, QStringLiteral("Barcode not found!"));
        QVERIFY(sale()->cartItems.isEmpty());
        QCOMPARE(engine_.requests(), 2); // only the repricings of the cart appearing, then showing again
    }

    // ---- Fiscal codes and loyalty cards --------------------------------------------------------------

    void aFiscalCodeWithoutCustomerIsKeptForTheSaleOrMadeACustomer()
    {
        // Kind 7 brings personal data but no customer, so the cart has to ask whether to create
        // one. The two halves of this test answer "No" and then "Yes" to the same reply.
        server_->on("POST", decoderPath,
                    decoded(7, QJsonObject{{"BirthCity", "Roma"}, {"Region", "RM"}, {"Gender", "F"},
                                           {"BirthDate", "1980-01-01T00:00:00"}}));
        typeCode(QStringLiteral("RSSNNA80A41H501X"));
        QCOMPARE(topScreen(), cart_.data());
        QCOMPARE(alerts().last().title, QStringLiteral("Brevan"));
        QVERIFY(alerts().last().message.contains(QStringLiteral("RSSNNA80A41H501X")));
        QCOMPARE(alerts().last().actionTitles, (QStringList{"Yes", "No"}));
        // "No" keeps just the code: it takes the place of the customer's name on the cart and is
        // stored in the shared state for the transaction.
        QVERIFY(alerts().tap(QStringLiteral("No")));
        QCOMPARE(cart_->lfSelectedContact->text(), QStringLiteral("RSSNNA80A41H501X"));
        QCOMPARE(StateController::shared().contactFiscalCodeForTransaction, std::optional<QString>("RSSNNA80A41H501X"));

        // Decoded a second time without the typed-code screen. The code kept by the first answer
        // does not suppress the question.
        cart_->decodeTypedBarcode(QStringLiteral("RSSNNA80A41H501X"));
        settle();
        QVERIFY(alerts().tap(QStringLiteral("Yes")));
        auto* editor = qobject_cast<StubScreen*>(topScreen());
        QCOMPARE(editor->objectName(), QStringLiteral("editViewController"));
        QCOMPARE(editor->property("isNew"), QVariant(true));
        QCOMPARE(editor->delegateObject(), cart_.data());
        const auto contact = editor->field<Contact>("contact");
        // The fiscal code comes from what was typed, as the reply holds none. The other fields are
        // copied from the reply, with Region ending up in RegionCode.
        QCOMPARE(contact->FiscalCode, std::optional<QString>("RSSNNA80A41H501X"));
        QCOMPARE(contact->BirthCity, std::optional<QString>("Roma"));
        QCOMPARE(contact->RegionCode, std::optional<QString>("RM"));
        QCOMPARE(contact->Gender, std::optional<QString>("F"));
        // Checks that a date was read at all, not which one.
        QVERIFY(contact->BirthDate);
    }

    void aFiscalCodeReplyWithoutDataIsNoCustomer()
    {
        // Kind 7 without data, although the message says "OK". The alert has its own text here;
        // the server's message is not shown, unlike in the replies of kind 0.
        server_->on("POST", decoderPath, decoded(7, {}, "OK"));
        typeCode(QStringLiteral("RSSNNA80A41H501X"));
        QCOMPARE(alerts().last().message, QStringLiteral("Contact not found!"));
        QCOMPARE(topScreen(), cart_.data());
    }

    // The rows hold the rule for a card that brings its owner. The owner becomes the customer,
    // even in place of one chosen before: Anna Rossi replaces Laura Bianchi. In the third row's
    // store the earlier customer stays and just the card joins. A card without owner leaves the
    // customer label at "No contact selected".
    void aDecodedCardJoinsTheSaleByTheStoresRules_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<bool>("customerFirst");
        QTest::addColumn<bool>("cardOwner");
        QTest::addColumn<QString>("customerShown");
        QTest::addColumn<QString>("cardShown");
        QTest::newRow("a card with its owner") << "ORMELIN" << false << true << "Anna Rossi" << "FC-9 / Points: 5";
        QTest::newRow("a card with its owner after a customer, any store")
            << "ORMELIN" << true << true << "Anna Rossi" << "FC-9 / Points: 5";
        QTest::newRow("VINTOR!: a card after a customer joins alone") << "VINTOR!" << true << true << "Laura Bianchi"
                                                                      << "FC-9 / Points: 5";
        QTest::newRow("a card of nobody") << "ORMELIN" << false << false << "No contact selected" << "FC-9 / Points: 5";
    }
    void aDecodedCardJoinsTheSaleByTheStoresRules()
    {
        QFETCH(QString, company);
        QFETCH(bool, customerFirst);
        QFETCH(bool, cardOwner);
        QFETCH(QString, customerShown);
        QFETCH(QString, cardShown);
        setStoreClient(company);
        if (customerFirst) {
            auto chosen = std::make_shared<Contact>();
            chosen->FirstName = QStringLiteral("Laura");
            chosen->LastName = QStringLiteral("Bianchi");
            chosen->IsLegalPerson = false;
            cart_->setContact(chosen);
            // Set by hand because the test goes straight to setContact instead of through a pick
            // in the list. The cart reads this value to know who was identified first.
            cart_->firstSelection = clientSelection::Contact;
        }
        // For a card of nobody this is the whole reply. With an owner, the same object also
        // describes the customer, and the card is repeated under FidelityCards. Both shapes carry
        // 5 points, so the label has to read "FC-9 / Points: 5" in each row.
        QJsonObject card{{"CardBarcode", "FC-9"}, {"CardInfo", QJsonObject{{"AvailablePointsAmount", 5}}}};
        if (cardOwner) {
            card.insert("ContactId", "6F1C2A4E-0B7D-4F0A-9E55-2C1D3B4A5E6F");
            card.insert("FirstName", "Anna");
            card.insert("LastName", "Rossi");
            card.insert("IsLegalPerson", false);
            card.insert("FidelityCards", QJsonObject{{"CardBarcode", "FC-9"},
                                                     {"CardInfo", QJsonObject{{"AvailablePointsAmount", 5}}}});
        }
        server_->on("POST", decoderPath, decoded(4, card));
        typeCode(QStringLiteral("FC-9"));
        QCOMPARE(topScreen(), cart_.data());
        QCOMPARE(cart_->lfSelectedContact->text(), customerShown);
        QCOMPARE(cart_->lfFidelityCard->text(), cardShown);
        QCOMPARE(sale()->fidelityCard->cardBarcode, QStringLiteral("FC-9"));
        // The value tells what came first, not what came last. It stays Contact when a customer
        // was there before the card, even in the row where the card's owner replaces that
        // customer.
        QCOMPARE(cart_->firstSelection, customerFirst ? clientSelection::Contact : clientSelection::FidelityCard);
    }

    // A card reply without data identifies nobody, so firstSelection has to stay None. Were it set
    // to FidelityCard, a customer picked afterwards could be decoded with other options.
    void anUnknownCardSaysSo()
    {
        server_->on("POST", decoderPath, decoded(4, {}, "OK"));
        typeCode(QStringLiteral("FC-0"));
        QCOMPARE(alerts().last().message, QStringLiteral("Could not find fidelity card in database."));
        QCOMPARE(cart_->firstSelection, clientSelection::None);
    }

    // ---- The keyboard-wedge reader ----------------------------------------------------------------

    void aWedgeCodeEndsWithReturnAndGoesToTheProductDecoder()
    {
        // The product decoder answers with the product under its own key and no kind number, so
        // the reply is built by hand instead of with decoded().
        server_->on("POST", wedgeDecoderPath,
                    Reply::json(200, QJsonDocument(QJsonObject{{"Product", productJson("F7", 12.5)}, {"ResultMessage", "OK"}})
                                         .toJson(QJsonDocument::Compact)));
        QLineEdit* wedge = cart_->fakeTextField;
        // The reader types like a keyboard, and its keys go to whichever widget has the focus. The
        // hidden partner of the cart, this field, must therefore hold it whenever the cart is
        // showing.
        QCOMPARE(QApplication::focusWidget(), wedge);
        QTest::keyClicks(wedge, QStringLiteral("12345"));
        QTest::keyClick(wedge, Qt::Key_Return);
        QVERIFY(wedge->text().isEmpty()); // free for the next code at once
        settle();
        QCOMPARE(requestsTo(wedgeDecoderPath), 1);
        QCOMPARE(requestsTo(decoderPath), 0);
        // The whole body is compared, so an extra field fails too. The product decoder gets just
        // the code and the store, without the cash register and filter that the universal decoder
        // receives.
        QCOMPARE(bodyOf(lastRequestTo(wedgeDecoderPath)), (QJsonObject{{"Barcode", "12345"}, {"StoreId", 12}}));
        QCOMPARE(sale()->cartItems.size(), 1);
        // The table has one row more than the sale has items: one product, two rows.
        QCOMPARE(cart_->tableView->rowCount(), 2);
        QCOMPARE(cart_->quantity, QList<double>{1});
        QCOMPARE(cart_->buttonPayment->text(), QStringLiteral("Pay 12.50€"));
        QCOMPARE(topScreen(), cart_.data());
        // The focus has to be back in the field after the answer, or the keys of the next scan
        // would be lost.
        QCOMPARE(QApplication::focusWidget(), wedge);
        QVERIFY(alerts().alerts().isEmpty());
    }

    // An answer without a product is titled with the code, here 555, so that the cashier can tell
    // which scan failed. When no usable answer came at all, the title names the connection
    // instead.
    void aWedgeCodeThatFindsNothingIsTitledWithTheCode_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("the server says why") << Reply::json(200, R"({"ResultMessage":"Not sold here"})") << "555"
                                             << "Not sold here";
        QTest::newRow("nothing and no reason") << Reply::json(200, R"({"ResultCode":"1"})") << "555"
                                               << "Barcode not found!";
        QTest::newRow("HTTP 500") << Reply::withStatus(500, "Internal Server Error", "text/plain")
                                  << "No network connection!" << "Check your internet settings and try again";
        QTest::newRow("a body that is not JSON") << Reply::json(200, "<html/>") << "No network connection!"
                                                 << "Check your internet settings and try again";
        for (const auto& [name, reply] : lookupFaults())
            QTest::newRow(name) << reply << kNotLookedUpTitle << kNotLookedUp;
    }
    // Nothing stands above the cart when the reader is used, so a failure must leave the cart on
    // top and raise just the alert.
    void aWedgeCodeThatFindsNothingIsTitledWithTheCode()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, title);
        QFETCH(QString, message);
        server_->on("POST", wedgeDecoderPath, reply);
        QTest::keyClicks(cart_->fakeTextField, QStringLiteral("555"));
        QTest::keyClick(cart_->fakeTextField, Qt::Key_Return);
        settle();
        QCOMPARE(alerts().last().title, title);
        QCOMPARE(alerts().last().message, message);
        QVERIFY(sale()->cartItems.isEmpty());
        // A code left behind would run into the next one: 555 followed by 12345 would be read as
        // 55512345.
        QVERIFY(cart_->fakeTextField->text().isEmpty());
        QCOMPARE(topScreen(), cart_.data());
    }

    // The reader scans a second code while the first is being decoded, the "please wait" panel
    // blocking input: the second arrives whole and is decoded once the first has been answered.
    void aSecondWedgeCodeDuringADecodeArrivesWhole()
    {
        // Installs the real waiting panel, since the test depends on it blocking input. The scope
        // guard takes it out again however the test ends, including the early return of a failed
        // QCOMPARE.
        ActivityView::install();
        const auto counting = qScopeGuard([] { ProgressOverlay::setCurrent(nullptr); });
        // The replies are held back until releaseHeld(), which keeps the first decode open for as
        // long as the test needs. The first code gives F7 and any other F8, so the order of the
        // sale's lines later shows the order of decoding.
        server_->onRequest([](const FakeHttpServer::Request& request) { return request.path == wedgeDecoderPath; },
                           [](const FakeHttpServer::Request& request) {
                               const QString code = bodyOf(request).value("Barcode").toString();
                               const QJsonObject product = productJson(code == "8001234567897" ? "F7" : "F8", 10);
                               return Reply::json(200, QJsonDocument(QJsonObject{{"Product", product}, {"ResultMessage", "OK"}})
                                                           .toJson(QJsonDocument::Compact))
                                   .hold();
                           });
        QLineEdit* wedge = cart_->fakeTextField;
        QCOMPARE(QApplication::focusWidget(), wedge);
        QTest::keyClicks(wedge, QStringLiteral("8001234567897"));
        QTest::keyClick(wedge, Qt::Key_Return);
        // Waits until the request has reached the server and its reply is held. From here on, the
        // decode is certainly in progress when the panel is checked.
        QTRY_COMPARE(server_->heldCount(), 1);
        flushEvents();
        QVERIFY(ActivityView::isIgnoringInput());

        // Typed while input is blocked. No digit may be dropped, and the Return must not be taken
        // as the end of the first code.
        QTest::keyClicks(wedge, QStringLiteral("8009876543210"));
        QTest::keyClick(wedge, Qt::Key_Return);
        flushEvents();
        // Read whole, waiting for the first code's answer.
        QCOMPARE(wedge->text(), QString());
        // Still one request: the second code is queued and not sent alongside the first.
        QCOMPARE(requestsTo(wedgeDecoderPath), 1);

        QVERIFY(server_->releaseHeld());
        // The held reply is now the one to the second code, sent once the first had been answered.
        // The request count of 2 on the next line rules out that the first is still being counted.
        QTRY_COMPARE(server_->heldCount(), 1);
        QCOMPARE(requestsTo(wedgeDecoderPath), 2);
        QCOMPARE(bodyOf(lastRequestTo(wedgeDecoderPath)).value("Barcode").toString(), QStringLiteral("8009876543210"));
        QVERIFY(server_->releaseHeld());
        settle();
        QCOMPARE(sale()->cartItems.size(), 2);
        // The lines stand in the order of scanning, F7 before F8.
        QCOMPARE(sale()->cartItems.at(0)->barcodeInfo->Code, QStringLiteral("F7"));
        QCOMPARE(sale()->cartItems.at(1)->barcodeInfo->Code, QStringLiteral("F8"));
        QVERIFY(alerts().alerts().isEmpty());
        QCOMPARE(QApplication::focusWidget(), wedge);
    }

    // Return ends a code only if there is one. An empty field must not become a request with an
    // empty Barcode.
    void returnOnAnEmptyWedgeFieldSendsNothing()
    {
        QTest::keyClick(cart_->fakeTextField, Qt::Key_Return);
        settle();
        QCOMPARE(requestsTo(wedgeDecoderPath), 0);
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the generated .moc has to be included
// after it, or its meta-object would be undefined at link time.
BREVAN_TEST(CartCodeEntryTests)
#include "CartCodeEntryTests.moc"
