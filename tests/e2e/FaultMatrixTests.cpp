// One fault at a time on the road of a paid sale, through the app's screens, the real XML fiscal
// printer driver and the simulated back office: whatever goes wrong, the sale ends in the back
// office exactly once, at most one fiscal receipt is printed for it, no number is used twice,
// and the user is told and can try again; what the printer printed is what was paid, or paid
// back for goods given back, and what the back office filed, to the cent. Also when the app
// goes down on the way: the next login takes the paid sale on from the pending-sales journal.
#include "StoreOnLoopback.h"
#include "TestRegistry.h"

#include "platform/Clock.h"
#include "platform/Localization.h"
#include "sale/PendingSaleRecovery.h"
#include "sale/ShoppingCartItem.h"
#include "printing/epson-fiscal/EpsonFiscalPrinter.h"

#include <QJsonDocument>
#include <QSet>
#include <QTableWidget>
#include <QTemporaryDir>
#include <cmath>

using namespace e2e_testing;

namespace {

// The frame every sale of the matrix sells.
const QString soldCode = QStringLiteral("MON0003");

// How long a silent peer is waited for here: long enough for a loaded machine running the
// sanitizers, short enough for the matrix to run in seconds.
constexpr std::chrono::milliseconds silenceLimit{1500};

}

class FaultMatrixTests : public QObject
{
    Q_OBJECT

    std::unique_ptr<StoreOnLoopback> store_;
    AppWindow app_;
    QTemporaryDir journal_;
    QStringList table_;
    QSet<qint64> transactionNumbers_;
    QSet<qint64> receiptNumbers_;
    // How the back office answers a sale's save, besides the faults of its fault script.
    enum class SaveAnswer { AsItIs, Refused, WithoutId, AcrossMidnight };
    SaveAnswer saveAnswer_ = SaveAnswer::AsItIs;
    // The app's clock; the real time when unset.
    QDateTime now_;

    AlertRecorder& alerts() { return AlertRecorder::instance(); }

    static QString what(const AlertRecorder::Entry& alert)
    {
        return alert.message.isEmpty() ? alert.title : alert.message;
    }

    QString whatTheUserSaw()
    {
        QStringList shown;
        for (const auto& alert : alerts().alerts())
            shown << what(alert).trimmed().replace(QLatin1Char('\n'), QLatin1Char(' '));
        return shown.isEmpty() ? QStringLiteral("nothing") : shown.join(QStringLiteral(" / "));
    }

    void addTableLine(const QString& userSaw, qsizetype saves, qsizetype printed, qint64 transaction, qint64 receipt)
    {
        table_ << QStringLiteral("%1 | %2 | %3 | %4 | transaction %5, receipt %6 | %7 pending")
                      .arg(QString::fromLatin1(QTest::currentDataTag()), userSaw)
                      .arg(saves)
                      .arg(printed)
                      .arg(transaction)
                      .arg(receipt)
                      .arg(PendingSalesJournal::entries().size());
    }

    // A back-office fault on the next request to `path`.
    void armOnce(sim::Fault::Kind kind, const char* path)
    {
        sim::Fault fault;
        fault.pattern = QString::fromLatin1(path);
        fault.kind = kind;
        fault.once = true;
        store_->office->faults().add(fault);
    }

    // The back office's answer to a save, as the row wants it.
    FakeHttpServer::Reply answerSave(const FakeHttpServer::Request& request)
    {
        switch (saveAnswer_) {
        case SaveAnswer::AsItIs:
            return store_->office->answer(request);
        case SaveAnswer::Refused:
            return FakeHttpServer::Reply::json(
                200, R"({"ResultCode":2,"ResultMessage":"Refused","ResultErrorDetails":"by rule 4"})");
        case SaveAnswer::WithoutId: {
            const FakeHttpServer::Reply carried = store_->office->answer(request);
            QJsonObject body = QJsonDocument::fromJson(carried.body).object();
            body.remove(QStringLiteral("TransactionId"));
            return FakeHttpServer::Reply::json(200, QJsonDocument(body).toJson(QJsonDocument::Compact));
        }
        case SaveAnswer::AcrossMidnight:
            // Carried out once the day has turned, and its answer lost.
            now_ = QDateTime(QDate::currentDate(), QTime(0, 0, 30));
            saveAnswer_ = SaveAnswer::AsItIs;
            store_->office->answer(request);
            return FakeHttpServer::Reply::closeWithoutAnswer();
        }
        return store_->office->answer(request);
    }

    // The fiscal documents the printer printed: receipts and refunds.
    QList<FakeFiscalPrinter::Document> fiscalDocuments() const
    {
        QList<FakeFiscalPrinter::Document> documents;
        for (const auto& document : store_->printer.journal()) {
            if (document.kind == FakeFiscalPrinter::Document::Kind::FiscalReceipt
                || document.kind == FakeFiscalPrinter::Document::Kind::Refund)
                documents << document;
        }
        return documents;
    }

    // Each code typed on the sale screen; one written "-SOL0002" is then given back as staff
    // give a piece back: its row tapped, its minus button (the piece sold becomes one returned),
    // the row tapped again, which prices the sale.
    void ring(const QString& goods)
    {
        const QStringList codes = goods.split(QLatin1Char(' '));
        for (const QString& code : codes)
            app_.typeCode(code.startsWith(QLatin1Char('-')) ? code.mid(1) : code);
        QCOMPARE(StateController::shared()._shoppingCart->cartItems.size(), codes.size());
        QTableWidget* table = app_.cart()->tableView;
        for (int row = 0; row < codes.size(); ++row) {
            if (!codes.at(row).startsWith(QLatin1Char('-')))
                continue;
            // Each row has its edit strip under it.
            const auto tapRow = [table, row] {
                QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                                  table->visualRect(table->model()->index(2 * row, 0)).center());
                settle();
            };
            tapRow();
            QVERIFY(testing_support::clickButton(table->cellWidget(2 * row + 1, 0), QStringLiteral("btMinus")));
            tapRow();
            QCOMPARE(StateController::shared()._shoppingCart->cartItems.at(row)->Quantity, -1.0);
        }
    }

    // Pay, and the payments screen with the sale paid in cash; for goods given back, Yes to the
    // credit-note question and the money paid back in cash.
    PaymentViewController* payInCash(double total)
    {
        if (total >= 0) {
            NewPaymentViewController* entry = app_.openPayment();
            if (!entry || !AppWindow::pay(entry, QStringLiteral("CASH"), total))
                return nullptr;
        } else {
            QTest::mouseClick(app_.cart()->buttonPayment, Qt::LeftButton);
            if (!QTest::qWaitFor([this] { return alerts().openAlert() != nullptr; }, 15000)
                || alerts().last().message != localized(QStringLiteral("CreditNote"))
                || !alerts().tap(localized(QStringLiteral("Yes"))))
                return nullptr;
        }
        settle();
        return qobject_cast<PaymentViewController*>(app_.top());
    }

    // The app goes down and is started again: a fresh run, the login, and what it offers.
    void restartAndSignIn()
    {
        app_.close();
        settle();
        StateController::replaceShared();
        SettingsController::shared().setUserSettings(nullptr);
        app_.showLogin();
        app_.signIn(demoUser, demoPassword);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(journal_.isValid());
        installApp(journal_.path());
        EpsonFiscalPrinter::setRequestTimeout(silenceLimit);
        StateController::setTimeoutLimit(silenceLimit);
        Localization::setLanguage(QStringLiteral("en"));

        // One store and one printer for the whole matrix: numbers run on from row to row, so a
        // number used twice anywhere shows.
        store_ = std::make_unique<StoreOnLoopback>();
        store_->printer.setNumbers(1200, 3);
        store_->configure();
        Clock::setSource([this] { return now_.isValid() ? now_ : QDateTime::currentDateTime(); });
        store_->server.onRequest(
            [](const FakeHttpServer::Request& request) { return request.path.endsWith("/Transaction/SaveShoppingCart"); },
            [this](const FakeHttpServer::Request& request) { return answerSave(request); });
        app_.showLogin();
        app_.signIn(demoUser, demoPassword);
        table_ << QStringLiteral("fault point | user saw | saves | receipts printed | numbers | journal");
    }

    void cleanupTestCase()
    {
        for (const QString& line : std::as_const(table_))
            qInfo().noquote() << line;
        app_.close();
        store_.reset();
        Clock::setSource(nullptr);
        EpsonFiscalPrinter::setRequestTimeout(HttpRequest::defaultTimeout);
        StateController::setTimeoutLimit(std::nullopt);
        PendingSalesJournal::setDirectory({});
    }

    void init()
    {
        alerts().clear();
        store_->office->faults().clear();
        store_->printer.clear();
        // Each row sells on a fresh cart, whatever an earlier row left.
        for (const auto& entry : PendingSalesJournal::entries())
            PendingSalesJournal::remove(entry.id);
        StateController::shared()._shoppingCart = std::make_shared<ShoppingCart>();
        QVERIFY(app_.openCart());
    }

    void cleanup()
    {
        store_->office->faults().clear();
        saveAnswer_ = SaveAnswer::AsItIs;
        now_ = QDateTime();
    }

    void aPaidSaleIsNeverLostNorDoubled_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("seen");
        // The answers the user gives, in order: the first retries.
        QTest::addColumn<QStringList>("taps");
        // Whether the sale keeps the numbers its receipt handed back: a receipt whose answer
        // was lost handed none back, so it is saved without them (never printed twice).
        QTest::addColumn<bool>("numbered");
        // The codes typed; "-" before one: given back.
        QTest::addColumn<QString>("goods");

        QTest::newRow("number not obtained") << "number" << "No network connection!" << QStringList{"Retry"} << true << soldCode;
        QTest::newRow("printer error") << "printer error" << "Receipt not printed!" << QStringList{"OK", "Retry"} << true << soldCode;
        QTest::newRow("printer no answer") << "printer silent" << "The printer did not answer: the receipt may have been printed. Retry checks with the printer first (and asks you when it cannot tell): the receipt is never printed twice."
                                           << QStringList{"Retry", "No"} << true << soldCode;
        // Saved without the receipt's number, and the user told so (OK).
        QTest::newRow("answer lost after printing") << "printer answer lost" << "The printer did not answer: the receipt may have been printed. Retry checks with the printer first (and asks you when it cannot tell): the receipt is never printed twice."
                                                    << QStringList{"Retry", "OK"} << false << soldCode;
        QTest::newRow("back office 500 on save") << "save 500" << "Could not save the transaction, check your connection and try again later."
                                                 << QStringList{"Retry"} << true << soldCode;
        QTest::newRow("save with no answer") << "save silent" << "Could not save the transaction, check your connection and try again later."
                                             << QStringList{"Retry"} << true << soldCode;
        QTest::newRow("save answered, answer lost") << "save answer lost" << "Could not save the transaction, check your connection and try again later."
                                                    << QStringList{"Retry"} << true << soldCode;
        // Sent a moment before midnight by an Italian store (no time of its own), filed under the
        // next day: Retry finds it there.
        QTest::newRow("save answer lost across midnight") << "save across midnight"
                                                          << "Could not save the transaction, check your connection and try again later."
                                                          << QStringList{"Retry"} << true << soldCode;
        // Saved, but the answer carries no id: nothing to show, back on the cart.
        QTest::newRow("save answered without id") << "save without id" << QString() << QStringList{} << true << soldCode;
        // Goods sold under a promotion and given back, priced as they were sold: the refund pays
        // back what the sale took (the printer refuses one that its payment does not cover).
        QTest::newRow("sunglasses 20 % off given back") << "" << QString() << QStringList{} << true << "-SOL0002";
        QTest::newRow("contact lenses given back, the second at half price, printer error")
            << "printer error" << "Receipt not printed!" << QStringList{"OK", "Retry"} << true << "-LAC0001 -LAC0002";
    }

    void aPaidSaleIsNeverLostNorDoubled()
    {
        QFETCH(QString, fault);
        QFETCH(QString, seen);
        QFETCH(QStringList, taps);
        QFETCH(bool, numbered);
        QFETCH(QString, goods);

        ring(goods);
        if (QTest::currentTestFailed())
            return;
        const double total = StateController::shared()._shoppingCart->netValue;
        const bool givenBack = goods.startsWith(QLatin1Char('-'));
        QVERIFY(givenBack ? total < 0 : total > 0);
        PaymentViewController* payments = payInCash(total);
        QVERIFY2(payments, qPrintable(whatTheUserSaw()));
        QVERIFY(payments->btPrintTicket->isEnabled());

        const qint64 receiptsBefore = store_->printer.receiptNumber();
        // The printer's own takings counter of the frame's VAT group, which the closing reads.
        const qint64 takingsBefore = store_->printer.counter(1);
        const auto arm = [this](sim::Fault::Kind kind, const char* path) { armOnce(kind, path); };
        using Kind = sim::Fault::Kind;
        using Answer = FakeFiscalPrinter::Answer;
        // A print reads the five takings counters first, then sends the receipt.
        const auto countersAnswered = [this] {
            for (int read = 0; read < 5; ++read)
                store_->printer.script(Answer::Normal);
        };
        if (fault == "number") {
            arm(Kind::ServerError, "*/GetNextTransactionNumber");
        } else if (fault == "printer error") {
            countersAnswered();
            store_->printer.script(Answer::Refuse, QStringLiteral("EPTR_REC_EMPTY"));
        } else if (fault == "printer silent") {
            countersAnswered();
            store_->printer.script(Answer::NoAnswer);
        } else if (fault == "printer answer lost") {
            countersAnswered();
            store_->printer.scriptHeld(Answer::Normal);
        } else if (fault == "save 500") {
            arm(Kind::ServerError, "*/Transaction/SaveShoppingCart");
        } else if (fault == "save silent") {
            arm(Kind::NoAnswer, "*/Transaction/SaveShoppingCart");
        } else if (fault == "save answer lost") {
            arm(Kind::DropAfter, "*/Transaction/SaveShoppingCart");
        } else if (fault == "save across midnight") {
            now_ = QDateTime(QDate::currentDate().addDays(-1), QTime(23, 59, 50));
            saveAnswer_ = SaveAnswer::AcrossMidnight;
        } else if (fault == "save without id") {
            saveAnswer_ = SaveAnswer::WithoutId;
        }

        QTest::mouseClick(payments->btPrintTicket, Qt::LeftButton);
        if (fault == "printer answer lost") {
            // It printed: the printer's takings counter moved by the sale, whatever became of
            // the answer, and the closing reads it to know.
            QTRY_COMPARE_WITH_TIMEOUT(store_->printer.receiptNumber(), receiptsBefore + 1, 10000);
            QCOMPARE(store_->printer.counter(1) - takingsBefore, qint64(std::llround(total * 100)) * 100);
        }
        if (!seen.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(alerts().openAlert(), 15000);
            // The driver may warn first (what the printer reported), then the closing asks.
            QTRY_VERIFY_WITH_TIMEOUT(alerts().last().title == seen || alerts().last().message.contains(seen)
                                         || alerts().last().title == QStringLiteral("Warning"),
                                     15000);
            // Nothing of the paid sale is dropped while the user decides.
            QVERIFY(!StateController::shared()._shoppingCart->cartItems.isEmpty());
        }
        for (const QString& tap : taps) {
            QTRY_VERIFY_WITH_TIMEOUT(alerts().openAlert(), 15000);
            QVERIFY(alerts().tap(tap));
            settle();
        }
        const QString userSaw = whatTheUserSaw();
        if (!seen.isEmpty())
            QVERIFY2(std::any_of(alerts().alerts().cbegin(), alerts().alerts().cend(),
                                 [&seen](const auto& alert) { return alert.title == seen || alert.message.contains(seen); }),
                     qPrintable(userSaw));
        // The sale's status screen follows its save; without the saved sale's id, the cart does.
        const QByteArray route = fault == "save without id" ? "ShoppingCartViewController" : "TransactionStatusViewController";
        QTRY_VERIFY_WITH_TIMEOUT(app_.top() && QByteArray(app_.top()->metaObject()->className()) == route, 15000);
        settle();
        QVERIFY(!alerts().openAlert());

        // Exactly once in the back office, under the number the sale was given.
        const QJsonArray saved = store_->office->savedSales();
        QVERIFY(!saved.isEmpty());
        const QJsonObject sale = saved.last().toObject();
        const qint64 transaction = sale.value("TransactionNumber").toInteger();
        const QList<QJsonObject> sameNumber = store_->savedSalesNumbered(transaction);
        // At most one fiscal receipt, and the sale carries its number.
        const QList<FakeFiscalPrinter::Document> printed = fiscalDocuments();
        const qint64 receipt = sale.value("ReceiptFiscalNumber").toInteger();
        addTableLine(userSaw, sameNumber.size(), printed.size(), transaction, receipt);
        QCOMPARE(sameNumber.size(), 1);
        QCOMPARE(printed.size(), 1);
        QCOMPARE(printed.first().kind, givenBack ? FakeFiscalPrinter::Document::Kind::Refund
                                                 : FakeFiscalPrinter::Document::Kind::FiscalReceipt);
        // What the printer printed is what the customer paid, or was paid back, and what the
        // store filed: its payments and its rows, to the cent.
        const qint64 cents = std::llround(std::fabs(total) * 100);
        const FakeFiscalPrinter::Till till = FakeFiscalPrinter::tillOf(printed.first(), {});
        QCOMPARE(till.total, cents);
        QCOMPARE(till.paid, cents);
        qint64 paidAtTheStore = 0;
        for (const QJsonValue& payment : sale.value("Payments").toArray())
            paidAtTheStore += std::llround(payment.toObject().value("Amount").toDouble() * 100);
        QCOMPARE(paidAtTheStore, cents);
        qint64 rowsAtTheStore = 0;
        for (const QJsonValue& item : sale.value("Items").toArray()) {
            const QJsonObject row = item.toObject();
            rowsAtTheStore += std::llround((row.value("NetRowValueVatIncluded").toDouble()
                                            - row.value("DistributedDiscount").toDouble()) * 100);
        }
        QCOMPARE(rowsAtTheStore, givenBack ? -cents : cents);
        if (numbered) {
            QCOMPARE(receipt, printed.first().receiptNumber);
            QCOMPARE(sale.value("ZReportNumber").toInteger(-1), 3);
        } else {
            // Only numbers its own receipt handed back: none, and the user was told which sale went
            // without them.
            QCOMPARE(receipt, 0);
            QVERIFY2(userSaw.contains(QStringLiteral("transaction %1 (register 1) was saved without its receipt's number").arg(transaction)),
                     qPrintable(userSaw));
            QVERIFY(sale.value("ZReportNumber").isNull() || sale.value("ZReportNumber").isUndefined());
        }
        // No number used twice, in this row or any before it.
        QVERIFY2(!transactionNumbers_.contains(transaction), qPrintable(QString::number(transaction)));
        QVERIFY2(receipt == 0 || !receiptNumbers_.contains(receipt), qPrintable(QString::number(receipt)));
        transactionNumbers_.insert(transaction);
        if (receipt != 0)
            receiptNumbers_.insert(receipt);
        QCOMPARE(qsizetype(transactionNumbers_.size()), qsizetype(saved.size()));
        // The sale is done: a fresh cart, nothing left in the pending-sales journal.
        QVERIFY(StateController::shared()._shoppingCart->cartItems.isEmpty());
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // The app goes down with a paid sale on its way; the next login takes it on from the
    // pending-sales journal: one without a number yet is closed all the way (number, print,
    // save), one the back office refuses may be given up (confirmed) instead of coming back at
    // every login.
    void thePaidSaleOutlivesTheApp_data()
    {
        QTest::addColumn<QString>("fault");
        // The answers after the next login.
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<bool>("saved");
        QTest::newRow("app gone between payment and number") << "number" << QStringList{"Close the sale", "OK"} << true;
        QTest::newRow("refused, given up after the next login") << "refused" << QStringList{"OK", "Give up", "Give up", "OK"} << false;
    }

    void thePaidSaleOutlivesTheApp()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, taps);
        QFETCH(bool, saved);

        app_.typeCode(soldCode);
        const double total = StateController::shared()._shoppingCart->netValue;
        NewPaymentViewController* entry = app_.openPayment();
        QVERIFY(entry);
        QVERIFY(AppWindow::pay(entry, QStringLiteral("CASH"), total));
        settle();
        auto* payments = qobject_cast<PaymentViewController*>(app_.top());
        QVERIFY(payments);
        const qsizetype savesBefore = store_->office->savedSales().size();
        if (fault == "number")
            armOnce(sim::Fault::Kind::NoAnswer, "*/GetNextTransactionNumber");
        else
            saveAnswer_ = SaveAnswer::Refused;

        QTest::mouseClick(payments->btPrintTicket, Qt::LeftButton);
        if (fault == "number") {
            QTRY_VERIFY_WITH_TIMEOUT(std::any_of(store_->server.requests().cbegin(), store_->server.requests().cend(),
                                                 [](const auto& r) { return r.path.endsWith("/GetNextTransactionNumber"); }),
                                     10000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(alerts().openAlert() && alerts().last().message.contains("Refused"), 15000);
        }
        // Paid, and in the journal before the app goes down: numbered or not.
        const QList<PendingSalesJournal::Entry> pending = PendingSalesJournal::entries();
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending.first().record.isEmpty(), fault == "number");

        restartAndSignIn();
        for (const QString& tap : taps) {
            QTRY_VERIFY_WITH_TIMEOUT(alerts().openAlert(), 15000);
            QVERIFY(alerts().tap(localized(tap)));
            settle();
        }
        settle();
        QVERIFY(!alerts().openAlert());

        const QJsonArray all = store_->office->savedSales();
        const qsizetype saves = all.size() - savesBefore;
        const QList<FakeFiscalPrinter::Document> printed = store_->fiscalReceipts();
        const QJsonObject sale = saves > 0 ? all.last().toObject() : QJsonObject();
        const qint64 transaction = sale.value("TransactionNumber").toInteger();
        const qint64 receipt = sale.value("ReceiptFiscalNumber").toInteger();
        addTableLine(whatTheUserSaw(), saves, printed.size(), transaction, receipt);
        QCOMPARE(saves, qsizetype(saved ? 1 : 0));
        QCOMPARE(printed.size(), 1);
        if (saved) {
            QCOMPARE(receipt, printed.first().receiptNumber);
            QCOMPARE(store_->savedSalesNumbered(transaction).size(), 1);
            QVERIFY2(!transactionNumbers_.contains(transaction), qPrintable(QString::number(transaction)));
            QVERIFY2(!receiptNumbers_.contains(receipt), qPrintable(QString::number(receipt)));
            transactionNumbers_.insert(transaction);
            receiptNumbers_.insert(receipt);
        }
        // Saved, or given up: nothing left to offer at the next login.
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }
};

BREVAN_TEST(FaultMatrixTests)
#include "FaultMatrixTests.moc"
