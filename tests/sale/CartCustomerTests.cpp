// Who the sale is for: the customer picked in the list (through the decoder), saved in the
// editor or removed with a long press, the loyalty card and its points, the invoice
// confirmation, and the customer and loyalty screens the cart opens.
#include "CartScreenTestSupport.h"
#include "TestRegistry.h"

#include "platform/GestureRecognizer.h"
#include "platform/NavigationItem.h"

using namespace cart_testing;

// Lets the enum travel through a QVariant, which addColumn and QFETCH need. The macro has to stand
// outside any namespace, hence its place above the anonymous one.
Q_DECLARE_METATYPE(clientSelection)

namespace {
// One id shared by the customer in the decoder's reply, the owner of the card and the contact
// picked in the list, so that the request for a pick can be compared with it.
const QString customerId = QStringLiteral("6F1C2A4E-0B7D-4F0A-9E55-2C1D3B4A5E6F");

// The decoder's data for a customer who has everything: name, fiscal code and a loyalty card. It
// belongs with decoded(3, ...), the kind for a customer.
QJsonObject customerJson(const QJsonObject& extra = {})
{
    QJsonObject customer{{"ContactId", customerId},
                         {"FirstName", "Anna"},
                         {"LastName", "Rossi"},
                         {"IsLegalPerson", false},
                         {"FiscalCode", "RSSNNA80A41H501X"},
                         {"FidelityCards", QJsonObject{{"CardBarcode", "FC-1"}, {"ContactId", customerId}}}};
    // insert() replaces a value under an existing key, at the top level only. Passing
    // FidelityCards swaps the whole nested card, so the caller has to repeat its ContactId.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        customer.insert(it.key(), it.value());
    return customer;
}

// A contact whose address is complete enough for an invoice. The argument has three states: true
// is a company, false a person, and nullopt leaves the kind unknown. Fiscal code, VAT code and
// destination code are left unset for the tests to add.
std::shared_ptr<Contact> invoiceable(std::optional<bool> company)
{
    auto contact = std::make_shared<Contact>();
    contact->ContactId = customerId;
    contact->FirstName = QStringLiteral("Ottica Blu");
    contact->LastName = QStringLiteral("Srl");
    contact->IsLegalPerson = company;
    contact->StreetName = QStringLiteral("Via Roma");
    contact->StreetNumber = QStringLiteral("12");
    contact->PostalCode = QStringLiteral("00100");
    contact->RegionCode = QStringLiteral("RM");
    contact->City = QStringLiteral("Roma");
    contact->CountryId = 1;
    return contact;
}

// Swaps the whole store setup in the shared settings for one with just this client name. It has to
// run before a customer is picked, as the name decides the options sent to the decoder.
void setStore(const QString& clientName)
{
    auto setup = std::make_shared<StoreSetup_Result>();
    setup->clientName = clientName;
    SettingsController::shared().setStoreSetupSettings(setup);
}
}

// Each test starts with a real cart on the navigation stack and a fake server behind it. A
// customer can come in through contactSelected, which asks the decoder again, through
// contactSaved, which takes the contact as it is, or through applyContact and setContact directly.
// The tests then compare the sale, the shared fiscal code, firstSelection and the labels, which
// have to change together. Screens opened by the cart are stubs whose fields show what they were
// given.
class CartCustomerTests : public CartScreenTestBase
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { registerCartScreens(); }
    void init()
    {
        setUpBackOffice();
        showCart();
    }
    void cleanup()
    {
        // Repricings started by the last steps (a screen closing, a removal) end first.
        settle();
        // This key is stored outside the cart and would outlast the test. The invoice test sets
        // it, and the tests that expect a customer to be taken without a question need it gone.
        UserDefaults::standard().remove(SettingsController::Keys::fiscalDocumentType);
        tearDownCart();
    }

    // ---- Long press --------------------------------------------------------------------------

    void aLongPressOnTheCustomerButtonOffersItsRemovalOnce()
    {
        // value(0) gives null when the button has no recognizer, so the QVERIFY below fails
        // cleanly instead of the test crashing.
        auto* press = qobject_cast<LongPressGestureRecognizer*>(
            GestureRecognizer::recognizersOf(cart_->buttonAddContactToTransaction).value(0));
        QVERIFY(press);
        QCOMPARE(press->minimumPressDuration(), 0.5);
        // The sale needs a customer, or there would be nothing to offer for removal. It also makes
        // the check at the end meaningful: a plain click on this button would now open the
        // customer's details.
        sale()->contact = invoiceable(false);
        QPushButton* button = cart_->buttonAddContactToTransaction;
        QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
        // The button is kept down in real time. The recognizer fires after half a second, and the
        // 3 seconds leave room for a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(alerts().count(), 1, 3000);
        // The finger moves a little and lifts after the alert has appeared. Neither may raise a
        // second alert, nor may the release count as a click.
        QTest::mouseMove(button, button->rect().center() + QPoint(2, 0));
        QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center() + QPoint(2, 0));
        flushEvents();
        QCOMPARE(alerts().count(), 1);
        QCOMPARE(alerts().last().actionTitles, (QStringList{"Remove customer", "Change customer", "Cancel"}));
        QCOMPARE(topScreen(), cart_.data()); // the press did not open the customer's details
    }

    // The rows fix the precedence: a customer goes before a fiscal code, and a fiscal code before
    // a card. With all three present, "Remove customer" is offered; take away the customer and it
    // becomes "Remove fiscal code". A card without barcode counts as nothing to remove.
    void theRemovalOnOfferFollowsWhatTheSaleHas_data()
    {
        QTest::addColumn<bool>("customer");
        QTest::addColumn<QString>("fiscalCode");
        QTest::addColumn<QString>("cardBarcode");
        QTest::addColumn<QString>("firstAction");
        QTest::newRow("a customer, a fiscal code and a card") << true << "RSSNNA80A41H501X" << "FC-1" << "Remove customer";
        QTest::newRow("only a fiscal code") << false << "RSSNNA80A41H501X" << "FC-1" << "Remove fiscal code";
        QTest::newRow("only a card") << false << "" << "FC-1" << "Remove loyalty card";
        QTest::newRow("a card without barcode") << false << "" << "" << "";
        QTest::newRow("nothing") << false << "" << "-" << "";
    }
    void theRemovalOnOfferFollowsWhatTheSaleHas()
    {
        QFETCH(bool, customer);
        QFETCH(QString, fiscalCode);
        QFETCH(QString, cardBarcode);
        QFETCH(QString, firstAction);
        if (customer)
            sale()->contact = invoiceable(false);
        if (!fiscalCode.isEmpty())
            StateController::shared().contactFiscalCodeForTransaction = fiscalCode;
        // A dash in the row means that the sale has no card object at all, while an empty string
        // means a card whose barcode is empty. The two are different states of the sale with the
        // same outcome.
        if (cardBarcode != QLatin1String("-")) {
            sale()->fidelityCard = std::make_shared<FidelityCard>();
            sale()->fidelityCard->cardBarcode = cardBarcode;
        }
        cart_->showCustomerRemovalChoices();
        if (firstAction.isEmpty()) {
            // With nothing to remove there is no alert at all, not one that offers just "Cancel".
            QCOMPARE(alerts().count(), 0);
            return;
        }
        QCOMPARE(alerts().last().actionTitles.first(), firstAction);
        QCOMPARE(alerts().last().actionTitles.last(), QStringLiteral("Cancel"));
        // The choices come as a bare menu, without title or text.
        QVERIFY(alerts().last().title.isEmpty() && alerts().last().message.isEmpty());
    }

    // Fills in everything that hangs on a customer and removes it with one tap. Leaving one part
    // behind would let the next customer inherit a card, points or a fiscal code.
    void removingTheCustomerRemovesFiscalCodeCardAndPoints()
    {
        fillCart({product("A", 10)});
        cart_->setContact(invoiceable(false));
        auto card = std::make_shared<FidelityCard>();
        card->cardBarcode = QStringLiteral("FC-1");
        card->cardInfo = std::make_shared<CardInfo>();
        cart_->showFidelityCard(card);
        sale()->setUsedPoints(100, 5.0);
        StateController::shared().contactFiscalCodeForTransaction = QStringLiteral("RSSNNA80A41H501X");
        cart_->firstSelection = clientSelection::Contact;
        cart_->showCustomerRemovalChoices();
        // Counted just before the tap, so that the rise checked below can be laid to the removal
        // and not to filling the cart.
        const int requests = engine_.requests();
        QVERIFY(alerts().tap(QStringLiteral("Remove customer")));
        settle();
        QVERIFY(!sale()->contact);
        QVERIFY(!sale()->fidelityCard);
        QVERIFY(!sale()->usedPoints);
        QVERIFY(!StateController::shared().contactFiscalCodeForTransaction);
        QCOMPARE(cart_->lfSelectedContact->text(), QStringLiteral("No contact selected"));
        QCOMPARE(cart_->lfFidelityCard->text(), QStringLiteral("No fidelity card"));
        QCOMPARE(cart_->firstSelection, clientSelection::None);
        QVERIFY(engine_.requests() > requests);
        // The last pricing request must lack the key altogether. Otherwise the cart would still be
        // priced for the card that was just removed.
        QVERIFY(!engine_.bodies.last().contains("FidelityCardId"));
    }

    // ---- A customer picked in the list -------------------------------------------------------------

    void aPickIsDecodedWithTheStoresCustomerAndCardOptions_data()
    {
        // The flags stand for the three filter options in the order in which the test reads them:
        // download the contact with a card, take a card after a contact, take a contact after a
        // card.
        QTest::addColumn<QString>("company");
        QTest::addColumn<clientSelection>("first");
        QTest::addColumn<QList<bool>>("flags");
        // In this store the options follow what was identified first: all three are on for nobody,
        // all off after a card, and just the middle one is on after a customer. The three
        // spellings show that the client name is compared without regard to case.
        QTest::newRow("VINTOR!, nothing identified yet") << "VINTOR!" << clientSelection::None << QList<bool>{true, true, true};
        QTest::newRow("vintor!, a card came first") << "vintor!" << clientSelection::FidelityCard
                                                    << QList<bool>{false, false, false};
        QTest::newRow("Vintor!, a customer came first") << "Vintor!" << clientSelection::Contact
                                                        << QList<bool>{false, true, false};
        // In other stores the options stay at false, true, true, whether or not a card came first.
        // An empty client name counts as another store too.
        QTest::newRow("any other store") << "ORMELIN" << clientSelection::None << QList<bool>{false, true, true};
        QTest::newRow("any other store after a card") << "" << clientSelection::FidelityCard
                                                      << QList<bool>{false, true, true};
    }
    void aPickIsDecodedWithTheStoresCustomerAndCardOptions()
    {
        QFETCH(QString, company);
        QFETCH(clientSelection, first);
        QFETCH(QList<bool>, flags);
        setStore(company);
        cart_->firstSelection = first;
        // A reply that finds nothing leaves the sale alone, so the row tests just the request.
        server_->on("POST", decoderPath, decoded(0));
        cart_->contactSelected(invoiceable(false));
        settle();
        QCOMPARE(requestsTo(decoderPath), 1);
        const QJsonObject body = bodyOf(lastRequestTo(decoderPath));
        // A picked customer goes to the same decoder as a typed code, with the contact's id in
        // place of a barcode.
        QCOMPARE(body.value("Barcode").toString(), customerId);
        QCOMPARE(body.value("StoreId").toInt(), 12);
        QCOMPARE(body.value("CashRegister").toInt(), 3);
        const QJsonObject filter = body.value("Filter").toObject();
        QCOMPARE((QList<bool>{filter.value("AllowDownloadContactOnProcessFidelity").toBool(),
                              filter.value("AllowProcessFidelityAfterContact").toBool(),
                              filter.value("AllowProcessContactAfterFidelity").toBool()}),
                 flags);
        QVERIFY(alerts().alerts().isEmpty()); // a None reply to a pick is ignored
    }

    // The full path of a pick: the button opens the list because the sale has no customer yet, the
    // list reports to the cart as its delegate, the decoder returns the customer, and a second
    // request reads the points of the card.
    void aPickedCustomerJoinsTheSaleWithTheirCardsPoints()
    {
        QVERIFY(clickButton(cart_, QStringLiteral("buttonAddContactToTransaction")));
        auto* list = qobject_cast<StubScreen*>(topScreen());
        QVERIFY(list);
        QCOMPARE(list->objectName(), QStringLiteral("contactsViewController"));
        QCOMPARE(list->property("isSlideButtonEnabled"), QVariant(false));
        QCOMPARE(list->delegateObject(), cart_.data());

        server_->on("POST", decoderPath, decoded(3, customerJson()));
        server_->on("POST", enginePath + "Fidelity/GetCardInfo",
                    Reply::json(200, R"({"CardInfo":{"AvailablePointsAmount":120}})"));
        dynamic_cast<MasterViewControllerDelegate*>(list->delegateObject())->contactSelected(invoiceable(false));
        settle();
        QCOMPARE(topScreen(), cart_.data());
        // The contact handed over by the list is called Ottica Blu, yet the sale holds Anna: the
        // decoder's customer replaces the one picked.
        QCOMPARE(sale()->contact->FirstName, QStringLiteral("Anna"));
        QCOMPARE(cart_->lfSelectedContact->text(), QStringLiteral("Anna Rossi"));
        QCOMPARE(StateController::shared().contactFiscalCodeForTransaction, std::optional<QString>("RSSNNA80A41H501X"));
        QCOMPARE(cart_->firstSelection, clientSelection::Contact);
        // The card number comes from the FidelityCards of the decoded customer. The 120 points of
        // this reply then show up both in the label and in the sale's card.
        QCOMPARE(bodyOf(lastRequestTo(enginePath + "Fidelity/GetCardInfo")).value("Barcode").toString(),
                 QStringLiteral("FC-1"));
        QCOMPARE(cart_->lfFidelityCard->text(), QStringLiteral("FC-1 / Points: 120"));
        QCOMPARE(sale()->fidelityCard->cardInfo->availablePointsAmount, 120);
        QVERIFY(alerts().alerts().isEmpty());
    }

    // Names and codes from the decoder are shown as their characters, never read as markup.
    void aCustomersNameAndCardShowAsText()
    {
        // A label in Qt's default AutoText mode would take this string for rich text, show the
        // name in bold and try to load the image.
        const QString name = QStringLiteral("<b>Anna</b><img src=\"http://127.0.0.1:1/x.png\">");
        server_->on("POST", decoderPath,
                    decoded(3, customerJson({{"FirstName", name},
                                             {"FidelityCards", QJsonObject{{"CardBarcode", "<i>FC-1</i>"},
                                                                           {"ContactId", customerId}}}})));
        server_->on("POST", enginePath + "Fidelity/GetCardInfo",
                    Reply::json(200, R"({"CardInfo":{"AvailablePointsAmount":120}})"));
        cart_->decodeTypedBarcode(QStringLiteral("C-1"));
        settle();
        QCOMPARE(cart_->lfSelectedContact->text(), name + QStringLiteral(" Rossi"));
        // text() returns the same characters in either mode, so comparing it is not enough. The
        // format is what decides whether they are drawn as markup.
        QCOMPARE(cart_->lfSelectedContact->textFormat(), Qt::PlainText);
        QCOMPARE(cart_->lfFidelityCard->text(), QStringLiteral("<i>FC-1</i> / Points: 120"));
        QCOMPARE(cart_->lfFidelityCard->textFormat(), Qt::PlainText);

        // A fiscal code kept for the sale is shown the same way.
        server_->on("POST", decoderPath, decoded(7, QJsonObject{{"BirthCity", "Roma"}}));
        cart_->decodeTypedBarcode(QStringLiteral("<h1>RSS</h1>"));
        settle();
        QVERIFY(alerts().tap(QStringLiteral("No")));
        QCOMPARE(cart_->lfSelectedContact->text(), QStringLiteral("<h1>RSS</h1>"));
        QCOMPARE(cart_->lfSelectedContact->textFormat(), Qt::PlainText);
    }

    void aCardWhosePointsCannotBeReadShowsNone_data()
    {
        // Brings the "failure" column along with its shared rows, so the row below needs to add
        // just its value.
        addFailureRows();
        // The request itself succeeds with status 200, but the body holds an Error. In this case
        // the service's own message is shown instead of the general one.
        QTest::newRow("an error of the loyalty service")
            << Reply::json(200, R"({"Error":{"Code":"E1","UserFriendlyMessage":"Card blocked"}})");
    }
    // Points that cannot be read do not cost the sale its customer or card: Anna stays, and the
    // card shows 0 points next to the alert.
    void aCardWhosePointsCannotBeReadShowsNone()
    {
        QFETCH(Reply, failure);
        server_->on("POST", decoderPath, decoded(3, customerJson()));
        server_->on("POST", enginePath + "Fidelity/GetCardInfo", failure);
        cart_->decodeTypedBarcode(QStringLiteral("C-1"));
        settle();
        QCOMPARE(sale()->contact->FirstName, QStringLiteral("Anna"));
        QCOMPARE(cart_->lfFidelityCard->text(), QStringLiteral("FC-1 / Points: 0"));
        // currentDataTag() returns a char pointer, and the QByteArray makes this a comparison of
        // the text rather than of addresses. The literal has to match the row's name above.
        QCOMPARE(alerts().last().message, QTest::currentDataTag() == QByteArray("an error of the loyalty service")
                                              ? QStringLiteral("Card blocked")
                                              : QStringLiteral("Could not read fidelity card status."));
        QCOMPARE(alerts().last().title, QStringLiteral("Brevan"));
    }

    // A card already in the sale wins over the one the customer brings. The comparison is between
    // shared pointers, so the card must be the very same object, and no points are requested for
    // the other one.
    void aCartKeepsItsCardWhenTheCustomerHasAnother()
    {
        auto own = std::make_shared<FidelityCard>();
        own->cardBarcode = QStringLiteral("FC-OWN");
        sale()->fidelityCard = own;
        auto customer = invoiceable(false);
        customer->FidelityCard = std::make_shared<FidelityCard>();
        customer->FidelityCard->cardBarcode = QStringLiteral("FC-OTHER");
        cart_->setContact(customer);
        settle();
        QCOMPARE(sale()->fidelityCard, own);
        QCOMPARE(requestsTo(enginePath + "Fidelity/GetCardInfo"), 0);
    }

    // The decoder's reply contains a card of its own, FC-1, which has to be passed over because
    // FC-FIRST was there before. The customer still joins, and firstSelection keeps saying that
    // the card came first.
    void aVintorStoreKeepsTheCardThatCameFirst()
    {
        setStore(QStringLiteral("VINTOR!"));
        auto first = std::make_shared<FidelityCard>();
        first->cardBarcode = QStringLiteral("FC-FIRST");
        first->cardInfo = std::make_shared<CardInfo>();
        cart_->showFidelityCard(first);
        cart_->firstSelection = clientSelection::FidelityCard;
        server_->on("POST", decoderPath, decoded(3, customerJson()));
        cart_->contactSelected(invoiceable(false));
        settle();
        QCOMPARE(sale()->contact->FirstName, QStringLiteral("Anna"));
        QCOMPARE(sale()->fidelityCard, first);
        QCOMPARE(requestsTo(enginePath + "Fidelity/GetCardInfo"), 0);
        QCOMPARE(cart_->firstSelection, clientSelection::FidelityCard);
    }

    // ---- The invoice confirmation --------------------------------------------------------------

    void anInvoiceStoreConfirmsTheCustomerForTheInvoice_data()
    {
        // The optional gives the column three values: company, person and unknown.
        QTest::addColumn<std::optional<bool>>("company");
        QTest::addColumn<QString>("vatCode");
        QTest::addColumn<QString>("fiscalCode");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("street");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("actions");
        const QStringList yesNo{"Yes", "No"};
        QTest::newRow("a person") << std::optional<bool>(false) << "" << "RSSNNA80A41H501X" << "" << true
                                  << "Are you sure that you want to create an invoice for the customer with fiscal "
                                     "code RSSNNA80A41H501X?"
                                  << yesNo;
        // A missing fiscal code does not stop a person's invoice. The question merely has no code
        // to name.
        QTest::newRow("a person without fiscal code") << std::optional<bool>(false) << "" << "" << "" << true
                                                      << "Are you sure that you want to create an invoice for this "
                                                         "customer?"
                                                      << yesNo;
        QTest::newRow("a company with a destination code")
            << std::optional<bool>(true) << "IT01234567890" << "" << "M5UXCR1" << true
            << "Are you sure that you want to create an invoice for the customer with VAT code IT01234567890?" << yesNo;
        // A company is identified by its VAT code. Without a destination code the cashier gets
        // another question, with "Continue anyway" as a way past it.
        QTest::newRow("a company without destination code")
            << std::optional<bool>(true) << "IT01234567890" << "" << "" << true
            << "The company has no destination code for electronic invoices." << QStringList{"Edit", "Continue anyway"};
        // Without the street the address is incomplete, so the question is now whether to edit the
        // customer. "No" is thus an answer to a different question than in the rows above, but has
        // the same effect on the sale.
        QTest::newRow("a person without street") << std::optional<bool>(false) << "" << "RSSNNA80A41H501X" << ""
                                                 << false
                                                 << "This customer is missing information required for invoicing!\nDo "
                                                    "you want to edit the customer?"
                                                 << yesNo;
        // The kind is unknown, so the customer is treated as incomplete although the address and
        // fiscal code are there.
        QTest::newRow("neither company nor person") << std::optional<bool>() << "" << "RSSNNA80A41H501X" << ""
                                                    << true
                                                    << "This customer is missing information required for "
                                                       "invoicing!\nDo you want to edit the customer?"
                                                    << yesNo;
    }
    void anInvoiceStoreConfirmsTheCustomerForTheInvoice()
    {
        QFETCH(std::optional<bool>, company);
        QFETCH(QString, vatCode);
        QFETCH(QString, fiscalCode);
        QFETCH(QString, destination);
        QFETCH(bool, street);
        QFETCH(QString, message);
        QFETCH(QStringList, actions);
        // Has to be set before applyContact, which decides from it whether to ask. With the key
        // absent the customer is taken at once, as in the test of the receipt store.
        UserDefaults::standard().setString(SettingsController::Keys::fiscalDocumentType, QStringLiteral("1"));
        auto contact = invoiceable(company);
        // Empty columns leave the optional field unset instead of storing an empty string, as a
        // contact without that code would have it.
        if (!vatCode.isEmpty())
            contact->VatCode = vatCode;
        if (!fiscalCode.isEmpty())
            contact->FiscalCode = fiscalCode;
        if (!destination.isEmpty())
            contact->EIDestinationCode = destination;
        if (!street)
            contact->StreetName.reset();
        push(navigation_, new StubScreen(QStringLiteral("contactsViewController")));
        cart_->applyContact(contact);
        // The contact is in the sale before the question has been answered, which is why "No" has
        // to take it out again.
        QCOMPARE(sale()->contact, contact);
        QCOMPARE(alerts().last().message, message);
        QCOMPARE(alerts().last().actionTitles, actions);
        QCOMPARE(topScreen()->objectName(), QStringLiteral("contactsViewController")); // not before the answer
        // Rows that end in "No" go on to refuse the customer. The row with "Continue anyway" stops
        // at the question.
        if (actions.last() == QLatin1String("No")) {
            QVERIFY(alerts().tap(QStringLiteral("No")));
            settle();
            QVERIFY(!sale()->contact);
            // The fiscal code kept for the transaction came with the customer and has to leave
            // with them.
            QVERIFY(!StateController::shared().contactFiscalCodeForTransaction);
        }
    }

    // Without the invoice setting there is no question: the contact goes into the sale and the
    // list closes within the same call, so no settling is needed before the checks.
    void aReceiptStoreTakesTheCustomerAndGoesBack()
    {
        push(navigation_, new StubScreen(QStringLiteral("contactsViewController")));
        auto company = invoiceable(true);
        company->FiscalCode = QStringLiteral("01234567890");
        cart_->applyContact(company);
        QCOMPARE(topScreen(), cart_.data());
        QCOMPARE(cart_->lfSelectedContact->text(), QStringLiteral("Ottica Blu")); // a company by its name
        QCOMPARE(StateController::shared().contactFiscalCodeForTransaction, std::optional<QString>("01234567890"));
        QVERIFY(alerts().alerts().isEmpty());
        // Changes the contact already in the sale and redraws the label. With the kind unset, the
        // last name is added again: "Ottica Blu" becomes "Ottica Blu Srl".
        sale()->contact->IsLegalPerson.reset();
        cart_->showCustomerName();
        QCOMPARE(cart_->lfSelectedContact->text(), QStringLiteral("Ottica Blu Srl")); // unknown: as a person
    }

    // The editor hands over a contact that has just been saved, so it goes into the sale as the
    // same object, without the decoder request that a pick in the list makes.
    void aCustomerSavedInTheEditorIsTakenAsItIs()
    {
        push(navigation_, new StubScreen(QStringLiteral("editViewController")));
        auto saved = invoiceable(false);
        saved->FiscalCode = QStringLiteral("BNCLRA70B52F205Y");
        saved->FidelityCard = std::make_shared<FidelityCard>();
        cart_->contactSaved(saved);
        QCOMPARE(topScreen(), cart_.data());
        QCOMPARE(sale()->contact, saved);
        QCOMPARE(cart_->lfSelectedContact->text(), QStringLiteral("Ottica Blu Srl"));
        QCOMPARE(StateController::shared().contactFiscalCodeForTransaction, std::optional<QString>("BNCLRA70B52F205Y"));
        QCOMPARE(requestsTo(decoderPath), 0);
        // The card comes only from the cart showing again, as with any customer of the sale.
        QCOMPARE(sale()->fidelityCard, saved->FidelityCard);
    }

    // ---- Customer and loyalty screens ------------------------------------------------------------

    void theCustomersDetailsOpenByKindAndAreReused()
    {
        // The kind decides which details screen to open. With neither company nor person there is
        // none to choose, so the cart says so and stays on top.
        auto unknown = invoiceable(std::nullopt);
        cart_->openContactDetail(unknown);
        QCOMPARE(alerts().last().message, QStringLiteral("Could not open the details of the selected contact"));
        QCOMPARE(alerts().last().title, QStringLiteral("Brevan"));
        QCOMPARE(topScreen(), cart_.data());

        sale()->contact = invoiceable(true);
        // The same button opens the customer list when the sale has no customer; with one, it
        // opens that customer's details.
        QVERIFY(clickButton(cart_, QStringLiteral("buttonAddContactToTransaction")));
        auto* detail = qobject_cast<StubScreen*>(topScreen());
        QCOMPARE(detail->objectName(), QStringLiteral("LegalPersonDetailViewController"));
        QCOMPARE(detail->field<Contact>("contact"), sale()->contact);
        // Keeps the back button beside the screen's own items on the left, so the cashier can
        // still return to the cart.
        QVERIFY(detail->navigationItem()->leftItemsSupplementBackButton());

        // Buries the details under another screen. Opening details again has to return to the
        // existing screen, with the contact replaced, instead of stacking a second one.
        push(navigation_, new StubScreen(QStringLiteral("elsewhere")));
        auto other = invoiceable(true);
        cart_->openContactDetail(other);
        QCOMPARE(topScreen(), detail);
        QCOMPARE(detail->field<Contact>("contact"), other);
        // The cart and the details: the screen between them and the top is gone.
        QCOMPARE(navigation_->viewControllers().size(), 2);
    }

    void theEditorOpensForTheSalesCustomer()
    {
        // A company has an editor of its own. The contact is passed as the same object with isNew
        // false, so an existing customer is edited rather than a new one created.
        sale()->contact = invoiceable(true);
        cart_->editContact();
        auto* editor = qobject_cast<StubScreen*>(topScreen());
        QCOMPARE(editor->objectName(), QStringLiteral("EditLegalPersonViewController"));
        QCOMPARE(editor->field<Contact>("contact"), sale()->contact);
        QCOMPARE(editor->property("isNew"), QVariant(false));
        pop(navigation_);
        // With no customer in the sale, the "edit" action cannot edit anybody. After "Ok" it leads
        // to the person's editor instead.
        sale()->contact = nullptr;
        cart_->showContactActionAlert(QStringLiteral("Brevan"), QStringLiteral("Please select a contact."),
                                      QStringLiteral("edit"));
        QVERIFY(alerts().tap(QStringLiteral("Ok")));
        QCOMPARE(topScreen()->objectName(), QStringLiteral("editViewController"));
    }

    // First both buttons with an empty sale: the loyalty button answers with a notice and the
    // voucher button opens nothing. Then each gets something to show and opens its screen.
    void theLoyaltyAndVoucherButtonsOpenTheirScreensOnlyWithSomethingToShow()
    {
        QVERIFY(clickButton(cart_, QStringLiteral("buttonFidelityCard")));
        QVERIFY(alerts().last().isNotice());
        QCOMPARE(alerts().last().message, QStringLiteral("No fidelity card"));
        QVERIFY(clickButton(cart_, QStringLiteral("btDiscount")));
        QCOMPARE(topScreen(), cart_.data());

        sale()->contact = invoiceable(false);
        // An empty card object is enough to open the loyalty screen; its barcode is not asked for.
        sale()->fidelityCard = std::make_shared<FidelityCard>();
        QVERIFY(clickButton(cart_, QStringLiteral("buttonFidelityCard")));
        auto* loyalty = qobject_cast<StubScreen*>(topScreen());
        QCOMPARE(loyalty->objectName(), QStringLiteral("fidelityCardController"));
        QCOMPARE(loyalty->delegateObject(), cart_.data());
        // The screen shares the sale's own card and contact, not copies of them.
        QCOMPARE(loyalty->field<FidelityCard>("fidelityCard"), sale()->fidelityCard);
        QCOMPARE(loyalty->field<Contact>("contact"), sale()->contact);
        pop(navigation_);

        // One voucher in the sale is enough, even one without any details.
        sale()->vouchersInfo.append(std::make_shared<VoucherInfo>());
        QVERIFY(clickButton(cart_, QStringLiteral("btDiscount")));
        QCOMPARE(topScreen()->objectName(), QStringLiteral("cartVoucherViewController"));
    }
};

BREVAN_TEST(CartCustomerTests)
#include "CartCustomerTests.moc"
