/*
 * Checks the records around a customer: possible duplicates, prospects, clusters with their links
 * to customers, and bestsellers. Each test decodes a small JSON text, changes the record or its
 * copy, and compares the encoded result with the expected object. Much of the attention goes to
 * what stays local to the app, and to whether copy() duplicates a value or shares it with the
 * source.
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "records/CustomerCompanionRecords.h"

#include <QJsonDocument>
#include <QTest>

using namespace records_testing;

class CustomerCompanionRecordsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void duplicateHitCarriesItsCardAsABarcode()
    {
        // The card comes as a flat "CardBarcode" key but is held in FidelityCard. The empty first
        // name is there for the fullName() check.
        const char* hit = R"({"ContactId": "C-1", "NumericId": 5, "FirstName": "", "LastName": "Rossi",
            "BirthDate": "1980-03-05T00:00:00", "AuthSensitiveData": true, "AuthThirdPartiesAnalysis": false,
            "CardBarcode": "2900001", "FidelityCardTypeId": 2, "DuplicateKey": "FiscalCode"})";
        auto duplicate = decodeRecord<ContactDuplicate>(object(hit));
        QCOMPARE(duplicate->FidelityCard, QStringLiteral("2900001"));
        // An empty first name adds no leading blank: "" and "Rossi" give "Rossi", whereas "Anna"
        // and "Rossi" are joined by one space.
        QCOMPARE(duplicate->fullName(), QStringLiteral("Rossi"));
        QCOMPARE(toJSONObject(*duplicate), object(hit));
        // A card nested in a "FidelityCards" object is not picked up; the field stays unset.
        QVERIFY(!decodeRecord<ContactDuplicate>(object(R"({"FidelityCards": {"CardBarcode": "1"}})"))->FidelityCard);
        QCOMPARE(decodeRecord<ContactDuplicate>(object(R"({"FirstName": "Anna", "LastName": "Rossi"})"))->fullName(),
                 QStringLiteral("Anna Rossi"));
    }

    void newProspectsAndDuplicatesGetTheirOwnIdentifiers()
    {
        Prospect first, second;
        // 36 characters are the 32 hex digits and four hyphens of a UUID, without the braces that
        // QUuid::toString() adds by default.
        QCOMPARE(first.ProspectsId.size(), 36);
        QCOMPARE(first.ProspectsId, first.ProspectsId.toUpper());
        QVERIFY(first.ProspectsId != second.ProspectsId);
        // Both names are sent even when nobody has filled them in.
        QCOMPARE(toJSONObject(first).keys(), QStringList({"FirstName", "LastName", "ProspectsId"}));
        QVERIFY(ContactDuplicate().ContactId != ContactDuplicate().ContactId);
    }

    void clusterPickerStateNeverTravelsButIsCopied()
    {
        const char* json = R"({"ContactClusterId": 7, "Code": "VIP", "Name": "Clienti VIP", "ClusterCategoryId": 2,
                               "Notes": "n", "IsActive": true})";
        auto cluster = decodeRecord<ContactClusters>(object(json));
        QCOMPARE(cluster->_externalCode, QString());
        QVERIFY(!cluster->_isChecked);
        // Both picker fields get values other than their defaults before encoding, so the
        // comparison would reveal them if they were written.
        cluster->_externalCode = QStringLiteral("X-1");
        cluster->_isChecked = true;
        QCOMPARE(toJSONObject(*cluster), object(json));

        // The copy takes the picker fields too, although a round trip through JSON would lose
        // them.
        auto copy = cluster->copy();
        QVERIFY(copy != cluster);
        QCOMPARE(copy->_externalCode, QStringLiteral("X-1"));
        QVERIFY(copy->_isChecked);
        QCOMPARE(copy->contactClusterId, 7);
        // Changing the copy must leave the source as it was, for picker fields and server fields
        // alike.
        copy->_isChecked = false;
        copy->name = QStringLiteral("Altro");
        QVERIFY(cluster->_isChecked);
        QCOMPARE(cluster->name, QStringLiteral("Clienti VIP"));
    }

    void clusterLinkCopySharesItsClusterAndCarriesNoTimes()
    {
        auto link = decodeRecord<ContactClusterDetails>(object(R"({"ContactClusterDetailId": 1, "ContactClusterId": 7,
            "ContactId": "C-1", "ContactExternalCode": "X-1", "IsEnabled": true,
            "TransferTime": "2024-06-07T18:05:00", "LastUpdateTime": "2024-06-07T18:00:00",
            "ContactClusters": {"Code": "VIP", "Name": "Clienti VIP"}})"));
        // Both times are in the JSON above, yet they stay unset after decoding.
        QVERIFY(!link->transferTime && !link->lastUpdateTime);
        auto copy = link->copy();
        QVERIFY(copy != link);
        QCOMPARE(copy->contactExternalCode, QStringLiteral("X-1"));
        // Equal pointers: the copy is shallow for the cluster, so a rename through one link shows
        // in the other. The link's own fields, such as isEnabled, are separate.
        QCOMPARE(copy->contactCluster, link->contactCluster);
        copy->contactCluster->name = QStringLiteral("Renamed");
        QCOMPARE(link->contactCluster->name, QStringLiteral("Renamed"));
        copy->isEnabled = false;
        QVERIFY(link->isEnabled);

        SaveContactClusterDetailsRequest request;
        request.contactId = QStringLiteral("C-1");
        request.contactClusterDetails.append(link);
        // The request holds the same link object, so a time set after append() is present during
        // encoding. It still must not appear in the body.
        link->transferTime = QDateTime::currentDateTime();
        const QJsonObject body = QJsonDocument::fromJson(encodeJSONBody(request, true)).object();
        // Encoded with true, the unset fields of the nested cluster come out as explicit nulls,
        // while the link's times are absent. "Renamed" is there because the rename above reached
        // the shared cluster.
        QCOMPARE(body.value(QLatin1String("ContactClusterDetails")).toArray().first().toObject(),
                 object(R"({"ContactClusterDetailId": 1, "ContactClusterId": 7, "ContactId": "C-1",
                     "ContactExternalCode": "X-1", "IsEnabled": true,
                     "ContactClusters": {"ContactClusterId": null, "Code": "VIP", "Name": "Renamed",
                                         "ClusterCategoryId": null, "Notes": null, "IsActive": false}})"));
    }

    void customerWithoutLinksSavesAnEmptyList()
    {
        SaveContactClusterDetailsRequest request;
        request.contactId = QStringLiteral("C-1");
        // A customer with no links sends an empty array; the key is not dropped.
        QCOMPARE(QJsonDocument::fromJson(encodeJSONBody(request)).object(),
                 object(R"({"ContactId": "C-1", "ContactClusterDetails": []})"));
    }

    void bestsellerReadsAmountsAsTextAndCreateTimeAsANumber()
    {
        auto row = decodeRecord<ContactBestseller>(object(R"({"ContactId": "C-1", "ProductFamilyName": "Occhiali",
            "ProductFamilyId": 3, "Quantity": "2.505", "SalesNetValue": "199.999", "CreateTime": 20240607})"));
        // Amounts are rounded to two decimals on reading, a half going up: "2.505" becomes 2.51
        // and "199.999" becomes 200.0.
        QCOMPARE(row->quantity, 2.51);
        QCOMPARE(row->salesNetValue, 200.0);
        QCOMPARE(row->createTime, 20240607);
        // An amount sent as a JSON number is not accepted: 2 leaves the quantity unset, where the
        // text "2" form is the expected kind.
        QVERIFY(!decodeRecord<ContactBestseller>(object(R"({"Quantity": 2, "CreateTime": "2024-06-07T00:00:00"})"))
                     ->quantity);

        auto copy = row->copy();
        copy->salesNetValue = 1.0;
        QCOMPARE(row->salesNetValue, 200.0);
        // Amounts go back out as text and in rounded form, "2.51" and not the "2.505" that was
        // read. A whole amount keeps one decimal, as in "1.0".
        QCOMPARE(toJSONObject(*copy), object(R"({"ContactId": "C-1", "ProductFamilyName": "Occhiali",
            "ProductFamilyId": 3, "Quantity": "2.51", "SalesNetValue": "1.0", "CreateTime": 20240607})"));
    }
};

BREVAN_TEST(CustomerCompanionRecordsTests)
#include "CustomerCompanionRecordsTests.moc"
