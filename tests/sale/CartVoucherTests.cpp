// Vouchers at the cart: the acceptance rules of a discount voucher in their order, a voucher
// attached and priced, a gift card activated on the spot, and new vouchers of the generators
// offered by the add button, each sold as its kind of voucher sale.
#include "CartScreenTestSupport.h"
#include "TestRegistry.h"

using namespace cart_testing;

namespace {
// Builds the voucher handed straight to the cart, where voucherJson builds the one that comes as a
// decoder answer. It writes through info->generator without creating it, so a new VoucherInfo must
// already own a generator. The name Spring is what the disabled row expects to read in its
// refusal.
std::shared_ptr<VoucherInfo> voucher(const QString& code, std::optional<VoucherStatus> status, VoucherType type,
                                     bool cumulative)
{
    auto info = std::make_shared<VoucherInfo>();
    info->voucherCode = code;
    info->amount = 10;
    info->status = status;
    info->generator->voucherType = type;
    info->generator->cumulative = cumulative;
    info->generator->voucherGeneratorName = QStringLiteral("Spring");
    return info;
}

// Status and type travel as plain integers, so callers cast the enum or write the number. The rows
// of the operator-typed card test name some of them: status 0 is inactive, 2 active and 3 used;
// type 1 is a gift card and 2 a discount voucher.
QJsonObject voucherJson(const QString& code, int status, int type, bool cumulative = true)
{
    return {{"VoucherCode", code},
            {"Amount", 10},
            {"Status", status},
            {"Generator", QJsonObject{{"VoucherType", type}, {"Cumulative", cumulative}, {"VoucherGeneratorName", "Spring"}}}};
}

// Here the type is a string such as FIN, unlike the integer in voucherJson. The id is 1 for each
// generator built, so those of one list are told apart by code and name. The two optional
// arguments are QJsonValue rather than bool and int so that a test can also leave the key out.
QJsonObject generatorJson(const QString& code, const QString& name, const QString& type, const QString& mode,
                          const QJsonValue& visible = true, const QJsonValue& styleId = QJsonValue())
{
    QJsonObject generator{{"VoucherGeneratorId", 1}, {"Code", code}, {"Name", name}, {"VoucherType", type},
                          {"CodeAssignmentMode", mode}};
    // Undefined leaves IsPOSVisible out of the JSON altogether, while false is written as false.
    // The test of the visible generators needs both cases.
    if (!visible.isUndefined())
        generator.insert("IsPOSVisible", visible);
    // The default is a null value, so a generator has no StyleId key unless the test passes one,
    // as the multi-use tests do with 44.
    if (!styleId.isNull())
        generator.insert("StyleId", styleId);
    return generator;
}

// Wraps the rows in an object under "value", the shape of an OData collection. listOf({}) is
// therefore a successful answer with nothing found, which is a different case from a failed
// request.
Reply listOf(const QJsonArray& rows)
{
    return Reply::json(200, QJsonDocument(QJsonObject{{"value", rows}}).toJson(QJsonDocument::Compact));
}
}

// The rules test has an optional status as a data column, and the type of a column must be known
// to QMetaType. The macro specialises a Qt template, so it stands at global scope, outside the
// unnamed namespace and ahead of the class that uses it.
Q_DECLARE_METATYPE(std::optional<VoucherStatus>)

class CartVoucherTests : public CartScreenTestBase
{
    Q_OBJECT

    AlertTextField* field(int index) const
    {
        // Gives null when no alert is open or the index is past the last field. The tests
        // dereference the result directly, so they call it with a dialog already up. In both
        // voucher dialogs field 0 is the code and field 1 the amount.
        const AlertController* open = AlertRecorder::instance().openAlert();
        return open && index < open->textFields().size() ? open->textFields().at(index) : nullptr;
    }
    bool activateEnabled() const
    {
        // Takes the first action of the open alert as the Activate button, so the order of the
        // actions in the dialogs matters here. It also answers false when no alert is open, so a
        // false result alone doesn't show that a dialog is there.
        const AlertController* open = AlertRecorder::instance().openAlert();
        return open && open->actions().first()->isEnabled();
    }

    // The generator chosen on the add button of an empty cart.
    void chooseGenerator(const QJsonObject& generator)
    {
        // The answer is put in place before the click, because the click on an empty cart is what
        // asks for the generators. settle() lets that answer arrive, and only then does the choice
        // hold an action with the generator's name to tap. Afterwards the amount dialog of the new
        // voucher is open.
        server_->on("GET", odataPath + "VoucherGenerators", listOf({generator}));
        QVERIFY(clickButton(cart_, QStringLiteral("btAddNewItem")));
        settle();
        QVERIFY(alerts().tap(generator.value("Name").toString()));
    }

private Q_SLOTS:
    // Qt Test runs initTestCase once, ahead of the tests, so the screens are registered before the
    // first cart is shown.
    void initTestCase() { registerCartScreens(); }
    // Qt Test calls init before each data row, not just once per test function, and cleanup after
    // it even when a check failed. Rows can therefore change the sale, the server answers or the
    // engine result and still go through a set-up of their own.
    void init()
    {
        setUpBackOffice();
        showCart();
    }
    void cleanup() { tearDownCart(); }

    // ---- Discount vouchers --------------------------------------------------------------------------

    void theRulesOfADiscountVoucherAreTriedInOrder_data()
    {
        // The rows follow the order of the rules. The seven status rows use a cumulative discount
        // voucher on a sale without effects or vouchers, so that nothing but the status can refuse
        // it. The later rows are active and break a rule further down.
        QTest::addColumn<std::optional<VoucherStatus>>("status");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("cumulative");
        QTest::addColumn<bool>("effects");
        QTest::addColumn<QString>("present"); // "" none, "C" a cumulative V1, "N" a non-cumulative V1
        QTest::addColumn<QString>("refusal");
        const auto active = std::optional<VoucherStatus>(VoucherStatus::Active);
        const int dsc = int(VoucherType::DSC);
        QTest::newRow("expired") << std::optional<VoucherStatus>(VoucherStatus::Expired) << dsc << true << false << ""
                                 << "The voucher V1 has expired.";
        QTest::newRow("not active") << std::optional<VoucherStatus>(VoucherStatus::Inactive) << dsc << true << false
                                    << "" << "The voucher V1 is not active.";
        QTest::newRow("not valid yet") << std::optional<VoucherStatus>(VoucherStatus::ValidityNotStarted) << dsc << true
                                       << false << "" << "The voucher V1 is not valid yet.";
        QTest::newRow("used") << std::optional<VoucherStatus>(VoucherStatus::Used) << dsc << true << false << ""
                              << "The voucher V1 has already been used.";
        QTest::newRow("used up") << std::optional<VoucherStatus>(VoucherStatus::MaxUseCountExceeded) << dsc << true
                                 << false << "" << "The voucher V1 has been used as many times as allowed.";
        QTest::newRow("disabled names its generator") << std::optional<VoucherStatus>(VoucherStatus::Disabled) << dsc
                                                      << true << false << "" << "The vouchers of Spring are disabled.";
        // An optional without a value stands for a voucher that came with no status. It is refused
        // with a message of its own and isn't taken as active.
        QTest::newRow("no state") << std::optional<VoucherStatus>() << dsc << true << false << ""
                                  << "Invalid voucher state";
        QTest::newRow("not a discount voucher") << active << int(VoucherType::ECN) << true << false << ""
                                                << "This voucher is not a discount voucher.";
        // The voucher is active and of the right type, and no other voucher is present, so the
        // refusal comes from the pair of a non-cumulative voucher and a sale with effects. The
        // accepted row has effects too, but with a cumulative voucher, which shows that effects
        // alone refuse nothing.
        QTest::newRow("not cumulative on promotions") << active << dsc << false << true << ""
                                                      << "This voucher cannot be combined with the promotions of the "
                                                         "sale.";
        // The voucher present is also V1, so this row breaks two rules at once: beside a
        // non-cumulative voucher, and the same code twice. The expected message is the first one,
        // which fixes their order. With a cumulative V1 present, the next row reaches the
        // duplicate rule.
        QTest::newRow("beside a voucher that is not cumulative, also the same one")
            << active << dsc << true << false << "N" << "The sale already has a voucher that cannot be combined with others.";
        QTest::newRow("the same voucher twice") << active << dsc << true << false << "C"
                                                << "This voucher is already in the sale.";
        QTest::newRow("accepted") << active << dsc << true << true << "" << "";
    }
    void theRulesOfADiscountVoucherAreTriedInOrder()
    {
        QFETCH(std::optional<VoucherStatus>, status);
        QFETCH(int, type);
        QFETCH(bool, cumulative);
        QFETCH(bool, effects);
        QFETCH(QString, present);
        QFETCH(QString, refusal);
        // One default-built effect is enough: the rule looks at whether the sale has effects, and
        // the test gives this one no content.
        if (effects)
            sale()->effects = QList<std::shared_ptr<Effect>>{std::make_shared<Effect>()};
        if (!present.isEmpty())
            sale()->vouchersInfo.append(voucher(QStringLiteral("V1"), VoucherStatus::Active, VoucherType::DSC,
                                                present == QLatin1String("C")));
        // A stub stands above the cart so that both outcomes can be seen on the screen stack. A
        // refusal must close it and leave the cart on top, while an acceptance must leave it open,
        // since at this point the engine hasn't yet been asked about the voucher.
        push(navigation_, new StubScreen(QStringLiteral("scannerViewController")));
        const bool accepted =
            cart_->validateDiscountVoucher(voucher(QStringLiteral("V1"), status, VoucherType(type), cumulative));
        QCOMPARE(accepted, refusal.isEmpty());
        if (accepted) {
            QVERIFY(alerts().alerts().isEmpty());
            QCOMPARE(topScreen()->objectName(), QStringLiteral("scannerViewController"));
            return;
        }
        QCOMPARE(alerts().last().message, refusal);
        QCOMPARE(alerts().last().title, QStringLiteral("Brevan"));
        QCOMPARE(topScreen(), cart_.data());
    }

    void anAcceptedVoucherIsRedeemedByTheEngineAndTheScreenAboveCloses()
    {
        fillCart({product("A", 30)});
        // The 2, 2 of voucherJson are an active status and the discount type, so the voucher
        // passes the rules tested above and goes on to the engine.
        server_->on("POST", decoderPath, decoded(2, voucherJson("V1", 2, 2)));
        typeCode(QStringLiteral("V1"));
        QCOMPARE(sale()->vouchersInfo.size(), 1);
        // The last body sent to the engine must already carry the voucher, with action R. It is
        // thus attached to the sale before the engine prices it, and the screen where the code was
        // typed closes after a good answer.
        const QJsonArray sent = engine_.bodies.last().value("CartVouchers").toArray();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).toObject().value("VoucherCode").toString(), QStringLiteral("V1"));
        QCOMPARE(sent.at(0).toObject().value("VoucherAction").toString(), QStringLiteral("R"));
        QCOMPARE(topScreen(), cart_.data());
        QVERIFY(alerts().alerts().isEmpty());
    }

    void aVoucherTheEngineRefusesStaysWithTheScreenOpen()
    {
        fillCart({product("A", 30)});
        // Set after fillCart, so that the product is added under the normal result and just the
        // pricing with the voucher is refused.
        engine_.resultCode = 1;
        server_->on("POST", decoderPath, decoded(2, voucherJson("V1", 2, 2)));
        typeCode(QStringLiteral("V1"));
        QCOMPARE(alerts().last().message, QStringLiteral("Voucher could not be applied."));
        // The refusal doesn't take the voucher back off the sale: it was attached before the call
        // and the count stays 1. The search screen stays on top as well, unlike in the accepted
        // case.
        QCOMPARE(sale()->vouchersInfo.size(), 1);
        QVERIFY(qobject_cast<SearchBarcodeViewController*>(topScreen()));
    }

    void anUnknownVoucherSaysSo()
    {
        // The decoder answers successfully but with an empty voucher object. That counts as not
        // found, and here the search screen closes, whereas a refusal by the engine leaves it
        // open.
        server_->on("POST", decoderPath, decoded(2, {}, "OK"));
        typeCode(QStringLiteral("V0"));
        QCOMPARE(alerts().last().message, QStringLiteral("Voucher not found!"));
        QCOMPARE(topScreen(), cart_.data());
    }

    // ---- Gift cards --------------------------------------------------------------------------------

    void aScannedGiftCardIsActivatedOnlyWhenInactive_data()
    {
        // A scanned gift card is there to be sold, so the useful status is the opposite of a
        // discount voucher's: active is refused and inactive leads to the question. In all three
        // rows the search screen closes and the card isn't added to the sale's vouchers.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("active") << int(VoucherStatus::Active) << "This gift card is already active.";
        QTest::newRow("used") << int(VoucherStatus::Used) << "This gift card cannot be activated.";
        QTest::newRow("inactive") << int(VoucherStatus::Inactive) << "Do you want to activate it?";
    }
    void aScannedGiftCardIsActivatedOnlyWhenInactive()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        server_->on("POST", decoderPath, decoded(2, voucherJson("GC-77", status, int(VoucherType::FIN))));
        typeCode(QStringLiteral("GC-77"));
        QCOMPARE(topScreen(), cart_.data());
        QCOMPARE(alerts().last().message, message);
        QVERIFY(sale()->vouchersInfo.isEmpty());
    }

    void anInactiveGiftCardIsSoldForTheAmountTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<double>("amount");
        QTest::addColumn<Reply>("paymentTypes");
        // The text is cut and not rounded: 10.555 becomes 10.55 in the field, where rounding up
        // would give 10.56, and 10.55 is then the amount sold. The two rows also differ in the
        // payment types, an empty list and an HTTP 500, and both must still reach the payment.
        QTest::newRow("a third decimal is dropped") << "10.555" << "10.55" << 10.55
                                                   << Reply::json(200, R"({"value":[]})");
        QTest::newRow("the payment types cannot be read") << "25" << "25" << 25.0
                                                          << Reply::withStatus(500, "down", "text/plain");
    }
    void anInactiveGiftCardIsSoldForTheAmountTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(double, amount);
        QFETCH(Reply, paymentTypes);
        server_->on("POST", decoderPath, decoded(2, voucherJson("GC-77", int(VoucherStatus::Inactive), int(VoucherType::FIN))));
        typeCode(QStringLiteral("GC-77"));
        QCOMPARE(alerts().last().title, QStringLiteral("Gift card not active"));
        // The code belongs to the card just scanned, so it is shown but can't be edited. The
        // amount starts at 0.00, which isn't sellable, so the button is off until a real amount is
        // typed.
        QCOMPARE(field(0)->text(), QStringLiteral("GC-77"));
        QVERIFY(field(0)->isReadOnly());
        QCOMPARE(field(1)->text(), QStringLiteral("0.00"));
        QVERIFY2(!activateEnabled(), "not for the 0.00 shown");
        QVERIFY(alerts().fillTextField(1, typed));
        QCOMPARE(field(1)->text(), kept);
        QVERIFY(activateEnabled());
        server_->on("GET", odataPath + "PosPaymentTypes", paymentTypes);
        // Counted before the tap and compared as a difference, so that earlier requests for the
        // payment types don't matter. Activating must ask for them exactly once more.
        const int paymentTypeRequests = requestsTo(odataPath + "PosPaymentTypes");
        QVERIFY(alerts().tap(QStringLiteral("Activate")));
        settle();
        QCOMPARE(requestsTo(odataPath + "PosPaymentTypes"), paymentTypeRequests + 1);
        QCOMPARE(payments_, QList<TicketType>{TicketType::FinancialVoucher});
        QCOMPARE(sale()->netValue, amount);
        QCOMPARE(sale()->voucherSaleAmount, std::optional<double>(amount));
        // The sale has no product row to describe what is sold, so the amount and the ticket type
        // are kept on the sale itself. The style id stays empty, as a gift card isn't sold through
        // a product.
        QCOMPARE(sale()->voucherSaleTicketType, std::optional<TicketType>(TicketType::FinancialVoucher));
        QVERIFY(!sale()->voucherSaleStyleId);
        // An existing card goes into financialVoucherToActivate with its own code and the typed
        // amount. Vouchers new from a generator go into financialVoucherToCreate instead, as the
        // generator tests check.
        QCOMPARE(cart_->financialVoucherToActivate->voucherCode, QStringLiteral("GC-77"));
        QCOMPARE(cart_->financialVoucherToActivate->amount, amount);
        QCOMPARE(cart_->financialVoucherToActivate->voucherAction, std::optional<VoucherStates>(VoucherStates::Creation));
    }

    // Selling a card for nothing, or for less, would pay money out: neither dialog activates
    // it, by its button or otherwise.
    void aVoucherIsNeverSoldForNothingOrLess_data()
    {
        QTest::addColumn<bool>("scanned"); // a scanned gift card, else a generator's new voucher
        QTest::addColumn<QString>("typed");
        // Two roads times four texts gives eight rows. addRow formats the row name in printf
        // style, so each name tells which dialog failed.
        for (const bool scanned : {true, false}) {
            const char* road = scanned ? "scanned card" : "generator";
            QTest::addRow("%s: 0.00", road) << scanned << "0.00";
            QTest::addRow("%s: below zero", road) << scanned << "-50";
            QTest::addRow("%s: a cent below zero", road) << scanned << "-0.01";
            QTest::addRow("%s: not a number", road) << scanned << "abc";
        }
    }
    void aVoucherIsNeverSoldForNothingOrLess()
    {
        QFETCH(bool, scanned);
        QFETCH(QString, typed);
        if (scanned) {
            server_->on("POST", decoderPath,
                        decoded(2, voucherJson("GC-77", int(VoucherStatus::Inactive), int(VoucherType::FIN))));
            typeCode(QStringLiteral("GC-77"));
        } else {
            chooseGenerator(generatorJson("G1", "Voucher 25", "FIN", "AU"));
        }
        // A valid 25 comes first to prove that the button can go on. The bad text must then turn
        // it off again, so the check has to run on each edit and not just when the dialog opens.
        QVERIFY(alerts().fillTextField(1, QStringLiteral("25")));
        QVERIFY(activateEnabled());
        QVERIFY(alerts().fillTextField(1, typed));
        QVERIFY(!activateEnabled());
        // Calls what lies behind the button directly, since a disabled button alone wouldn't prove
        // that the sale is refused. The gift card passed here carries an amount of 10 from
        // voucher(), and still nothing may be sold.
        if (scanned)
            cart_->activateGiftCard(voucher(QStringLiteral("GC-77"), VoucherStatus::Inactive, VoucherType::FIN, true));
        else
            cart_->activateGeneratorVoucher(std::make_shared<VoucherGenerators>());
        // Lets pending work finish first, so that a payment started late would still be caught by
        // the checks below.
        settle();
        QVERIFY(payments_.isEmpty());
        QVERIFY(!sale()->voucherSaleAmount);
        QVERIFY(!sale()->voucherSaleTicketType);
        QCOMPARE(sale()->netValue, 0.0);
    }

    // ---- The add button ---------------------------------------------------------------------------

    void aCartWithRowsOffersOnlyTheCatalogue()
    {
        fillCart({product("A", 30)});
        QVERIFY(clickButton(cart_, QStringLiteral("btAddNewItem")));
        settle();
        // With a row in the cart the generators aren't even requested, so this is more than hiding
        // them from the choice: a new voucher is begun from an empty cart.
        QCOMPARE(requestsTo(odataPath + "VoucherGenerators"), 0);
        QCOMPARE(alerts().last().title, QStringLiteral("Shopping Cart"));
        QCOMPARE(alerts().last().message, QStringLiteral("Add"));
        QCOMPARE(alerts().last().actionTitles, (QStringList{"Product", "Cancel"}));
        // The sizes run parallel to the titles: Product has a 25 by 25 picture and Cancel has
        // none, which is recorded as a default QSize.
        QCOMPARE(alerts().last().actionImageSizes, (QList<QSize>{QSize(25, 25), QSize()}));
        QVERIFY(alerts().tap(QStringLiteral("Product")));
        auto* catalogue = qobject_cast<StubScreen*>(topScreen());
        QCOMPARE(catalogue->objectName(), QStringLiteral("productViewFamilyUserControl"));
        // The catalogue is opened with its slide button off and the cart as its delegate.
        QCOMPARE(catalogue->property("isSlideButtonEnabled"), QVariant(false));
        QCOMPARE(catalogue->delegateObject(), cart_.data());
    }

    void anEmptyCartOffersTheGeneratorsVisibleAtTheTill()
    {
        // Of the four generators, G2 says false and G3 leaves the key out, and both must be
        // missing from the choice. Visibility has to be stated: a generator that says nothing
        // isn't offered.
        server_->on("GET", odataPath + "VoucherGenerators",
                    listOf({generatorJson("G1", "Gift card 50", "FIN", "AU"),
                            generatorJson("G2", "Hidden", "FIN", "AU", false),
                            generatorJson("G3", "Unsaid", "FIN", "AU", QJsonValue::Undefined),
                            generatorJson("G4", "Multi-use", "ECN", "AU", true, 44)}));
        QVERIFY(clickButton(cart_, QStringLiteral("btAddNewItem")));
        settle();
        QCOMPARE(alerts().last().actionTitles, (QStringList{"Product", "Gift card 50", "Multi-use", "Cancel"}));
        QCOMPARE(alerts().last().actionImageSizes, (QList<QSize>{QSize(25, 25), QSize(25, 25), QSize(25, 25), QSize()}));
    }

    void generatorsThatCannotBeReadLeaveTheCatalogue_data() { addFailureRows(); }
    void generatorsThatCannotBeReadLeaveTheCatalogue()
    {
        QFETCH(Reply, failure);
        // A failed read costs the user the vouchers but not the add button: the choice still opens
        // with the catalogue, and the error isn't the last alert shown.
        server_->on("GET", odataPath + "VoucherGenerators", failure);
        QVERIFY(clickButton(cart_, QStringLiteral("btAddNewItem")));
        settle();
        QCOMPARE(alerts().last().actionTitles, (QStringList{"Product", "Cancel"}));
    }

    void aGeneratedVoucherIsSoldWithoutRows_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<TicketType>("ticket");
        QTest::newRow("a gift card, code generated") << "FIN" << "AU" << TicketType::FinancialVoucher;
        // Without a product to sell it by, it is sold as a gift card is: its voucher document,
        // no fiscal receipt of nothing.
        QTest::newRow("another kind, code assigned elsewhere") << "DSC" << "XX" << TicketType::FinancialVoucher;
    }
    void aGeneratedVoucherIsSoldWithoutRows()
    {
        QFETCH(QString, type);
        QFETCH(QString, mode);
        QFETCH(TicketType, ticket);
        chooseGenerator(generatorJson("G1", "Voucher 25", type, mode));
        QCOMPARE(alerts().last().title, QStringLiteral("Voucher 25"));
        QCOMPARE(alerts().last().message, QStringLiteral("Enter the amount of the new voucher."));
        QVERIFY(field(0)->isReadOnly());
        QCOMPARE(field(0)->placeholderText(), QStringLiteral("Autogenerated"));
        // Both modes lock the code field and show the same placeholder, since the operator has no
        // code to type. The graphics effect is what sets AU apart from the other mode.
        QCOMPARE(field(0)->graphicsEffect() != nullptr, mode == QLatin1String("AU"));
        QVERIFY(!activateEnabled());
        QVERIFY(alerts().fillTextField(1, QStringLiteral("25")));
        QVERIFY(activateEnabled());
        QVERIFY(alerts().tap(QStringLiteral("Activate")));
        settle();
        QCOMPARE(payments_, QList<TicketType>{ticket});
        QCOMPARE(cart_->ticketType, ticket);
        // The new voucher has no code yet, so it is identified by the code of its generator, G1,
        // together with the amount.
        QCOMPARE(cart_->financialVoucherToCreate->voucherGeneratorCode, QStringLiteral("G1"));
        QCOMPARE(cart_->financialVoucherToCreate->amount, 25.0);
        // There are no rows to add up, so net and gross are both set straight from the typed 25,
        // and the cart stays empty.
        QCOMPARE(sale()->netValue, 25.0);
        QCOMPARE(sale()->grossValue, 25.0);
        QCOMPARE(sale()->voucherSaleTicketType, std::optional<TicketType>(ticket));
        QVERIFY(sale()->cartItems.isEmpty());
    }

    void aMultiUseVoucherIsSoldAsARowOfItsProduct()
    {
        // Must be in place before Activate is tapped, as that is when the product is looked up.
        // Its StyleId 44 matches the one of the generator below, which is what links the voucher
        // to a product.
        server_->on("GET", odataPath + "WSStyleInfo",
                    listOf({productJson("MULTI", 1, {{"StyleId", 44}, {"ProductId", "P-MULTI"}})}));
        chooseGenerator(generatorJson("G4", "Multi-use", "ECN", "AU", true, 44));
        QVERIFY(alerts().fillTextField(1, QStringLiteral("40")));
        QVERIFY(alerts().tap(QStringLiteral("Activate")));
        settle();
        // The filter is checked in its percent-encoded form, "StyleId eq 44" with the spaces as
        // %20, because the target is compared as it was sent.
        QVERIFY(lastRequestTo(odataPath + "WSStyleInfo").target.contains("StyleId%20eq%2044"));
        QCOMPARE(sale()->cartItems.size(), 1);
        // The row takes the typed 40 as its unit price, so the total on the payment button follows
        // from an ordinary row of quantity 1. The sale keeps the ticket type, style and amount
        // beside it, which a gift card sale does without a style.
        QCOMPARE(sale()->cartItems.first()->GrossUnitValue, 40.0);
        QCOMPARE(sale()->voucherSaleTicketType, std::optional<TicketType>(TicketType::MultiUseVoucher));
        QCOMPARE(sale()->voucherSaleStyleId, std::optional<qint64>(44));
        QCOMPARE(sale()->voucherSaleAmount, std::optional<double>(40));
        QCOMPARE(cart_->financialVoucherToCreate->voucherGeneratorCode, QStringLiteral("G4"));
        QCOMPARE(cart_->quantity, QList<double>{1});
        QCOMPARE(cart_->buttonPayment->text(), QStringLiteral("Pay 40.00€"));
        QCOMPARE(payments_, QList<TicketType>{TicketType::MultiUseVoucher});
    }

    void aMultiUseVoucherWithoutItsProductIsNotSold_data()
    {
        QTest::addColumn<Reply>("styleInfo");
        QTest::addColumn<Reply>("engine");
        QTest::addColumn<QString>("message");
        const Reply product = listOf({productJson("MULTI", 1, {{"StyleId", 44}})});
        const Reply noEngine = Reply::closeWithoutAnswer();
        // A product that isn't found ends the sale silently, while a request that fails is
        // reported. The empty message column stands for that silence. A default Reply in the
        // engine column leaves the engine as it was set up.
        QTest::newRow("the product is not found") << listOf({}) << Reply() << "";
        QTest::newRow("HTTP 500") << Reply::withStatus(500, "down", "text/plain") << Reply()
                                  << "No network connection!";
        QTest::newRow("a body that is not JSON") << Reply::json(200, "<html/>") << Reply() << "No network connection!";
        QTest::newRow("no answer") << Reply::closeWithoutAnswer() << Reply() << "No network connection!";
        // Here the product is found and the failure comes one step later, when the sale is sent to
        // the engine. The payment mustn't open then either.
        QTest::newRow("the engine does not answer") << product << noEngine << "No network connection!";
    }
    void aMultiUseVoucherWithoutItsProductIsNotSold()
    {
        QFETCH(Reply, styleInfo);
        QFETCH(Reply, engine);
        QFETCH(QString, message);
        server_->on("GET", odataPath + "WSStyleInfo", styleInfo);
        if (engine.action == Reply::Action::CloseWithoutAnswer)
            server_->on("POST", enginePathV2, engine);
        chooseGenerator(generatorJson("G4", "Multi-use", "ECN", "AU", true, 44));
        // Taken while the amount dialog is already open, so the count includes it, and an
        // unchanged count after the tap means that no further alert came up.
        const int shown = alerts().count();
        QVERIFY(alerts().fillTextField(1, QStringLiteral("40")));
        QVERIFY(alerts().tap(QStringLiteral("Activate")));
        settle();
        QVERIFY(payments_.isEmpty());
        if (message.isEmpty())
            QCOMPARE(alerts().count(), shown);
        else
            QCOMPARE(alerts().last().title, message);
    }

    void anOperatorTypedCardIsValidatedBeforeItIsSold_data()
    {
        QTest::addColumn<Reply>("answer");
        QTest::addColumn<QString>("message");
        const auto validated = [](int status, int type) {
            return Reply::json(200, QJsonDocument(QJsonObject{{"VoucherInfo", voucherJson("GC-9", status, type)},
                                                              {"ResultCode", "0"}})
                                        .toJson(QJsonDocument::Compact));
        };
        QTest::newRow("an inactive gift card") << validated(0, 1) << "";
        QTest::newRow("an active gift card") << validated(2, 1) << "This gift card is already active.";
        QTest::newRow("a used gift card") << validated(3, 1) << "This gift card cannot be activated.";
        // The status is inactive, as in the accepted row, and just the type differs. The refusal
        // therefore shows that the type is checked too. Failed requests give this same message,
        // not the network one of the multi-use sale.
        QTest::newRow("a discount voucher") << validated(0, 2) << "Invalid voucher!";
        QTest::newRow("HTTP 500") << Reply::withStatus(500, "down", "text/plain") << "Invalid voucher!";
        QTest::newRow("no answer") << Reply::closeWithoutAnswer() << "Invalid voucher!";
    }
    void anOperatorTypedCardIsValidatedBeforeItIsSold()
    {
        QFETCH(Reply, answer);
        QFETCH(QString, message);
        server_->on("POST", enginePath + "Vouchers/ValidateVoucher/1", answer);
        chooseGenerator(generatorJson("G5", "Plastic card", "FIN", "OP"));
        // In mode OP the operator types the code of a physical card, so the field is editable and
        // has no placeholder.
        QVERIFY(!field(0)->isReadOnly());
        QCOMPARE(field(0)->placeholderText(), QString());
        QVERIFY(alerts().fillTextField(0, QStringLiteral("GC-9")));
        QVERIFY(!activateEnabled()); // no amount yet
        QVERIFY(alerts().fillTextField(1, QStringLiteral("abc")));
        QVERIFY(!activateEnabled()); // not a number
        QVERIFY(alerts().fillTextField(1, QStringLiteral("30")));
        QVERIFY(activateEnabled());
        // Code and amount are both required, and clearing either one must turn the button off
        // again. The steps above did this for the amount, with nothing typed and with abc; this
        // one does it for the code while the amount is a valid 30.
        QVERIFY(alerts().fillTextField(0, QString()));
        QVERIFY(!activateEnabled());
        QVERIFY(alerts().fillTextField(0, QStringLiteral("GC-9")));
        QVERIFY(activateEnabled());
        QVERIFY(alerts().tap(QStringLiteral("Activate")));
        settle();
        // The whole body is compared, so an extra field would fail too. The amount isn't part of
        // it: validation asks about the card alone.
        QCOMPARE(bodyOf(lastRequestTo(enginePath + "Vouchers/ValidateVoucher/1")),
                 (QJsonObject{{"StoreId", 12}, {"CashRegister", 3}, {"VoucherCode", "GC-9"}}));
        if (!message.isEmpty()) {
            QCOMPARE(alerts().last().message, message);
            QVERIFY(payments_.isEmpty());
            return;
        }
        QCOMPARE(payments_, QList<TicketType>{TicketType::FinancialVoucher});
        // Though started from a generator, the typed card already exists, so it is activated like
        // a scanned one and not created.
        QCOMPARE(cart_->financialVoucherToActivate->voucherCode, QStringLiteral("GC-9"));
        QCOMPARE(sale()->voucherSaleAmount, std::optional<double>(30));
    }

    void pictures_data() { addLanguageRows(); }
    void pictures()
    {
        QFETCH(QString, language);
        // Set before a dialog is built, so that its texts are made in this language.
        Localization::setLanguage(language);
        // Kept for the whole test. From here on the alerts are found as widgets in the window and
        // dismissed through the cart, not read from alerts().
        const StandardPresenterInUse presenter;
        server_->on("GET", odataPath + "VoucherGenerators",
                    listOf({generatorJson("G1", "Gift card", "FIN", "AU"), generatorJson("G4", "Multi-use", "ECN", "OP")}));
        cart_->showAddItemChoice();
        settle();
        QWidget* card = window_->findChild<QWidget*>(QStringLiteral("alertCard"));
        QVERIFY(card && card->isVisible());
        int pictured = 0;
        for (QPushButton* button : card->findChildren<QPushButton*>(QStringLiteral("alertButton")))
            pictured += button->icon().isNull() ? 0 : 1;
        // Product and the two generators have a picture and Cancel has none, which makes three.
        QCOMPARE(pictured, 3);
        grabToPng(window_.get(), QStringLiteral("cart_add_choice_") + language);
        // Each dialog is dismissed and the events flushed before the next one opens, so that no
        // picture shows the dialog before it.
        cart_->presentedAlert()->dismiss();
        flushEvents();

        auto gift = voucher(QStringLiteral("GC-77"), VoucherStatus::Inactive, VoucherType::FIN, true);
        cart_->askGiftCardActivation(gift, QStringLiteral("2900000012345"));
        flushEvents();
        grabToPng(window_.get(), QStringLiteral("cart_gift_card_activation_") + language);
        cart_->presentedAlert()->dismiss();
        flushEvents();

        auto priced = product(QStringLiteral("PR"), 0);
        priced->Name = QStringLiteral("Lens cleaning service");
        // This flag makes the cart ask for a price when the product is added, which is the dialog
        // in the third picture.
        priced->IsPriceChangeRequired = true;
        cart_->addDecodedProduct(priced, CodeEntrySource::hiddenField);
        flushEvents();
        grabToPng(window_.get(), QStringLiteral("cart_price_entry_") + language);
        cart_->presentedAlert()->dismiss();
        flushEvents();
    }
};

// The class with Q_OBJECT is declared in this .cpp and not in a header, so its generated
// meta-object code is included below, once the class is complete.
BREVAN_TEST(CartVoucherTests)
#include "CartVoucherTests.moc"
