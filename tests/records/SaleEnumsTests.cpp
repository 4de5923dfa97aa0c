/*
 * Checks how raw numbers turn into sale enum members and back: a declared number must build a
 * member that returns the same number, and others must give an empty optional. One table drives
 * the three conversions together, and a second test pins a few members to their numbers.
 */
#include "TestRegistry.h"

#include "records/SaleEnums.h"

#include <QSet>
#include <QTest>

class SaleEnumsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A row gives a number and whether it is a ticket type, a receipt type and a voucher state.
    // The sets differ: 0, 3 and 6 are ticket types only, while 1 and 2 belong to all three.
    void onlyDeclaredRawValuesBuildAMember_data()
    {
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<bool>("ticket");
        QTest::addColumn<bool>("receipt");
        QTest::addColumn<bool>("voucher");
        QTest::newRow("-1") << qint64(-1) << false << false << false;
        QTest::newRow("0") << qint64(0) << true << false << false;
        QTest::newRow("1") << qint64(1) << true << true << true;
        QTest::newRow("2") << qint64(2) << true << true << true;
        QTest::newRow("3") << qint64(3) << true << false << false;
        QTest::newRow("6") << qint64(6) << true << false << false;
        QTest::newRow("7") << qint64(7) << false << false << false;
    }
    void onlyDeclaredRawValuesBuildAMember()
    {
        QFETCH(qint64, raw);
        QFETCH(bool, ticket);
        QFETCH(bool, receipt);
        QFETCH(bool, voucher);
        const auto ticketType = ticketTypeFromRawValue(raw);
        QCOMPARE(ticketType.has_value(), ticket);
        // A refused number has no member to read back, and dereferencing an empty optional is
        // undefined.
        if (ticketType)
            QCOMPARE(rawValue(*ticketType), raw);
        const auto receiptType = receiptTypeFromRawValue(raw);
        QCOMPARE(receiptType.has_value(), receipt);
        if (receiptType)
            QCOMPARE(rawValue(*receiptType), raw);
        const auto voucherState = voucherStatesFromRawValue(raw);
        QCOMPARE(voucherState.has_value(), voucher);
        if (voucherState)
            QCOMPARE(rawValue(*voucherState), raw);
    }

    void namedMembersHaveTheirRawValues()
    {
        QCOMPARE(ticketTypeFromRawValue(3), TicketType::FinancialVoucher);
        QCOMPARE(ticketTypeFromRawValue(6), TicketType::MultiUseVoucher);
        QCOMPARE(receiptTypeFromRawValue(2), ReceiptType::WorkOrder);
        QCOMPARE(voucherStatesFromRawValue(2), VoucherStates::Redemption);
        // Refund is listed twice and counts once, so three entries leave a set of 2.
        const QSet<TicketType> refunds{TicketType::Refund, TicketType::ReturnAdvance, TicketType::Refund};
        QCOMPARE(refunds.size(), 2);
    }
};

BREVAN_TEST(SaleEnumsTests)
#include "SaleEnumsTests.moc"
