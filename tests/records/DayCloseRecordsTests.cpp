/*
 * Checks the records used when a store closes its day, along with the viewer of past closes and
 * the sales figures. Replies are decoded from JSON and compared field by field or encoded again,
 * while requests are built in code and judged by the keys they send. One test replaces the source
 * of Clock, which is shared state, so cleanup() puts it back after each test.
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "platform/Clock.h"
#include "records/DayCloseRecords.h"

#include <QJsonDocument>
#include <QTest>

using namespace records_testing;

class DayCloseRecordsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this even after a failed test. A reset at the end of the test body would be
    // skipped, because a failing QCOMPARE returns from the function at once.
    void cleanup()
    {
        Clock::setSource(nullptr);
    }

    void dayCloseReplyTravelsBothWays()
    {
        // "CreateTime" of a movement has no JSON form: read from the reply, never written.
        const QJsonObject reply = object(R"({
            "storeDayCloseId": "0A1B2C3D-4E5F-6789-ABCD-EF0123456789", "notes": "ok",
            "moneyMovements": [{"MoneyMovementId": "11111111-2222-3333-4444-555555555555", "StoreId": 3,
                "CashRegister": 1, "CauseAccountantKeyId": 4, "SourceAccountantKeyId": 5,
                "DestinationAccountantKeyId": 6, "PosPaymentTypeId": 1, "Amount": 12.345,
                "UserId": "66666666-7777-8888-9999-AAAAAAAAAAAA", "Notes": "fondo", "CauseCode": "FC",
                "PosPaymentTypeCode": "CASH", "Code": "M1", "MovementType": "IN"}],
            "vats": [{"StoreDayCloseVatId": "BBBBBBBB-CCCC-DDDD-EEEE-FFFFFFFFFFFF",
                "StoreDayCloseId": "0A1B2C3D-4E5F-6789-ABCD-EF0123456789", "StoreId": 3, "VatId": 1,
                "VatRate": 22, "Code": "V0", "Description": "IVA 22", "DocumentType": "S", "VatValue": 2.2,
                "ValueVatExcluded": 10.145, "ValueVatIncluded": 12.345, "PCValueVatIncluded": 0.5,
                "FPValueVatIncluded": 11.845}]})");
        QJsonObject withTime = reply;
        // Qt's JSON types are values, so the array and the movement are copies. Each has to be put
        // back into its parent for the added time to be part of the reply.
        QJsonArray movements = withTime.value(QLatin1String("moneyMovements")).toArray();
        QJsonObject movement = movements.at(0).toObject();
        movement.insert(QStringLiteral("CreateTime"), QStringLiteral("2026-03-02T18:00:00"));
        movements.replace(0, movement);
        withTime.insert(QStringLiteral("moneyMovements"), movements);

        auto close = decodeRecord<StoreDayClosesResponse>(withTime);
        // The time stays unset although this reply contains one, and so encoding gives back the
        // reply without that key.
        QVERIFY(!close->moneyMovements->at(0)->createTime);
        QCOMPARE(close->vats->at(0)->valueVatIncluded, 12.345); // plain number, not rounded
        QCOMPARE(toJSONObject(*close), reply);

        auto empty = decodeRecord<StoreDayClosesResponse>(QJsonObject());
        // Lists missing from the reply stay unset, which is distinct from being present and empty.
        QVERIFY(!empty->moneyMovements && !empty->vats);
    }

    void savedDayCloseCarriesOnlyWhatTheScreenFills()
    {
        auto request = StoreDayClosesRequest::init();
        // A request from init() has no identifier and therefore sends no key for it, unlike one
        // built by decoding, as checked at the end.
        QVERIFY(!request->storeDayCloseId);
        request->storeId = 3;
        request->cashRegister = 1;
        request->cashDifference = -0.5;
        request->notes = QStringLiteral("ok");
        request->vat0Value = 22.0;
        QStringList keys = toJSONObject(*request).keys();
        // All five VAT values are sent although only the first was set. The lower-case keys come
        // last because the sort is by character code.
        QCOMPARE(keys, QStringList({"CashDifference", "CashRegister", "Notes", "StoreId", "UserId", "vat0Value",
                                    "vat1Value", "vat2Value", "vat3Value", "vat4Value"}));
        // Setting the start date must not add a key: it is for local use and the key list stays
        // the same.
        request->startDate = QDateTime::currentDateTime();
        QCOMPARE(toJSONObject(*request).keys(), keys);

        // Built for JSON it starts with an identifier of its own.
        QVERIFY(decodeRecord<StoreDayClosesRequest>(QJsonObject())->storeDayCloseId);
    }

    void pastCloseKeepsItsCashTextsAndDefaultsWhatDoesNotRead()
    {
        const QDateTime now(QDate(2026, 3, 2), QTime(18, 0, 0));
        // A fixed time makes the fallback for an unreadable day exact, so it can be compared with
        // now. The lambda captures the value, not a reference to the local variable.
        Clock::setSource([now] { return now; });
        auto row = decodeRecord<FiscalDayClosesViewer>(object(R"({"FiscalDayCloseId": "nope",
            "Day": "02/03/2026", "OpenDayCash": "100.50", "User": "mrossi"})"));
        // The cash stays text, so the trailing zero of "100.50" survives.
        QCOMPARE(row->openDayCash, QStringLiteral("100.50"));
        // "02/03/2026" is not in the format the record reads, so the day falls back to the clock.
        // In the same way "nope" is replaced by an identifier that is not null.
        QCOMPARE(row->day, now);
        QVERIFY(!row->fiscalDayCloseId.isNull());
    }

    void reportFiguresAreAmountTexts()
    {
        auto commission = decodeRecord<Commission>(object(R"({"SalesAmount": "12.345", "OrdersAmount": 3.5})"));
        // The text "12.345" is rounded to 12.35, while the plain number 3.5 is not accepted and
        // leaves its field unset.
        QCOMPARE(commission->salesAmount, 12.35);
        QVERIFY(!commission->ordersAmount);
        auto sales = decodeRecord<SalesResponse>(object(R"({"value": [{"RowNumber": 1, "Month": 3,
            "Year": 2026, "Total": "1000.0"}]})"));
        QCOMPARE(sales->items().at(0)->total, 1000.0);
        // The month number does not produce a name: without its own key in the reply the name
        // stays unset.
        QVERIFY(!sales->items().at(0)->monthName);
    }
};

BREVAN_TEST(DayCloseRecordsTests)
#include "DayCloseRecordsTests.moc"
