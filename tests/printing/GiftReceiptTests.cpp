// The gift receipt filled from a sale, the HTML laid out on A4 pages as PDF, and documents
// handed to the print dialog.
#include "AlertRecorder.h"
#include "GuiTestHelpers.h"
#include "TestEnvironment.h"
#include "TestRegistry.h"

#include "platform/Localization.h"
#include "platform/MachineCode.h"
#include "platform/PrintInteraction.h"
#include "printing/documents/CustomPrintPageRenderer.h"
#include "printing/documents/GiftReceipt.h"
#include "records/ProductRecords.h"
#include "records/RecordContext.h"
#include "records/SalesDocumentRecords.h"
#include "records/StoreSetupRecords.h"

#include <QBuffer>
#include <QDir>
#include <QPdfDocument>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

namespace {

// Builds a sale row with only the three values the tests vary; std::nullopt stands for a barcode
// or quantity the row lacks, which is not the same as an empty text or zero.
std::shared_ptr<Movement> movement(const QString& name, std::optional<QString> barcode, std::optional<double> quantity)
{
    auto row = std::make_shared<Movement>();
    row->barcodeInfo = std::make_shared<WSBarcodeInfo>();
    row->barcodeInfo->Name = name;
    row->barcodeInfo->Barcode = std::move(barcode);
    row->quantity = quantity;
    return row;
}

// Gives every test the same sale: receipt 42, till 3, barcode R0042-3. The tests spell these
// values out in their expected texts, so changing one here breaks them. The time carries its own
// zone, and 2024-03-10 17:05 is its wall clock in Rome.
std::shared_ptr<GiftReceipt> giftReceipt(const QString& html)
{
    auto gift = std::make_shared<GiftReceipt>();
    gift->receipt = std::make_shared<Receipt>();
    gift->receipt->receiptNumber = 42;
    gift->receipt->cashRegister = 3;
    gift->receipt->createTime = QDateTime(QDate(2024, 3, 10), QTime(17, 5), QTimeZone("Europe/Rome"));
    gift->receipt->receiptBarcode = QStringLiteral("R0042-3");
    // An empty list is assigned because the tests append through movements->, which needs a list
    // to be there.
    gift->movements = QList<std::shared_ptr<Movement>>{};
    // The html is the template: fillTemplate() replaces the placeholders in HTMLContent itself, so
    // the tests read the result from the same field.
    gift->HTMLContent = html;
    return gift;
}

// The store setup is shared through RecordContext and not passed to the receipt, so it must be set
// before the template is filled; cleanup() takes it away again.
void setStoreTexts(const QString& header, const QString& footer)
{
    auto setup = std::make_shared<StoreSetup_Result>();
    setup->receiptHeader = header;
    setup->receiptFooter = footer;
    RecordContext::setStoreSetup(setup);
}

// QPdfDocument reads from the device without owning it, so the caller supplies the buffer and must
// keep it alive as long as the document. The callers declare the buffer first, which makes it the
// last of the two to be destroyed.
std::unique_ptr<QPdfDocument> loadPdf(const QByteArray& data, QBuffer& buffer)
{
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    auto pdf = std::make_unique<QPdfDocument>();
    pdf->load(&buffer);
    return pdf;
}

}

// Lets a data column hold a list of movements, since QTest keeps column values by meta type. The
// macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<std::shared_ptr<Movement>>)

class GiftReceiptTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test and each data row, also after a failed one. Both settings outlive a
    // test, and the presenter set in printGoesThroughTheDialog() captures locals of that test by
    // reference, so it must not stay installed once they are gone.
    void cleanup()
    {
        RecordContext::setStoreSetup(nullptr);
        PrintInteraction::setPresenter({});
    }

    // Each line of a store text ends with its own br, the last one included, so the two header
    // lines give two breaks. The empty footer gives nothing at all, not a lone break.
    void placeholdersAreFilledOnceEach()
    {
        setStoreTexts(QStringLiteral("OTTICA CENTRALE\r\nVia Roma 1"), QString());
        // The brackets and signs around the placeholders pin down where each value lands, and the
        // doubled @Headers shows that a repeated placeholder is filled at both places.
        auto gift = giftReceipt(QStringLiteral("[@Headers|@Headers]#@TransactionNumber/@CashRegister @Data"
                                               "{@Footers}<@BarcodeString>"));
        gift->fillTemplate();
        QCOMPARE(gift->HTMLContent,
                 QStringLiteral("[OTTICA CENTRALE<br>Via Roma 1<br>|OTTICA CENTRALE<br>Via Roma 1<br>]#42/3 "
                                "2024-03-10 17:05{}<R0042-3>"));
    }

    // The header also ends in two line breaks: split at them it has three lines, the last two
    // empty, and so yields three br tags. The @Footers inside it survives although the template
    // has a real @Footers further on.
    void valuesAreEscapedAndNotSearchedAgain()
    {
        // A store text or a product name that holds markup or a placeholder stays text.
        setStoreTexts(QStringLiteral("<b>Ottica</b> & @Footers\r\n\r\n"), QStringLiteral("Grazie @Data"));
        auto gift = giftReceipt(QStringLiteral("@Headers|@Products|@Footers|@BarcodeString|@Unknown"));
        gift->receipt->receiptBarcode = QStringLiteral("A<1>&\"");
        gift->movements->append(movement(QStringLiteral("Lente @TransactionNumber <i>"), std::nullopt, 1));
        gift->fillTemplate();
        // Only the br and table tags that the receipt adds itself are live markup here. @Unknown
        // has no value and is left as it stands rather than removed.
        QCOMPARE(gift->HTMLContent,
                 QStringLiteral("&lt;b&gt;Ottica&lt;/b&gt; &amp; @Footers<br><br><br>|"
                                "<tr><td>Lente @TransactionNumber &lt;i&gt;</td></tr>|Grazie @Data<br>|"
                                "A&lt;1&gt;&amp;&quot;|@Unknown"));
    }

    // A movement gives up to three table rows, in the order barcode, quantity, name. The quantity
    // row appears only when it says something: 3 becomes "3.0 x" and 1.5 becomes "1.5 x", while 1,
    // a missing quantity and an infinite one give no row.
    void productRows_data()
    {
        QTest::addColumn<QList<std::shared_ptr<Movement>>>("movements");
        QTest::addColumn<QString>("rows");
        const auto barcode = std::optional<QString>(QStringLiteral("8001234567890"));
        QTest::newRow("one with a barcode")
            << QList{movement("Frame", barcode, 1)}
            << QStringLiteral("<tr><td>8001234567890</td></tr><tr><td>Frame</td></tr>");
        QTest::newRow("three of them")
            << QList{movement("Frame", barcode, 3)}
            << QStringLiteral("<tr><td>8001234567890</td></tr><tr><td>3.0 x</td></tr><tr><td>Frame</td></tr>");
        QTest::newRow("a fraction, no barcode")
            << QList{movement("Liquid", std::nullopt, 1.5)}
            << QStringLiteral("<tr><td>1.5 x</td></tr><tr><td>Liquid</td></tr>");
        QTest::newRow("no quantity, an infinite one")
            << QList{movement("Case", std::nullopt, std::nullopt), movement("Cloth", std::nullopt, qInf())}
            << QStringLiteral("<tr><td>Case</td></tr><tr><td>Cloth</td></tr>");
        QTest::newRow("none") << QList<std::shared_ptr<Movement>>{} << QString();
    }
    void productRows()
    {
        QFETCH(QList<std::shared_ptr<Movement>>, movements);
        QFETCH(QString, rows);
        auto gift = giftReceipt({});
        gift->movements = movements;
        // The rows are built directly from the movements, with no template or store setup
        // involved, so a failure here points at the row markup alone.
        QCOMPARE(gift->buildProductRows(), rows);
    }

    // The picture scans back as the receipt's code, read by a code reader rather than judged
    // by its looks; a code the 200 x 30 strip cannot hold at a pixel per module with its quiet
    // zones has no picture (the receipt still shows it as text), nor has one beyond ASCII.
    void barcodePictureScansBack_data()
    {
        // The limits follow from Code 128: 11 modules a symbol, 35 for start, checksum and stop,
        // 20 for the quiet zones. 26 digits pack into 13 pairs, 143 + 35 + 20 = 198 modules, which
        // fits in 200. 23 digits need 11 pairs, a switch of code set and a single digit, again 13
        // symbols. 25 digits need 14 symbols, so 209 modules, and have no picture although 26
        // digits do.
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("pictured");
        QTest::newRow("the receipt code of a sale") << "410012032403150570" << true;
        QTest::newRow("a transaction number of four digits") << "4100120324031512340" << true;
        QTest::newRow("a store of five digits, a transaction of four") << "41123450324031512340" << true;
        QTest::newRow("letters from the back office") << "R0042-3" << true;
        QTest::newRow("26 digits") << QString(26, '7') << true;
        QTest::newRow("23 digits") << QString(23, '7') << true;
        QTest::newRow("25 digits") << QString(25, '7') << false;
        QTest::newRow("27 digits") << QString(27, '7') << false;
        // Letters cannot be paired, so each takes a whole symbol: 13 characters reach 198 modules
        // and 14 reach 209.
        QTest::newRow("13 letters") << "RECEIPT-ABCDE" << true;
        QTest::newRow("14 letters") << "RECEIPT-ABCDEF" << false;
        QTest::newRow("beyond ASCII") << QString::fromUtf8("R-è") << false;
    }
    void barcodePictureScansBack()
    {
        QFETCH(QString, code);
        QFETCH(bool, pictured);
        // The bar separates the picture's base64 text from the readable code, and base64 never
        // contains a bar, so section() can split the two again.
        auto gift = giftReceipt(QStringLiteral("@BarcodeImage|@BarcodeString"));
        gift->receipt->receiptBarcode = code;
        gift->fillTemplate();
        // Checked before the picture, because the readable code must be there for the rows without
        // a picture too.
        QCOMPARE(gift->HTMLContent.section(QLatin1Char('|'), 1), code.toHtmlEscaped());
        const QString base64 = gift->HTMLContent.section(QLatin1Char('|'), 0, 0);
        QCOMPARE(!base64.isEmpty(), pictured);
        if (!pictured)
            return;
        const QImage picture = QImage::fromData(QByteArray::fromBase64(base64.toLatin1()), "PNG");
        QCOMPARE(picture.size(), QSize(200, 30));
        // Only Code 128 is searched for, and exactly one hit is accepted, so bars that can be read
        // in two ways fail as well.
        const QList<MachineReadableCode> read = MachineCodes::read(picture, {CodeType::Code128});
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first().text, std::optional<QString>(code));
    }

    // loadTemplate() reads the bundled file, fills it and returns the same text it leaves in
    // HTMLContent. The test can demand that no @ is left only because none of the values filled in
    // here contains one.
    void templateFromTheBundle()
    {
        setStoreTexts(QStringLiteral("OTTICA CENTRALE"), QStringLiteral("Arrivederci"));
        auto gift = giftReceipt({});
        gift->movements->append(movement(QStringLiteral("Frame"), QStringLiteral("800123"), 2));
        const std::optional<QString> html = gift->loadTemplate();
        QVERIFY(html);
        QCOMPARE(*html, gift->HTMLContent);
        QVERIFY(!html->contains(QLatin1Char('@')));
        QVERIFY(html->contains(QStringLiteral("<tr><td>2.0 x</td></tr>")));
        QVERIFY(html->contains(QStringLiteral("data:image/png;base64,iVBOR")));

        // A template that is not in the bundle: nothing, and the content stays.
        gift->htmlTemplateFileName = QStringLiteral("NoSuchTemplate");
        gift->HTMLContent = QStringLiteral("kept");
        // The warning is part of the expected behaviour: QTest fails the test if this message does
        // not come.
        QTest::ignoreMessage(QtWarningMsg, "Unable to open and use HTML template files.");
        QCOMPARE(gift->loadTemplate(), std::nullopt);
        QCOMPARE(gift->HTMLContent, QStringLiteral("kept"));
    }

    // The bundle's template in the app's language; an image only where there is a picture, and
    // without one no image element is left (a viewer would draw a broken picture), nor the block
    // that held it when there is no code either.
    void theBundleTemplateInEachLanguage_data()
    {
        // The columns hold plain strings, so an empty code stands for a receipt without one; the
        // test turns it into std::nullopt before filling the template.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("words");
        // The words are compared with the HTML source and not with rendered text, so the middle
        // dot is written as its entity.
        const QStringList english{"Gift receipt", "Receipt no. 42 &middot; Till 3"};
        const QStringList italian{"Scontrino di cortesia", "Scontrino n. 42 &middot; Cassa 3"};
        QTest::newRow("English, a code") << "en" << "R0042-3" << english;
        QTest::newRow("English, no code") << "en" << "" << english;
        QTest::newRow("Italian, a code beyond ASCII") << "it" << QString::fromUtf8("R-è") << italian;
        QTest::newRow("Italian, no code") << "it" << "" << italian;
    }
    void theBundleTemplateInEachLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, code);
        QFETCH(QStringList, words);
        // The language has to be set before loadTemplate(), which takes the words of the language
        // current at that moment.
        Localization::setLanguage(language);
        auto gift = giftReceipt({});
        gift->receipt->receiptBarcode = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
        const std::optional<QString> html = gift->loadTemplate();
        // English comes back before the first check, because a failing QVERIFY leaves the function
        // at once and would otherwise leave Italian set for the tests that follow.
        Localization::setLanguage(QStringLiteral("en"));
        QVERIFY(html);
        for (const QString& word : words)
            QVERIFY2(html->contains(word), qPrintable(word));
        // Whether a picture is expected is asked of barcodePicture() itself, so this test checks
        // only that the template agrees with it. The limits of the picture are covered by
        // barcodePictureScansBack().
        const bool pictured = !GiftReceipt::barcodePicture(code).isNull();
        QCOMPARE(html->contains(QStringLiteral("<img")), pictured);
        QCOMPARE(html->contains(QStringLiteral("class=\"barcode\"")), !code.isEmpty());
        // With a picture the code follows the end of the img tag and a line break; without one it
        // follows the opening tag of the barcode block directly. Matching up to the closing div
        // shows that nothing else sits in between.
        if (!code.isEmpty())
            QVERIFY(html->contains((pictured ? QStringLiteral("\"><br>") : QStringLiteral("\">")) + code.toHtmlEscaped()
                                   + QStringLiteral("</div>")));
    }

    void pdfPagesAreA4InOrder()
    {
        QString html;
        for (int line = 1; line <= 150; ++line)
            html += QStringLiteral("<p style=\"font-size: 14pt\">Line %1</p>").arg(line);
        QBuffer buffer;
        const QByteArray data = CustomPrintPageRenderer::renderPDF(html, 20);
        auto pdf = loadPdf(data, buffer);
        QCOMPARE(pdf->status(), QPdfDocument::Status::Ready);
        // A lower bound and no exact count, as the number of lines on a page depends on the fonts
        // of the machine.
        QVERIFY2(pdf->pageCount() >= 3, qPrintable(QString::number(pdf->pageCount())));
        // A4, to the whole point the PDF writer keeps.
        for (int page = 0; page < pdf->pageCount(); ++page)
            QCOMPARE(pdf->pagePointSize(page).toSize(), QSize(595, 842));
        // Each line once, the first on the first page and the last on the last.
        QVERIFY(pdf->getAllText(0).text().contains(QRegularExpression(QStringLiteral("\\bLine 1\\b"))));
        QVERIFY(pdf->getAllText(pdf->pageCount() - 1).text().contains(QStringLiteral("Line 150")));
        // The newline between pages keeps the last word of one page from joining the first of the
        // next, which would spoil the word boundaries searched for below.
        QString all;
        for (int page = 0; page < pdf->pageCount(); ++page)
            all += pdf->getAllText(page).text() + QLatin1Char('\n');
        for (int line : {1, 50, 51, 99, 100, 101, 150})
            QCOMPARE(all.count(QRegularExpression(QStringLiteral("\\bLine %1\\b").arg(line))), 1);
    }

    void pdfMarginsAndLook()
    {
        setStoreTexts(QStringLiteral("OTTICA CENTRALE\r\nVia Roma 1, Milano"), QStringLiteral("Grazie e arrivederci"));
        auto gift = giftReceipt({});
        gift->movements->append(movement(QStringLiteral("Montatura Aurora"), QStringLiteral("8001234567890"), 1));
        gift->movements->append(movement(QStringLiteral("Lenti progressive"), std::nullopt, 2));
        QVERIFY(gift->loadTemplate());
        QBuffer buffer;
        auto pdf = loadPdf(CustomPrintPageRenderer::renderPDF(gift->HTMLContent, 0), buffer);
        QCOMPARE(pdf->pageCount(), 1);
        // At 595 x 842 one pixel is one point of the page, so the pixel positions found below can
        // be compared with margins in points.
        const QImage page = pdf->render(0, QSize(595, 842));
        // Saved for looking at by eye; no check depends on the file.
        page.save(QDir(testing_support::TestEnvironment::grabDirectory()).filePath(QStringLiteral("gift-receipt-pdf.png")));
        // Margin 0: the text starts at the left edge but 20 points below the top.
        int firstInk = -1;
        // Both start values fail the checks below on a blank page: -1 is under 20, and the page
        // width is not under 10.
        int leftmost = page.width();
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                // The alpha test matters because a fully transparent pixel can have gray value 0
                // and would otherwise count as black ink.
                if (const QRgb ink = page.pixel(x, y); qAlpha(ink) > 128 && qGray(ink) < 128) {
                    if (firstInk < 0)
                        firstInk = y;
                    leftmost = qMin(leftmost, x);
                }
            }
        }
        // The lower bound is the fixed top distance; the upper one leaves room for the space
        // between the top of the first line and its ink.
        QVERIFY2(firstInk >= 20 && firstInk < 60, qPrintable(QString::number(firstInk)));
        QVERIFY2(leftmost < 10, qPrintable(QString::number(leftmost)));
        QVERIFY(pdf->getAllText(0).text().contains(QStringLiteral("Montatura Aurora")));
        QVERIFY(pdf->getAllText(0).text().contains(QStringLiteral("2.0 x")));
    }

    // The presenter plays the dialog and answers at once, inside the call, so the results can be
    // compared without waiting. It reads answer by reference, which is why changing the variable
    // between the two calls changes what the second job is told.
    void printGoesThroughTheDialog()
    {
        QList<PrintInteraction::Job> jobs;
        bool answer = true;
        PrintInteraction::setPresenter([&](const PrintInteraction::Job& job, std::function<void(bool)> completion) {
            jobs.append(job);
            completion(answer);
        });
        GiftReceipt gift;
        QList<bool> results;
        gift.presentPrint("%PDF-1", [&](bool printed) { results.append(printed); });
        answer = false;
        Report reports;
        reports.jobName = QStringLiteral("Reports");
        reports.presentPrintItems({"%PDF-a", "%PDF-b"}, [&](bool printed) { results.append(printed); });
        // One answer per job, in order: the two documents of the second call travel as one job and
        // get a single false.
        QCOMPARE(results, (QList<bool>{true, false}));
        QCOMPARE(jobs.size(), 2);
        // No name was set on this receipt, so this is the one it has by default; the report below
        // passes on the name it was given.
        QCOMPARE(jobs[0].jobName, QStringLiteral("Receipt"));
        QCOMPARE(jobs[0].documents, (QList<QByteArray>{"%PDF-1"}));
        QCOMPARE(jobs[1].jobName, QStringLiteral("Reports"));
        QCOMPARE(jobs[1].documents, (QList<QByteArray>{"%PDF-a", "%PDF-b"}));

        // Without a dialog nothing is printed, and the caller hears so.
        PrintInteraction::setPresenter({});
        gift.presentPrint("%PDF-1", [&](bool printed) { results.append(printed); });
        QCOMPARE(results.last(), false);
    }
};

BREVAN_TEST(GiftReceiptTests)
#include "GiftReceiptTests.moc"
