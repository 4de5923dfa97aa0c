// The simulated store's fiscal codes against codes worked out here by the public rule, not by
// the store's own function: a person's code from her data (accented letters as plain ones), and
// every code with letters in place of its digits (given when a code was already taken) read
// back as the same person.
#include "SimTestSupport.h"
#include "TestRegistry.h"

#include "records/PlaceRecords.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QJsonDocument>
#include <QUrl>
#include <QtTest>

using namespace sim_testing;

namespace {
const QByteArray kCodesBase = sim::BackOffice::odataBase.toUtf8();

// The public rule, written out: three letters of the surname, three of the first name (its
// 1st, 3rd and 4th consonants when it has four), year, month letter, day (plus 40 for a
// woman), the town's code, and a check letter.
QString plainLetters(const QString& name)
{
    QString letters;
    for (const QChar c : name.toUpper().normalized(QString::NormalizationForm_D)) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            letters += c;
    }
    return letters;
}

QString namePart(const QString& name, bool firstName)
{
    QString consonants;
    QString vowels;
    for (const QChar c : plainLetters(name))
        (QStringLiteral("AEIOU").contains(c) ? vowels : consonants) += c;
    if (firstName && consonants.size() >= 4)
        consonants = QString(consonants.at(0)) + consonants.at(2) + consonants.at(3);
    return (consonants + vowels + QStringLiteral("XXX")).left(3);
}

QChar checkLetter(const QString& first15)
{
    static const int odd[26] = {1, 0, 5, 7, 9, 13, 15, 17, 19, 21, 2, 4, 18, 20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23};
    int sum = 0;
    for (int place = 0; place < 15; ++place) {
        const QChar c = first15.at(place);
        const int value = c.isDigit() ? c.digitValue() : c.unicode() - u'A';
        sum += place % 2 == 0 ? odd[value] : value;
    }
    return QChar(u'A' + sum % 26);
}

QString codeOf(const QString& first, const QString& last, QDate birth, bool female, const QString& town)
{
    const QString first15 = namePart(last, false) + namePart(first, true)
        + QStringLiteral("%1").arg(birth.year() % 100, 2, 10, QLatin1Char('0'))
        + QStringLiteral("ABCDEHLMPRST").at(birth.month() - 1)
        + QStringLiteral("%1").arg(birth.day() + (female ? 40 : 0), 2, 10, QLatin1Char('0')) + town;
    return first15 + checkLetter(first15);
}

// The code with its last `letters` digits (from the town's back to the year's) given as the
// letters LMNPQRSTUV, and its check letter made again.
QString withLetters(const QString& code, int letters)
{
    QString first15 = code.left(15);
    const int places[] = {14, 13, 12, 10, 9, 7, 6};
    for (int n = 0; n < letters; ++n)
        first15[places[n]] = QStringLiteral("LMNPQRSTUV").at(first15.at(places[n]).digitValue());
    return first15 + checkLetter(first15);
}
}

class StoreFiscalCodesTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void codesOfPeople_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<QString>("gender");
        QTest::addColumn<QString>("town");
        QTest::addColumn<QString>("townCode");
        QTest::addColumn<QString>("code"); // as the public rule gives it
        QTest::newRow("the textbook's man") << "Mario" << "Rossi" << QDate(1980, 1, 1) << "M" << "Roma" << "H501" << "RSSMRA80A01H501U";
        QTest::newRow("a woman, a surname in two words") << "Anna" << "De Amicis" << QDate(1980, 3, 5) << "F" << "Roma" << "H501"
                                                         << "DMCNNA80C45H501O";
        QTest::newRow("an apostrophe") << "Nora" << "D'Amico" << QDate(1990, 5, 17) << "F" << "Como" << "C933" << "DMCNRO90E57C933O";
        QTest::newRow("an accented vowel") << "Noè" << "Esposito" << QDate(2001, 8, 9) << "M" << "Torino" << "L219" << "SPSNOE01M09L219Q";
        QTest::newRow("a short surname, a leap day") << "Zoè" << "Re" << QDate(2000, 2, 29) << "F" << "Firenze" << "D612"
                                                     << "REXZOE00B69D612Z";
        QTest::newRow("two letters each") << "Lù" << "Xu" << QDate(2010, 6, 15) << "F" << "Verona" << "L781" << "XUXLUX10H55L781J";
        QTest::newRow("four consonants in the first name") << "Francesca" << "Bianchi" << QDate(1975, 12, 31) << "F" << "Milano"
                                                           << "F205" << "BNCFNC75T71F205H";
    }
    void codesOfPeople()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QDate, birth);
        QFETCH(QString, gender);
        QFETCH(QString, town);
        QFETCH(QString, townCode);
        QFETCH(QString, code);
        QCOMPARE(codeOf(first, last, birth, gender == QLatin1String("F"), townCode), code);

        SimulatedStore store;
        StateController& state = store.connect();
        auto made = outcome<std::optional<QString>>();
        state.getFiscalCode(first, last, town, gender, QDateTime(birth, QTime(0, 0)), made->completion());
        QVERIFY(made->wait());
        QCOMPARE(made->value, std::optional<QString>(code));

        // The code and each of its forms with letters for digits read back as the same person.
        for (int letters = 0; letters <= 7; ++letters) {
            const QString given = withLetters(code, letters);
            const QString fiscalCode = QStringLiteral("FiscalCode='%1'").arg(given);
            QCOMPARE(replyObject(askOffice(*store.office, "GET", kCodesBase + "ValidateFiscalCodeCheckDigit?" + fiscalCode.toUtf8()))
                         .value(QLatin1String("value")),
                     QJsonValue(true));
            auto decoded = outcome<std::shared_ptr<DecodeFiscalCodeResponse>>();
            state.decodeFiscalCode(given, decoded->completion());
            QVERIFY(decoded->wait());
            QVERIFY2(decoded->value && decoded->value->birthDate, qPrintable(given));
            QCOMPARE(decoded->value->birthDate->date(), birth);
            QCOMPARE(decoded->value->gender, std::optional<QString>(gender));
            QCOMPARE(decoded->value->birthCity, std::optional<QString>(town));
        }
        // A wrong check letter is no code.
        QString wrong = withLetters(code, 2);
        wrong[15] = wrong.at(15) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        QCOMPARE(askOffice(*store.office, "GET", kCodesBase + "DecodeFiscalCode?FiscalCode='" + wrong.toUtf8() + "'").status, 400);
    }

    // The demo's people look like a store's: surnames spread, a first name of one sex only and of
    // the record's, and a fiscal code that is the person's by the public rule and reads back as
    // her (the day plus 40 for a woman, her birth town).
    void theDemoPeopleAreWhoTheirCodesSay()
    {
        SimulatedStore store;
        StateController& state = store.connect();
        static const QHash<QString, QString> towns{{QStringLiteral("Roma"), QStringLiteral("H501")},
                                                   {QStringLiteral("Milano"), QStringLiteral("F205")},
                                                   {QStringLiteral("Como"), QStringLiteral("C933")},
                                                   {QStringLiteral("Bergamo"), QStringLiteral("A794")},
                                                   {QStringLiteral("Brescia"), QStringLiteral("B157")},
                                                   {QStringLiteral("Torino"), QStringLiteral("L219")}};
        // Names whose sex an Italian reader knows, those the demo once gave to women among them.
        static const QHash<QString, QString> known{{QStringLiteral("Luca"), QStringLiteral("M")},
                                                   {QStringLiteral("Andrea"), QStringLiteral("M")},
                                                   {QStringLiteral("Nicolò"), QStringLiteral("M")},
                                                   {QStringLiteral("Irene"), QStringLiteral("F")},
                                                   {QStringLiteral("Noemi"), QStringLiteral("F")},
                                                   {QStringLiteral("Sara"), QStringLiteral("F")}};
        QSet<QString> surnames;
        QHash<QString, QSet<QString>> sexesOfName;
        int women = 0;
        const QJsonArray customers = store.office->data().customers();
        QCOMPARE(customers.size(), sim::StoreData::demoCustomers);
        for (const QJsonValue& value : customers) {
            const QJsonObject customer = value.toObject();
            const QString first = customer.value(QLatin1String("FirstName")).toString();
            const QString last = customer.value(QLatin1String("LastName")).toString();
            const QString gender = customer.value(QLatin1String("Gender")).toString();
            const QDate birth = QDate::fromString(customer.value(QLatin1String("BirthDate")).toString().left(10), Qt::ISODate);
            const QString town = customer.value(QLatin1String("BirthCity")).toString();
            QVERIFY2(towns.contains(town), qPrintable(town));
            surnames.insert(last);
            sexesOfName[first].insert(gender);
            women += gender == QLatin1String("F");
            if (known.contains(first))
                QCOMPARE(gender, known.value(first));
            const QString code = customer.value(QLatin1String("FiscalCode")).toString();
            QCOMPARE(code, codeOf(first, last, birth, gender == QLatin1String("F"), towns.value(town)));
            auto decoded = outcome<std::shared_ptr<DecodeFiscalCodeResponse>>();
            state.decodeFiscalCode(code, decoded->completion());
            QVERIFY(decoded->wait());
            QVERIFY2(decoded->value && decoded->value->birthDate, qPrintable(code));
            QCOMPARE(decoded->value->birthDate->date(), birth);
            QCOMPARE(decoded->value->gender, std::optional<QString>(gender));
            QCOMPARE(decoded->value->birthCity, std::optional<QString>(town));
        }
        QVERIFY2(surnames.size() >= 45, qPrintable(QString::number(surnames.size())));
        for (auto it = sexesOfName.cbegin(); it != sexesOfName.cend(); ++it)
            QVERIFY2(it.value().size() == 1, qPrintable(it.key()));
        QVERIFY(women > 15 && women < 35);
    }
};

BREVAN_TEST(StoreFiscalCodesTests)
#include "StoreFiscalCodesTests.moc"
