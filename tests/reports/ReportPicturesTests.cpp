// Pictures of the report screens in English and Italian: the menu, the charts with both pies,
// the commissions, the day-close list, a new close with a difference and a saved close, a saved
// close of several advances, gift cards and differences, a close with sales still pending or
// given up (a work order's advance among them) and the alerts it may show. Each picture is
// checked for what a broken screen would lack.
#include "ReportsTestSupport.h"
#include "TestRegistry.h"

#include "records/Formatting.h"
#include "reports/CommissionViewController.h"
#include "reports/FiscalDayClosesViewController.h"
#include "reports/ReportChartsViewController.h"
#include "reports/ReportViewController.h"
#include "sale/CartSnapshot.h"
#include "sale/ShoppingCart.h"
#include "ui/ScreenHelpers.h"

#include <QChartView>
#include <QFile>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableWidget>

using namespace reports_testing;

namespace {

// Six families for each of two years, with steadily shrinking amounts. menuAndCharts looks for an
// "Others" slice on both pies, so both years need a tail of small families.
QByteArray familyRows()
{
    QJsonArray rows;
    const QList<QPair<int, QString>> names{{3, "Frames"}, {7, "Lenses"}, {9, "Solutions"}, {11, "Cases"}, {12, "Sunglasses"}, {13, "Straps"}};
    for (int year : {2025, 2026}) {
        // Starts afresh for each year, which gives the two pies the same proportions at different
        // sizes.
        double value = year == 2026 ? 900 : 700;
        for (const auto& [id, name] : names) {
            rows.append(QJsonObject{{"CreateTime", year}, {"ProductFamilyId", id}, {"ProductFamilyName", name},
                                    {"SalesNetValue", QString::number(value)}});
            // Each family takes 60% of the one before: for 2026 that is 900, 540, 324, 194.4,
            // 116.64 and 69.984.
            value *= 0.6;
        }
    }
    return listReply(rows);
}

// Two full years, month by month. 2026 lies above 2025 in each month, from 4810 against 4250 in
// January to 8220 against 7000 in December, so the two areas overlap along the whole chart, which
// the check on the blended colour relies on.
QByteArray monthRows()
{
    QJsonArray rows;
    for (int month = 1; month <= 12; ++month) {
        rows.append(QJsonObject{{"Year", 2025}, {"Month", month}, {"Total", QString::number(4000 + month * 250)}});
        if (month <= 12)
            rows.append(QJsonObject{{"Year", 2026}, {"Month", month}, {"Total", QString::number(4500 + month * 310)}});
    }
    return listReply(rows);
}

// The movements of an ordinary day, shared by several closes. The withdrawal and the expense carry
// their minus sign in the amount itself, unlike the shortfalls in
// aCloseOfSeveralMovementsOfACause, which are given as positive numbers.
QJsonArray dayMovements()
{
    return QJsonArray{movementJson("CC_APERTURAFONDOCASSA", 150), movementJson("CC_VERSAMENTO", 40),
                      movementJson("CC_PRELIEVO", -60),          movementJson("CC_SPESE", -12.5),
                      movementJson("CC_VENDITACAPARRA", 80),     movementJson("CC_VENDITAPRODOTTI", 310, "CC05")};
}

// The VAT rows of the same day, for a close still open or one already saved. Groups V0 to V2 and
// N0 are listed and no others; aCloseWithSalesPending depends on V3 being absent.
QJsonArray dayVats(bool saved)
{
    // Gives a kept value for a saved close and an empty optional for an open one, so one list
    // serves both.
    const auto kept = [saved](double value) { return saved ? std::optional<double>(value) : std::nullopt; };
    // In a saved close V1 was kept as 119 against 120 from the back office. This gap of 1 is what
    // turns its row red in dayCloses; the other groups agree.
    return QJsonArray{vatJson("V0", "IVA 22%", 845.4, 845.4, kept(845.4)), vatJson("V1", "IVA 10%", 120, 120, kept(119)),
                      vatJson("V2", "IVA 4%", 36, 36, kept(36)), vatJson("N0", "IVA 22%", 45, 45, kept(45))};
}

}

// Each test runs once per language: it sets the language, gives the server its replies, shows the
// screen, grabs a picture and then measures widgets or counts pixels inside them. Most alerts are
// answered through alerts(), but aCloseWithSalesPending puts the standard presenter to work and so
// needs shownButtons, shownMessage and tapShown, which read the alert cards drawn on the window.
// The helpers that use QVERIFY return just from themselves when a check fails.
class ReportPicturesTests : public ReportsTestBase
{
    Q_OBJECT

    // Each of the ten sales and returns rows shows its name whole, in line with the others,
    // whether its group had takings or not.
    static void checkEveryGroupRowNamed(const FiscalDayClosesDetailViewController* close)
    {
        // A failed check leaves this helper and not the test that called it, so a caller with more
        // work to do must ask QTest::currentTestFailed() afterwards.
        for (int group = 0; group < FiscalDayClosesDetailViewController::kVatGroups; ++group) {
            for (const QLabel* name : {close->lfV[group].data(), close->lfN[group].data()}) {
                QVERIFY2(!name->text().isEmpty(), qPrintable(name->objectName()));
                // A label narrower than its size hint would cut its text.
                QVERIFY2(name->width() >= name->sizeHint().width(), qPrintable(name->objectName()));
                // Sales and returns names alike are held against the first sales name, so both
                // halves must share one left edge.
                QCOMPARE(name->x(), close->lfV[0]->x());
            }
        }
    }

    // The buttons of the alert on the window now, as the standard presenter draws them.
    QStringList shownButtons() const
    {
        // Stays empty when no alert is visible, which the tests also use to wait for an alert to
        // go away. The titles come in the order of the buttons in the card, and the callers
        // compare that order.
        QStringList titles;
        for (QWidget* card : window_->findChildren<QWidget*>(QStringLiteral("alertCard"))) {
            // A card can be on the window and hidden; its buttons must not count as shown.
            if (!card->isVisible())
                continue;
            for (QPushButton* button : card->findChildren<QPushButton*>(QStringLiteral("alertButton")))
                titles << button->text();
        }
        return titles;
    }
    // The message of the alert on the window now.
    QString shownMessage() const
    {
        for (QWidget* card : window_->findChildren<QWidget*>(QStringLiteral("alertCard"))) {
            // The card must be visible and hold a message label; the first such card gives the
            // text.
            if (const auto* message = card->findChild<QLabel*>(QStringLiteral("alertMessage")); card->isVisible() && message)
                return message->text();
        }
        // With no alert shown the text is empty, so a search in it finds nothing and the caller's
        // check fails.
        return {};
    }
    // Presses the button with this title on a visible alert and reports whether there was one.
    // Callers wrap it in QVERIFY, so a missing or differently named button fails the test instead
    // of being passed over.
    bool tapShown(const QString& title)
    {
        for (QWidget* card : window_->findChildren<QWidget*>(QStringLiteral("alertCard"))) {
            for (QPushButton* button : card->findChildren<QPushButton*>(QStringLiteral("alertButton"))) {
                if (card->isVisible() && button->text() == title) {
                    button->click();
                    // Leaves at once, because the click may take the alert away and the lists
                    // being walked here would then hold stale pointers.
                    return true;
                }
            }
        }
        return false;
    }
    // The shown alert drawn whole: its message as tall as its wrapped lines need, each button's
    // title as wide as it needs.
    void checkAlertDrawnWhole()
    {
        // Stays null when no card is visible, so the check after the loop fails rather than
        // passing with nothing measured.
        QLabel* message = nullptr;
        for (QWidget* card : window_->findChildren<QWidget*>(QStringLiteral("alertCard"))) {
            if (!card->isVisible())
                continue;
            message = card->findChild<QLabel*>(QStringLiteral("alertMessage"));
            for (QPushButton* button : card->findChildren<QPushButton*>(QStringLiteral("alertButton")))
                QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
        }
        QVERIFY(message);
        // heightForWidth gives the height the wrapped text needs at the label's present width. A
        // lower label would lose its last lines, and the failure text gives both heights.
        QVERIFY2(message->height() >= message->heightForWidth(message->width()),
                 qPrintable(QStringLiteral("%1 < %2").arg(message->height()).arg(message->heightForWidth(message->width()))));
        // The label's geometry is in its parent's coordinates, so the parent's height is the limit
        // for its bottom edge.
        QVERIFY(message->geometry().bottom() <= message->parentWidget()->height());
    }

    void useLanguage(const QString& language)
    {
        // Sets the language of the texts; the number format is a separate setting, changed below,
        // and both must match for a picture to look like one from a store there.
        Localization::setLanguage(language);
        // Amounts in the language's own number format, as a store there sees them.
        QLocale::setDefault(QLocale(language == QLatin1String("it") ? QStringLiteral("it_IT") : QStringLiteral("en_US")));
    }

private Q_SLOTS:
    void initTestCase() { registerReportTestScreens(); }
    void init() { setUpReports(); }
    void cleanup()
    {
        // The default QLocale belongs to the whole process, so an Italian row would leave its
        // decimal comma to whatever runs next. It is put back before the shared teardown.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        tearDownReports();
    }

    // Supplies the language column that the test fetches; Qt Test pairs the two functions by the
    // _data suffix. The other tests here do the same.
    void menuAndCharts_data() { addLanguageRows(); }
    void menuAndCharts()
    {
        QFETCH(QString, language);
        useLanguage(language);
        server_->on("GET", odataPath + "WSSalesView", Reply::json(200, monthRows()));
        server_->on("GET", odataPath + "WSFamilySalesView", Reply::json(200, familyRows()));
        auto* menu = make<ReportViewController>(QStringLiteral("reportViewController"));
        showScreen(menu);
        // Taken before the checks, here and below, so that a failed check does not prevent the
        // picture.
        const QImage menuPicture = grabToImage(window_.get(), QStringLiteral("reports-menu-") + language);
        QCOMPARE(menu->tableView->rowCount(), 5);
        QVERIFY(menu->tableView->rowHeight(0) >= 44);
        // A blank table shows a colour or two; drawn text adds more.
        QVERIFY(colourCount(menuPicture, areaIn(menuPicture, window_.get(), menu->tableView)) > 2);

        // Row 2 is the charts. Their two replies were registered before the menu was shown, so
        // they are ready when the charts ask for them.
        menu->selectRow(2);
        settle();
        auto* charts = qobject_cast<ReportChartsViewController*>(topScreen());
        QVERIFY(charts);
        // Past the drawing's animation.
        QTest::qWait(2200);
        const QImage picture = grabToImage(window_.get(), QStringLiteral("reports-charts-") + language);
        for (QChartView* pie : {charts->currentYearPieChart.data(), charts->previousYearPieChart.data()}) {
            const QRect area = areaIn(picture, window_.get(), pie);
            // Checked apart from the colour, so that a pie without any area is told from one drawn
            // without its slice.
            QVERIFY(!area.isEmpty());
            // The "Others" slice's green is drawn on both pies.
            QVERIFY(countNear(picture, area, QColor(0, 255, 0), 20) > 100);
        }
        // The chart is searched for the blended colour, which appears where the two years overlap.
        // The limit of 1000 pixels asks for a real area and not just a blended edge.
        const QRect line = areaIn(picture, window_.get(), charts->lineChart);
        // Last year's red under this year's green, both half transparent.
        QVERIFY(countNear(picture, line, QColor(125, 190, 65), 30) > 1000);
    }

    void commissionsAndCloses_data() { addLanguageRows(); }
    void commissionsAndCloses()
    {
        QFETCH(QString, language);
        useLanguage(language);
        QJsonArray days;
        // Seven days, from the 13th down to the 7th. None adds up to zero, so none is left out:
        // the 13th has 1200 + 13 * 37.5 = 1687.50 in sales and 260 in orders.
        for (int day = 13; day >= 7; --day)
            days.append(QJsonObject{{"StoreId", 12}, {"Day", QStringLiteral("2026-12-%1T00:00:00").arg(day, 2, 10, QLatin1Char('0'))},
                                    {"SalesAmount", QString::number(1200 + day * 37.5)},
                                    {"OrdersAmount", QString::number(day * 20)}});
        server_->on("GET", odataPath + "WSCommissionsView", Reply::json(200, listReply(days)));
        auto* commissions = make<CommissionViewController>(QStringLiteral("commissionViewController"));
        showScreen(commissions);
        const QImage picture = grabToImage(window_.get(), QStringLiteral("reports-commissions-") + language);
        // Seven days and the header row.
        QCOMPARE(commissions->tableView->rowCount(), 8);
        QVERIFY(!areaIn(picture, window_.get(), commissions->lfHeader).isEmpty());

        QJsonArray closes;
        // Seven closes, from the 12th down to the 6th. The minute is the day's last digit, so the
        // 12th closes at 19:02 and the 6th at 19:06. The ids can be random because no row is
        // opened here.
        for (int day = 12; day >= 6; --day)
            closes.append(QJsonObject{{"FiscalDayCloseId", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                      {"Day", QStringLiteral("2026-12-%1T19:0%2:00").arg(day, 2, 10, QLatin1Char('0')).arg(day % 10)},
                                      {"User", "Giulia Conti"}});
        server_->on("GET", dayClosesListPath, Reply::json(200, listReply(closes)));
        auto* list = Storyboard::instantiate<FiscalDayClosesViewController>(QStringLiteral("Second"),
                                                                            QStringLiteral("fiscalDayClosesViewController"));
        // Pushed on top of the commissions in the same navigation stack, so the window shows the
        // list once settle() has run.
        navigation_->pushViewController(list, false);
        settle();
        const QImage closesPicture = grabToImage(window_.get(), QStringLiteral("reports-day-closes-") + language);
        QCOMPARE(list->tableView->rowCount(), 7);
        // The rows' text starts where every list's does, under the dates.
        const QRect firstRow = list->tableView->visualRect(list->tableView->model()->index(0, 0))
                                   .translated(list->tableView->viewport()->mapTo(window_.get(), QPoint(0, 0)));
        // Moves the row's left edge to x = 0 of the window, so the search for the text colour
        // starts at the window's edge and the result is a distance from it.
        const int textStart = inkStart(closesPicture, firstRow.adjusted(-firstRow.left(), 0, 0, 0), QColor(0x1c, 0x1c, 0x1e));
        QVERIFY2(textStart >= 16 && textStart <= 18, qPrintable(QString::number(textStart)));
    }

    void dayCloses_data() { addLanguageRows(); }
    void dayCloses()
    {
        QFETCH(QString, language);
        useLanguage(language);
        usePrinter();
        server_->on("GET", storeDayClosesPath, Reply::json(200, dayCloseReply(dayMovements(), dayVats(false))));
        // Counters by VAT group. Group 1 holds 118 where the back office lists 120, so the new
        // close also has a VAT row that disagrees.
        printer_->counters = {{0, 845.4}, {1, 118}, {2, 36}};
        auto* close = showDayClose();
        // Enters the counted cash as the staff would: the button opens an alert with a text field,
        // which must be filled before Apply is tapped. The amount entered leaves a difference, and
        // that is what makes lfDifference red below.
        close->btCashDrawerValue->click();
        QVERIFY(alerts().fillTextField(0, QStringLiteral("842.4")));
        QVERIFY(alerts().tap(localized(QStringLiteral("Apply"))));
        close->tvNotes->setPlainText(language == QLatin1String("it") ? QStringLiteral("Resto sbagliato a un cliente")
                                                                     : QStringLiteral("Wrong change given to a customer"));
        // Makes the window tall enough for the lower part of the close. settle() then lets the
        // layout follow before the picture is taken.
        window_->resize(1024, 1100);
        settle();
        const QImage picture = grabToImage(window_.get(), QStringLiteral("reports-new-close-") + language);
        QVERIFY(close->tvNotes->isVisible());
        // Red text has few pixels of pure red, since its edges blend into the background; hence
        // the wide tolerance of 60 and the low count of 10.
        QVERIFY(countNear(picture, areaIn(picture, window_.get(), close->lfDifference), QColor(Qt::red), 60) > 10);
        // The button's yellow is a flat fill, so a tolerance of 10 is enough and far more pixels
        // are expected than for text.
        QVERIFY(countNear(picture, areaIn(picture, window_.get(), close->btCashDrawerValue), QColor(Qt::yellow), 10) > 200);
        QVERIFY(close->btCashDrawerValue->height() >= 44);
        checkEveryGroupRowNamed(close);
        // checkEveryGroupRowNamed returns here even after a failure; without this stop the test
        // would go on to the saved close.
        if (QTest::currentTestFailed())
            return;

        // Replaces the open day's reply on the same path. The new close has already loaded by now,
        // and the saved one has not yet been pushed.
        server_->on("GET", storeDayClosesPath,
                    Reply::json(200, dayCloseReply(dayMovements(), dayVats(true), savedCloseGuid)));
        auto* saved = Storyboard::instantiate<FiscalDayClosesDetailViewController>(
            QStringLiteral("Second"), QStringLiteral("fiscalDayClosesDetailViewController"));
        // Set before the push, because the id decides whether the screen loads a saved close or
        // starts a new one.
        saved->fiscalDayCloseId = QUuid::fromString(savedCloseGuid);
        navigation_->pushViewController(saved, false);
        settle();
        const QImage savedPicture = grabToImage(window_.get(), QStringLiteral("reports-saved-close-") + language);
        // Group 1 was kept as 119 against 120, so its figure must be red.
        QVERIFY(countNear(savedPicture, areaIn(savedPicture, window_.get(), saved->lfV_2[1]), QColor(Qt::red), 60) > 10);
        // The drawer button has no yellow at all here, unlike in the new close, where the cash can
        // still be entered.
        QCOMPARE(countNear(savedPicture, areaIn(savedPicture, window_.get(), saved->btCashDrawerValue), QColor(Qt::yellow), 10), 0);
        checkEveryGroupRowNamed(saved);
        if (QTest::currentTestFailed())
            return;
    }

    // A saved close of a day with two advances, two gift cards and two shortfalls, each with its
    // reason: the rows read the day's totals, whole, and the reasons both, each on its line.
    void aCloseOfSeveralMovementsOfACause_data() { addLanguageRows(); }
    void aCloseOfSeveralMovementsOfACause()
    {
        QFETCH(QString, language);
        useLanguage(language);
        const bool italian = language == QLatin1String("it");
        // The reasons are what staff would have typed, so they are spelled out for each language
        // here and not looked up among the app's texts.
        const QString wrongChange = italian ? QStringLiteral("Resto sbagliato a un cliente")
                                            : QStringLiteral("Wrong change given to a customer");
        const QString coin = italian ? QStringLiteral("Una moneta finita sotto il cassetto")
                                     : QStringLiteral("A coin fell under the drawer");
        // Movements with the same cause are kept apart on purpose, so a sum that joined neighbours
        // alone would come out wrong. The shortfalls are positive numbers whose cause makes them
        // negative.
        const QJsonArray movements{movementJson("CC_APERTURAFONDOCASSA", 150),
                                   movementJson("CC_VENDITACAPARRA", 100),
                                   movementJson("CC_VENDITAGIFTCARD", 50),
                                   movementJson("CC_DIFFERENZENEGATIVE", 5, {}, wrongChange),
                                   movementJson("CC_VENDITACAPARRA", 60),
                                   movementJson("CC_VENDITAGIFTCARD", 30),
                                   movementJson("CC_DIFFERENZENEGATIVE", 2.5, {}, coin),
                                   movementJson("CC_VENDITAPRODOTTI", 310, "CC05")};
        server_->on("GET", storeDayClosesPath, Reply::json(200, dayCloseReply(movements, dayVats(true), savedCloseGuid)));
        auto* close = showDayClose(QUuid::fromString(savedCloseGuid));
        QVERIFY(close);
        // Tall enough for the whole close, the reasons' box included.
        window_->resize(1024, 1180);
        settle();
        const QImage picture = grabToImage(window_.get(), QStringLiteral("reports-close-several-advances-") + language);
        const QString euro = QStringLiteral(" €");
        // Both advances: 100 + 60 = 160. The gift cards below are 50 + 30 = 80. formatAmount
        // follows the language set above, so the same check fits both rows.
        QCOMPARE(close->lfAdvReceived_1->text(), formatAmount(160) + euro);
        QCOMPARE(close->lfGiftCardSales_1->text(), formatAmount(80) + euro);
        // The shortfalls 5 and 2.5 add up to 7.5 and are shown with a minus sign. This label has
        // no blank before the euro sign, unlike the two above.
        QCOMPARE(close->lfDifference->text(), formatAmount(-7.5) + QStringLiteral("€"));
        for (const QLabel* row : {close->lfCashFund.data(), close->lfAdvReceived_1.data(), close->lfGiftCardSales_1.data(),
                                  close->lfDifference.data()}) {
            // Wide enough for the whole amount, and in the next check really painted.
            QVERIFY2(row->width() >= row->sizeHint().width(), qPrintable(row->objectName()));
            QVERIFY(colourCount(picture, areaIn(picture, window_.get(), row)) > 2);
        }
        // Equal right edges keep the amounts in one column.
        QCOMPARE(close->lfAdvReceived_1->geometry().right(), close->lfCashFund->geometry().right());
        // The reasons stand in the order of the movements, one to a line.
        QCOMPARE(close->tvNotes->toPlainText(), wrongChange + QLatin1Char('\n') + coin);
        // Both reasons in sight, without scrolling the notes.
        QVERIFY(close->tvNotes->isVisible());
        // A scroll bar whose maximum is 0 has nothing left to scroll, so both lines fit in the
        // box.
        QCOMPARE(close->tvNotes->verticalScrollBar()->maximum(), 0);
    }

    // A sale of the day the printer counted and the back office has not saved (VAT group 3,
    // which the back office does not list) and a delivery still pending: the close shows that
    // group red with what the printer counted, and Save names both sales, then those given up
    // today (each by its document: a receipt, an advance slip as it is headed, a gift voucher by
    // its code, a multi-use voucher's receipt; one paid yesterday with its day). Then the alerts
    // of a close and of a Z report that cannot be kept on the device.
    void aCloseWithSalesPending_data() { addLanguageRows(); }
    void aCloseWithSalesPending()
    {
        QFETCH(QString, language);
        useLanguage(language);
        // Has to be a named object that lives to the end of the test: a temporary would be gone
        // after this line, and the later alerts must be drawn on the window for shownButtons and
        // tapShown to find them.
        const StandardPresenterInUse presenter;
        usePrinter();
        // The first three groups agree with dayVats(false). Group 3 has 188.9 on the printer and
        // no row from the back office, which is the difference the close must show.
        printer_->counters = {{0, 845.4}, {1, 120}, {2, 36}, {3, 188.9}};
        // The pending cart is worth 188.9, the same amount the printer holds for group 3.
        ShoppingCart cart;
        cart.netValue = 188.9;
        cartsnapshot::SaleFacts facts;
        facts.transactionNumber = 17;
        const PendingSalesJournal::Entry sale{.id = PendingSalesJournal::newId(), .kind = PendingSalesJournal::kindCart,
                                              .paidAt = QDateTime(documentsNow.date(), QTime(16, 20)), .sendDays = {},
                                              .receiptNumbersRecorded = true, .record = {},
                                              .cart = cartsnapshot::write(cart, std::nullopt, std::nullopt),
                                              .sale = cartsnapshot::writeSale(facts)};
        // A delivery has no cart; its amount and transaction number stand directly in the sale
        // object.
        const PendingSalesJournal::Entry delivery{.id = PendingSalesJournal::newId(), .kind = QStringLiteral("workOrderDelivery"),
                                                  .paidAt = QDateTime(documentsNow.date(), QTime(15, 2)), .sendDays = {},
                                                  .receiptNumbersRecorded = false, .record = {}, .cart = {},
                                                  .sale = QJsonObject{{"amount", 1607.5}, {"transactionNumber", 1018}}};
        // Both entries are written before the close is shown, so that Save finds them in the
        // journal.
        QVERIFY(PendingSalesJournal::write(sale));
        QVERIFY(PendingSalesJournal::write(delivery));
        // A sale given up after its money was taken, and a refund given up after it paid out.
        const bool italian = language == QLatin1String("it");
        // The payment texts are stored ready made, with the amount inside, so the test writes them
        // in each language with its own decimal sign.
        const QString cash = italian ? QStringLiteral("Contanti") : QStringLiteral("Cash");
        // Paid in two ways, 62.96 in cash and 125.94 by card, 188.90 together. Its receipt number
        // 1233 is searched for in the question below.
        givenupsales::Sale given{.id = PendingSalesJournal::newId(), .paidAt = QDateTime(documentsNow.date(), QTime(11, 40)),
                                 .transactionNumber = 14, .refund = false, .document = givenupsales::Document::Receipt,
                                 .documentNumber = QStringLiteral("1233"), .receipt = {},
                                 .payments = {{cash + (italian ? " 62,96" : " 62.96"), givenupsales::Way::Cash},
                                              {(italian ? "Carta 125,94" : "Card 125.94") + QStringLiteral(" (STAN 000002)"),
                                               givenupsales::Way::Card}}};
        QVERIFY(givenupsales::note(given));
        // A work order's advance given up after its slip came out.
        given = {.id = PendingSalesJournal::newId(), .paidAt = QDateTime(documentsNow.date(), QTime(11, 52)), .transactionNumber = 1019,
                 .refund = false, .document = givenupsales::Document::AdvanceSlip, .documentNumber = QStringLiteral("1019"), .receipt = {},
                 .payments = {{cash + (italian ? " 40,00" : " 40.00"), givenupsales::Way::Cash}},
                 .orderSale = givenupsales::OrderSale::Advance, .orderNumber = 27};
        QVERIFY(givenupsales::note(given));
        // A gift voucher sold alone, and a multi-use voucher's sale, given up once printed.
        given = {.id = PendingSalesJournal::newId(), .paidAt = QDateTime(documentsNow.date(), QTime(12, 31)), .transactionNumber = 1020,
                 .refund = false, .document = givenupsales::Document::GiftVoucher, .documentNumber = QStringLiteral("GC50000123"),
                 .receipt = {}, .payments = {{cash + (italian ? " 50,00" : " 50.00"), givenupsales::Way::Cash}}};
        // Noted before the variable is used again. Each assignment builds a complete new Sale, and
        // fields it does not name return to their defaults, so the order fields of the advance do
        // not carry over to the vouchers.
        QVERIFY(givenupsales::note(given));
        given = {.id = PendingSalesJournal::newId(), .paidAt = QDateTime(documentsNow.date(), QTime(12, 48)), .transactionNumber = 1021,
                 .refund = false, .document = givenupsales::Document::VoucherReceipt, .documentNumber = QStringLiteral("1234"),
                 .receipt = {}, .payments = {{cash + (italian ? " 25,00" : " 25.00"), givenupsales::Way::Cash}}};
        QVERIFY(givenupsales::note(given));
        // A sale paid yesterday and given up at today's sign-in.
        const QDate yesterday = documentsNow.date().addDays(-1);
        // Paid yesterday at 18:55 but given up today at 09:02. It is the moment of giving up that
        // brings it into today's question, and the day of payment must then be spelled out.
        given = {.id = PendingSalesJournal::newId(), .paidAt = QDateTime(yesterday, QTime(18, 55)), .transactionNumber = 13,
                 .refund = false, .document = givenupsales::Document::Receipt, .documentNumber = QStringLiteral("1232"),
                 .receipt = {}, .payments = {{cash + (italian ? " 30,00" : " 30.00"), givenupsales::Way::Cash}},
                 .orderSale = givenupsales::OrderSale::None, .orderNumber = 0,
                 .givenUpAt = QDateTime(documentsNow.date(), QTime(9, 2))};
        QVERIFY(givenupsales::note(given));
        // The refund flag sends this one to the list of refunds, which comes after all the
        // given-up sales even though it was paid out before the vouchers were sold.
        given = {.id = PendingSalesJournal::newId(), .paidAt = QDateTime(documentsNow.date(), QTime(12, 5)), .transactionNumber = 15,
                 .refund = true, .document = givenupsales::Document::CreditNote, .documentNumber = QStringLiteral("1"), .receipt = {},
                 .payments = {{cash + (italian ? " 58,80" : " 58.80"), givenupsales::Way::Cash}}};
        QVERIFY(givenupsales::note(given));
        // Loading gives the day still open and saving answers with the same day as a saved close
        // with its id, so the two methods need separate replies on the same path.
        server_->on("GET", storeDayClosesPath, Reply::json(200, dayCloseReply(dayMovements(), dayVats(false))));
        server_->on("POST", storeDayClosesPath, Reply::json(200, dayCloseReply(dayMovements(), dayVats(true), savedCloseGuid)));
        auto* close = showDayClose();
        QVERIFY(close);
        window_->resize(1024, 1100);
        settle();
        const QImage picture = grabToImage(window_.get(), QStringLiteral("reports-close-sales-pending-") + language);
        // The back office has no figure for group 3 and the printer has 188.9, so the row must be
        // red.
        QVERIFY(countNear(picture, areaIn(picture, window_.get(), close->lfV_2[3]), QColor(Qt::red), 60) > 10);
        // The group's caption whole, in line with the listed groups' captions.
        QVERIFY(!close->lfV[3]->text().isEmpty());
        // This group has no listed name to show, so its caption is checked for width and position
        // as the listed ones are.
        QVERIFY(close->lfV[3]->width() >= close->lfV[3]->sizeHint().width());
        QCOMPARE(close->lfV[3]->x(), close->lfV[0]->x());
        QCOMPARE(close->lfV_2[3]->geometry().right(), close->lfV_2[0]->geometry().right());

        // Pending sales do not disable Save; they lead to a question when it is pressed.
        QVERIFY(close->save && close->save->isEnabled());
        close->save->trigger();
        // Tries again until the alert is on the window, then compares the titles in their order.
        QTRY_COMPARE(shownButtons(), (QStringList{localized("Cancel"), localized("CloseDayAnyway")}));
        grabToPng(window_.get(), QStringLiteral("reports-close-pending-question-") + language);
        checkAlertDrawnWhole();
        // The pending sales, then the given-up sale and the given-up refund, each in its own list.
        const QString asked = shownMessage();
        // The part of the translated text before %1 is its fixed beginning, so it finds the
        // heading in either language whatever was filled in. The next two headings are found in
        // the same way.
        const qsizetype pending = asked.indexOf(localized("DayClosePendingSales").section(QStringLiteral("%1"), 0, 0));
        const qsizetype givenUpSales = asked.indexOf(localized("DayCloseGivenUpSales").section(QStringLiteral("%1"), 0, 0));
        const qsizetype givenUpRefunds = asked.indexOf(localized("DayCloseGivenUpRefunds").section(QStringLiteral("%1"), 0, 0));
        // A heading that is missing gives -1. With the first at 0 or more and each later one
        // strictly greater, this one check proves both that all three are there and that they come
        // in this order.
        QVERIFY2(pending >= 0 && pending < givenUpSales && givenUpSales < givenUpRefunds, qPrintable(asked));
        // Receipt 1233 must lie between the two given-up headings, so it is listed as a sale and
        // not as a refund.
        QVERIFY2(asked.indexOf(QStringLiteral("1233")) > givenUpSales && asked.indexOf(QStringLiteral("1233")) < givenUpRefunds, qPrintable(asked));
        QVERIFY2(asked.indexOf(cash + (italian ? " 58,80" : " 58.80")) > givenUpRefunds, qPrintable(asked));
        // Order number 27 was stored with the advance, so the question names the order along with
        // the slip.
        const qsizetype advance = asked.indexOf(localized("GivenUpDayOrderAdvance").arg(27));
        QVERIFY2(advance > givenUpSales && advance < givenUpRefunds, qPrintable(asked));
        // Each given-up sale's document by what the staff find it by, in the close's language.
        const QStringList documents{
            localized("GivenUpDayAdvanceSlipNumbered").arg(givenupsales::advanceSlipNumberText(QStringLiteral("1019"))),
            localized("GivenUpDayGiftVoucherCode").arg(QStringLiteral("GC50000123")),
            localized("GivenUpDayVoucherReceipt").arg(QStringLiteral("1234")),
            localized("GivenUpDayPaidOn").arg(formatTextDate(yesterday), textLocale().toString(QTime(18, 55), QLocale::ShortFormat))};
        // All of these belong to sales, so each must fall between the sales heading and the
        // refunds heading. On failure the message gives the missing document and the whole
        // question.
        for (const QString& document : documents) {
            const qsizetype at = asked.indexOf(document);
            QVERIFY2(at > givenUpSales && at < givenUpRefunds, qPrintable(document + QLatin1Char('\n') + asked));
        }
        // Answering this question does not close the day yet; the usual Yes or No still follows.
        QVERIFY(tapShown(localized("CloseDayAnyway")));
        QTRY_COMPARE(shownButtons(), (QStringList{localized("Yes"), localized("No")}));

        // The close cannot be kept on the device: its folder's parent is a file.
        QTemporaryDir scratch;
        // An empty file in the place of a folder. Nothing can be created below it, so full/profile
        // here and full/z-reports later both fail, whatever rights the test runs with.
        QFile blocker(scratch.filePath(QStringLiteral("full")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Switched after the question has been built from the real journal and before Yes, which
        // is when the close has to be kept.
        PendingSalesJournal::setDirectory(scratch.filePath(QStringLiteral("full/profile")));
        QVERIFY(tapShown(localized("Yes")));
        settle();
        // A single OK: the staff are told, with nothing to choose.
        QTRY_COMPARE(shownButtons(), (QStringList{Util::kOkTitle}));
        grabToPng(window_.get(), QStringLiteral("reports-close-not-kept-") + language);
        checkAlertDrawnWhole();
        QVERIFY(tapShown(Util::kOkTitle));
        // Waits until the alert is gone, so that the next buttons seen belong to a new one.
        QTRY_VERIFY(shownButtons().isEmpty());

        // Kept, and saved; its Z report cannot be noted.
        PendingSalesJournal::setDirectory(profile_.path());
        // Now it is the Z report's folder that cannot be created, while the journal is back in a
        // folder that works.
        zreport::setDirectory(scratch.filePath(QStringLiteral("full/z-reports")));
        // After the attempt that could not be kept, Save has to become usable again; the wait
        // allows for that.
        QTRY_VERIFY(close->save->isEnabled());
        close->save->trigger();
        // The sales are still pending, so the second attempt goes through both questions again.
        QTRY_COMPARE(shownButtons(), (QStringList{localized("Cancel"), localized("CloseDayAnyway")}));
        QVERIFY(tapShown(localized("CloseDayAnyway")));
        QTRY_COMPARE(shownButtons(), (QStringList{localized("Yes"), localized("No")}));
        QVERIFY(tapShown(localized("Yes")));
        settle();
        // Unlike the close that was not kept, this failure offers another try.
        QTRY_COMPARE(shownButtons(), (QStringList{localized("Retry"), localized("Cancel")}));
        grabToPng(window_.get(), QStringLiteral("reports-z-report-not-noted-") + language);
        checkAlertDrawnWhole();
        // No Z report was printed. The note comes before the printing, so a report that cannot be
        // noted is not sent to the printer.
        QCOMPARE(printer_->zReportCount, 0);
        // Cancel ends the test with no alert left waiting for an answer.
        QVERIFY(tapShown(localized("Cancel")));
    }
};

BREVAN_TEST(ReportPicturesTests)

#include "ReportPicturesTests.moc"
