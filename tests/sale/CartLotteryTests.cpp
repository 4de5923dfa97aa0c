// The receipt-lottery code: typed in its dialog or scanned, shown upper-cased, cleared, shown
// only where the lottery runs, and the three reasons a sale cannot take part.
#include "CartScreenTestSupport.h"
#include "TestRegistry.h"

#include <QAction>

using namespace cart_testing;

// Follows the lottery code from its entry points, the dialog, the scanner and the clear action,
// into the shared StateController, and checks that the cart's field shows the same value. The
// state holds the code in force, so most tests read both places. enableLottery() supplies the
// settings under which the field appears. The last test skips the entry points: it puts a code
// into the state, shapes the sale and asks the cart whether payment may go ahead. Back office and
// cart are set up and torn down around each data row.
class CartLotteryTests : public CartScreenTestBase
{
    Q_OBJECT

    void enableLottery()
    {
        // Sets both a starting date in the past and the country. Call it before showCart(), or
        // leave the cart and return to it as the first test does, so that the cart appears with
        // these settings in place.
        auto setup = std::make_shared<StoreSetup_Result>();
        setup->lotteryStartingDate = QDateTime(QDate(2021, 1, 1), QTime(0, 0));
        SettingsController::shared().setStoreSetupSettings(setup);
        SettingsController::shared().userSettings()->countryCode = QStringLiteral("ITA");
    }

private Q_SLOTS:
    void initTestCase() { registerCartScreens(); }
    void init() { setUpBackOffice(); }
    void cleanup() { tearDownCart(); }

    void theFieldShowsOnlyWhereTheLotteryRunsWithTheCodeOfTheSale()
    {
        // The code is already there while the lottery is off, which shows that a code alone does
        // not make the field visible.
        StateController::shared().lotteryCode = QStringLiteral("AB12CD34");
        showCart();
        QVERIFY(cart_->tfLotteryCode->isHidden());
        QVERIFY(cart_->btLotteryCode->isHidden());

        enableLottery();
        // Covering the cart with another screen and going back makes it appear again, and with
        // that it picks up the changed settings.
        push(navigation_, new StubScreen(QStringLiteral("elsewhere")));
        pop(navigation_);
        QVERIFY(!cart_->tfLotteryCode->isHidden());
        QVERIFY(!cart_->btLotteryCode->isHidden());
        QCOMPARE(cart_->tfLotteryCode->text(), QStringLiteral("AB12CD34"));
        QVERIFY(cart_->tfLotteryCode->placeholderText().isEmpty());
        auto* caption = cart_->tfLotteryCode->findChild<QLabel*>(QStringLiteral("lotteryCodeLabel"));
        QVERIFY(caption);
        QCOMPARE(caption->text(), QStringLiteral(" Codice Lotteria"));
        QCOMPARE(caption->alignment(), Qt::AlignRight | Qt::AlignVCenter);
        // The caption is a child lying inside the field, so the left text margin must be at least
        // as wide as the caption or the code would run underneath it.
        QVERIFY(cart_->tfLotteryCode->textMargins().left() >= caption->width());
    }

    void aCodeIsTakenTrimmedAndUpperCasedWhenItHasEightCharacters_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("scanned");
        QTest::addColumn<QString>("after"); // "" none
        QTest::addColumn<bool>("refused");
        QTest::newRow("typed in lower case") << "" << "abcd1234" << false << "ABCD1234" << false;
        // Nine characters arrive, but the line feed is trimmed before counting, so eight remain
        // and the code is accepted.
        QTest::newRow("scanned with a trailing line feed") << "" << "ABCD1234\n" << true << "ABCD1234" << false;
        // Blank input is a request to remove the code, not a code of the wrong length: the old one
        // goes and no refusal follows.
        QTest::newRow("only blanks clear the code") << "ABCD1234" << "   " << false << "" << false;
        // A refused entry leaves the earlier code untouched in both state and field.
        QTest::newRow("nine characters keep the code in force") << "ABCD1234" << "ABCD12345" << false << "ABCD1234"
                                                               << true;
        QTest::newRow("seven scanned characters") << "" << "ABCD123" << true << "" << true;
        // U+FB03 is the single character for the ligature ffi, and its upper case is the three
        // letters FFI. Eight of them become 24, so the length that counts is the one after
        // upper-casing.
        QTest::newRow("eight characters that upper-case to more")
            << "ABCD1234" << QString::fromUtf16(u"\uFB03\uFB03\uFB03\uFB03\uFB03\uFB03\uFB03\uFB03") << false
            << "ABCD1234" << true;
    }
    void aCodeIsTakenTrimmedAndUpperCasedWhenItHasEightCharacters()
    {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(bool, scanned);
        QFETCH(QString, after);
        QFETCH(bool, refused);
        enableLottery();
        showCart();
        if (!before.isEmpty())
            cart_->setLotteryCode(before);
        if (scanned) {
            QVERIFY(clickButton(cart_, QStringLiteral("btLotteryCode")));
            QCOMPARE(topScreen()->objectName(), QStringLiteral("scannerViewController"));
            // The flag marks the coming scan as a lottery code. It is set when the scanner opens
            // and must be down again after the scan, or a later scan would still be marked as one.
            QVERIFY(cart_->isLotteryCodeScanned);
            // Hands the text straight to the cart's scan handler, so no camera is involved. The
            // cart must then be the top screen again.
            cart_->codeScanned(typed, {});
            QCOMPARE(topScreen(), cart_.data());
            QVERIFY(!cart_->isLotteryCodeScanned);
        } else {
            QTest::mouseClick(cart_->tfLotteryCode, Qt::LeftButton);
            QCOMPARE(alerts().last().title, QStringLiteral("Codice Lotteria"));
            QCOMPARE(alerts().last().message, QStringLiteral("Inserisci il codice lotteria"));
            // The dialog opens with the code in force already filled in, or empty if there is
            // none.
            QCOMPARE(alerts().last().fields.at(0).text, before);
            QCOMPARE(alerts().last().actionTitles, (QStringList{"OK", "Cancel"}));
            QVERIFY(alerts().fillTextField(0, typed));
            QVERIFY(alerts().tap(QStringLiteral("OK")));
        }
        settle();
        // value_or lets a missing code compare equal to the empty string used in the "after"
        // column.
        QCOMPARE(StateController::shared().lotteryCode.value_or(QString()), after);
        QCOMPARE(cart_->tfLotteryCode->text(), after);
        // A lottery code must not be sent to the decoder, not even when it came through the
        // scanner.
        QCOMPARE(requestsTo(decoderPath), 0);
        if (refused) {
            QCOMPARE(alerts().last().title, QStringLiteral("Not allowed"));
            QCOMPARE(alerts().last().message, QStringLiteral("Codice lotteria deve avere 8 caratteri!"));
        }
    }

    void theClearButtonOfTheFieldRemovesTheCode()
    {
        enableLottery();
        showCart();
        cart_->setLotteryCode(QStringLiteral("ABCD1234"));
        auto* clear = cart_->tfLotteryCode->findChild<QAction*>(QStringLiteral("lotteryClearAction"));
        QVERIFY(clear && clear->isVisible());
        clear->trigger();
        // Clearing leaves the optional without a value, which is more than an empty string. It
        // happens at once, without any alert, and the clear action hides since there is nothing
        // left to remove.
        QVERIFY(!StateController::shared().lotteryCode);
        QVERIFY(cart_->tfLotteryCode->text().isEmpty());
        QVERIFY(!clear->isVisible());
        QVERIFY(alerts().alerts().isEmpty());
    }

    void aSaleTakesPartOnlyAboveOneEuroToAPersonNotSentToTheHealthSystem_data()
    {
        QTest::addColumn<double>("net");
        QTest::addColumn<std::optional<bool>>("company");
        QTest::addColumn<std::optional<bool>>("healthInsurance");
        QTest::addColumn<QString>("reason");
        // The limit itself is accepted: 1.00 passes and 0.99, one cent less, is refused.
        QTest::newRow("exactly 1.00") << 1.0 << std::optional<bool>() << std::optional<bool>() << "";
        QTest::newRow("0.99") << 0.99 << std::optional<bool>() << std::optional<bool>()
                              << "Valore totale scontrino deve essere maggiore di 1 EUR per participare alla lotteria! ";
        QTest::newRow("a company, whatever the amount")
            << 5000.0 << std::optional<bool>(true) << std::optional<bool>()
            << "Il contatto associato alla vendita deve essere una persona individuale! ";
        // An unknown IsLegalPerson counts as not being a company; only an explicit true refuses
        // the sale.
        QTest::newRow("a customer neither company nor person") << 50.0 << std::optional<bool>(std::nullopt)
                                                               << std::optional<bool>() << "";
        QTest::newRow("sent to the health system") << 50.0 << std::optional<bool>(false) << std::optional<bool>(true)
                                                   << "Non e possibile partecipare alla lotteria se lo scontrino viene "
                                                      "inviato alla sistema Tessera Sanitaria! ";
        QTest::newRow("not sent to the health system") << 50.0 << std::optional<bool>(false)
                                                       << std::optional<bool>(false) << "";
        // All three reasons apply here, yet only the one about the amount is expected: it is
        // checked first and the reasons are not added up.
        QTest::newRow("the amount is told first") << 0.5 << std::optional<bool>(true) << std::optional<bool>(true)
                                                  << "Valore totale scontrino deve essere maggiore di 1 EUR per "
                                                     "participare alla lotteria! ";
    }
    void aSaleTakesPartOnlyAboveOneEuroToAPersonNotSentToTheHealthSystem()
    {
        QFETCH(double, net);
        QFETCH(std::optional<bool>, company);
        QFETCH(std::optional<bool>, healthInsurance);
        QFETCH(QString, reason);
        showCart();
        sale()->netValue = net;
        // The two rows about the limit get no contact from the test, so the amount alone decides
        // them. The other rows need a contact to carry the company flag.
        if (QTest::currentDataTag() != QByteArray("exactly 1.00") && QTest::currentDataTag() != QByteArray("0.99")) {
            sale()->contact = std::make_shared<Contact>();
            sale()->contact->IsLegalPerson = company;
        }
        sale()->allowSendToHealthInsurance = healthInsurance;
        StateController::shared().lotteryCode = QStringLiteral("ABCD1234");
        // An empty reason stands for a sale that may take part: the check must return true and
        // raise no alert.
        QCOMPARE(cart_->checkLotteryBeforePayment(), reason.isEmpty());
        if (reason.isEmpty()) {
            QVERIFY(alerts().alerts().isEmpty());
            return;
        }
        QCOMPARE(alerts().last().title, QStringLiteral("Not allowed"));
        // Each reason ends in a blank because the same closing sentence, asking to delete the
        // code, is joined directly to it.
        QCOMPARE(alerts().last().message, reason + QStringLiteral("Cancella il codice della lotteria prima di effettuare la vendita."));
        // Refusing does not remove the code; it stays in force until someone clears it.
        QCOMPARE(StateController::shared().lotteryCode, std::optional<QString>("ABCD1234"));
    }
};

BREVAN_TEST(CartLotteryTests)
#include "CartLotteryTests.moc"
