/*
 * Checks the loyalty records in both directions: JSON fixtures are decoded into cards, card types,
 * rules and replies, and records are encoded and compared with the body the server expects. init()
 * gives each test a fixed clock and removes the three device settings, since new cards take the
 * current time and requests take their store, register and user from those settings. A test must
 * therefore store its settings before it constructs a request. A request that cannot use a setting
 * reports its key in unreadableSetting.
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "records/DeviceSettings.h"
#include "records/LoyaltyRecords.h"

#include <QJsonDocument>
#include <QTest>

using namespace records_testing;

namespace {
// A customer's card with its points and type, as the customer query expands it.
const char* cardFixture = R"({
    "CardInfo": {"TotalPointsAmount": 320, "AvailablePointsAmount": 300, "BlockedPointsAmount": 20, "CardStatus": 1},
    "ContactId": "0A1B2C3D-4E5F-6789-ABCD-EF0123456789", "FidelityCardTypeId": 2, "CardBarcode": "990001",
    "IsEnabled": true, "ActivationStoreId": 12, "ActivationTime": "2025-11-03T16:45:10",
    "FidelityCardTypes": {"FidelityCardTypeId": 2, "Name": "Gold", "CompanyId": 1, "SpendAmountForPoint": "10.0",
        "Discount": "5.0", "IsEnabled": true, "FidelityRedemptionTypeId": 1, "Code": "GLD", "IsDefault": true,
        "MaxAllowedPointsPerTransaction": 500, "RepositoryType": "LOC", "Prefix": "99", "VoucherGeneratorId": 8,
        "VoucherValue": 5.5, "CanEnrollVirtual": true, "CanEnrollCustomer": true, "CanUpdateCustomer": false}
})";
}

class LoyaltyRecordsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. With the keys removed, a
    // value stored by one test cannot reach the next, and with the clock fixed, a default of now
    // can be compared exactly.
    void init()
    {
        Clock::setSource([] { return fixedNow; });
        UserDefaults::standard().remove(DeviceSettings::storeIdKey);
        UserDefaults::standard().remove(DeviceSettings::cashRegisterKey);
        UserDefaults::standard().remove(DeviceSettings::loggedInUserIdKey);
    }
    void cleanup() { Clock::setSource(nullptr); }

    void cardTravelsBackUnchangedWithItsTypeUnderThePluralKey()
    {
        const QJsonObject fixture = object(cardFixture);
        auto card = decodeRecord<FidelityCard>(fixture);
        QVERIFY(card->fidelityCardType);
        QCOMPARE(card->fidelityCardType->name, QStringLiteral("Gold"));
        QCOMPARE(card->fidelityCardType->displayName(), QStringLiteral("Gold"));
        QCOMPARE(card->cardInfo->availablePointsAmount, 300);
        // Comparing the whole body catches a key that is lost, added or renamed on the way. It
        // also fixes the forms: SpendAmountForPoint must return as the text 10.0 and VoucherValue
        // as the number 5.5.
        QCOMPARE(compact(toJSONObject(*card)), compact(fixture));
    }

    void cardPostedWithoutInfoAndTypeLeavesTheSourceAlone()
    {
        auto card = decodeRecord<FidelityCard>(object(cardFixture));
        auto posted = card->copy();
        // copy() is shallow: both cards point to the same info and type objects. Resetting a
        // pointer in the copy leaves the source alone, but a change made through such a pointer
        // would show in both cards.
        QCOMPARE(posted->cardInfo.get(), card->cardInfo.get());
        QCOMPARE(posted->fidelityCardType.get(), card->fidelityCardType.get());
        posted->cardInfo.reset();
        posted->fidelityCardType.reset();
        posted->cardBarcode = QStringLiteral("990002");
        QVERIFY(card->cardInfo);
        QVERIFY(card->fidelityCardType);
        QCOMPARE(card->cardBarcode, QStringLiteral("990001"));

        const QJsonObject body = QJsonDocument::fromJson(encodeJSONBody(*posted)).object();
        // A null pointer leaves its key out of the body, which is how a card is posted without its
        // info and type.
        QVERIFY(!body.contains(QLatin1String("CardInfo")));
        QVERIFY(!body.contains(QLatin1String("FidelityCardTypes")));
        QCOMPARE(body.value(QLatin1String("ActivationTime")).toString(), QStringLiteral("2025-11-03T16:45:10"));
    }

    void activationTimeReadsNineteenCharactersAndDefaultsToNow()
    {
        FidelityCard fresh;
        QCOMPARE(fresh.activationStoreId, 1);
        QCOMPARE(fresh.activationTime, fixedNow);
        // A missing key and an unreadable text both leave the time set at construction, so the
        // field shows the moment of decoding, not a date from the server.
        QCOMPARE(decodeRecord<FidelityCard>(object(R"({"CardBarcode": "1"})"))->activationTime, fixedNow);
        QCOMPARE(decodeRecord<FidelityCard>(object(R"({"ActivationTime": "bad"})"))->activationTime, fixedNow);

        auto card = decodeRecord<FidelityCard>(object(R"({"ActivationTime": "2025-11-03T16:45:10.1234567+02:00",
                                                          "PendingRequestTime": "2025-11-04T10:00:00"})"));
        // The first nineteen characters end at the seconds. The fraction and the +02:00 after them
        // are ignored, not applied, so the result is 16:45:10 on the local clock in whatever zone
        // the test runs.
        QCOMPARE(card->activationTime, QDateTime(QDate(2025, 11, 3), QTime(16, 45, 10)));
        // Bound without the date convention: never read, never written.
        QVERIFY(!card->pendingRequestTime.has_value());
        card->pendingRequestTime = fixedNow;
        QVERIFY(!toJSONObject(*card).contains(QLatin1String("PendingRequestTime")));
    }

    void amountTextsAndPlainNumbersAreNotInterchangeable_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("hasSpend");
        QTest::addColumn<double>("spend");
        QTest::addColumn<double>("redemption");
        // Both record types are decoded from the same object, and each picks its own key. The text
        // 3.14159 is rounded to 3.14, while RedemptionValue is a plain number. With the kinds
        // swapped, the optional amount stays unset and the redemption value keeps its default of
        // 0.
        QTest::newRow("amount text to cents") << QByteArray(R"({"SpendAmountForPoint": "3.14159", "RedemptionValue": 5})")
                                              << true << 3.14 << 5.0;
        QTest::newRow("wrong kinds") << QByteArray(R"({"SpendAmountForPoint": 3.14159, "RedemptionValue": "5"})")
                                     << false << 0.0 << 0.0;
    }
    void amountTextsAndPlainNumbersAreNotInterchangeable()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, hasSpend);
        QFETCH(double, spend);
        QFETCH(double, redemption);
        const QJsonObject fixture = object(json.constData());
        auto type = decodeRecord<FidelityCardTypes>(fixture);
        QCOMPARE(type->spendAmountForPoint.has_value(), hasSpend);
        // An unset optional must not be dereferenced, so the value is compared only in the row
        // that has one.
        if (hasSpend)
            QCOMPARE(*type->spendAmountForPoint, spend);
        QCOMPARE(decodeRecord<RedemptionRule>(fixture)->redemptionValue, redemption);
    }

    void repliesKeepTheirOwnDefaults()
    {
        auto types = decodeRecord<FidelityCardTypeEngineResponse>(object(R"({"FidelityCardTypes": [{"Name": "A"}]})"));
        // A reply without a result code reads as -1 here, so it cannot be mistaken for a code of
        // 0. The redemption rules reply below keeps the code optional and leaves it unset instead.
        QCOMPARE(types->resultCode, -1);
        QCOMPARE(types->fidelityCardTypes.size(), 1);
        QVERIFY(!types->fidelityCardTypes.first()->isVirtual);

        auto rules = decodeRecord<GetRedemptionRulesResponse>(object(R"({"ErrorMessage": "",
            "Rules": [{"RequiredPoints": 100, "RedemptionValue": 5}]})"));
        QVERIFY(!rules->resultCode.has_value());
        QCOMPARE(rules->errorMessage, QString(""));
        QCOMPARE(rules->rules->first()->requiredPoints, 100);

        auto info = decodeRecord<FidelityResponse>(object(R"({"Error": {"Code": "E1",
            "UserFriendlyMessage": "Carta non valida"}, "MemberInfo": {"AdditionalGeneratedMemberAlias": ["a", "b"]}})"));
        QVERIFY(!info->cardInfo);
        QCOMPARE(info->error->userFriendlyMessage, QStringLiteral("Carta non valida"));
        QCOMPARE(info->memberInfo->additionalGeneratedMemberAlias, QStringList({"a", "b"}));

        QCOMPARE(RegisterClientFidelityResponse().resultCode, -1);
        QCOMPARE(VirtualFidelityCardResponse().fidelityCardTypeId, -1);
        WelcomeVoucherResponse welcome;
        QVERIFY(!welcome.isContactValid);
        QVERIFY(!welcome.shouldGenerateVoucher);
        QVERIFY(ContactVouchersResponse().contactVouchers.isEmpty());
    }

    void enrolmentBodyUsesTheServersKeys()
    {
        // Settings are stored as text, but the body carries them as the numbers 12 and 1.
        UserDefaults::standard().setString(DeviceSettings::storeIdKey, QStringLiteral("12"));
        UserDefaults::standard().setString(DeviceSettings::cashRegisterKey, QStringLiteral("1"));
        RegisterClientFidelityRequest request;
        request.firstName = QStringLiteral("Mario");
        request.lastName = QStringLiteral("Rossi");
        request.streetNumber = QStringLiteral("10/B");
        request.gender = 1;
        request.marketingContent = true;
        // Fields that were not filled in are still sent, texts as empty strings and flags as
        // false. Member names need not match the keys: streetNumber travels as StreetNo.
        QCOMPARE(compact(toJSONObject(request)), compact(object(R"({"StoreId": 12, "CashRegister": 1,
            "Barcode": "", "FirstName": "Mario", "LastName": "Rossi", "BirthDate": "", "Gender": 1,
            "StreetName": "", "StreetNo": "10/B", "PostalCode": "", "City": "", "Mobile": "", "Email": "",
            "Region": "", "FiscalCode": "", "SensitiveData": false, "MarketingContent": true,
            "ProfilingContent": false})")));
    }

    void requestsReadTheSettingsAndNameWhatIsMissing()
    {
        UserDefaults::standard().setString(DeviceSettings::cashRegisterKey, QStringLiteral("2"));
        UserDefaults::standard().setString(DeviceSettings::loggedInUserIdKey, QStringLiteral("user-guid"));
        WelcomeVoucherRequest welcome;
        welcome.contactId = QStringLiteral("C1");
        // No store is stored at this point, yet nothing is reported: a missing store id counts as
        // store 1, as the body below shows.
        QVERIFY(welcome.unreadableSetting.isEmpty());
        QCOMPARE(compact(toJSONObject(welcome)), compact(object(R"({"StoreId": 1, "CashRegister": 2,
            "UserId": "user-guid", "ContactId": "C1"})")));

        UserDefaults::standard().remove(DeviceSettings::loggedInUserIdKey);
        // A missing user id has no such default, so its key is named.
        QCOMPARE(WelcomeVoucherRequest().unreadableSetting, DeviceSettings::loggedInUserIdKey);

        UserDefaults::standard().setString(DeviceSettings::storeIdKey, QStringLiteral("x"));
        ContactVouchersRequest vouchers;
        // A store id that is present but not a number is not replaced by 1. This request names the
        // key and leaves StoreId out of its body, and the card request below holds -1 in its
        // storeId.
        QCOMPARE(vouchers.unreadableSetting, DeviceSettings::storeIdKey);
        QCOMPARE(compact(toJSONObject(vouchers)), compact(object(R"({"CashRegister": 2, "ContactId": ""})")));
        VirtualFidelityCardRequest virtualCard;
        QCOMPARE(virtualCard.storeId, -1);
        QCOMPARE(virtualCard.unreadableSetting, DeviceSettings::storeIdKey);
    }

    void listRepliesOfCardsAndTypes()
    {
        auto cards = decodeRecord<FidelityCardResponse>(object(R"({"value": [{"CardBarcode": "1"}, {"CardBarcode": "2"}]})"));
        // items() gives the records found under the reply's value key, in the order they were
        // sent.
        QCOMPARE(cards->items().size(), 2);
        QCOMPARE(cards->items().at(1)->cardBarcode, QStringLiteral("2"));
        QCOMPARE(compactRoundTrip<ContactVoucher>(object(R"({"ContactId": "C1", "VoucherCode": "W1", "VoucherName": "Benvenuto"})")),
                 compact(object(R"({"ContactId": "C1", "VoucherCode": "W1", "VoucherName": "Benvenuto"})")));
    }
};

BREVAN_TEST(LoyaltyRecordsTests)
#include "LoyaltyRecordsTests.moc"
