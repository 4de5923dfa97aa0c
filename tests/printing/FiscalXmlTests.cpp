// The pieces every fiscal document is made of: texts as the printer gets them, the frame, the
// payment totals, the lottery command, the barcode, and the medical-device totals.
#include "PrintingTestSupport.h"
#include "TestRegistry.h"

#include "platform/XmlText.h"
#include "platform/Epos2Printer.h"
#include "printing/MedicalDevices.h"
#include "printing/PrintTexts.h"
#include "printing/displays/EpsonCustomerDisplays.h"
#include "printing/epson-receipt/EpsonNonFiscalPrinter.h"
#include "printing/epson-fiscal/XMLReceiptFiscalPrinter.h"
#include "printing/epson-fiscal/XMLWorkOrderNonFiscal.h"

#include <QXmlStreamReader>
#include <limits>

using namespace printing_testing;

namespace {
// The elements a builder appended after the envelope's head, one per line.
QStringList appendedLines(const QString& xml)
{
    // The first three lines are the XML declaration, the envelope and the body tag, which a
    // builder holds from its construction. A document ending in a line end would give an extra
    // empty entry here, so comparisons with this list also catch that.
    QStringList lines = xml.split(QLatin1Char('\n'));
    return lines.mid(3);
}

// Every text and attribute value of a document, as an XML 1.0 reader gives them; "error: …"
// when the reader refuses the document.
QStringList readBack(const QString& document)
{
    // The reader undoes the escaping, so values come back as the printer would understand them.
    QStringList values;
    QXmlStreamReader reader(document);
    // atEnd() also turns true at an error, so a broken document ends the loop. What was read up to
    // then is thrown away below, and callers need to look at the first entry only.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isCharacters())
            values << reader.text().toString();
        if (reader.isStartElement()) {
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                values << attribute.value().toString();
        }
    }
    if (reader.hasError())
        return {QStringLiteral("error: ") + reader.errorString()};
    return values;
}
}

// These tests compare documents built in memory; none of them sends a job. Builders are often used
// without their begin and end calls, which is enough to look at the elements one call appends.
class FiscalXmlTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // A fresh store setup for each row keeps the barcode type set in
        // barcodeFollowsTheStoreType() from reaching the tests after it.
        SettingsController::shared().setStoreSetupSettings(std::make_shared<StoreSetup_Result>());
        Localization::setLanguage(QStringLiteral("en"));
    }

    // The kind column picks the function under test, so one table covers escaping, the two ways of
    // masking and the splitting of footer texts.
    void textsForThePrinter_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::newRow("escaping: every special character") << "escape" << "Tom & Jerry's <Best> \"Frames\""
                                                           << "Tom &amp; Jerry&apos;s &lt;Best&gt; &quot;Frames&quot;";
        // Escaping is not idempotent: text that already holds an entity gets its ampersand escaped
        // once more. It must therefore be applied exactly once on the way into a document.
        QTest::newRow("escaping: an entity is escaped again") << "escape" << "A &amp; B" << "A &amp;amp; B";
        // The zero character is added on its own because fromUtf16() without a length stops at the
        // first zero and would lose the rest of the literal. Of the characters below a space, tab,
        // line feed and carriage return are the ones XML 1.0 allows.
        QTest::newRow("escaping: controls left out, tab and line ends kept")
            << "escape" << QString("A") + QChar(0) + QString::fromUtf16(u"B\u0001C\u001bD\tE\nF\rG\u001f")
            << "ABCD\tE\nF\rG";
        // U+1F453 is stored as the two units D83D and DC53. A filter that judged units one at a
        // time would drop both halves as surrogates, so a high unit has to be looked at together
        // with the one after it.
        QTest::newRow("escaping: a lone surrogate is left out, a pair kept")
            << "escape" << QString::fromUtf16(u"x\xd800y\xdc00z\U0001F453") << QString::fromUtf16(u"xyz\U0001F453");
        // U+FFFD sits right below the two forbidden values and must survive, which catches a limit
        // set one too low.
        QTest::newRow("escaping: the two non-characters are left out")
            << "escape" << QString::fromUtf16(u"a\uFFFEb\uFFFFc\uFFFDd") << QString::fromUtf16(u"abc\uFFFDd");
        // The length is kept: 13 characters become nine stars and the last four.
        QTest::newRow("code: the last four stay") << "code" << "2900001234567" << "*********4567";
        QTest::newRow("code: four characters whole") << "code" << "4567" << "4567";
        // Digits before the last four become stars while the spaces keep their places, so the
        // grouping stays readable.
        QTest::newRow("pan: clear number") << "pan" << "4111 1111 1111 1234" << "**** **** **** 1234";
        QTest::newRow("pan: masked by the terminal") << "pan" << "************1234" << "************1234";
        // Six clear digits, six stars and four digits: the clear ones in front must be masked too,
        // so finding stars in the text is no reason to leave it as it is.
        QTest::newRow("pan: half masked") << "pan" << "411111******1234" << "************1234";
        QTest::newRow("pan: four digits") << "pan" << "1234" << "1234";
        QTest::newRow("pan: none") << "pan" << "" << "";
        // The CR LF at the end opens one more, empty line, which is the bar at the end of the
        // expected text.
        QTest::newRow("footer: lines at CR LF") << "lines" << "Grazie\r\nArrivederci\r\n" << "Grazie|Arrivederci|";
        // An empty list and a list with one empty line would both join to an empty string; the
        // "(none)" marker in the test body keeps them apart.
        QTest::newRow("footer: empty gives no line") << "lines" << "" << "(none)";
    }
    void textsForThePrinter()
    {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, output);
        QString result;
        if (kind == "escape")
            result = xmltext::escaped(input);
        else if (kind == "code")
            result = printtext::maskedCode(input);
        else if (kind == "pan")
            result = printtext::maskedPan(input);
        else
            result = printtext::storeTextLines(input).isEmpty() ? "(none)" : printtext::storeTextLines(input).join('|');
        QCOMPARE(result, output);
    }

    // A product name from the back office with a control character or a broken surrogate in it
    // would make the printer refuse the document (for ever, for a reprint): every writer leaves
    // out what XML cannot carry and keeps the rest.
    void everyWriterLeavesOutWhatXmlCannotCarry_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::newRow("fiscal receipt") << "receipt";
        QTest::newRow("fiscal slip") << "slip";
        QTest::newRow("fiscal printer display") << "fiscal display";
        QTest::newRow("receipt printer display") << "display";
        QTest::newRow("reprint") << "reprint";
        QTest::newRow("receipt printer kit") << "kit";
    }
    void everyWriterLeavesOutWhatXmlCannotCarry()
    {
        QFETCH(QString, writer);
        // Five units cannot be carried by XML: the escape character, U+0001, the lone D800, U+FFFF
        // and U+0007. Without them the text reads as in the next line. The ampersand and the
        // less-than sign are legal but need escaping, so a writer that filters without escaping
        // fails as well.
        const QString name = QString::fromUtf16(u"\u001b!Len\u0001te \xd800&\uFFFF<\u0007");
        const QString kept = QStringLiteral("!Lente &<");
        QString document;
        if (writer == "receipt") {
            XMLReceiptFiscalPrinter receipt;
            receipt.beginFiscalReceipt();
            // The name goes in by two routes, as an item and as a message, because a receipt must
            // come out readable by both.
            receipt.addRecItem(name, 1, 5, 1);
            int index = 0;
            receipt.addRecMessage(name, XMLReceiptFiscalPrinter::rowMessage, index);
            receipt.endReceipt();
            document = receipt.xml;
        } else if (writer == "slip") {
            XMLWorkOrderNonFiscal slip;
            slip.beginNonFiscal();
            slip.addNormalLine(name);
            slip.addBarcode(name);
            slip.endDocument();
            document = slip.xml;
        } else if (writer == "fiscal display") {
            // Its command alone: the document around it is the printer's own shape.
            const QString line = EpsonCustomerDisplayFiscal::preparedLine(xmltext::escaped(name));
            document = QStringLiteral("<displayText data=\"%1\"/>").arg(line);
        } else if (writer == "display") {
            document = EpsonCustomerDisplayNonFiscal::textDocument(EpsonCustomerDisplayNonFiscal::preparedLine(name),
                                                                  EpsonCustomerDisplayNonFiscal::preparedLine(name));
        } else if (writer == "reprint") {
            // The text is given two lines and the name is passed again as the code, so the
            // splitting into lines and the second argument are both covered.
            document = EpsonNonFiscalPrinter::reprintDocument(name + "\r\n" + name, name);
        } else {
            const auto kit = Epos2Printer::create(0, 0);
            QVERIFY(kit);
            // A return of 0 means the kit accepted the command. The document is then made from its
            // command buffer, with no printer connected.
            QCOMPARE(kit->addText(name), 0);
            QCOMPARE(kit->addBarcode(name, 10, 2, 0, 2, 80), 0);
            document = Epos2Printer::document(kit->commandBuffer());
        }
        const QStringList values = readBack(document);
        // One forbidden character anywhere makes the reader refuse the whole document, so this
        // check covers all the places the name was written to.
        QVERIFY2(!values.isEmpty() && !values.first().startsWith("error: "), qPrintable(values.join('|')));
        const auto keeps = [&](const QString& value) { return value.contains(kept); };
        // One value holding the text is enough, and it may have more around it, since writers add
        // padding or prefixes of their own.
        QVERIFY2(std::any_of(values.cbegin(), values.cend(), keeps), qPrintable(values.join('|')));
    }

    void amountsForCommands_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 1.0 << "1.00";
        QTest::newRow("one decimal") << 12.5 << "12.50";
        // Exactly half way between 0.12 and 0.13, so the even last digit wins; in the next row
        // 0.135 goes up to 0.14 by the same rule.
        QTest::newRow("half to even, down") << 0.125 << "0.12";
        QTest::newRow("half to even, up") << 0.135 << "0.14";
        // As a double, 1.275 is slightly below the half and would round to 1.27. The expected 1.28
        // shows that rounding works on the decimal digits as written: a true half, and 8 is the
        // even neighbour.
        QTest::newRow("half as written in decimal") << 1.275 << "1.28";
        QTest::newRow("below half") << 2.674999 << "2.67";
        QTest::newRow("carry into the units") << 9.995 << "10.00";
        QTest::newRow("negative") << -3.5 << "-3.50";
        // Once rounded to zero the amount must lose its minus sign.
        QTest::newRow("negative rounding to zero") << -0.001 << "0.00";
        QTest::newRow("no exponent") << 1e21 << "1000000000000000000000.00";
        QTest::newRow("tiny") << 1e-7 << "0.00";
        // Values that are not finite give an empty text, which callers have to expect in place of
        // a number.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "";
    }
    void amountsForCommands()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(printtext::commandAmount(value), text);
    }

    void amountsIgnoreTheDeviceLocale()
    {
        // In this locale numbers are written with Arabic-Indic digits and other separators. The
        // command must keep ASCII digits, a point and no grouping whatever the default locale is.
        QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
        const QString text = printtext::commandAmount(1234.5);
        // Put back before the comparison, so a failure does not leave later tests running in the
        // Arabic locale.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(text, "1234.50");
    }

    void pointsLineIsThirtyFiveWide_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<qint64>("points");
        QTest::addColumn<QString>("line");
        // The casts are needed because Qt Test demands the exact column type, and a plain int
        // would be rejected. "Points earned" has 13 characters and 150 has 3, which leaves 19
        // spaces.
        QTest::newRow("padded") << "Points earned" << qint64(150) << "Points earned                   150";
        QTest::newRow("negative") << "Points earned" << qint64(-7) << "Points earned                    -7";
        // The number is kept whole and the label gives way: 12345 takes five places, so 30 of the
        // 40 letters remain.
        QTest::newRow("cut") << QString(40, 'x') << qint64(12345) << QString(30, 'x') + "12345";
    }
    void pointsLineIsThirtyFiveWide()
    {
        QFETCH(QString, label);
        QFETCH(qint64, points);
        QFETCH(QString, line);
        QCOMPARE(printtext::pointsLine(label, points), line);
        QCOMPARE(line.size(), 35);
    }

    void documentsHaveTheirFrame()
    {
        XMLReceiptFiscalPrinter receipt;
        receipt.beginFiscalReceipt();
        receipt.endReceipt();
        // The comparison is exact down to the double space after endFiscalReceipt. The receipt's
        // end call closes the body and the envelope as well, so nothing may be appended after it.
        QCOMPARE(receipt.xml,
                 "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                 "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
                 "<s:Body>\n<printerFiscalReceipt>\n<beginFiscalReceipt/>\n"
                 "<endFiscalReceipt  operator=\"1\" />\n</printerFiscalReceipt>\n</s:Body>\n</s:Envelope>");

        XMLWorkOrderNonFiscal slip;
        slip.beginNonFiscal();
        slip.addNormalLine("Tom & Jerry");
        slip.addNormalLines({});
        slip.addNormalLines({"a"});
        slip.addDisplayText("Thanks");
        slip.endDocument();
        QCOMPARE(appendedLines(slip.xml),
                 (QStringList{"<printerNonFiscal>", "<beginNonFiscal operator=\"1\" />",
                              "<printNormal  operator=\"1\" font=\"1\" data=\"Tom &amp; Jerry\" />",
                              "<printNormal  operator=\"1\" font=\"1\" data=\"\" />",
                              "<printNormal  operator=\"1\" font=\"1\" data=\"a\" />",
                              "<displayText  operator=\"1\" data=\"Thanks\" />", "<endNonFiscal operator=\"1\" />",
                              "</printerNonFiscal>", "</s:Body>", "</s:Envelope>"}));
        QVERIFY(!slip.xml.endsWith('\n'));
    }

    void paymentTotals_data()
    {
        QTest::addColumn<QList<std::shared_ptr<Payment>>>("payments");
        QTest::addColumn<QStringList>("totals"); // description/payment/paymentType/index
        // The order changes: Contanti comes first in the cart but last in the document. The
        // columns that follow the amount are the payment type, 2 for EFT and 0 for cash, and the
        // index.
        QTest::newRow("cash is written last")
            << QList<std::shared_ptr<Payment>>{payment("Contanti", 20, "CASH", "CASH"), payment("Visa", 30, "EP1", "EFT")}
            << QStringList{"Visa/30.00/2/1", "Contanti/20.00/0/0"};
        QTest::newRow("a second cash payment is not written")
            << QList<std::shared_ptr<Payment>>{payment("Cash", 10, "CASH", "CASH"), payment("Cash 2", 5, "CASH", "CASH")}
            << QStringList{"Cash/10.00/0/0"};
        // Type 6 is shared with vouchers. Only the negative amount is dropped; a discount of
        // exactly 0 still gets its line.
        QTest::newRow("a negative discount is left out, one of 0 is type 6")
            << QList<std::shared_ptr<Payment>>{payment("Sconto", -2, "DS", "DISCOUNT"), payment("Sconto 0", 0, "DS", "DISCOUNT")}
            << QStringList{"Sconto 0/0.00/6/7"};
        // The category is matched without regard to case and surrounding white space, so it still
        // gives type 2. The index 7 is the default that the test passes in.
        QTest::newRow("a loose eft category: type 2, default index")
            << QList<std::shared_ptr<Payment>>{payment("Card", 12.5, "EP2", " eft\n")} << QStringList{"Card/12.50/2/7"};
        // Without a category the payment gets type 0 like cash, but keeps the default index 7
        // instead of cash's 0, and it is not held back to the end.
        QTest::newRow("cheque, voucher, ticket, no category")
            << QList<std::shared_ptr<Payment>>{payment("Assegno", 1, "CH", "CHECK"), payment("Buono", 2, "VO", "VOUCHER"),
                                               payment("Ticket", 3, "TK", "TICKET"), payment("Other", 4, "OT", std::nullopt)}
            << QStringList{"Assegno/1.00/1/7", "Buono/2.00/6/7", "Ticket/3.00/0/1", "Other/4.00/0/7"};
        QTest::newRow("the payment's name is escaped")
            << QList<std::shared_ptr<Payment>>{payment("Bancomat & Co", 5, "EP1", "EFT")}
            << QStringList{"Bancomat &amp; Co/5.00/2/1"};
    }
    void paymentTotals()
    {
        QFETCH(QList<std::shared_ptr<Payment>>, payments);
        QFETCH(QStringList, totals);
        XMLReceiptFiscalPrinter receipt;
        // The 7 is the index for payments that have none of their own, so a 7 at the end of an
        // expected row comes from here.
        receipt.addPaymentTotals(payments, 7);
        QStringList written;
        // Anchored at both ends and strict about spacing and attribute order, so an extra or moved
        // attribute fails with the offending line printed. It is static so that the pattern is
        // compiled once for all rows.
        static const QRegularExpression total(
            R"re(^<printRecTotal  operator="1" font="1" description="([^"]*)" payment="([^"]*)" paymentType="(\d)" index="(\d+)" justification="2" />$)re");
        for (const QString& line : appendedLines(receipt.xml)) {
            const auto match = total.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            written << QStringList{match.captured(1), match.captured(2), match.captured(3), match.captured(4)}.join('/');
        }
        QCOMPARE(written, totals);
    }

    void lotteryCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("written");
        // The code is padded with spaces to 16 characters between the fixed 01 and 0000: eight
        // characters get eight spaces, sixteen get none.
        QTest::newRow("eight characters") << "ABCD1234"
                                          << "<printerCommand><directIO command=\"1135\" data=\"01ABCD1234        0000\" "
                                             "/></printerCommand>";
        QTest::newRow("sixteen characters") << "ABCDEFGH12345678"
                                            << "<printerCommand><directIO command=\"1135\" "
                                               "data=\"01ABCDEFGH123456780000\" /></printerCommand>";
        // One character over the field is refused, not cut: the call returns false and the
        // document stays as it was.
        QTest::newRow("seventeen characters: no command") << "ABCDEFGH123456789" << "";
    }
    void lotteryCode()
    {
        QFETCH(QString, code);
        QFETCH(QString, written);
        XMLReceiptFiscalPrinter receipt;
        const QString head = receipt.xml;
        QCOMPARE(receipt.addLotteryCode(code), !written.isEmpty());
        // Takes everything after the head, so a line break added around the command would show up
        // as a difference.
        QCOMPARE(receipt.xml.mid(head.size()), written);
    }

    void barcodeFollowsTheStoreType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("element");
        // CODE128 differs from CODE39 in two more places than its name: the width is 2 instead of
        // 1, and the code gets {A in front. An empty store type falls back to CODE39.
        const QString code128 = "<printBarCode  operator=\"1\" position=\"901\" width=\"2\" height=\"90\" hRIPosition=\"2\" "
                                "hRIFont=\"A\" codeType=\"CODE128\" code=\"{A4100120324031505 70\" />";
        const QString code39 = "<printBarCode  operator=\"1\" position=\"901\" width=\"1\" height=\"90\" hRIPosition=\"2\" "
                               "hRIFont=\"A\" codeType=\"CODE39\" code=\"4100120324031505 70\" />";
        QTest::newRow("CODE128") << "CODE128" << code128;
        QTest::newRow("code128 in lower case") << "code128" << code128;
        QTest::newRow("CODE39") << "CODE39" << code39;
        QTest::newRow("empty") << "" << code39;
    }
    void barcodeFollowsTheStoreType()
    {
        QFETCH(QString, type);
        QFETCH(QString, element);
        storeSetup().printerBarcodeType = type;
        XMLReceiptFiscalPrinter receipt;
        receipt.addBarcode("4100120324031505 70");
        QCOMPARE(appendedLines(receipt.xml), QStringList{element});
    }

    void aCodeCannotEndItsAttribute()
    {
        XMLWorkOrderNonFiscal slip;
        // Written as it is, the quote would end the attribute and the rest would turn into a
        // printZReport element of its own. Escaped, the whole text stays one attribute value.
        slip.addBarcode(R"(X"/><printZReport operator="1)");
        QVERIFY(slip.xml.contains(R"(code="X&quot;/&gt;&lt;printZReport operator=&quot;1" />)"));
    }

    void cartMedicalTotal_data()
    {
        QTest::addColumn<QList<std::shared_ptr<ShoppingCartItem>>>("rows");
        QTest::addColumn<double>("total");
        // Both the type id and the code are set here; the rows below show that a line counts as
        // medical when the two fit together.
        const auto medical = [](double net, double distributed, const QString& code) {
            auto item = row(product("Lens", 1), 1, net);
            item->DistributedDiscount = distributed;
            item->fiscalExpenseTypeId = 4;
            item->fiscalExpenseTypeCode = code;
            return item;
        };
        const auto other = [](double net, double distributed) {
            auto item = row(product("Case", 1), 1, net);
            item->DistributedDiscount = distributed;
            return item;
        };
        // Each medical row loses its own share of the discount: 100 less 10 plus 50 less 5 is 135.
        // Taking the whole cart's discount of 19 from 150 would give 131.
        QTest::newRow("medical rows less their own share")
            << QList{medical(100, 10, "AD"), medical(50, 5, "AA"), other(40, 4)} << 135.0;
        // The discount of 4 belongs to a row that does not count, so the total must be 0 and not
        // -4.
        QTest::newRow("no medical row, a spread discount") << QList{other(40, 4)} << 0.0;
        QTest::newRow("another expense code") << QList{medical(100, 0, "XY")} << 0.0;
        // Built in a lambda that is called on the spot, because the helper always sets the id and
        // this row has to remove it again.
        QTest::newRow("a code without its type id") << [&] {
            auto item = medical(100, 0, "AD");
            item->fiscalExpenseTypeId.reset();
            return QList{item};
        }() << 0.0;
    }
    void cartMedicalTotal()
    {
        QFETCH(QList<std::shared_ptr<ShoppingCartItem>>, rows);
        QFETCH(double, total);
        // QCOMPARE allows a tiny difference between doubles, but not against 0, so the three zero
        // rows must match exactly.
        QCOMPARE(medicaldevices::cartTotal(*cartOf(rows, {})), total);
    }
};

// A class with Q_OBJECT in a .cpp file needs its generated .moc included after it, as below, or
// its slots are not found and the program does not link.
BREVAN_TEST(FiscalXmlTests)

#include "FiscalXmlTests.moc"
