// The demo store's records as its staff meets them: customers who came over the years and in the
// past weeks, prescriptions of varied eyes with additions as their age asks, an optician to pick,
// documents that open as the files their names say, health-expense rows of the medical devices
// sold, by date, and VAT rates served as fractions, as the till reckons with them.
#include "SimTestSupport.h"
#include "TestRegistry.h"

#include "records/ProductRecords.h"
#include "records/WorkOrder.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QUrl>
#include <QtTest>

using namespace sim_testing;

namespace {
const QByteArray demoOdata = sim::BackOffice::odataBase.toUtf8();
const QByteArray demoEngine = sim::BackOffice::engineBase.toUtf8();

QJsonArray demoValues(sim::BackOffice& office, const QByteArray& query)
{
    const qsizetype mark = query.indexOf('?');
    const QByteArray target = mark < 0 ? query : query.left(mark + 1) + query.mid(mark + 1).toPercentEncoding("&=");
    return replyObject(askOffice(office, "GET", demoOdata + target)).value(QLatin1String("value")).toArray();
}

// A stored document's file, as the document viewer reads it.
QByteArray servedFile(sim::BackOffice& office, const QString& documentId)
{
    const QJsonObject reply = replyObject(askOffice(office, "GET", demoEngine + "GetDataReport/LoadDataReport?AttachmentId=" + documentId.toUtf8()));
    return QByteArray::fromBase64(reply.value(QLatin1String("Document")).toString().toLatin1());
}

int ageOn(const QDate& birth, const QDate& day)
{
    int age = day.year() - birth.year();
    if (QDate(day.year(), birth.month(), birth.day()) > day)
        --age;
    return age;
}
}

class StoreDemoDataTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Customers came over three years, some of them in the past four weeks; each one's last
    // visit is after she came and before today, and before the orders of her glasses.
    void customersAndVisitsAreSpreadOverTheYears()
    {
        SimulatedStore store;
        const sim::StoreData& data = store.office->data();
        const QDate today = data.today();
        int recent = 0;
        QDate oldest = today;
        QHash<QString, QDate> visitOf;
        for (const QJsonValue& value : data.customers()) {
            const QJsonObject customer = value.toObject();
            const QDate came = QDateTime::fromString(customer.value("CreateTime").toString(), Qt::ISODate).date();
            const QJsonObject visit = customer.value("Prescriptions").toArray().first().toObject();
            const QDate seen = QDateTime::fromString(visit.value("PrescriptionDate").toString(), Qt::ISODate).date();
            QVERIFY2(came < today && seen >= came && seen < today, qPrintable(customer.value("LastName").toString()));
            recent += came >= today.addDays(-28) ? 1 : 0;
            oldest = std::min(oldest, came);
            visitOf.insert(customer.value("ContactId").toString().toUpper(), seen);
        }
        QVERIFY2(recent >= 3, qPrintable(QString::number(recent)));
        QVERIFY(oldest <= today.addYears(-2));
        for (const QJsonValue& value : data.workOrders()) {
            const QJsonObject order = value.toObject();
            const QDate ordered = QDateTime::fromString(order.value("CreateTime").toString(), Qt::ISODate).date();
            QVERIFY(visitOf.value(order.value("CreateContactId").toString().toUpper()) <= ordered);
        }
    }

    // Eyes differ from one customer to the next; the addition is none before 43 and grows
    // with the age, up to 2.50, on the day of the visit.
    void prescriptionsAreVariedAndAdditionsFollowTheAge()
    {
        SimulatedStore store;
        QSet<QString> eyes;
        QList<std::pair<int, double>> additions;
        for (const QJsonValue& value : store.office->data().customers()) {
            const QJsonObject customer = value.toObject();
            const QJsonObject visit = customer.value("Prescriptions").toArray().first().toObject();
            eyes.insert(QStringLiteral("%1 %2 %3 / %4 %5 %6")
                            .arg(visit.value("RightSphere").toDouble())
                            .arg(visit.value("RightCylinder").toDouble())
                            .arg(visit.value("RightAxis").toInt())
                            .arg(visit.value("LeftSphere").toDouble())
                            .arg(visit.value("LeftCylinder").toDouble())
                            .arg(visit.value("LeftAxis").toInt()));
            const QDate born = QDateTime::fromString(customer.value("BirthDate").toString(), Qt::ISODate).date();
            const QDate seen = QDateTime::fromString(visit.value("PrescriptionDate").toString(), Qt::ISODate).date();
            additions.append({ageOn(born, seen), visit.value("Addition").toDouble()});
        }
        QVERIFY2(eyes.size() >= 40, qPrintable(QString::number(eyes.size())));
        std::sort(additions.begin(), additions.end());
        bool young = false;
        bool old = false;
        for (qsizetype i = 0; i < additions.size(); ++i) {
            const auto [age, addition] = additions.at(i);
            const QString said = QStringLiteral("%1 years: %2").arg(age).arg(addition);
            if (age < 43) {
                young = true;
                QVERIFY2(addition == 0, qPrintable(said));
                continue;
            }
            old = true;
            QVERIFY2(addition >= 0.75 && addition <= 2.5, qPrintable(said));
            if (i > 0)
                QVERIFY2(addition >= additions.at(i - 1).second, qPrintable(said));
        }
        QVERIFY(young && old);
    }

    // The prescription editor's picker of opticians lists the store's optician.
    void theStoreHasAnOptician()
    {
        SimulatedStore store;
        QStringList opticians;
        for (const QJsonValue& user : demoValues(*store.office, "WSGetUserAndRole")) {
            const QString role = user.toObject().value("RoleCode").toString();
            if (role == QLatin1String("OP") || role == QLatin1String("OM"))
                opticians << user.toObject().value("UserName").toString();
        }
        QCOMPARE(opticians, QStringList{QStringLiteral("ottico")});
    }

    // Each document is named as its file: a scanned page ".jpg" is a JPEG, a report ".pdf" a PDF;
    // the viewer reads them so.
    void documentsAreTheFilesTheirNamesSay()
    {
        SimulatedStore store;
        QSet<QString> kinds;
        for (const QJsonValue& value : store.office->data().documents()) {
            const QJsonObject document = value.toObject();
            const QString name = document.value("Name").toString();
            const QByteArray file = servedFile(*store.office, document.value("DocumentId").toString());
            if (name.endsWith(QLatin1String(".pdf"))) {
                QVERIFY2(file.startsWith("%PDF-"), qPrintable(name));
                kinds << QStringLiteral("pdf");
            } else {
                QVERIFY2(name.endsWith(QLatin1String(".jpg")), qPrintable(name));
                QVERIFY2(!QImage::fromData(file, "JPG").isNull(), qPrintable(name));
                kinds << QStringLiteral("jpg");
            }
        }
        QCOMPARE(kinds, (QSet<QString>{QStringLiteral("pdf"), QStringLiteral("jpg")}));
        QVERIFY(servedFile(*store.office, QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E")).isEmpty());
    }

    // The health-expense rows are the receipts of medical devices of customers, today's sale
    // among them, newest first: a row's medical part is what its medical devices cost, the rest
    // apart; a receipt of other goods alone is not there. The back office sends a receipt after
    // its second day; none whose fiscal code reads is refused.
    void healthRowsAreTheMedicalDevicesSold()
    {
        SimulatedStore store;
        const sim::StoreData& data = store.office->data();
        const QJsonObject customer = data.customers().at(2).toObject();
        const QJsonObject frame = data.productByCode(QStringLiteral("MON0003")).value();
        const QJsonObject solution = data.productByCode(QStringLiteral("SOLU0001")).value();
        QVERIFY(frame.value("MedicalDevice").toBool() && !solution.value("MedicalDevice").toBool());
        const double framePrice = frame.value("SalePrice").toDouble();
        const double solutionPrice = solution.value("SalePrice").toDouble();
        const auto row = [](int number, const QJsonObject& product) {
            return QJsonObject{{"RowNumber", number},
                               {"ProductCode", product.value("Code")},
                               {"Barcode", product.value("Barcode")},
                               {"StyleId", product.value("StyleId")},
                               {"VatId", product.value("VatId")},
                               {"Quantity", "1"},
                               {"NetRowValueVatIncluded", product.value("SalePrice")}};
        };
        const QJsonObject sale{{"StoreId", 1},
                               {"CashRegister", 1},
                               {"TransactionNumber", 1},
                               {"TransactionSign", 1},
                               {"ContactId", customer.value("ContactId")},
                               {"Items", QJsonArray{row(1, frame), row(2, solution)}},
                               {"Payments", QJsonArray{QJsonObject{{"PaymentTypeId", 1}, {"Amount", framePrice + solutionPrice}}}}};
        QCOMPARE(replyObject(askOffice(*store.office, "POST", demoEngine + "Transaction/SaveShoppingCart", QJsonDocument(sale).toJson()))
                     .value("ResultCode")
                     .toInt(-1),
                 0);
        const QDate today = data.today();
        const QJsonObject asked{{"StoreId", 1},
                                {"CashRegister", 1},
                                {"SenderCompanyId", 1},
                                {"Action", "L"},
                                {"LoadType", "T"},
                                {"DateFrom", today.addDays(-40).toString(Qt::ISODate) + "T00:00:00"},
                                {"DateTo", today.toString(Qt::ISODate) + "T00:00:00"}};
        const QJsonArray rows = replyObject(askOffice(*store.office, "POST", demoEngine + "HealthInsurance/Load",
                                                      QJsonDocument(asked).toJson()))
                                    .value("HealthInsuranceReceipts")
                                    .toArray();
        QVERIFY(rows.size() > 5);
        // Today's sale first: the frame is a medical device, the lens solution is not.
        const QJsonObject first = rows.first().toObject();
        QCOMPARE(first.value("ContactFiscalCode").toString(), customer.value("FiscalCode").toString());
        QCOMPARE(first.value("AmountMedicalDevice").toString().toDouble(), framePrice);
        QCOMPARE(first.value("AmountOther").toString().toDouble(), solutionPrice);
        QCOMPARE(first.value("SendStatus").toInt(), 0);
        // The seeded receipts of goods: one row each, so a row is all medical devices or none.
        QHash<QString, bool> medicalOfReceipt; // by day and number
        for (const QJsonValue& value : data.pastReceipts()) {
            const QJsonObject receipt = value.toObject();
            const QJsonArray movements = receipt.value("Movements").toArray();
            medicalOfReceipt.insert(receipt.value("CreateTime").toString(),
                                    movements.isEmpty() || movements.first().toObject().value("MedicalDevice").toBool());
        }
        QString previous = first.value("CreateTime").toString();
        for (const QJsonValue& value : rows) {
            const QJsonObject health = value.toObject();
            const QString time = health.value("CreateTime").toString();
            QVERIFY2(time <= previous, qPrintable(time));
            previous = time;
            QVERIFY(health.value("AmountMedicalDevice").toString().toDouble() > 0);
            if (time != first.value("CreateTime").toString())
                QVERIFY2(medicalOfReceipt.value(time), qPrintable(time));
            const QDate day = QDateTime::fromString(time, Qt::ISODate).date();
            QCOMPARE(health.value("SendStatus").toInt(), day < today.addDays(-1) ? 1 : 0);
        }
    }

    // Every product view and every seeded order row gives its VAT rate as a fraction, and a row
    // priced by the till from a product read from the store carries the VAT of its value.
    void vatRatesAreFractions()
    {
        SimulatedStore store;
        const sim::StoreData& data = store.office->data();
        for (const QJsonValue& value : data.products()) {
            const QJsonObject product = value.toObject();
            QVERIFY2(product.value("VatRate").toDouble() < 1 && product.value("WOVatRate").toDouble() < 1,
                     qPrintable(product.value("Code").toString()));
        }
        for (const QJsonValue& value : data.workOrderDetails()) {
            const QJsonObject row = value.toObject();
            const double rate = row.value("VatRate").toDouble();
            const double net = row.value("NetRowValueVatIncluded").toDouble();
            QVERIFY2(rate < 1, qPrintable(row.value("OrderDetailId").toString()));
            QCOMPARE(row.value("VatValue").toDouble(), std::round(rate * std::round(net / (1 + rate) * 100)) / 100);
        }

        // A 30.00 product at 22 % as the till reads it: its row's VAT is 5.41.
        StateController& state = store.connect();
        QJsonObject priced = data.productByCode(QStringLiteral("SOLU0002")).value();
        priced.insert("SalePrice", 30);
        store.office->data().putProduct(priced);
        auto read = outcome<std::optional<bool>>();
        state.loadStyleInfoByCode(QStringLiteral("SOLU0002"), read->completion());
        QVERIFY(read->wait() && read->value == std::optional<bool>(true));
        QVERIFY(state._barcodeInfo);
        QCOMPARE(state._barcodeInfo->VatRate, std::optional<double>(0.22));
        WorkOrder order;
        order.addProduct(*state._barcodeInfo);
        QCOMPARE(order.OrderDetail.size(), 1);
        QCOMPARE(order.OrderDetail.first()->VatValue, std::optional<double>(5.41));
    }
};

BREVAN_TEST(StoreDemoDataTests)
#include "StoreDemoDataTests.moc"
