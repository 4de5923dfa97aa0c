/*
 * Tests the voucher records: decoding and writing a gift card, reading its enums, working out its
 * expiry date, and building the create, validate and redeem requests. init() fixes the clock and
 * removes the store and register settings, and cleanup() releases the clock. Requests read the
 * settings when they are constructed, so a test changes a setting first and builds the request
 * afterwards. Several tests compare the written JSON with the fields in memory to show which of
 * them stay on the device.
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "records/DeviceSettings.h"
#include "records/VoucherRecords.h"

#include <QJsonDocument>
#include <QSet>
#include <QTest>

using namespace records_testing;

namespace {
QStringList keys(const QJsonObject& json)
{
    QStringList list = json.keys();
    list.sort();
    return list;
}

// A validated gift card, in exactly the form the records write it back.
const char* voucherFixture = R"({
    "Generator": {"VoucherGeneratorId": 5, "VoucherGeneratorCode": "GC50", "VoucherGeneratorName": "Gift card",
                  "Category": 3, "VoucherType": 1, "RedemptionType": "ECN", "RepositoryType": "LOC",
                  "RepositoryWSAddress": "", "StyleId": 42, "Message": "Grazie", "IsScalable": true,
                  "Cumulative": false, "IsRefundable": false, "IsRedeemedByPromotion": false,
                  "MinValue": "5.0", "MaxValue": "500.0", "PosPaymentTypeId": 9, "PosPaymentTypeCode": "GC",
                  "DiscountCauseId": 2, "ValidityDays": 180},
    "VoucherCode": "GC-0001", "Amount": 37.5, "Status": 2,
    "ActivationTime": "2026-01-02T10:00:00", "ValidityStartDate": "2026-01-02T00:00:00",
    "ValidityEndDate": "2026-07-01T00:00:00", "CreateTime": "2026-01-02T09:59:58",
    "CurrencyId": "EUR", "SecurityCode": "8841", "SalePaymentCategory": "CASH",
    "TransactionNumber": "815", "ResultCode": "0", "ResultMessage": ""
})";
}

class VoucherRecordsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Only the two settings used here are removed. With them gone a request falls back to store 1
    // and register 1, which the tests below count on.
    void init()
    {
        Clock::setSource([] { return fixedNow; });
        UserDefaults::standard().remove(DeviceSettings::storeIdKey);
        UserDefaults::standard().remove(DeviceSettings::cashRegisterKey);
    }
    void cleanup() { Clock::setSource(nullptr); }

    // Numbers in the fixture become members, Category 3 GFT, VoucherType 1 FIN and Status 2
    // Active, and go back as numbers. Amount stays a number while MinValue and MaxValue stay
    // texts, so the compact output matches byte for byte.
    void voucherTravelsBackUnchanged()
    {
        const QJsonObject fixture = object(voucherFixture);
        auto voucher = decodeRecord<VoucherInfo>(fixture);
        QCOMPARE(voucher->generator->categoryCode, VoucherCategory::GFT);
        QCOMPARE(voucher->generator->voucherType, VoucherType::FIN);
        QCOMPARE(voucher->generator->paymentTypeCode, QStringLiteral("GC"));
        QCOMPARE(voucher->status, VoucherStatus::Active);
        QCOMPARE(voucher->amount, 37.5);
        QCOMPARE(*voucher->validityEndDate, QDateTime(QDate(2026, 7, 1), QTime(0, 0)));
        QCOMPARE(compact(toJSONObject(*voucher)), compact(fixture));

        // The device-only fields stay out of the body.
        voucher->voucherAction = VoucherStates::Redemption;
        voucher->initialAmount = 50;
        QCOMPARE(compact(toJSONObject(*voucher)), compact(fixture));
    }

    // The declared numbers run from 0 to 6; 7 and -1 leave the status unset instead of forcing an
    // undeclared member.
    void statusNumbersOutsideTheEnumerationReadAsUnset_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<bool>("known");
        QTest::newRow("inactive") << 0 << true;
        QTest::newRow("used") << 3 << true;
        QTest::newRow("max use count") << 6 << true;
        QTest::newRow("past the end") << 7 << false;
        QTest::newRow("negative") << -1 << false;
    }
    void statusNumbersOutsideTheEnumerationReadAsUnset()
    {
        QFETCH(int, raw);
        QFETCH(bool, known);
        QJsonObject json;
        json.insert(QLatin1String("Status"), raw);
        const auto status = decodeRecord<VoucherInfo>(json)->status;
        QCOMPARE(status.has_value(), known);
        if (known)
            QCOMPARE(int(*status), raw);
    }

    // The sets drop duplicates, so a size of 7 means seven distinct members with seven distinct
    // names. A member added to the enum and its table changes both counts.
    void membersAreNamedAndHashable()
    {
        QSet<VoucherStatus> statuses;
        QSet<QString> names;
        for (const auto& [member, raw] : RawValues<VoucherStatus>::table()) {
            statuses.insert(member);
            names.insert(caseName(member));
        }
        QCOMPARE(statuses.size(), 7);
        QCOMPARE(names.size(), 7);
        QCOMPARE(caseName(VoucherStatus::ValidityNotStarted), QStringLiteral("ValidityNotStarted"));
        QCOMPARE(caseName(VoucherCategory::GFT), QStringLiteral("GFT"));
        QCOMPARE(caseName(VoucherType::FIN), QStringLiteral("FIN"));
    }

    // A new voucher starts with a generator valid for 365 days, and neither a missing nor a null
    // key takes it away.
    void missingOrNullGeneratorKeepsTheNewOne()
    {
        QCOMPARE(decodeRecord<VoucherInfo>(object(R"({"VoucherCode": "X"})"))->generator->validityDays, 365);
        auto nulled = decodeRecord<VoucherInfo>(object(R"({"Generator": null})"));
        QVERIFY(nulled->generator);
        QCOMPARE(nulled->generator->validityDays, 365);
        QCOMPARE(*nulled->generator->minValue, 0.0);

        // Validation replies always hold a voucher; creation replies only when sent.
        QVERIFY(decodeRecord<ValidateVoucherResponse>(object(R"({"ResultCode": "1"})"))->voucherInfo);
        QVERIFY(decodeRecord<ValidateVoucherResponse>(object(R"({"VoucherInfo": null})"))->voucherInfo);
        // voucherInfo stays null here, so code handling a creation reply must check it, which it
        // need not do for a validation reply.
        QVERIFY(!decodeRecord<CreateVoucherResponse>(object(R"({"ResultCode": "1"})"))->voucherInfo);
        auto created = decodeRecord<CreateVoucherResponse>(object(R"({"VoucherInfo": {"VoucherCode": "N1"}})"));
        QCOMPARE(created->voucherInfo->voucherCode, QStringLiteral("N1"));
        QVERIFY(!created->resultErrorDetails.has_value());
    }

    // An end date after the epoch is the expiry date. Otherwise the validity days are added to the
    // start, or to the clock's time if there is no start: 20 March plus 30 days is 19 April, still
    // at 10:00.
    void expiryDate_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("days");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime start(QDate(2026, 3, 20), QTime(10, 0));
        QTest::newRow("end before the epoch counts from the start")
            << "2026-03-20T10:00:00" << "0001-01-01T00:00:00" << 30 << QDateTime(QDate(2026, 4, 19), QTime(10, 0));
        QTest::newRow("end before the epoch without a start counts from now")
            << "" << "0001-01-01T00:00:00" << 30 << fixedNow.addDays(30);
        // This row and the next take 01:00:00 as the epoch, which is true where local time is one
        // hour ahead of UTC. The limit is strict: the epoch itself is no end, one second later is.
        QTest::newRow("end at the epoch is no end")
            << "2026-03-20T10:00:00" << "1970-01-01T01:00:00" << 30 << start.addDays(30);
        QTest::newRow("one second after the epoch is the end")
            << "2026-03-20T10:00:00" << "1970-01-01T01:00:01" << 30
            << QDateTime::fromSecsSinceEpoch(1, Qt::UTC).toLocalTime();
        QTest::newRow("a set end wins") << "2026-03-20T10:00:00" << "2026-12-31T23:59:59" << 30
                                        << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59));
        QTest::newRow("no dates, zero days") << "" << "" << 0 << fixedNow;
    }
    void expiryDate()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(int, days);
        QFETCH(QDateTime, expected);
        VoucherInfo voucher;
        voucher.validityStartDate = parseServerDate(start);
        voucher.validityEndDate = parseServerDate(end);
        voucher.generator->validityDays = days;
        // Calendar days keep the wall-clock time across the change to summer time.
        QCOMPARE(voucher.expiryDate(), expected);
    }

    // With no dates given, the default 365 days count from the fixed clock: 15 January 2026 leads
    // to 15 January 2027.
    void newVoucherExpiresInAYear()
    {
        QCOMPARE(VoucherInfo().expiryDate(), fixedNow.addDays(365));
    }

    // A voucher is financial when its type is FIN and its redemption type is not FIN, even if that
    // is empty. The redemption type is compared without surrounding blanks and without case, so "
    // fin\n" counts as FIN.
    void financialVoucherTest_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("redemption");
        QTest::addColumn<bool>("financial");
        QTest::newRow("FIN redeemed as fin") << int(VoucherType::FIN) << " fin\n" << false;
        QTest::newRow("FIN redeemed as ECN") << int(VoucherType::FIN) << "ECN" << true;
        QTest::newRow("FIN without redemption type") << int(VoucherType::FIN) << "" << true;
        QTest::newRow("ECN redeemed as ECN") << int(VoucherType::ECN) << "ECN" << false;
        QTest::newRow("ECN redeemed as FIN") << int(VoucherType::ECN) << "FIN" << false;
        QTest::newRow("no type") << -1 << "ECN" << false;
    }
    void financialVoucherTest()
    {
        QFETCH(int, type);
        QFETCH(QString, redemption);
        QFETCH(bool, financial);
        VoucherGenerator generator;
        // In the table -1 means no type, so the field is left as constructed instead of being cast
        // from -1.
        if (type >= 0)
            generator.voucherType = VoucherType(type);
        generator.redemptionType = redemption;
        QCOMPARE(generator.isFinancialVoucher(), financial);
    }

    // A setting has three outcomes: missing gives 1, unreadable such as "Centro" gives -1, and
    // "+2" is read as 2. The transaction time is set on the record but is not among the written
    // keys.
    void createRequestFallsBackToMinusOneAndSendsNoTime()
    {
        CreateVoucherRequest fromDefaults;
        QCOMPARE(fromDefaults.storeId, 1);
        QCOMPARE(fromDefaults.cashRegister, 1);
        QCOMPARE(fromDefaults.transactionTime, fixedNow);
        QCOMPARE(keys(toJSONObject(fromDefaults)),
                 QStringList({"Amount", "CashRegister", "StoreId", "TransactionNumber", "VoucherGeneratorCode"}));

        UserDefaults::standard().setString(DeviceSettings::storeIdKey, QStringLiteral("Centro"));
        UserDefaults::standard().setString(DeviceSettings::cashRegisterKey, QStringLiteral("+2"));
        CreateVoucherRequest unreadable;
        QCOMPARE(unreadable.storeId, -1);
        QCOMPARE(unreadable.cashRegister, 2);
    }

    // The blank before the digit makes " 3" unreadable, and unreadableSetting then holds that
    // setting's key. The missing store setting is not reported: it yields 1.
    void requestsNameTheSettingTheyCouldNotRead()
    {
        UserDefaults::standard().setString(DeviceSettings::cashRegisterKey, QStringLiteral(" 3"));
        ValidateVoucherRequest validate;
        QCOMPARE(validate.storeId, 1);
        QCOMPARE(validate.unreadableSetting, DeviceSettings::cashRegisterKey);
        // The same when built from JSON: the settings are read, not the object.
        auto decoded = decodeRecord<ValidateVoucherRequest>(object(R"({"StoreId": 9, "VoucherCode": "A"})"));
        QCOMPARE(decoded->unreadableSetting, DeviceSettings::cashRegisterKey);
        QCOMPARE(decoded->voucherCode, QStringLiteral("A"));

        UserDefaults::standard().setString(DeviceSettings::cashRegisterKey, QStringLiteral("3"));
        QVERIFY(ValidateVoucherRequest().unreadableSetting.isEmpty());
        QCOMPARE(RedeemVoucherRequest().cashRegister, 3);
    }

    // The receipt day and id exist on the record but are left out of the body, and a generator's
    // start date is neither read nor written.
    void datesAndIdsBoundWithoutATransformNeverTravel()
    {
        RedeemVoucherRequest redeem;
        QVERIFY(!redeem.receiptId.isNull());
        QCOMPARE(redeem.receiptDay, fixedNow);
        const QJsonObject body = toJSONObject(redeem);
        QVERIFY(!body.contains(QLatin1String("ReceiptDay")));
        QVERIFY(!body.contains(QLatin1String("ReceiptId")));
        QVERIFY(body.value(QLatin1String("VoucherValue")).isDouble());

        auto generators = decodeRecord<VoucherGeneratorsResponse>(object(R"({"odata.metadata": "m", "value": [
            {"VoucherGeneratorId": 3, "Code": "GC", "Name": "Gift", "ValidityStartDate": "2026-01-01T00:00:00",
             "MinValue": 5, "MaxValue": 500, "IsPOSVisible": true, "CodeAssignmentMode": "AU",
             "CategoryCode": "GFT", "VoucherType": "FIN"}]})"));
        const auto generator = generators->items().first();
        QVERIFY(!generator->validityStartDate.has_value());
        QCOMPARE(generator->minValue, 5.0);
        QCOMPARE(generator->isPOSVisible, true);
        // This generator has 0 validity days when the reply gives none, while the one inside a
        // voucher has 365.
        QCOMPARE(generator->validityDays, 0);
        QVERIFY(!toJSONObject(*generator).contains(QLatin1String("ValidityStartDate")));
        // Keys absent from the reply are written with their defaults: ValidityDays and MaxUseCount
        // as 0, Message as an empty text. MinValue is a number here, not a text as in the gift
        // card.
        QCOMPARE(compact(toJSONObject(*generator)), compact(object(R"({"VoucherGeneratorId": 3, "Code": "GC",
            "Name": "Gift", "VoucherType": "FIN", "ValidityDays": 0, "Message": "", "MinValue": 5, "MaxValue": 500,
            "MaxUseCount": 0, "IsPOSVisible": true, "CategoryCode": "GFT", "CodeAssignmentMode": "AU"})")));
    }

    // A flag missing from the reply reads as false, here IsVoucherUnlocked.
    void tryUseReplyReadsItsThreeFlags()
    {
        auto result = decodeRecord<UseVoucherResult>(object(R"({"ShouldVoucherBeUnlocked": true,
                                                                 "IsVoucherRedeemed": true})"));
        QVERIFY(result->shouldVoucherBeUnlocked);
        QVERIFY(!result->isVoucherUnlocked);
        QVERIFY(result->isVoucherRedeemed);
    }
};

BREVAN_TEST(VoucherRecordsTests)
#include "VoucherRecordsTests.moc"
