// What keeps the simulated store honest outside its answers: every code its data set seeds
// passes its check as written in the rules (not as the simulator makes it), its sources stay
// apart from the app's, and its control script speaks HTTP correctly for any text.
#include "SimTestSupport.h"
#include "TestRegistry.h"

#include "sim/ControlInterface.h"
#include "sim/StoreData.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace sim_testing;

namespace {
// EAN-13: the digits weighted 1, 3, 1, 3 … from the left, the check digit included, make a
// multiple of ten.
bool isEan13(const QString& code)
{
    if (code.size() != 13)
        return false;
    int sum = 0;
    for (int i = 0; i < 13; ++i) {
        if (!code.at(i).isDigit() || code.at(i).unicode() > '9')
            return false;
        sum += (code.at(i).unicode() - '0') * (i % 2 == 0 ? 1 : 3);
    }
    return sum % 10 == 0;
}

// Italian VAT number: eleven digits; those in odd places added as they are, those in even
// places doubled (less 9 above 9); the whole sum a multiple of ten.
bool isVatNumber(const QString& number)
{
    if (number.size() != 11)
        return false;
    int sum = 0;
    for (int i = 0; i < 11; ++i) {
        if (!number.at(i).isDigit() || number.at(i).unicode() > '9')
            return false;
        const int digit = number.at(i).unicode() - '0';
        if (i % 2 == 0) {
            sum += digit;
        } else {
            const int doubled = digit * 2;
            sum += doubled > 9 ? doubled - 9 : doubled;
        }
    }
    return sum % 10 == 0;
}

// Italian fiscal code of a person: fifteen characters and the check letter, the characters in
// odd places taken from the table of the decree, those in even places by their order.
bool isPersonalFiscalCode(const QString& code)
{
    static const int odd[26] = {1, 0, 5, 7, 9, 13, 15, 17, 19, 21, 2, 4, 18, 20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23};
    if (code.size() != 16)
        return false;
    int sum = 0;
    for (int i = 0; i < 15; ++i) {
        const QChar c = code.at(i);
        int index = 0;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            index = c.unicode() - '0';
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            index = c.unicode() - 'A';
        else
            return false;
        sum += i % 2 == 0 ? odd[index] : index;
    }
    return code.at(15) == QLatin1Char('A' + sum % 26);
}
}

class StoreDataCodesTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rules themselves, on codes published as right and on one wrong figure of each.
    void theRulesTellRightFromWrong_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("right");
        QTest::newRow("an EAN-13") << "ean" << "4006381333931" << true;
        QTest::newRow("an EAN-13, last figure wrong") << "ean" << "4006381333932" << false;
        QTest::newRow("a VAT number") << "vat" << "12345678903" << true;
        QTest::newRow("a VAT number, last figure wrong") << "vat" << "12345678901" << false;
        QTest::newRow("a fiscal code") << "fiscal" << "RSSMRA85T10A562S" << true;
        QTest::newRow("a fiscal code, check letter wrong") << "fiscal" << "RSSMRA85T10A562T" << false;
    }
    void theRulesTellRightFromWrong()
    {
        QFETCH(QString, kind);
        QFETCH(QString, code);
        QFETCH(bool, right);
        const bool passes = kind == QLatin1String("ean") ? isEan13(code) : kind == QLatin1String("vat") ? isVatNumber(code)
                                                                                                          : isPersonalFiscalCode(code);
        QCOMPARE(passes, right);
    }

    void everySeededCodePassesItsCheck_data()
    {
        QTest::addColumn<int>("products");
        QTest::addColumn<int>("customers");
        QTest::newRow("the demo's store") << sim::StoreData::demo.products << sim::StoreData::demo.customers;
        QTest::newRow("a larger store") << 3000 << 2000;
    }
    void everySeededCodePassesItsCheck()
    {
        QFETCH(int, products);
        QFETCH(int, customers);
        const sim::StoreData data(QDate(2026, 12, 14), {products, customers});
        QStringList wrong;
        const auto check = [&wrong](bool passes, const QString& what) {
            if (!passes)
                wrong << what;
        };
        const QJsonObject company = data.company();
        check(isVatNumber(company.value("VatCode").toString()), "company VAT number " + company.value("VatCode").toString());
        check(isVatNumber(company.value("FiscalCode").toString()), "company fiscal code " + company.value("FiscalCode").toString());
        QVERIFY(data.setup().value("ReceiptHeader").toString().contains(company.value("VatCode").toString()));
        for (const QJsonValue& product : data.products())
            check(isEan13(product.toObject().value("Barcode").toString()), "product " + product.toObject().value("Code").toString());
        int fiscalCodes = 0;
        for (const QJsonValue& value : data.customers()) {
            const QJsonObject customer = value.toObject();
            const QString fiscalCode = customer.value("FiscalCode").toString();
            if (!fiscalCode.isEmpty()) {
                ++fiscalCodes;
                check(isPersonalFiscalCode(fiscalCode), "customer fiscal code " + fiscalCode);
            }
            const QString card = customer.value("FidelityCards").toObject().value("CardBarcode").toString();
            check(isEan13(card), "loyalty card " + card);
        }
        for (const QJsonValue& order : data.workOrders())
            check(isEan13(order.toObject().value("Barcode").toString()), "work order " + order.toObject().value("Barcode").toString());
        QVERIFY(fiscalCodes > 0);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }
};

class SimIsolationTests : public QObject
{
    Q_OBJECT

    // Runs the configure-time check on `folder` beside `src`; its exit code and what it said.
    static std::pair<int, QString> checkFolder(const QString& folder, const QString& src)
    {
        QProcess cmake;
        cmake.start(QStringLiteral(BREVAN_CMAKE_COMMAND),
                    {QStringLiteral("-D"), QStringLiteral("SIM_DIR=") + folder, QStringLiteral("-D"),
                     QStringLiteral("SRC_DIR=") + src, QStringLiteral("-P"),
                     QStringLiteral("%1/cmake/SimIsolation.cmake").arg(QStringLiteral(BREVAN_SOURCE_DIR))});
        if (!cmake.waitForFinished(60000))
            return {-1, QStringLiteral("cmake did not finish")};
        return {cmake.exitStatus() == QProcess::NormalExit ? cmake.exitCode() : -1, QString::fromUtf8(cmake.readAllStandardError())};
    }

private Q_SLOTS:
    void theSimulatorIncludesNothingOfTheApp()
    {
        const auto [code, said] = checkFolder(QStringLiteral(BREVAN_SOURCE_DIR "/sim"), QStringLiteral(BREVAN_SOURCE_DIR "/src"));
        QVERIFY2(code == 0, qPrintable(said));
    }

    void anIncludeOfTheAppFailsTheCheck_data()
    {
        QTest::addColumn<QString>("include");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("the simulator's own") << "#include \"sim/BackOffice.h\"" << true;
        QTest::newRow("Qt's") << "#include <QJsonObject>" << true;
        QTest::newRow("a library of the app") << "#include \"records/PromotionRecords.h\"" << false;
        QTest::newRow("through src/") << "#include \"src/platform/HttpClient.h\"" << false;
        QTest::newRow("by a relative path") << "#  include \"../../src/backoffice/UrlText.h\"" << false;
    }
    void anIncludeOfTheAppFailsTheCheck()
    {
        QFETCH(QString, include);
        QFETCH(bool, allowed);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("sim/app")));
        QFile file(root.filePath(QStringLiteral("sim/app/Peer.cpp")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(include.toUtf8() + "\nint peer() { return 1; }\n");
        file.close();
        // The folder stands where sim/ stands beside src/.
        QVERIFY(QFile::link(QStringLiteral(BREVAN_SOURCE_DIR) + QStringLiteral("/src"), root.filePath(QStringLiteral("src"))));
        const auto [code, said] = checkFolder(root.filePath(QStringLiteral("sim")), root.filePath(QStringLiteral("src")));
        QCOMPARE(code == 0, allowed);
        if (!allowed)
            QVERIFY2(said.contains(QStringLiteral("app/Peer.cpp")), qPrintable(said));
    }
};

class StoreControlTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The script counts the body's bytes, so a name with an accent arrives whole.
    void aSatispayPaymentOfAnyName()
    {
        SimulatedStore store;
        sim::ControlInterface control(*store.office);
        QProcess script;
        script.start(QStringLiteral("bash"), {QStringLiteral(BREVAN_SOURCE_DIR) + QStringLiteral("/sim/store-control"),
                                              QStringLiteral("--port"), QString::number(control.port()),
                                              QStringLiteral("satispay"), QStringLiteral("Niccol\u00f2 Rossi"), QStringLiteral("12.50")});
        QVERIFY(QTest::qWaitFor([&script] { return script.state() == QProcess::NotRunning; }, 20000));
        QVERIFY2(script.exitCode() == 0, script.readAllStandardError().constData());
        const QJsonArray waiting = store.office->data().satispayPayments();
        QVERIFY(!waiting.isEmpty());
        QCOMPARE(waiting.last().toObject().value("CustomerName").toString(), QStringLiteral("Niccol\u00f2 Rossi"));
        // In whole cents, as Satispay gives them.
        QCOMPARE(waiting.last().toObject().value("AmountToPay").toInteger(), 1250);
    }
};

BREVAN_TEST(StoreDataCodesTests)
BREVAN_TEST(SimIsolationTests)
BREVAN_TEST(StoreControlTests)
#include "StoreDataCodesTests.moc"
