// Pictures of the report screens in English and Italian: the menu, the charts with both pies,
// the commissions, the day-close list, a new close with a difference and a saved close. Each
// picture is checked for what a broken screen would lack.
#include "ReportsTestSupport.h"
#include "TestRegistry.h"

#include "reports/CommissionViewController.h"
#include "reports/FiscalDayClosesViewController.h"
#include "reports/ReportChartsViewController.h"
#include "reports/ReportViewController.h"

#include <QChartView>
#include <QPlainTextEdit>
#include <QTableWidget>

using namespace reports_testing;

namespace {

QByteArray familyRows()
{
    QJsonArray rows;
    const QList<QPair<int, QString>> names{{3, "Frames"}, {7, "Lenses"}, {9, "Solutions"}, {11, "Cases"}, {12, "Sunglasses"}, {13, "Straps"}};
    for (int year : {2025, 2026}) {
        double value = year == 2026 ? 900 : 700;
        for (const auto& [id, name] : names) {
            rows.append(QJsonObject{{"CreateTime", year}, {"ProductFamilyId", id}, {"ProductFamilyName", name},
                                    {"SalesNetValue", QString::number(value)}});
            value *= 0.6;
        }
    }
    return listReply(rows);
}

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

QJsonArray dayMovements()
{
    return QJsonArray{movementJson("CC_APERTURAFONDOCASSA", 150), movementJson("CC_VERSAMENTO", 40),
                      movementJson("CC_PRELIEVO", -60),          movementJson("CC_SPESE", -12.5),
                      movementJson("CC_VENDITACAPARRA", 80),     movementJson("CC_VENDITAPRODOTTI", 310, "CC05")};
}

QJsonArray dayVats(bool saved)
{
    const auto kept = [saved](double value) { return saved ? std::optional<double>(value) : std::nullopt; };
    return QJsonArray{vatJson("V0", "IVA 22%", 845.4, 845.4, kept(845.4)), vatJson("V1", "IVA 10%", 120, 120, kept(119)),
                      vatJson("V2", "IVA 4%", 36, 36, kept(36)), vatJson("N0", "IVA 22%", 45, 45, kept(45))};
}

}

class ReportPicturesTests : public ReportsTestBase
{
    Q_OBJECT

    void useLanguage(const QString& language)
    {
        Localization::setLanguage(language);
        // Amounts in the language's own number format, as a store there sees them.
        QLocale::setDefault(QLocale(language == QLatin1String("it") ? QStringLiteral("it_IT") : QStringLiteral("en_US")));
    }

private Q_SLOTS:
    void initTestCase() { registerReportTestScreens(); }
    void init() { setUpReports(); }
    void cleanup()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        tearDownReports();
    }

    void menuAndCharts_data() { addLanguageRows(); }
    void menuAndCharts()
    {
        QFETCH(QString, language);
        useLanguage(language);
        server_->on("GET", odataPath + "WSSalesView", Reply::json(200, monthRows()));
        server_->on("GET", odataPath + "WSFamilySalesView", Reply::json(200, familyRows()));
        auto* menu = make<ReportViewController>(QStringLiteral("reportViewController"));
        showScreen(menu);
        const QImage menuPicture = grabToImage(window_.get(), QStringLiteral("reports-menu-") + language);
        QCOMPARE(menu->tableView->rowCount(), 5);
        QVERIFY(menu->tableView->rowHeight(0) >= 44);
        QVERIFY(colourCount(menuPicture, areaIn(menuPicture, window_.get(), menu->tableView)) > 2);

        menu->selectRow(2);
        settle();
        auto* charts = qobject_cast<ReportChartsViewController*>(topScreen());
        QVERIFY(charts);
        // Past the drawing's animation.
        QTest::qWait(2200);
        const QImage picture = grabToImage(window_.get(), QStringLiteral("reports-charts-") + language);
        for (QChartView* pie : {charts->currentYearPieChart.data(), charts->previousYearPieChart.data()}) {
            const QRect area = areaIn(picture, window_.get(), pie);
            QVERIFY(!area.isEmpty());
            // The "Others" slice's green is drawn on both pies.
            QVERIFY(countNear(picture, area, QColor(0, 255, 0), 20) > 100);
        }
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
        for (int day = 13; day >= 7; --day)
            days.append(QJsonObject{{"StoreId", 12}, {"Day", QStringLiteral("2026-12-%1T00:00:00").arg(day, 2, 10, QLatin1Char('0'))},
                                    {"SalesAmount", QString::number(1200 + day * 37.5)},
                                    {"OrdersAmount", QString::number(day * 20)}});
        server_->on("GET", odataPath + "WSCommissionsView", Reply::json(200, listReply(days)));
        auto* commissions = make<CommissionViewController>(QStringLiteral("commissionViewController"));
        showScreen(commissions);
        const QImage picture = grabToImage(window_.get(), QStringLiteral("reports-commissions-") + language);
        QCOMPARE(commissions->tableView->rowCount(), 8);
        QVERIFY(!areaIn(picture, window_.get(), commissions->lfHeader).isEmpty());

        QJsonArray closes;
        for (int day = 12; day >= 6; --day)
            closes.append(QJsonObject{{"FiscalDayCloseId", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                      {"Day", QStringLiteral("2026-12-%1T19:0%2:00").arg(day, 2, 10, QLatin1Char('0')).arg(day % 10)},
                                      {"User", "Giulia Conti"}});
        server_->on("GET", dayClosesListPath, Reply::json(200, listReply(closes)));
        auto* list = Storyboard::instantiate<FiscalDayClosesViewController>(QStringLiteral("Second"),
                                                                            QStringLiteral("fiscalDayClosesViewController"));
        navigation_->pushViewController(list, false);
        settle();
        const QImage closesPicture = grabToImage(window_.get(), QStringLiteral("reports-day-closes-") + language);
        QCOMPARE(list->tableView->rowCount(), 7);
        // The rows' text starts where every list's does, under the dates.
        const QRect firstRow = list->tableView->visualRect(list->tableView->model()->index(0, 0))
                                   .translated(list->tableView->viewport()->mapTo(window_.get(), QPoint(0, 0)));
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
        auto* close = showDayClose();
        QVERIFY(printer_->answerCounter(0, 845.4));
        QVERIFY(printer_->answerCounter(1, 118));
        QVERIFY(printer_->answerCounter(2, 36));
        close->btCashDrawerValue->click();
        QVERIFY(alerts().fillTextField(0, QStringLiteral("842.4")));
        QVERIFY(alerts().tap(localized(QStringLiteral("Apply"))));
        close->tvNotes->setPlainText(language == QLatin1String("it") ? QStringLiteral("Resto sbagliato a un cliente")
                                                                     : QStringLiteral("Wrong change given to a customer"));
        window_->resize(1024, 1100);
        settle();
        const QImage picture = grabToImage(window_.get(), QStringLiteral("reports-new-close-") + language);
        QVERIFY(close->tvNotes->isVisible());
        QVERIFY(countNear(picture, areaIn(picture, window_.get(), close->lfDifference), QColor(Qt::red), 60) > 10);
        QVERIFY(countNear(picture, areaIn(picture, window_.get(), close->btCashDrawerValue), QColor(Qt::yellow), 10) > 200);
        QVERIFY(close->btCashDrawerValue->height() >= 44);

        server_->on("GET", storeDayClosesPath,
                    Reply::json(200, dayCloseReply(dayMovements(), dayVats(true), savedCloseGuid)));
        auto* saved = Storyboard::instantiate<FiscalDayClosesDetailViewController>(
            QStringLiteral("Second"), QStringLiteral("fiscalDayClosesDetailViewController"));
        saved->fiscalDayCloseId = QUuid::fromString(savedCloseGuid);
        navigation_->pushViewController(saved, false);
        settle();
        const QImage savedPicture = grabToImage(window_.get(), QStringLiteral("reports-saved-close-") + language);
        QVERIFY(countNear(savedPicture, areaIn(savedPicture, window_.get(), saved->lfV_2[1]), QColor(Qt::red), 60) > 10);
        QCOMPARE(countNear(savedPicture, areaIn(savedPicture, window_.get(), saved->btCashDrawerValue), QColor(Qt::yellow), 10), 0);
    }
};

BREVAN_TEST(ReportPicturesTests)

#include "ReportPicturesTests.moc"
