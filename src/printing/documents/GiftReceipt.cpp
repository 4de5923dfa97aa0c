/*
 * Fills an HTML template with the data of one receipt. fillTemplate() walks HTMLContent from left
 * to right, copies plain text and swaps each known placeholder for a value made on first use, then
 * writes the result back to HTMLContent. The item rows come from buildProductRows(), and the
 * barcode goes in as text and as an embedded PNG. When no PNG can be made, the value is empty and
 * withoutEmptyPictures() takes the unused image out at the end.
 */
#include "printing/documents/GiftReceipt.h"

#include "platform/MachineCode.h"
#include "records/NumberText.h"
#include "records/RecordContext.h"
#include "records/ProductRecords.h"
#include "records/SalesDocumentRecords.h"
#include "records/StoreSetupRecords.h"

#include <QBuffer>
#include <QRegularExpression>
#include <cmath>
#include <utility>

namespace {

// Puts the text in as markup, so the caller must have escaped it.
QString row(const QString& text)
{
    return QStringLiteral("<tr><td>") + text + QStringLiteral("</td></tr>");
}

// The store's text with one "<br>" after each line; lines end with CR LF.
QString htmlLines(const QString& text)
{
    // Splitting an empty text would still give one empty part and so a stray line break. For other
    // texts, "A" CR LF "B" gives two lines, each with its break.
    if (text.isEmpty())
        return {};
    QString lines;
    const QStringList parts = text.split(QStringLiteral("\r\n"));
    for (const QString& part : parts)
        lines += part.toHtmlEscaped() + QStringLiteral("<br>");
    return lines;
}

// Gives the bare base64 text; the "data:image/png;base64," before it has to stand in the template.
// An empty result leaves exactly the empty source that withoutEmptyPictures() looks for.
QString barcodeImageText(const QString& text)
{
    const QImage picture = GiftReceipt::barcodePicture(text);
    if (picture.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        return {};
    return QString::fromLatin1(png.toBase64());
}

// A receipt without a barcode picture shows no image: the template's image whose source was
// left empty goes with the line break after it, and the block it leaves empty (no code as
// text either) goes too, so no broken picture or empty line shows.
QString withoutEmptyPictures(QString html)
{
    static const QRegularExpression emptyImage(
        QStringLiteral(R"(<img\s[^>]*src\s*=\s*"data:image/png;base64,"[^>]*>(\s*<br\s*/?>)?)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression emptyBlock(QStringLiteral(R"(<div(\s[^>]*)?>\s*</div>)"),
                                               QRegularExpression::CaseInsensitiveOption);
    // Empty blocks are removed only when an image was, so a receipt with its picture keeps those
    // of the template.
    if (!html.contains(emptyImage))
        return html;
    html.remove(emptyImage);
    html.remove(emptyBlock);
    return html;
}

}

GiftReceipt::GiftReceipt()
{
    htmlTemplateFileName = QStringLiteral("GiftReceipt");
    jobName = QStringLiteral("Receipt");
}

QImage GiftReceipt::barcodePicture(const QString& text)
{
    static constexpr QSize kSize{200, 30};
    if (text.isEmpty())
        return {};
    for (QChar c : text) {
        if (c.unicode() > 0x7F)
            return {};
    }
    // Whole pixels per module with its quiet zone: a code too long for the strip has no
    // picture (the receipt still shows it as text).
    const QImage code = MachineCodes::drawFitted(text, CodeType::Code128, kSize);
    if (code.isNull())
        return {};
    return code.convertToFormat(QImage::Format_ARGB32);
}

QString GiftReceipt::buildProductRows() const
{
    QString rows;
    if (!movements)
        return rows;
    for (const std::shared_ptr<Movement>& movement : *movements) {
        if (!movement)
            continue;
        const std::shared_ptr<WSBarcodeInfo>& product = movement->barcodeInfo;
        if (product && product->Barcode)
            rows += row(product->Barcode->toHtmlEscaped());
        // Quantities of 1 or less, such as a weight of 0.5, get no row of their own.
        if (movement->quantity && std::isfinite(*movement->quantity) && *movement->quantity > 1) {
            if (const std::optional<QString> quantity = decimalText(*movement->quantity))
                rows += row(*quantity + QStringLiteral(" x"));
        }
        // Written even without a product or name, so an item that is present always has at least
        // one row.
        rows += row(product ? product->Name.toHtmlEscaped() : QString());
    }
    return rows;
}

void GiftReceipt::fillTemplate()
{
    const std::shared_ptr<StoreSetup_Result> setup = RecordContext::storeSetup();
    const auto number = [](const std::optional<qint64>& value) {
        return value ? QString::number(*value) : QString();
    };
    const QString barcode = receipt && receipt->receiptBarcode ? *receipt->receiptBarcode : QString();

    // Placeholders, in the order they are tried at each position. Those that share a start
    // list the longer first.
    const QList<std::pair<QString, std::function<QString()>>> placeholders{
        {QStringLiteral("@Headers"), [&] { return htmlLines(setup ? setup->receiptHeader : QString()); }},
        {QStringLiteral("@Products"), [&] { return buildProductRows(); }},
        {QStringLiteral("@TransactionNumber"), [&] { return receipt ? number(receipt->receiptNumber) : QString(); }},
        {QStringLiteral("@CashRegister"), [&] { return receipt ? number(receipt->cashRegister) : QString(); }},
        {QStringLiteral("@Data"),
         [&] {
             return receipt && receipt->createTime.isValid()
                        ? receipt->createTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                        : QString();
         }},
        {QStringLiteral("@Footers"), [&] { return htmlLines(setup ? setup->receiptFooter : QString()); }},
        {QStringLiteral("@BarcodeString"), [&] { return barcode.toHtmlEscaped(); }},
        {QStringLiteral("@BarcodeImage"), [&] { return barcodeImageText(barcode); }},
    };
    // Holds each value once made: a placeholder used twice is worked out once, and one the
    // template lacks is never worked out.
    QList<std::optional<QString>> values(placeholders.size());

    QString filled;
    const QString& source = HTMLContent;
    qsizetype at = 0;
    while (at < source.size()) {
        const qsizetype mark = source.indexOf(QLatin1Char('@'), at);
        if (mark < 0) {
            filled += QStringView(source).mid(at);
            break;
        }
        filled += QStringView(source).mid(at, mark - at);
        qsizetype matched = -1;
        for (qsizetype i = 0; i < placeholders.size(); ++i) {
            // Only the start is compared, with no word end required: "@Products1" gives the rows
            // followed by "1".
            if (QStringView(source).mid(mark).startsWith(placeholders[i].first)) {
                matched = i;
                break;
            }
        }
        if (matched < 0) {
            // An unknown mark stays as text and the search resumes right after it, so "@media" in
            // a style survives and in "@@Data" the second mark still matches.
            filled += QLatin1Char('@');
            at = mark + 1;
            continue;
        }
        if (!values[matched])
            values[matched] = placeholders[matched].second();
        filled += *values[matched];
        at = mark + placeholders[matched].first.size();
    }
    // The placeholders are gone after this. A second call would search the inserted store and
    // product texts as well, so fill a loaded template once.
    HTMLContent = withoutEmptyPictures(filled);
}
