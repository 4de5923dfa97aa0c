// Reading the fiscal printer's answer: where each value is found, what is no answer at all,
// the status and error texts, and answers damaged at random.
#include "PrintingTestSupport.h"
#include "TestRegistry.h"

#include <QRandomGenerator>

using namespace printing_testing;

namespace {
// Wraps a response in a SOAP envelope. Both response (the attributes) and addInfo (its children)
// go in as raw markup, unescaped, so a test can place comments, entities or declarations there.
// The default prefix is the one FiscalReply accepts; answersThatAreNoAnswer passes another to have
// the answer refused.
QByteArray answer(const QString& response, const QString& addInfo, const QString& prefix = QStringLiteral("soapenv"))
{
    // The line break after the XML declaration matters: the document type row finds its place by
    // the first '\n'. The three-argument arg() fills all the markers in one pass, so a percent
    // sign and digit inside response or addInfo would not be taken for a marker.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<%1:Envelope xmlns:%1=\"http://schemas.xmlsoap.org/soap/envelope/\"><%1:Body>"
                          "<response %2><addInfo>%3</addInfo></response></%1:Body></%1:Envelope>")
        .arg(prefix, response, addInfo)
        .toUtf8();
}

// Shared by the value, refusal and damage tests, which copy it before changing it. Several rows
// find their place by its text ("8.00", "<lastCommand>", "</soapenv:Body>"), so an edit here can
// turn such a row into an unchanged, good answer. responseData is written in pieces to let the
// digits 000012345, expected back as 1.2345, stand out.
const QByteArray fullAnswer =
    answer(R"(success="true" code="" status="2")",
           "<elementList>lastCommand,printerStatus,fiscalReceiptNumber,zRepNumber</elementList><lastCommand>74</lastCommand>"
           "<printerStatus>20110</printerStatus><fiscalReceiptNumber>0042</fiscalReceiptNumber><zRepNumber>17</zRepNumber>"
           "<responseData>" "01030000000" "000012345" "000" "</responseData><rtType>M</rtType><cpuRel>8.00</cpuRel>");
}

// Bytes go into FiscalReply::read, and the values it gives are compared directly or passed on to
// EpsonFiscalPrinter's decoders for status and counter. The status and error tables call those
// decoders without a reply. No printer is involved, and the tests share only the constant answer
// and the language that init sets, so they can run in any order.
class FiscalReplyTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. The expected messages below
    // are the English ones, so the language cannot be left to what ran before.
    void init() { Localization::setLanguage(QStringLiteral("en")); }

    void valuesOfAFullAnswer()
    {
        const FiscalReply reply = FiscalReply::read(fullAnswer);
        QVERIFY(reply.hasResponse());
        QCOMPARE(reply.replyAttribute("success"), "true");
        // An absent attribute reads as an empty string, while an absent addInfo child, a few lines
        // down, reads as an empty optional. Callers can tell a missing child from an empty one,
        // but not a missing attribute.
        QCOMPARE(reply.replyAttribute("missing"), "");
        QCOMPARE(reply.replyPrinterStatus(), "20110");
        // "0042" is read in base ten: its leading zeros neither make it octal nor spoil it.
        QCOMPARE(reply.replyFiscalReceiptNumber(), 42);
        QCOMPARE(reply.replyZReportNumber(), 17);
        QCOMPARE(reply.replyAddInfoText("rtType"), std::optional<QString>("M"));
        QCOMPARE(reply.replyAddInfoText("serial"), std::optional<QString>());
        // The counter is taken from inside responseData: the digits 12345 there carry four
        // decimals, which gives 1.2345.
        QCOMPARE(EpsonFiscalPrinter::readCounterValue(reply), 1.2345);
        // A child's value is its own text, without that of elements inside it.
        QCOMPARE(FiscalReply::read(answer(R"(success="true")", "<zRepNumber>1<x>9</x>7<!-- 5 --></zRepNumber>"))
                     .replyZReportNumber(),
                 17);
    }

    // What a printer answers on the wire: the envelope's prefix is not the one it declares (so a
    // reader that resolves namespaces would refuse the answer), one element per indented line,
    // the response's status, the list of addInfo's children, amounts with a decimal comma.
    void theShapeRealPrintersAnswer()
    {
        const QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                "<soapenv:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">\r\n"
                                "  <soapenv:Body>\r\n"
                                "    <response success=\"true\" code=\"\" status=\"2\">\r\n"
                                "      <addInfo>\r\n"
                                "        <elementList>lastCommand,printerStatus,fiscalReceiptNumber,"
                                "fiscalReceiptAmount,fiscalReceiptDate,fiscalReceiptTime,zRepNumber</elementList>\r\n"
                                "        <lastCommand>74</lastCommand>\r\n"
                                "        <printerStatus>20110</printerStatus>\r\n"
                                "        <fiscalReceiptNumber>12</fiscalReceiptNumber>\r\n"
                                "        <fiscalReceiptAmount>1,00</fiscalReceiptAmount>\r\n"
                                "        <fiscalReceiptDate>15/3/2024</fiscalReceiptDate>\r\n"
                                "        <fiscalReceiptTime>10:30</fiscalReceiptTime>\r\n"
                                "        <zRepNumber>0017</zRepNumber>\r\n"
                                "      </addInfo>\r\n"
                                "    </response>\r\n"
                                "  </soapenv:Body>\r\n"
                                "</soapenv:Envelope>\r\n";
        const FiscalReply reply = FiscalReply::read(body);
        QVERIFY(reply.hasResponse());
        QCOMPARE(reply.replyAttribute("success"), "true");
        QCOMPARE(reply.replyAttribute("status"), "2");
        QCOMPARE(reply.replyPrinterStatus(), "20110");
        QCOMPARE(reply.replyFiscalReceiptNumber(), 12);
        QCOMPARE(reply.replyZReportNumber(), 17);
        // The amount stays the text the printer sent, decimal comma included; only the receipt and
        // Z numbers are converted.
        QCOMPARE(reply.replyAddInfoText("fiscalReceiptAmount"), std::optional<QString>("1,00"));
        // Seven names are joined by six commas. The optional is dereferenced unchecked, so
        // elementList has to be present in the body above.
        QCOMPARE(reply.replyAddInfoText("elementList")->count(','), 6);
        QCOMPARE(reply.replyAddInfoText("responseData"), std::optional<QString>());
        // No responseData: no counter read, which is no 0.
        QCOMPARE(EpsonFiscalPrinter::readCounterValue(reply), std::optional<double>());
    }

    // Text that is not wholly a number gives 0, the same value as a missing number, so a caller
    // cannot tell the two apart from the result.
    void numbersAreWholeDecimalNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("number");
        QTest::newRow("leading zeros") << "0042" << qint64(42);
        QTest::newRow("plus sign") << "+7" << qint64(7);
        QTest::newRow("minus sign") << "-7" << qint64(-7);
        // The blank is not skipped: it spoils the number just as a trailing letter does.
        QTest::newRow("leading blank") << " 42" << qint64(0);
        QTest::newRow("trailing letter") << "42a" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        // Twenty nines pass the largest qint64, which has 19 digits. The result is 0, neither a
        // wrapped number nor the nearest limit.
        QTest::newRow("beyond 64 bits") << "99999999999999999999" << qint64(0);
    }
    void numbersAreWholeDecimalNumbers()
    {
        QFETCH(QString, text);
        QFETCH(qint64, number);
        // The text travels through a whole answer and not straight to a conversion, so what the
        // XML reader does with blanks and empty elements is tested too.
        const FiscalReply reply = FiscalReply::read(answer(R"(success="true")", "<fiscalReceiptNumber>" + text + "</fiscalReceiptNumber>"));
        QCOMPARE(reply.replyFiscalReceiptNumber(), number);
    }

    // printerStatus wins whenever it is there and fpStatus only stands in for it. The second case
    // puts fpStatus first, so taking whichever comes first in the document would give 00100 and
    // fail.
    void theStatusComesFromPrinterStatusElseFpStatus()
    {
        QCOMPARE(FiscalReply::read(answer(R"(success="true")", "<fpStatus>00100</fpStatus>")).replyPrinterStatus(), "00100");
        QCOMPARE(FiscalReply::read(answer(R"(success="true")",
                                          "<fpStatus>00100</fpStatus><printerStatus>30110</printerStatus>"))
                     .replyPrinterStatus(),
                 "30110");
        // With neither element the status is empty text, not an error.
        QCOMPARE(FiscalReply::read(answer(R"(success="true")", "")).replyPrinterStatus(), "");
    }

    // Each row is refused as a whole. Many of them hold a complete response with good values, so a
    // reader that kept what it had found before the fault would fail the getters' checks in the
    // test.
    void answersThatAreNoAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("HTML") << QByteArray("<html><body><h1>500</h1></body></html>");
        // This envelope is well formed and declares its prefix correctly, yet is refused: the
        // reader goes by the literal prefix soapenv, not by the namespace it stands for.
        QTest::newRow("another prefix") << answer(R"(success="true")", "<fiscalReceiptNumber>5</fiscalReceiptNumber>", "s");
        QTest::newRow("response outside the body")
            << QByteArray("<soapenv:Envelope xmlns:soapenv=\"x\"><response success=\"true\"/></soapenv:Envelope>");
        // Thirty bytes take the whole Envelope end tag (19) and 11 of the 15 of the Body end tag.
        // The response itself is still complete, so the refusal must come from the broken end of
        // the document.
        QTest::newRow("truncated") << fullAnswer.left(fullAnswer.size() - 30);
        // The bytes FF and FE occur in no valid UTF-8 text. They sit in cpuRel, after the receipt
        // and Z numbers, which must be dropped all the same.
        QTest::newRow("not UTF-8") << QByteArray(fullAnswer).replace("8.00", "8.\xff\xfe");
        // Right after the XML declaration is where a document type may legally stand, so this
        // document is well formed and is refused for the declaration alone.
        QTest::newRow("document type declaration")
            << QByteArray(fullAnswer).insert(fullAnswer.indexOf('\n') + 1, "<!DOCTYPE x [<!ENTITY a \"b\">]>\n");
        // The reader takes a declaration inside an element without complaint: a device on the
        // network would then set the number the sale is saved with.
        QTest::newRow("document type declaration inside an addInfo child")
            << answer(R"(success="true")", "<lastCommand><!DOCTYPE a [<!ENTITY n \"99\">]>74</lastCommand>"
                                           "<fiscalReceiptNumber>&n;</fiscalReceiptNumber>");
        // One level deeper than the row above, where the reader is passing over an element nested
        // in a child's text.
        QTest::newRow("document type declaration inside an element of an addInfo child")
            << answer(R"(success="true")", "<lastCommand><x><!DOCTYPE a [<!ENTITY n \"99\">]></x></lastCommand>"
                                           "<fiscalReceiptNumber>&n;</fiscalReceiptNumber>");
        // Here the declaration comes once the response has closed: reading has to go on to the end
        // of the document instead of stopping at the response.
        QTest::newRow("document type declaration after the response")
            << QByteArray(fullAnswer)
                   .replace("</soapenv:Body>", "<x><!DOCTYPE a [<!ENTITY n \"99\">]></x></soapenv:Body>");
        QTest::newRow("an entity nothing declares")
            << answer(R"(success="true")", "<fiscalReceiptNumber>&n;</fiscalReceiptNumber>");
        // The padding alone is maxSize bytes, so the whole is over the limit. It is a well-formed
        // element, which leaves size as the only ground for refusal.
        QTest::newRow("over 1 MiB")
            << QByteArray(fullAnswer).insert(fullAnswer.indexOf("<lastCommand>"),
                                             "<pad>" + QByteArray(FiscalReply::maxSize, 'x') + "</pad>");
    }
    // A refused answer behaves like an empty one: every getter gives its own "nothing" value. For
    // the rows with an entity, a receipt number of 99 would mean that the declaration had been
    // obeyed.
    void answersThatAreNoAnswer()
    {
        QFETCH(QByteArray, body);
        const FiscalReply reply = FiscalReply::read(body);
        QVERIFY(!reply.hasResponse());
        QCOMPARE(reply.replyAttribute("success"), "");
        QCOMPARE(reply.replyFiscalReceiptNumber(), 0);
        QCOMPARE(reply.replyZReportNumber(), 0);
        QCOMPARE(reply.replyAddInfoText("cpuRel"), std::optional<QString>());
    }

    // The second response is the successful one, so neither merging the two nor preferring a
    // success would pass: both values must come from the first.
    void onlyTheFirstResponseCounts()
    {
        const QByteArray body = "<soapenv:Envelope xmlns:soapenv=\"x\"><soapenv:Body>"
                                "<response success=\"false\"><addInfo><zRepNumber>1</zRepNumber></addInfo></response>"
                                "<response success=\"true\"><addInfo><zRepNumber>2</zRepNumber></addInfo></response>"
                                "</soapenv:Body></soapenv:Envelope>";
        const FiscalReply reply = FiscalReply::read(body);
        QCOMPARE(reply.replyAttribute("success"), "false");
        QCOMPARE(reply.replyZReportNumber(), 1);
    }

    // Each character of the status is judged by its position, and msg gathers one line for each
    // condition found, in the order of the characters, each ended by a line break.
    void statusConditions_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("idle");
        QTest::addColumn<bool>("paperNearEnd");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QString>("msg");
        // A document open or a report under way: the takings may not have taken it in yet.
        QTest::addColumn<bool>("documentOpen");
        QTest::newRow("00110") << "00110" << true << false << false << "" << false;
        QTest::newRow("20110") << "20110" << true << true << false << "The paper roll is nearly finished.\n" << false;
        QTest::newRow("30110") << "30110" << false << false << false << "The printer is off line.\n" << false;
        QTest::newRow("31110") << "31110" << true << false << false
                               << "The printer is off line.\nThe paper roll is nearly finished.\n" << false;
        // A 0 in the fourth place is an open receipt: not idle, reset required and a document
        // open. A 1 there, as in 00110, raises none of these.
        QTest::newRow("00100") << "00100" << false << false << true << "A fiscal receipt is open.\n" << true;
        QTest::newRow("third character not looked at") << "00910" << true << false << false << "" << false;
        QTest::newRow("payment phase keeps idle") << "00130" << true << false << true
                                                  << "A receipt is waiting for its payments.\n" << true;
        // Two conditions from two places: the 5 in second place is the full journal and the 2 in
        // fifth place is Z mode. The third and fourth characters add no text.
        QTest::newRow("journal and Z state") << "05112" << false << false << true
                                             << "The electronic journal is full.\nThe printer is in Z mode.\n" << true;
        QTest::newRow("fourth character 4 adds nothing") << "00140" << true << false << false << "" << false;
    }
    void statusConditions()
    {
        QFETCH(QString, status);
        QFETCH(bool, idle);
        QFETCH(bool, paperNearEnd);
        QFETCH(bool, reset);
        QFETCH(QString, msg);
        QFETCH(bool, documentOpen);
        const auto decoded = EpsonFiscalPrinter::PrinterStatus::decode(status);
        // Checked before the lines below dereference it, as decode gives nothing for a status it
        // cannot use.
        QVERIFY(decoded);
        QCOMPARE(decoded->code, status);
        QCOMPARE(decoded->isPrinterStateIdle, idle);
        QCOMPARE(decoded->isPaperRollNearEnd, paperNearEnd);
        QCOMPARE(decoded->reqPrinterReset, reset);
        QCOMPARE(decoded->msg, msg);
        QCOMPARE(decoded->documentOpen, documentOpen);
        // Five characters are the least that decode accepts: the same status cut to four gives no
        // result instead of a partly filled one.
        QVERIFY(!EpsonFiscalPrinter::PrinterStatus::decode(status.left(4)));
    }

    // The code is repeated in brackets after every text, known or not, so an unlisted error can
    // still be looked up. Even an empty code keeps the brackets.
    void errorTexts_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("msg");
        QTest::newRow("unlisted code") << "EPTR_COVER_OPEN_NOT_LISTED" << "Unknown printer error. (Error code: EPTR_COVER_OPEN_NOT_LISTED)";
        QTest::newRow("listed code") << "EPTR_REC_EMPTY" << "The paper roll is finished. (Error code: EPTR_REC_EMPTY)";
        QTest::newRow("invalid message group") << "PARSER_ERROR"
                                               << "The printer could not read the document. (Error code: PARSER_ERROR)";
        // Codes are matched exactly: the lower-case form of a listed code falls back to the
        // unknown text.
        QTest::newRow("case counts") << "eptr_rec_empty" << "Unknown printer error. (Error code: eptr_rec_empty)";
        QTest::newRow("no code") << "" << "Unknown printer error. (Error code: )";
    }
    void errorTexts()
    {
        QFETCH(QString, code);
        QFETCH(QString, msg);
        QCOMPARE(EpsonFiscalPrinter::PrinterError(code).msg, msg);
    }

    // Damaged answers (bytes changed, cut, doubled or dropped) never bring down the reader and
    // read only values it could read.
    void damagedAnswersAreReadSafely()
    {
        // The fixed seed makes each run produce the same damaged answers, so a failing round can
        // be reproduced.
        QRandomGenerator random(20240315);
        int usable = 0;
        for (int round = 0; round < 4000; ++round) {
            QByteArray body = fullAnswer;
            const int changes = 1 + int(random.bounded(6));
            // Truncation at 0 or a removal can empty the body, and then there is no position left
            // to draw, so the round stops changing it.
            for (int change = 0; change < changes && !body.isEmpty(); ++change) {
                const qsizetype at = random.bounded(int(body.size()));
                switch (random.bounded(5)) {
                case 0:
                    body[at] = char(random.bounded(256));
                    break;
                case 1:
                    body.truncate(at);
                    break;
                case 2:
                    // Doubles up to 39 bytes in place; mid() stops at the end of the body when
                    // fewer are left.
                    body.insert(at, body.mid(at, random.bounded(40)));
                    break;
                case 3:
                    body.remove(at, random.bounded(12));
                    break;
                default:
                    // Inserts one character with a meaning in XML, to open, close or break markup
                    // at any point.
                    body.insert(at, "<!--><&#0;]]>\"'"[random.bounded(14)]);
                    break;
                }
            }
            const FiscalReply reply = FiscalReply::read(body);
            // A refused answer gives an empty status here, so decode is also run on text that is
            // no status at all.
            const auto status = EpsonFiscalPrinter::PrinterStatus::decode(reply.replyPrinterStatus());
            if (status)
                QVERIFY(status->code.size() >= 5);
            const std::optional<double> counter = EpsonFiscalPrinter::readCounterValue(reply);
            // Damaged digits may give no counter, but never a negative one or one of a million or
            // more.
            QVERIFY(!counter || (*counter >= 0 && *counter < 1e6));
            (void)EpsonFiscalPrinter::joinSerialNumber(reply.replyAddInfoText("responseData"), reply.replyAddInfoText("rtType"));
            usable += reply.hasResponse() ? 1 : 0;
        }
        // Without this the test would also pass if every damaged answer were refused and no value
        // were ever read. Some damage leaves the document well formed, such as one digit replaced
        // by another.
        QVERIFY(usable > 0);
    }
};

// The .moc include has to stay below the class: Q_OBJECT is used in a .cpp file, so the generated
// code must be compiled here, where the class is visible.
BREVAN_TEST(FiscalReplyTests)

#include "FiscalReplyTests.moc"
