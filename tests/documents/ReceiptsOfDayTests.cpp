// The receipts of a day and of one customer: the day's request, the rows and the two totals,
// the delayed load of the date wheels, dimmed financial receipts, the way into a receipt's rows,
// a failed load, and pictures of it.
#include "DocumentsTestSupport.h"
#include "TestRegistry.h"

#include "documents/ReceiptCustomCell.h"
#include "documents/ReceiptViewController.h"
#include "platform/DatePicker.h"
#include "platform/InputViews.h"
#include "platform/PickerWheel.h"
#include "records/SalesDocumentRecords.h"

#include <QGraphicsOpacityEffect>

using namespace documents_testing;

namespace {

// Builds one receipt of 13 December 2026; only the time of day varies. The total is passed without
// a sign and the direction travels apart in TransactionSign, so "30.0" with -1 is shown as -30.00.
// The type is E for an economic receipt and F for a financial one.
QJsonObject receiptRow(qint64 number, const QString& total, int sign, const QString& type, const QString& time,
                       const QJsonValue& invoice = QJsonValue::Undefined, bool withCustomer = true)
{
    QJsonObject receipt{{"ReceiptId", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                        {"ReceiptNumber", number},
                        {"CashRegister", 1},
                        {"TotalAmount", total},
                        {"TransactionSign", sign},
                        {"ReceiptType", type},
                        {"CreateTime", "2026-12-13T" + time},
                        {"Day", "2026-12-13T00:00:00"}};
    // Undefined leaves the key out, but null is inserted as null. The refund in dayRows takes the
    // first way and the sale without a customer the second, as an empty QJsonValue is null. Both
    // must show a blank invoice number and no label.
    if (!invoice.isUndefined())
        receipt.insert("InvoiceNumber", invoice);
    if (withCustomer)
        receipt.insert("Contacts2", customerJson());
    return receipt;
}

// A sale of 1,234.50 with an invoice, a refund of 30.00, a financial receipt of 50.00 and a
// sale without customer or invoice, newest first.
QJsonArray dayRows()
{
    // The economic total is 1234.50 - 30.00 + 10.00 = 1214.50. The 50.00 of type F counts in the
    // financial total alone. Tests address these rows by position: 0 has an invoice, 1 is the
    // refund, 2 is financial, 3 has no customer.
    return {receiptRow(125, "1234.5", 1, "E", "16:30:00", "17"), receiptRow(124, "30.0", -1, "E", "15:10:00"),
            receiptRow(123, "50.0", 1, "F", "12:05:00"), receiptRow(122, "10.0", 1, "E", "09:00:00", {}, false)};
}

}

// Most tests load a day through showDay and compare the rows and totals with dayRows. The customer
// mode test fills the shared state instead and expects no request.
class ReceiptsOfDayTests : public DocumentsTestBase
{
    Q_OBJECT

    QPointer<ReceiptViewController> screen_;

    // The answer has to be registered before the screen is shown, because showing it starts the
    // load for the current day.
    void showDay(const Reply& reply)
    {
        server_->on("GET", odataPath + "Receipts", reply);
        screen_ = make<ReceiptViewController>(QStringLiteral("receiptViewController"));
        showScreen(screen_);
    }

    // Reads a row's labels in the order the cell lists them. A missing cell gives an empty list,
    // so the comparison fails with a message instead of a crash on a null pointer.
    QStringList rowTexts(int row) const
    {
        ReceiptCustomCell* cell = screen_->cellAt(row);
        if (!cell)
            return {};
        QStringList texts;
        for (QLabel* label : cell->labels())
            texts << label->text();
        return texts;
    }

    // A label without an opacity effect is drawn in full, so it counts as 1.0.
    static double opacityOf(QLabel* label)
    {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(label->graphicsEffect());
        return effect ? effect->opacity() : 1.0;
    }

private Q_SLOTS:
    void initTestCase() { registerDocumentTestScreens(); }
    void init() { setUpDocuments(); }
    void cleanup() { tearDownDocuments(); }

    void dayModeAsksForTodayAndShowsRowsAndTotals()
    {
        showDay(Reply::json(200, listReply(dayRows())));
        const auto requests = requestsTo(odataPath + "Receipts");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(queryOf(requests.first()),
                 QStringLiteral("$expand=Contacts2,Contacts2/FidelityCards&$filter=Day eq datetime'2026-12-13' and "
                                "StoreId eq 12&$orderby=CreateTime desc"));
        QCOMPARE(screen_->tfReceiptDate->text(), QStringLiteral("13/12/2026"));
        QCOMPARE(screen_->title(), QStringLiteral("Receipts"));
        QCOMPARE(screen_->tableView->rowCount(), 4);
        // number, total, time, first name, last name, invoice number, invoice label
        QCOMPARE(rowTexts(0), (QStringList{"#125/C1", "1,234.50 €", "16:30", "Anna", "Neri", "17", "Inv. no."}));
        QCOMPARE(rowTexts(1), (QStringList{"#124/C1", "-30.00 €", "15:10", "Anna", "Neri", "", ""}));
        QCOMPARE(rowTexts(3), (QStringList{"#122/C1", "10.00 €", "09:00", "", "", "", ""}));
        // Computed totals: no blank before the symbol; the refund lowers the economic total.
        QCOMPARE(screen_->lfEconomicTotal->text(), QStringLiteral("Economic total 1,214.50€"));
        QCOMPARE(screen_->lfFinanciarTotal->text(), QStringLiteral("Financial total 50.00€"));
    }

    void placeholderTotalsBeforeTheFirstLoad()
    {
        // With a reply that never comes, the load cannot replace the texts set up with the view.
        server_->on("GET", odataPath + "Receipts", Reply::neverAnswer());
        screen_ = make<ReceiptViewController>(QStringLiteral("receiptViewController"));
        screen_->loadViewIfNeeded();
        // The placeholder has a decimal comma and a blank before the symbol. A computed zero reads
        // 0.00€, so the two states can be told apart.
        QCOMPARE(screen_->lfEconomicTotal->text(), QStringLiteral("Economic total 0,00 €"));
        QCOMPARE(screen_->lfFinanciarTotal->text(), QStringLiteral("Financial total 0,00 €"));
        // This screen was loaded but never shown, so the test deletes it itself. The QPointer is
        // null afterwards.
        delete screen_.data();
    }

    void financialReceiptsAreDimmedAndOpenNothing()
    {
        showDay(Reply::json(200, listReply(dayRows())));
        ReceiptCustomCell* financial = screen_->cellAt(2);
        ReceiptCustomCell* economic = screen_->cellAt(0);
        QVERIFY(financial && economic);
        for (QLabel* label : financial->labels())
            QCOMPARE(opacityOf(label), 0.5);
        for (QLabel* label : economic->labels())
            QCOMPARE(opacityOf(label), 1.0);
        QCOMPARE(financial->background(), ReceiptViewController::financialColour());
        QCOMPARE(economic->background(), ReceiptViewController::economicColour());

        // Both ways in are tried, a real mouse click and a direct selection. The item's rectangle
        // is in viewport coordinates, so the click goes to the viewport and not to the table.
        QTest::mouseClick(screen_->tableView->viewport(), Qt::LeftButton, {},
                          screen_->tableView->visualItemRect(screen_->tableView->item(2, 0)).center());
        screen_->selectRow(2);
        settle();
        // The receipt list is still on top, so neither way has opened a screen.
        QCOMPARE(topScreen(), screen_.data());
    }

    void anEconomicReceiptOpensItsRows()
    {
        showDay(Reply::json(200, listReply(dayRows())));
        // The detail screen asks for its rows as soon as it is shown, so that answer must be in
        // place before the tap.
        server_->on("GET", odataPath + "WSMovementsView", Reply::json(200, listReply({})));
        QVERIFY(tapRow(screen_->tableView, 0));
        settle();
        ViewController* detail = topScreen();
        QVERIFY(detail && detail != screen_.data());
        QCOMPARE(detail->storyboardIdentifier(), QStringLiteral("receiptDetailViewController"));
        // The whole record is handed over, not just its id. The detail screen can then show number
        // and total before any rows arrive.
        const auto receipt = detail->property("receipt").value<std::shared_ptr<Receipt>>();
        QVERIFY(receipt);
        QCOMPARE(receipt->receiptNumber, 125);
        QVERIFY(detail->navigationItem()->leftItemsSupplementBackButton());
    }

    void wheelsLoadOnceAfterTheyStopAndTodayLoadsAtOnce()
    {
        showDay(Reply::json(200, listReply(dayRows())));
        // The first load has already been counted here, so the checks below are relative: one more
        // request after the timer, two after the today button.
        const qsizetype before = requestsTo(odataPath + "Receipts").size();
        // Opening the wheels alone schedules the shown day.
        screen_->tfReceiptDate->setFocus();
        QTRY_VERIFY(InputViews::shownPanel());
        QVERIFY(screen_->loadTimer->isActive());
        // A single shot of half a second: the load comes once after the wheels rest, and does not
        // repeat while the panel stays open.
        QCOMPARE(screen_->loadTimer->interval(), 500);
        QVERIFY(screen_->loadTimer->isSingleShot());
        // Three turns: the field follows each, the load waits.
        for (int day : {10, 11, 12}) {
            // The signal is emitted by hand after each setDate to stand for a turn by the user.
            // All three turns fall within the waiting time of the timer.
            screen_->datePicker->setDate(QDate(2026, 12, day));
            emit screen_->datePicker->dateChanged(QDate(2026, 12, day));
        }
        QCOMPARE(screen_->tfReceiptDate->text(), QStringLiteral("12/12/2026"));
        QCOMPARE(requestsTo(odataPath + "Receipts").size(), before);
        // The timer is set off here instead of waiting for it. One request goes out, for the 12th,
        // the last day chosen; the 10th and 11th are never asked for.
        fire(screen_->loadTimer);
        settle();
        auto requests = requestsTo(odataPath + "Receipts");
        QCOMPARE(requests.size(), before + 1);
        QVERIFY(queryOf(requests.last()).contains(QLatin1String("Day eq datetime'2026-12-12'")));

        QVERIFY(clickButton(InputViews::shownPanel(), QStringLiteral("todayButton")));
        // The today button loads at once and must also stop the timer. A timer left running would
        // send a second request for the same day.
        QVERIFY(!screen_->loadTimer->isActive());
        settle();
        requests = requestsTo(odataPath + "Receipts");
        QCOMPARE(requests.size(), before + 2);
        QVERIFY(queryOf(requests.last()).contains(QLatin1String("Day eq datetime'2026-12-13'")));
        QCOMPARE(screen_->tfReceiptDate->text(), QStringLiteral("13/12/2026"));

        // Done closes the wheels and loads nothing.
        QVERIFY(clickButton(InputViews::shownPanel(), QStringLiteral("doneButton")));
        settle();
        QVERIFY(!InputViews::shownPanel());
        QCOMPARE(requestsTo(odataPath + "Receipts").size(), before + 2);
    }

    // The date wheels as the user sees them, in both languages: the chosen day, month and year
    // each at the wheel's middle (its text within 2 pixels of it), whatever the date (the first
    // and last rows of a wheel included), after a resize of the window too, and the wheels
    // whole inside the window.
    void theWheelsShowTheChosenDateAtTheirMiddle_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("earliest"); // the year wheel's first year, when valid
        for (const char* language : {"en", "it"}) {
            // A date in the middle of the day and month wheels is the plain case. The 1 January
            // and 31 December rows put both wheels on their first and last entries, where there
            // are no further titles on one side to scroll against.
            QTest::addRow("%s, 16 June", language) << language << QDate(2026, 6, 16) << QDate();
            QTest::addRow("%s, 16 December", language) << language << QDate(2025, 12, 16) << QDate();
            QTest::addRow("%s, 1 January", language) << language << QDate(2026, 1, 1) << QDate();
            QTest::addRow("%s, 31 December", language) << language << QDate(2025, 12, 31) << QDate();
            // With the earliest date equal to the chosen one, the year wheel stands on its first
            // entry too.
            QTest::addRow("%s, the first year", language) << language << QDate(2020, 1, 1) << QDate(2020, 1, 1);
            QTest::addRow("%s, the last year", language) << language << QDate(2026, 12, 13) << QDate(2020, 1, 1);
        }
    }
    void theWheelsShowTheChosenDateAtTheirMiddle()
    {
        QFETCH(QString, language);
        QFETCH(QDate, date);
        QFETCH(QDate, earliest);
        // The language is set before the screen is built, so that the month names on the wheel are
        // made in it.
        Localization::setLanguage(language);
        showDay(Reply::json(200, listReply(dayRows())));
        screen_->tfReceiptDate->setFocus();
        QTRY_VERIFY(InputViews::shownPanel());
        DatePicker* picker = screen_->datePicker;
        // The limits come before the date, so that the date is set against the range meant for
        // this row. An invalid earliest date removes the lower limit.
        picker->setMaximumDate(QDate(2026, 12, 13));
        picker->setMinimumDate(earliest.isValid() ? std::optional<QDate>(earliest) : std::nullopt);
        picker->setDate(date);
        // The panel stays open while the window goes from landscape to portrait, so the second
        // pass checks that the wheels centre themselves again.
        for (const QSize size : {QSize(1180, 820), QSize(820, 1180)}) {
            window_->resize(size);
            settle();
            // The name carries language, date and size, such as
            // documents-date-wheels-en-2026-06-16-1180x820, so no picture overwrites another.
            const QImage picture = grabToImage(window_.get(), QStringLiteral("documents-date-wheels-%1-%2-%3x%4")
                                                                  .arg(language, date.toString(Qt::ISODate))
                                                                  .arg(size.width()).arg(size.height()));
            // The wheels are day, month and year in that order. Months are compared by the wheel's
            // own title, counted from zero: June is entry 6 - 1 = 5.
            const QStringList chosen{QString::number(date.day()), picker->wheel(1)->titles().value(date.month() - 1),
                                     QString::number(date.year())};
            for (int index = 0; index < 3; ++index) {
                PickerWheel* wheel = picker->wheel(index);
                const QString where = QStringLiteral("%1 on wheel %2 at %3 x %4").arg(chosen.at(index)).arg(index)
                                          .arg(size.width()).arg(size.height());
                // The selected row may hold the right text and still be drawn off centre, so the
                // model is checked here and the picture further down.
                QCOMPARE(wheel->item(wheel->selectedRow())->text(), chosen.at(index));
                QVERIFY2(window_->rect().contains(QRect(wheel->mapTo(window_.get(), QPoint(0, 0)), wheel->size())), qPrintable(where));
                // The chosen title is drawn in black, the others in grey: its ink's middle.
                const QRect area = areaIn(picture, window_.get(), wheel->viewport());
                // -1 means that no dark pixel has been found yet.
                int top = -1;
                int bottom = -1;
                for (int y = area.top(); y <= area.bottom(); ++y) {
                    for (int x = area.left(); x <= area.right(); ++x) {
                        // A grey value under 60 takes the black title and leaves out the grey ones
                        // above and below it. One such pixel is enough for a line, hence the
                        // break. The first line found stays in top, while bottom moves on to the
                        // last one.
                        if (qGray(picture.pixel(x, y)) < 60) {
                            top = top < 0 ? y : top;
                            bottom = y;
                            break;
                        }
                    }
                }
                // Without this check a wheel with no black text would be measured from -1 to -1
                // and reported as badly centred.
                QVERIFY2(top >= 0, qPrintable(where + QStringLiteral(": no black text")));
                // The middle lies between the first and last pixel lines. An area from 100 with a
                // height of 200 ends at 299, so its middle is 199.5. Ink from 190 to 208 has its
                // middle at 199 and passes, being half a pixel away.
                const double middle = area.top() + (area.height() - 1) / 2.0;
                QVERIFY2(std::abs((top + bottom) / 2.0 - middle) <= 2,
                         qPrintable(where + QStringLiteral(": text from %1 to %2, the middle at %3").arg(top).arg(bottom).arg(middle)));
            }
        }
    }

    void aFailedLoadShowsNoOtherDaysReceipts_data() { addFailureRows(); }
    void aFailedLoadShowsNoOtherDaysReceipts()
    {
        QFETCH(Reply, failure);
        // A good load comes first, so there are four rows that the failed one has to remove. Left
        // in place, they would stand under the date of another day.
        showDay(Reply::json(200, listReply(dayRows())));
        QCOMPARE(screen_->tableView->rowCount(), 4);
        server_->on("GET", odataPath + "Receipts", failure);
        screen_->datePicker->setDate(QDate(2026, 12, 12));
        // The load is called directly, without the wheels and their timer.
        screen_->loadReceipt();
        settle();
        QCOMPARE(screen_->tableView->rowCount(), 0);
        // The total is computed again over no rows, so it has the computed form 0.00€ and not the
        // placeholder.
        QCOMPARE(screen_->lfEconomicTotal->text(), QStringLiteral("Economic total 0.00€"));
        QCOMPARE(alerts().last().title, QStringLiteral("No network connection!"));
    }

    void customerModeShowsTheLoadedReceiptsWithTheirDates()
    {
        auto reply = decodeRecord<ReceiptsResponse>(QJsonDocument::fromJson(listReply(dayRows())).object());
        // In this mode the screen takes the receipts from the shared state, so they must be there
        // before it is shown. isLoadReceiptsAvailable set to false keeps it from asking for a day.
        StateController::shared()._receiptView = *reply->value;
        screen_ = make<ReceiptViewController>(QStringLiteral("receiptViewController"));
        screen_->setProperty("isLoadReceiptsAvailable", false);
        showScreen(screen_);
        QCOMPARE(requestsTo(odataPath + "Receipts").size(), 0);
        QVERIFY(screen_->tfReceiptDate->isHidden());
        QCOMPARE(screen_->tableView->rowCount(), 4);
        // Positions 3 and 4 are the first and last name in day mode. Here the customer is the same
        // for the whole list, so the first of them shows the receipt's day and the second stays
        // blank.
        QCOMPARE(rowTexts(0).mid(3, 2), (QStringList{"13/12/2026", ""}));
        QCOMPARE(screen_->lfEconomicTotal->text(), QStringLiteral("Economic total 1,214.50€"));
        QCOMPARE(screen_->lfFinanciarTotal->text(), QStringLiteral("Financial total 50.00€"));
    }

    void pictures_data() { addLanguageRows(); }
    void pictures()
    {
        QFETCH(QString, language);
        // Set before the screen is built, so that its labels are made and measured in this
        // language.
        Localization::setLanguage(language);
        showDay(Reply::json(200, listReply(dayRows())));
        const QImage picture = grabToImage(window_.get(), QStringLiteral("documents-receipts-") + language);
        ReceiptCustomCell* financial = screen_->cellAt(2);
        ReceiptCustomCell* economic = screen_->cellAt(0);
        // The rows take the colours of their totals.
        QVERIFY(isNear(colourIn(picture, window_.get(), economic, QPoint(4, 4)), ReceiptViewController::economicColour()));
        QVERIFY(isNear(colourIn(picture, window_.get(), financial, QPoint(4, 4)),
                       ReceiptViewController::financialColour()));
        // A label narrower than its size hint would cut its text. The check runs in each language
        // because the texts differ in length.
        QVERIFY(economic->lfReceiptNumber->width() >= economic->lfReceiptNumber->sizeHint().width());
        QVERIFY(screen_->lfEconomicTotal->width() >= screen_->lfEconomicTotal->sizeHint().width());
    }
};

BREVAN_TEST(ReceiptsOfDayTests)

#include "ReceiptsOfDayTests.moc"
