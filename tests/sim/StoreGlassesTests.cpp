// The simulated store's glasses: its kit templates as the configurator's opener asks for them,
// the features of glasses and a frame's measures, and the delivery action a changed pair of
// glasses takes off its order; each request read as strictly as the back office reads it.
#include "SimTestSupport.h"
#include "TestRegistry.h"

#include "records/WorkOrderSupportRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QtTest>

using namespace sim_testing;

namespace {
// Test code appends an operation name and query straight to this prefix, so the rest of the target
// has to arrive already encoded as UTF-8 bytes.
const QByteArray glassesOdata = sim::BackOffice::odataBase.toUtf8();

// The first delivery action of the seeded orders, and one action of another type.
std::pair<QString, QString> deliveryAndOther(const sim::StoreData& data)
{
    // Both ids start empty, and an empty one after the loop means the seed has no action of that
    // kind. The caller has to check for that before it builds a query from them.
    QString delivery;
    QString other;
    for (const QJsonValue& value : data.workOrderActions()) {
        const QJsonObject action = value.toObject();
        // The reference picks which of the two strings this action may fill: type RVS goes to
        // delivery, and any other type goes to the other.
        QString& slot = action.value(QLatin1String("ActionType")).toString() == QLatin1String("RVS") ? delivery : other;
        // Only an empty slot is written, so the first action of each kind in the store's order
        // wins and later ones are passed over.
        if (slot.isEmpty())
            slot = action.value(QLatin1String("OrderActionId")).toString();
    }
    return {delivery, other};
}
}

// Each test function builds its own SimulatedStore, and a data-driven one does so again for each
// row. An action removed in one row is therefore back for the next.
class StoreGlassesTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void kitTemplates_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<bool>("withRows");
        // The prefix ends in "$filter=", so a row that uses it adds only the condition. Rows that
        // don't want the kit's rows write their own query from the start.
        const QString expand = QStringLiteral("$expand=ItemTemplateDetails&$filter=");
        QTest::newRow("the enabled ones") << expand + "IsEnabled eq true" << 200 << QStringList{"KIT-MONO", "KIT-199"} << true;
        QTest::newRow("one by its id") << expand + "IsEnabled eq true and ItemTemplateId eq 2" << 200 << QStringList{"KIT-199"} << true;
        QTest::newRow("by a part of its name") << expand + "IsEnabled eq true and substringof('mono',Name)" << 200
                                               << QStringList{"KIT-MONO"} << true;
        QTest::newRow("without their rows") << QStringLiteral("$filter=IsEnabled eq true") << 200
                                            << QStringList{"KIT-MONO", "KIT-199"} << false;
        // The rows answered with 400 leave the last two columns at empty values, which are not
        // read because the test stops after comparing the status.
        QTest::newRow("enabled compared with a text") << expand + "IsEnabled eq 'true'" << 400 << QStringList{} << false;
        QTest::newRow("an id that is a text") << expand + "ItemTemplateId eq '2'" << 400 << QStringList{} << false;
        QTest::newRow("rows under another name") << QStringLiteral("$expand=Details") << 400 << QStringList{} << false;
    }
    void kitTemplates()
    {
        QFETCH(QString, query);
        QFETCH(int, status);
        QFETCH(QStringList, codes);
        QFETCH(bool, withRows);
        SimulatedStore store;
        QByteArray target = glassesOdata + "ItemTemplates?";
        // Only the part after the first '=' of each option is percent-encoded, so '$', '=' and '&'
        // keep their meaning in the address. For example "$filter=IsEnabled eq true" becomes
        // "$filter=IsEnabled%20eq%20true&". A value that itself held an '&' would be split here.
        for (const QString& part : query.split(QLatin1Char('&'))) {
            const qsizetype equals = part.indexOf(QLatin1Char('='));
            target += part.left(equals + 1).toUtf8() + QUrl::toPercentEncoding(part.mid(equals + 1)) + '&';
        }
        // The loop ends each option with '&', and the last one has to go.
        target.chop(1);
        const FakeHttpServer::Reply reply = askOffice(*store.office, "GET", target);
        QCOMPARE(reply.status, status);
        // A refusal carries no kits to decode, so its status is all that is checked.
        if (status != 200)
            return;
        const auto kits = decodeRecord<ItemTemplateResponse>(reply.body);
        QVERIFY(kits && kits->value);
        QStringList found;
        for (const auto& kit : *kits->value) {
            found << kit->code;
            // The kit's rows are there exactly when the query expanded them. With the two sides
            // negated against each other, one comparison covers both cases for each kit.
            QCOMPARE(kit->itemTemplateDetails.isEmpty(), !withRows);
            // Its product is the store's, sold in work orders at the work-order VAT.
            const auto product = store.office->data().productById(kit->productId);
            QVERIFY(product);
            QCOMPARE(product->value("IsWorkOrderSaleEnabled").toBool(), true);
            QCOMPARE(product->value("WOVatRate").toDouble(), 0.22);
        }
        // Lists are compared element by element, so the order of the kits counts as well as which
        // ones came.
        QCOMPARE(found, codes);
        // value(0) gives an empty string when nothing was found, where at(0) would assert. The
        // price and serial row below are checked only where KIT-MONO comes first with its rows
        // expanded.
        if (found.value(0) == QLatin1String("KIT-MONO") && withRows) {
            const auto& rows = kits->value->first()->itemTemplateDetails;
            QCOMPARE(rows.last()->rowType, QStringLiteral("SRD"));
            QCOMPARE(rows.last()->productsCriteria, QStringLiteral("ProductCode = 'SER0001'"));
            // The price is optional, and QCOMPARE wants the same type on both sides, so the
            // expected 59 is wrapped too.
            QCOMPARE(rows.at(1)->price, std::optional<double>(59));
        }
    }

    // The glasses' features with their codes and defaults; a frame's measures from its size,
    // after its catalogue values.
    void glassesFeaturesAndFrameMeasures()
    {
        SimulatedStore store;
        StateController& state = store.connect();
        const sim::StoreData& data = store.office->data();
        auto features = outcome<std::optional<QList<std::shared_ptr<Features>>>>();
        state.loadFeatures(data.kitFamily().value(QLatin1String("ProductFamilyId")).toInteger(), std::nullopt,
                           features->completion());
        // The order of the conditions matters: the value is looked at only after the wait has
        // succeeded, and its list only once there is one.
        QVERIFY(features->wait() && features->value && !features->value->isEmpty());
        // Each feature becomes one text of the form code:editor:required:default, with absent
        // parts left empty and an absent default shown as 0. "NM8::required:801" is thus a
        // required feature with no editor type and default 801.
        QStringList described;
        for (const auto& feature : *features->value)
            described << feature->code.value_or(QString()) + QLatin1Char(':') + feature->editorType.value_or(QString()) + QLatin1Char(':')
                    + (feature->isRequired == true ? QStringLiteral("required") : QString()) + QLatin1Char(':')
                    + QString::number(feature->defaultValueId.value_or(0));
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // into further macro arguments.
        QCOMPARE(described, (QStringList{"NM8::required:801", "NM5:::901", "NM7:TEXT8::0"}));

        const QJsonObject frame = data.productByCode(QStringLiteral("MON0004")).value();
        auto measures = outcome<std::optional<QList<std::shared_ptr<FeaturesForProduct>>>>();
        state.loadProductFeatures(frame.value(QLatin1String("ProductId")).toString(), measures->completion());
        QVERIFY(measures->wait() && measures->value && !measures->value->isEmpty());
        QStringList values;
        for (const auto& value : *measures->value)
            values << value->featureName.value_or(QString()) + QLatin1Char('=') + value->featureValue.value_or(QString());
        // The catalogue's values of the frame first, then its measures.
        const qsizetype catalogued = data.featureValuesOf(frame.value(QLatin1String("ProductId")).toString()).size();
        // The number of catalogue values is asked of the store rather than written here, so adding
        // one to the frame's seed doesn't break the test. The two extra entries are Calibro, taken
        // from the frame's SizeCode, and Ponte, expected as 18.
        QCOMPARE(values.size(), catalogued + 2);
        QCOMPARE(values.mid(catalogued), (QStringList{"Calibro=" + frame.value(QLatin1String("SizeCode")).toString(), "Ponte=18"}));
        // A lens has no measures.
        auto none = outcome<std::optional<QList<std::shared_ptr<FeaturesForProduct>>>>();
        state.loadProductFeatures(data.productByCode(QStringLiteral("LEN0003"))->value(QLatin1String("ProductId")).toString(),
                                  none->completion());
        QVERIFY(none->wait() && none->value);
        // The lens's list need not be empty, since it may have catalogue values. Each entry must
        // carry a featureValueId, which is how the test tells such a value from a measure.
        for (const auto& value : *none->value)
            QVERIFY(value->featureValueId);
    }

    // 0 and the action gone; 1 for an action that is no delivery or none at all, nothing taken;
    // an id that is not a guid literal is refused.
    void removingADeliveryAction_data()
    {
        // A resultCode of -1 means that no code is compared, as in the two rows refused with 400.
        // The last column is how many actions the request should take away.
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("resultCode");
        QTest::addColumn<int>("removed");
        QTest::newRow("the order's delivery") << "delivery" << 200 << 0 << 1;
        QTest::newRow("an advance") << "other" << 200 << 1 << 0;
        QTest::newRow("no such action") << "unknown" << 200 << 1 << 0;
        QTest::newRow("the id as a text") << "text" << 400 << -1 << 0;
        QTest::newRow("no id") << "none" << 400 << -1 << 0;
    }
    void removingADeliveryAction()
    {
        QFETCH(QString, which);
        QFETCH(int, status);
        QFETCH(int, resultCode);
        QFETCH(int, removed);
        SimulatedStore store;
        const auto [delivery, other] = deliveryAndOther(store.office->data());
        // With an empty id the query would hold guid'' and the row would test something else, so
        // the seed is checked first.
        QVERIFY(!delivery.isEmpty() && !other.isEmpty());
        const qsizetype before = store.office->data().workOrderActions().size();
        QByteArray query;
        // "none" matches no branch and leaves the query empty, so the request goes out without
        // ActionId. "text" uses the real delivery's id without the guid prefix, which leaves the
        // form of the literal as the reason for the refusal.
        if (which == QLatin1String("delivery"))
            query = "?ActionId=guid'" + delivery.toUtf8() + "'";
        else if (which == QLatin1String("other"))
            query = "?ActionId=guid'" + other.toUtf8() + "'";
        else if (which == QLatin1String("unknown"))
            query = "?ActionId=guid'0f8fad5b-d9cb-469f-a165-70867728950e'";
        else if (which == QLatin1String("text"))
            query = "?ActionId='" + delivery.toUtf8() + "'";
        const FakeHttpServer::Reply reply = askOffice(*store.office, "GET", glassesOdata + "RemoveExistingRVSAction" + query);
        QCOMPARE(reply.status, status);
        // A reply without a numeric ResultCode reads as -1 and fails, where the usual default of 0
        // would pass for a successful removal.
        if (resultCode >= 0)
            QCOMPARE(replyObject(reply).value("ResultCode").toInt(-1), resultCode);
        // The count is compared for the refused rows too, because this GET changes the store when
        // it succeeds.
        QCOMPARE(store.office->data().workOrderActions().size(), before - removed);
    }
};

BREVAN_TEST(StoreGlassesTests)
#include "StoreGlassesTests.moc"
