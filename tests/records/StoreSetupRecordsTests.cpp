/*
 * Tests the login reply with its store setup, user roles, companies, stores and security users by
 * decoding JSON, checking the fields and, for some of them, writing the record back. The tests
 * share only the constant login fixture, so they need no set-up and no order among themselves.
 * Much of what they pin down is what a record holds when a key is missing, null or of another
 * type: the login flags start out refusing, nested companies and countries exist anyway, the store
 * setup does not.
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "records/StoreSetupRecords.h"

#include <QJsonDocument>
#include <QTest>

using namespace records_testing;

namespace {
// A login reply as "ValidateUser" sends it, with a store setup that sets every key.
const char* const loginReply = R"({
    "Message": "", "StoreId": 3, "StoreCode": "003", "UserId": "0A1B2C3D-4E5F-6789-ABCD-EF0123456789",
    "UserCode": 12, "UserName": "mrossi", "IsUsernameOrPasswordInvalid": false, "IsUsernameDisabled": false,
    "IsAdministrative": true, "ChangePasswordOnFirstLogon": false, "CurrencyId": "EUR",
    "CountryId": 1, "CountryCode": "ITA", "CompanyId": 2, "CompanyCode": "C02", "CompanyName": "Ottica Rossi",
    "TwoLettersISOCultureCode": "it",
    "StoreSetup_Result": {
        "ReceiptHeader": "OTTICA ROSSI", "ReceiptFooter": "Grazie", "SecurityKey": "k", "CustomerNumber": "77",
        "LoginName": "rossi", "LoginPassword": "p", "IsOpticalClient": true, "ClientName": "ROSSI",
        "AdvanceRequiredValue": 30, "POSWorkOrderAdvanceType": "MLT", "AdvanceMessageLine1": "a",
        "AdvanceMessageLine2": "b", "IsEditingProductsEnabled": false, "IsAddingNewUserEnabled": true,
        "PrintWorkOrderLabel": false, "AuthSensitiveDataRequirements": "Y",
        "AuthMarketingNotificationsRequirements": "H", "AuthMarketingAnalysisRequirements": "",
        "AuthThirdPartiesAnalysisRequirements": "N", "AuthSensitiveDataReportType": "SNS",
        "AuthMarketingNotificationsReportType": "MRK", "AuthMarketingAnalysisReportType": "MRK",
        "AuthThirdPartiesAnalysisReportType": "None", "POSAllowModifyWorkOrder": true,
        "PrinterEthernetIp": "10.0.0.5", "PrinterManufacturer": "EPSON", "PrinterModel": "RT",
        "TerminalId": "T1", "TerminalIp": "10.0.0.6", "TerminalPort": "9000", "AssembleCanTakePhoto": false,
        "WorkOrderGlassesMaxCount": 2, "UseGlassesVatOnComponents": false, "WorkOrderDefaultState": "AUTO",
        "SMSProvider": "SKEBBY", "ECRMPrintPreviousPointsBalance": false, "ECRMFidelityMessage": "Punti",
        "RTStartingDate": "2020-01-01T00:00:00", "AuthSensitiveDataDescription": "d1",
        "AuthMarketingNotificationsDescription": "d2", "AuthMarketingAnalysisDescription": "d3",
        "AuthThirdPartiesAnalysisDescription": "d4", "PrivacySignedExternally": "Y",
        "IsSearchContactOnHQEnabled": true, "LotteryStartingDate": "2021-02-01T00:00:00",
        "LotteryStartingFirmwareVersion": "7.0", "WelcomeVoucherGeneratorId": "W1",
        "PosSalesContactRequired": true, "IsPaymentRoundingEnabled": true, "IsECRMFidelityEnabled": true,
        "IsHWSFidelityEnabled": true, "APIKeyGooglePlaces": "g", "EnableClinicalStatusValidation": true,
        "PrinterBarcodeType": "CODE128"
    }
})";
}

// A Q_OBJECT class defined in a .cpp file needs its moc file included after it, as the last line
// here does.
class StoreSetupRecordsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The two permission texts are added to the fixture before decoding and split into lists, but
    // the written login must equal the fixture without them: they are read and never sent.
    void loginReplyTravelsBothWaysExceptItsPermissionTexts()
    {
        QJsonObject reply = object(loginReply);
        reply.insert(QStringLiteral("UserPermissionsString"), QStringLiteral("SALE,REFUND"));
        reply.insert(QStringLiteral("UserRolesString"), QStringLiteral("ADMIN"));
        auto login = decodeRecord<UserValidationResponse>(reply);
        QCOMPARE(login->userPermissions, QStringList({"SALE", "REFUND"}));
        QCOMPARE(login->userRoles, QStringList({"ADMIN"}));
        QCOMPARE(login->storeSetup->securityKey, QStringLiteral("k"));
        QCOMPARE(toJSONObject(*login), object(loginReply));
    }

    // Decoding an empty object shows the values a record starts with, which stand wherever the
    // server leaves a key out.
    void emptyRepliesHoldTheDefaults()
    {
        auto setup = decodeRecord<StoreSetup_Result>(QJsonObject());
        QCOMPARE(setup->posWorkOrderAdvanceType, QStringLiteral("FIN"));
        QCOMPARE(setup->WorkOrderDefaultState, QStringLiteral("MAN"));
        QCOMPARE(setup->privacySignedExternally, QStringLiteral("N"));
        QCOMPARE(setup->printerBarcodeType, QStringLiteral("CODE39"));
        QCOMPARE(setup->workOrderGlassesMaxCount, 1);
        QCOMPARE(setup->advanceRequiredValue, 0);
        // These five are on unless the reply turns them off; the flags checked next are off unless
        // it turns them on.
        QVERIFY(setup->isEditingProductsEnabled && setup->printWorkOrderLabel && setup->assembleCanTakePhoto
                && setup->useGlassesVatOnComponents && setup->ECRMPrintPreviousPointsBalance);
        QVERIFY(!setup->isOpticalClient && !setup->isAddingNewUserEnabled && !setup->posAllowModifyWorkOrder
                && !setup->isSearchContactOnHQEnabled && !setup->posSalesContactRequired
                && !setup->isPaymentRoundingEnabled && !setup->isECRMFidelityEnabled
                && !setup->isHWSFidelityEnabled && !setup->enableClinicalStatusValidation);
        QVERIFY(!setup->RTStartingDate && !setup->lotteryStartingDate && !setup->welcomeVoucherGeneratorId);

        // A reply that says nothing refuses the login.
        auto login = decodeRecord<UserValidationResponse>(QJsonObject());
        // A missing store, country or company id reads as -1, so it can be told from an id of 0.
        QCOMPARE(login->storeId, -1);
        QCOMPARE(login->countryId, -1);
        QCOMPARE(login->companyId, -1);
        QVERIFY(login->isUsernameOrPasswordInvalid && login->isUsernameDisabled);
        // Unlike a company's country, the store setup stays null when absent, so code using the
        // login must check it.
        QVERIFY(!login->storeSetup);
    }

    // The text is cut at each comma with nothing dropped or trimmed, so "SALE,,REFUND" gives three
    // names, the middle one empty.
    void permissionTextsSplitAtEveryComma_data()
    {
        QTest::addColumn<QJsonValue>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("empty part kept") << QJsonValue(QStringLiteral("SALE,,REFUND"))
                                         << QStringList({"SALE", "", "REFUND"});
        QTest::newRow("nothing trimmed") << QJsonValue(QStringLiteral(" SALE , REFUND"))
                                         << QStringList({" SALE ", " REFUND"});
        // An empty text still splits into one empty name, whereas a missing key or a number gives
        // an empty list.
        QTest::newRow("empty text") << QJsonValue(QString()) << QStringList({""});
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << QStringList();
        QTest::newRow("not a text") << QJsonValue(3) << QStringList();
    }
    void permissionTextsSplitAtEveryComma()
    {
        QFETCH(QJsonValue, text);
        QFETCH(QStringList, names);
        QJsonObject reply;
        // Undefined stands for a key that is not there, so nothing is inserted for that row.
        if (!text.isUndefined())
            reply.insert(QStringLiteral("UserPermissionsString"), text);
        QCOMPARE(decodeRecord<UserValidationResponse>(reply)->userPermissions, names);

        // The same table is applied to UserRole, which reads its list from PermissionsName; the
        // fresh object keeps the first key out.
        reply = QJsonObject();
        if (!text.isUndefined())
            reply.insert(QStringLiteral("PermissionsName"), text);
        QCOMPARE(decodeRecord<UserRole>(reply)->permissionsName, names);
    }

    void userRoleWritesItsPermissionsAsOneText()
    {
        UserRole role;
        QCOMPARE(toJSONObject(role).value(QLatin1String("PermissionsName")).toString(), QString());
        // toString() returns an empty string for a missing key too, so this line proves that the
        // text is written even with no permissions.
        QVERIFY(toJSONObject(role).value(QLatin1String("PermissionsName")).isString());
        role.permissionsName = {QStringLiteral("SALE"), QStringLiteral("REFUND")};
        role.userName = QStringLiteral("mrossi");
        // The names are joined with a bare comma, the reverse of the split above.
        QCOMPARE(toJSONObject(role).value(QLatin1String("PermissionsName")).toString(), QStringLiteral("SALE,REFUND"));
        QCOMPARE(role.displayName(), QStringLiteral("mrossi"));
        QVERIFY(!role.userId.isNull());
    }

    // A code without a symbol comes back unchanged, and so does "eur", since the comparison
    // respects case.
    void currencySymbolOfTheLoginCurrency_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("euro") << "EUR" << "€";
        QTest::newRow("dollar") << "USD" << "$";
        QTest::newRow("unknown code unchanged") << "CHF" << "CHF";
        QTest::newRow("exact case") << "eur" << "eur";
    }
    void currencySymbolOfTheLoginCurrency()
    {
        QFETCH(QString, currency);
        QFETCH(QString, symbol);
        UserValidationResponse login;
        login.currencyId = currency;
        QCOMPARE(login.currencySymbol(), symbol);
    }

    // A nested record exists after decoding whether its key is null, missing or filled: the
    // company has a country, and the store a company with a country of its own.
    void companyAndStoreKeepTheirNestedRecords()
    {
        auto company = decodeRecord<Company>(object(R"({"Name": "Ottica", "BankId": 4, "IsConsignment": true,
            "StreetNumber": 12, "Countries": null})"));
        // The bank id is read from the key spelled BanckId; a value under BankId is ignored.
        QVERIFY(!company->bankId);
        QCOMPARE(company->isInConsignment, true);
        QCOMPARE(company->streetNumber, 12);
        QVERIFY(company->country);
        QCOMPARE(decodeRecord<Company>(object(R"({"BanckId": 4})"))->bankId, 4);
        QCOMPARE(decodeRecord<Company>(object(R"({"Countries": {"CodeISO2": "IT"}})"))->country->CodeISO2,
                 QStringLiteral("IT"));

        auto store = decodeRecord<Store>(object(R"({"Code": "001", "StreetNumber": "12/A"})"));
        QVERIFY(store->company && store->company->country);
        QCOMPARE(decodeRecord<Store>(object(R"({"Companies": {"Name": "Ottica"}})"))->company->displayName(),
                 QStringLiteral("Ottica"));
    }

    // The separator goes with the name, not with the code: a store with a name but no code shows "
    // - Centro", one with a code alone shows just "001".
    void storeIsNamedByWhatIsSet_data()
    {
        QTest::addColumn<QJsonObject>("store");
        QTest::addColumn<QString>("name");
        QTest::newRow("both") << object(R"({"Code": "001", "Name": "Centro"})") << "001 - Centro";
        QTest::newRow("code only") << object(R"({"Code": "001"})") << "001";
        QTest::newRow("name only") << object(R"({"Name": "Centro"})") << " - Centro";
        QTest::newRow("neither") << QJsonObject() << "";
    }
    void storeIsNamedByWhatIsSet()
    {
        QFETCH(QJsonObject, store);
        QFETCH(QString, name);
        QCOMPARE(decodeRecord<Store>(store)->displayName(), name);
    }

    // Oid in the reply does not fill userId, and an id set later is not written either, so the
    // field stays local.
    void securityUserIdentifierNeverTravels()
    {
        auto user = decodeRecord<SecuritySystemUser>(object(R"({"Oid": "0A1B2C3D-4E5F-6789-ABCD-EF0123456789",
            "UserName": "mrossi"})"));
        QVERIFY(!user->userId);
        user->userId = QUuid::createUuid();
        QCOMPARE(toJSONObject(*user), object(R"({"UserName": "mrossi"})"));
    }
};

BREVAN_TEST(StoreSetupRecordsTests)
#include "StoreSetupRecordsTests.moc"
