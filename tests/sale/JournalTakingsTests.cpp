// The printer's takings kept with a receipt that may have come out, and what they say of it at
// the next login: only a move of exactly its amount on the same printer and day says it came
// out, only counters unmoved there say it did not; kept values that do not read cannot tell.
#include "TestRegistry.h"

#include "sale/JournalTakings.h"
#include "sale/PendingSalesJournal.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using Takings = FiscalPrintRun::Takings;
using Verdict = journaltakings::Verdict;

namespace {

// Exercises the judgement on a doubtful receipt from two sides: directly, by comparing a kept read
// with a later one, and through the journal, by writing reads into a sale's JSON and taking them
// back. The helper here builds a read that can tell, and its defaults match the kept one, so a
// test changes just the part it is about. Most cases start from the counters in `before` and a
// receipt of 1000 cents. The journal tests need a directory set before any entry is written, which
// init and cleanup see to.
Takings read(QList<double> values, std::optional<qint64> day = 7, QString serial = QStringLiteral("99MEY012345"),
             QString printer = QStringLiteral("http://127.0.0.1:9100/cgi-bin/fpmate.cgi"))
{
    Takings takings;
    for (const double value : values)
        takings.values << value;
    takings.canTell = true;
    takings.zReportNumber = day;
    takings.printer = printer;
    takings.serialNumber = serial;
    return takings;
}

// Sums to 170.50, spread over two groups, so that a receipt of 10.00 can show up in one counter or
// be split over both.
const QList<double> before{0, 150, 20.5, 0, 0};

}

// QTest keeps data columns in a QVariant, which needs these types registered. The macro has to
// stand at global scope, hence after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Takings)
Q_DECLARE_METATYPE(Verdict)

class JournalTakingsTests : public QObject
{
    Q_OBJECT

    QTemporaryDir journal_;

private Q_SLOTS:
    // The temporary directory belongs to the test object and is shared by its test functions, so
    // emptying it between them is left to cleanup.
    void init() { PendingSalesJournal::setDirectory(journal_.path()); }
    // Entries are removed while the directory is still set. Reset first, the loop would no longer
    // look at the entries this test wrote, and they would be there for the next one.
    void cleanup()
    {
        for (const PendingSalesJournal::Entry& entry : PendingSalesJournal::entries())
            PendingSalesJournal::remove(entry.id);
        PendingSalesJournal::setDirectory({});
    }

    // Each row is a later read judged against `before`, day 7 and 1000 cents. A row that differs
    // in day, serial number or address shows that matching or unmoved counters are not enough
    // alone.
    void whatTheCountersSayOfTheReceipt_data()
    {
        QTest::addColumn<Takings>("after");
        QTest::addColumn<Verdict>("verdict");
        QTest::newRow("moved by exactly it") << read({0, 160, 20.5, 0, 0}) << Verdict::CameOut;
        // 150 to 157.50 and 20.50 to 23.00: 7.50 + 2.50 = 10.00, so it is the sum of the moves
        // that is compared with the receipt.
        QTest::newRow("moved by exactly it over two groups") << read({0, 157.5, 23, 0, 0}) << Verdict::CameOut;
        QTest::newRow("moved by a cent more") << read({0, 160.01, 20.5, 0, 0}) << Verdict::CannotTell;
        QTest::newRow("moved by another amount") << read({0, 172.5, 20.5, 0, 0}) << Verdict::CannotTell;
        QTest::newRow("unmoved") << read(before) << Verdict::NotCounted;
        // The net move is again 10.00 (+20.00 and -10.00), but one counter went down, and that
        // rules out a verdict even though the sum fits.
        QTest::newRow("one down, one up by it") << read({0, 170, 10.5, 0, 0}) << Verdict::CannotTell;
        QTest::newRow("a day closed since") << read({0, 10, 0, 0, 0}, 8) << Verdict::CannotTell;
        QTest::newRow("a day closed since, unmoved") << read(before, 8) << Verdict::CannotTell;
        QTest::newRow("the day not said") << read({0, 160, 20.5, 0, 0}, std::nullopt) << Verdict::CannotTell;
        QTest::newRow("another printer at that address") << read({0, 160, 20.5, 0, 0}, 7, "99MEY054321") << Verdict::CannotTell;
        // An empty serial number now counts as not known, not as a different printer, so the
        // address and day still carry the verdict. Compare the row above, where a differing serial
        // number blocks it.
        QTest::newRow("the serial number not known now") << read({0, 160, 20.5, 0, 0}, 7, "") << Verdict::CameOut;
        QTest::newRow("another address") << read(before, 7, "99MEY012345", "http://127.0.0.1:9200/cgi-bin/fpmate.cgi")
                                         << Verdict::CannotTell;
        // The missing counter has no value at all, which is not the same as 0, and canTell is
        // cleared along with it.
        Takings unread = read(before);
        unread.values[3].reset();
        unread.canTell = false;
        QTest::newRow("a counter unread") << unread << Verdict::CannotTell;
        // These counters would give CameOut by themselves, so canTell alone turns the verdict
        // here.
        Takings open = read({0, 160, 20.5, 0, 0});
        open.canTell = false;
        QTest::newRow("read beside an open receipt") << open << Verdict::CannotTell;
        QTest::newRow("a driver without counters") << Takings() << Verdict::CannotTell;
    }
    void whatTheCountersSayOfTheReceipt()
    {
        QFETCH(Takings, after);
        QFETCH(Verdict, verdict);
        // Holds the read from before the receipt, its amount in cents, and no later read yet, so
        // the judgement rests on `after`.
        const journaltakings::Kept kept{read(before), 1000, std::nullopt};
        QCOMPARE(journaltakings::judge(kept, after), verdict);
        // Kept and read back, the same.
        QJsonObject sale{{"orderId", "x"}};
        // Writing adds to the sale object and must leave its other fields alone, which the orderId
        // check at the end confirms.
        journaltakings::write(sale, kept);
        const std::optional<journaltakings::Kept> again = journaltakings::read(sale);
        QVERIFY(again);
        QCOMPARE(journaltakings::judge(*again, after), verdict);
        QCOMPARE(sale.value("orderId").toString(), "x");
    }

    // The first read noted after the receipt went is its evidence, whatever a read now says.
    void theFirstLaterReadIsJudgedBeforeOneMadeNow()
    {
        // The third member is the later read already noted. It shows no move, so the verdict is
        // NotCounted although the read made now is up by exactly 10.00, perhaps from some other
        // sale.
        const journaltakings::Kept unmovedThen{read(before), 1000, read(before)};
        QCOMPARE(journaltakings::judge(unmovedThen, read({0, 160, 20.5, 0, 0})), Verdict::NotCounted);
        QVERIFY(!journaltakings::needsReadNow(unmovedThen));
        // The other way round: the noted read is up by 10.00, while the one made now is up by
        // 25.00 and would tell nothing by itself.
        const journaltakings::Kept outThen{read(before), 1000, read({0, 160, 20.5, 0, 0})};
        QCOMPARE(journaltakings::judge(outThen, read({0, 175, 20.5, 0, 0})), Verdict::CameOut);
    }

    // What the journal holds may be broken or of another version: it never says more than it can.
    void keptTakingsThatDoNotReadCannotTell_data()
    {
        QTest::addColumn<QJsonObject>("sale");
        QTest::addColumn<bool>("readable");
        // The stored form: the day is kept as text, the amount as a whole number of cents. The
        // rows below each spoil one field of this object.
        QJsonObject good = QJsonObject{{"values", QJsonArray{0, 150, 20.5, 0, 0}}, {"canTell", true},
                                       {"printer", "http://127.0.0.1:9100/cgi-bin/fpmate.cgi"}, {"zReportNumber", "7"},
                                       {"cents", 1000}};
        QTest::newRow("whole") << QJsonObject{{"takingsBefore", good}} << true;
        QTest::newRow("none (an earlier version)") << QJsonObject{} << false;
        QTest::newRow("not an object") << QJsonObject{{"takingsBefore", "0,150"}} << false;
        // Works on a copy, so one row's damage does not carry over to the next. An Undefined value
        // stands for taking the key out.
        const auto with = [&good](const char* key, const QJsonValue& value) {
            QJsonObject broken = good;
            if (value.isUndefined())
                broken.remove(QLatin1String(key));
            else
                broken.insert(QLatin1String(key), value);
            return QJsonObject{{"takingsBefore", broken}};
        };
        QTest::newRow("cents missing") << with("cents", QJsonValue::Undefined) << false;
        QTest::newRow("cents negative") << with("cents", -1000) << false;
        QTest::newRow("cents not whole") << with("cents", 10.5) << false;
        QTest::newRow("cents huge") << with("cents", 1e300) << false;
        QTest::newRow("cents as text") << with("cents", "1000") << false;
        QTest::newRow("canTell not a flag") << with("canTell", "yes") << false;
        QTest::newRow("printer not text") << with("printer", 5) << false;
        QTest::newRow("values not a list") << with("values", "0,150") << false;
    }
    void keptTakingsThatDoNotReadCannotTell()
    {
        QFETCH(QJsonObject, sale);
        QFETCH(bool, readable);
        const std::optional<journaltakings::Kept> kept = journaltakings::read(sale);
        QCOMPARE(kept.has_value(), readable);
    }
    // One bad counter among good ones. The record is still read, but it loses canTell, so its
    // amount and printer stay available while no verdict can be drawn from it.
    void keptValuesThatDoNotReadCannotTell_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("text") << QJsonValue("150");
        QTest::newRow("negative") << QJsonValue(-150);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null);
        QTest::newRow("huge") << QJsonValue(1e300);
    }
    void keptValuesThatDoNotReadCannotTell()
    {
        QFETCH(QJsonValue, value);
        QJsonObject before{{"values", QJsonArray{0, value, 20.5, 0, 0}}, {"canTell", true},
                           {"printer", "http://127.0.0.1:9100/cgi-bin/fpmate.cgi"}, {"zReportNumber", "7"}, {"cents", 1000}};
        const std::optional<journaltakings::Kept> kept = journaltakings::read({{"takingsBefore", before}});
        QVERIFY(kept);
        QVERIFY(!kept->before.canTell);
        // A bad counter must not pass for 0 or be skipped: the other counters are unmoved here,
        // and the answer is still CannotTell.
        QCOMPARE(journaltakings::judge(*kept, read({0, 150, 20.5, 0, 0})), Verdict::CannotTell);
        // The counters are made good again first, so that the unreadable day is the only thing
        // left to clear canTell.
        before.insert("values", QJsonArray{0, 150, 20.5, 0, 0});
        before.insert("zReportNumber", "seven");
        const std::optional<journaltakings::Kept> dayBroken = journaltakings::read({{"takingsBefore", before}});
        QVERIFY(dayBroken && !dayBroken->before.canTell);
    }

    // A read made before a receipt goes is noted once in each other entry in doubt on that printer
    // and day: not in its own, not over an earlier note, not in one of another printer or day.
    void aReadBeforeAReceiptIsNotedInTheOtherEntriesInDoubt()
    {
        // Writes an entry to the journal and returns its id. Without takings the sale still gets
        // its TicketType, so the entry is an ordinary one that merely has nothing to compare.
        const auto entryWith = [](const std::optional<journaltakings::Kept>& kept,
                                  const QString& kind = PendingSalesJournal::kindCart) {
            PendingSalesJournal::Entry entry;
            entry.id = PendingSalesJournal::newId();
            entry.kind = kind;
            entry.paidAt = QDateTime(QDate(2026, 12, 18), QTime(10, 0));
            entry.record = QJsonObject{{"TransactionNumber", 45}};
            journaltakings::write(entry.sale, kept);
            entry.sale.insert("TicketType", 1);
            PendingSalesJournal::write(entry);
            return entry.id;
        };
        const QString own = entryWith(journaltakings::Kept{read(before), 1000, std::nullopt});
        // A work order's delivery keeps its takings as the cart's sale does.
        const QString other = entryWith(journaltakings::Kept{read(before), 2500, std::nullopt},
                                        PendingSalesJournal::kindWorkOrderDelivery);
        const QString noted = entryWith(journaltakings::Kept{read(before), 1000, read(before)});
        const QString otherDay = entryWith(journaltakings::Kept{read(before, 6), 1000, std::nullopt});
        const QString withoutTakings = entryWith(std::nullopt);
        const Takings now = read({0, 160, 20.5, 0, 0});
        // The id passed is the entry whose receipt is about to go; that one is left out, since
        // this read comes before its receipt and says nothing of what followed it.
        journaltakings::noteLaterRead(now, own);
        QVERIFY(!journaltakings::laterReadOnDisk(own));
        QCOMPARE(journaltakings::laterReadOnDisk(other)->values, now.values);
        // Still the unmoved counters, not those of `now`: the earliest note wins, as later reads
        // may include further receipts.
        QCOMPARE(journaltakings::laterReadOnDisk(noted)->values, read(before).values);
        QVERIFY(!journaltakings::laterReadOnDisk(otherDay));
        QVERIFY(!journaltakings::laterReadOnDisk(withoutTakings));
        // Looks at the raw sale too, so a note that was written but could not be read back would
        // not slip through.
        QVERIFY(!PendingSalesJournal::entry(withoutTakings)->sale.contains("takingsAfter"));
        // A read that cannot tell is noted nowhere.
        Takings open = read({0, 170, 20.5, 0, 0});
        open.canTell = false;
        // This time `other` is the one left out, which makes `own` a candidate. It has no note yet
        // and matches in printer and day, so only canTell keeps the read out.
        journaltakings::noteLaterRead(open, other);
        QVERIFY(!journaltakings::laterReadOnDisk(own));
    }
};

// The class has Q_OBJECT inside a .cpp, so the .moc include below must stay, with the name of this
// file.
BREVAN_TEST(JournalTakingsTests)
#include "JournalTakingsTests.moc"
