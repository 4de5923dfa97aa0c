// What the fiscal printer's documents cost to build and its answers to read. A 200-row cart
// receipt built by the driver (string appends, every value escaped and formatted) beside
// QXmlStreamWriter writing the same elements with the same values; a whole answer of the
// printer read by FiscalReply beside one bare QXmlStreamReader pass over the same bytes.
// Prints the best of seven runs of each and the two ratios.

#include "BenchTiming.h"
#include "platform/MemoryTuning.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/Localization.h"
#include "printing/PrintTexts.h"
#include "printing/epson-fiscal/EpsonFiscalPrinter.h"
#include "printing/epson-fiscal/FiscalReply.h"
#include "records/Contact.h"
#include "records/LoyaltyRecords.h"
#include "records/ProductRecords.h"
#include "records/PromotionRecords.h"
#include "records/StoreSetupRecords.h"
#include "sale/ShoppingCart.h"
#include "sale/ShoppingCartItem.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cstdio>

namespace {
// Builds the cart both receipt builders work on. Everything derives from the row number, so each
// run measures the same data. Row 1 has quantity 2 at 11.5 and no discount; row 2 has quantity 1
// at 12.5 less 1.25, so its net is 11.25. writerReceipt() dereferences the department, the effects
// of discounted rows and the name and amount of each payment without testing them, so they must be
// filled here.
std::shared_ptr<ShoppingCart> twoHundredRows()
{
    auto cart = std::make_shared<ShoppingCart>();
    for (int number = 1; number <= 200; ++number) {
        auto product = std::make_shared<WSBarcodeInfo>();
        // Every seventh name (28 of the 200) holds an ampersand and double quotes, which must be
        // escaped inside an XML attribute; without them the escaping would only ever scan plain
        // text.
        product->Name = number % 7 == 0 ? QStringLiteral("Frame & case \"%1\"").arg(number)
                                         : QStringLiteral("Product number %1").arg(number);
        // Padded with zeros to six digits, so row 7 gives SKU-000007 and all codes have the same
        // length.
        product->Product = QStringLiteral("SKU-%1").arg(number, 6, 10, QLatin1Char('0'));
        product->FiscalPrinterDepartment = 1 + number % 3;
        auto row = std::make_shared<ShoppingCartItem>();
        row->barcodeInfo = product;
        row->Quantity = 1 + number % 2;
        row->GrossUnitValue = 10.5 + number;
        // Even rows carry a discount, so half the rows need a second element. The amount is a
        // fixed 1.25, not worked out from the 5 percent.
        if (number % 2 == 0) {
            row->DiscountValue = 1.25;
            row->DiscountPercentage = 5;
            auto effect = std::make_shared<Effect>();
            effect->effectCategory = QStringLiteral("PD%");
            effect->rowDiscountPercent = 5;
            // Goes together with DiscountValue: writerReceipt() takes the first effect of any row
            // whose discount is above zero, so a discount without an effect here would break it.
            row->Effects = QList<std::shared_ptr<Effect>>{effect};
        }
        row->NetRowValue = row->Quantity * row->GrossUnitValue - row->DiscountValue;
        // The running total is needed after the loop, where the cash payment is derived from it.
        cart->netValue += row->NetRowValue;
        cart->cartItems << row;
    }
    auto cash = std::make_shared<PaymentType>();
    cash->Code = QStringLiteral("CASH");
    cash->CategoryCode = QStringLiteral("CASH");
    auto card = std::make_shared<PaymentType>();
    card->Code = QStringLiteral("EP1");
    card->CategoryCode = QStringLiteral("EFT");
    // The card pays 1000 and cash the rest, so the two payments add up to the cart's net value.
    // The total must stay above 1000 or the cash amount turns negative.
    cart->payments = {Payment::initWithPaymentType(card, 1000), Payment::initWithPaymentType(cash, cart->netValue - 1000)};
    cart->payments[0]->name = QStringLiteral("Visa");
    cart->payments[1]->name = QStringLiteral("Contanti");
    return cart;
}

// The same elements and values through QXmlStreamWriter.
QString writerReceipt(const ShoppingCart& cart)
{
    QString xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("s:Envelope"));
    writer.writeAttribute(QStringLiteral("xmlns:s"), QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"));
    writer.writeStartElement(QStringLiteral("s:Body"));
    writer.writeStartElement(QStringLiteral("printerFiscalReceipt"));
    // writeEmptyElement() leaves the tag open for attributes until the next element is written, so
    // every writeAttribute() below belongs to the element started just before it.
    writer.writeEmptyElement(QStringLiteral("beginFiscalReceipt"));
    int index = 0;
    // Captures by reference, so all calls share one counter. It is raised before use: the messages
    // of the 200 rows get 1 to 200, and the empty one after the rows gets 201.
    const auto message = [&](const QString& text, int type) {
        writer.writeEmptyElement(QStringLiteral("printRecMessage"));
        writer.writeAttribute(QStringLiteral("operator"), QStringLiteral("1"));
        writer.writeAttribute(QStringLiteral("messageType"), QString::number(type));
        writer.writeAttribute(QStringLiteral("index"), QString::number(++index));
        writer.writeAttribute(QStringLiteral("font"), QStringLiteral("1"));
        writer.writeAttribute(QStringLiteral("message"), text);
    };
    for (const auto& row : cart.cartItems) {
        writer.writeEmptyElement(QStringLiteral("printRecItem"));
        writer.writeAttribute(QStringLiteral("operator"), QStringLiteral("1"));
        writer.writeAttribute(QStringLiteral("font"), QStringLiteral("1"));
        writer.writeAttribute(QStringLiteral("description"), row->barcodeInfo->Name);
        // Amounts go through commandAmount() here too, so the cost of formatting numbers is part
        // of this side of the ratio.
        writer.writeAttribute(QStringLiteral("quantity"), printtext::commandAmount(row->Quantity));
        writer.writeAttribute(QStringLiteral("unitPrice"), printtext::commandAmount(row->GrossUnitValue));
        writer.writeAttribute(QStringLiteral("department"), QString::number(*row->barcodeInfo->FiscalPrinterDepartment));
        writer.writeAttribute(QStringLiteral("justification"), QStringLiteral("1"));
        if (row->DiscountValue > 0) {
            writer.writeEmptyElement(QStringLiteral("printRecItemAdjustment"));
            writer.writeAttribute(QStringLiteral("operator"), QStringLiteral("1"));
            writer.writeAttribute(QStringLiteral("font"), QStringLiteral("1"));
            writer.writeAttribute(QStringLiteral("description"),
                                  printtext::commandAmount(row->Effects->first()->rowDiscountPercent) + QLatin1Char('%'));
            writer.writeAttribute(QStringLiteral("adjustmentType"), QStringLiteral("0"));
            writer.writeAttribute(QStringLiteral("amount"), printtext::commandAmount(row->DiscountValue));
            writer.writeAttribute(QStringLiteral("justification"), QStringLiteral("2"));
        }
        // Comes after the item and its adjustment, so a discounted row gives three elements and a
        // plain one two.
        message(row->barcodeInfo->Product, 4);
    }
    message(QString(), 4);
    for (const auto& payment : cart.payments) {
        writer.writeEmptyElement(QStringLiteral("printRecTotal"));
        writer.writeAttribute(QStringLiteral("operator"), QStringLiteral("1"));
        writer.writeAttribute(QStringLiteral("font"), QStringLiteral("1"));
        writer.writeAttribute(QStringLiteral("description"), *payment->name);
        writer.writeAttribute(QStringLiteral("payment"), printtext::commandAmount(*payment->amount));
        writer.writeAttribute(QStringLiteral("paymentType"), QStringLiteral("0"));
        writer.writeAttribute(QStringLiteral("index"), QStringLiteral("0"));
        writer.writeAttribute(QStringLiteral("justification"), QStringLiteral("2"));
    }
    // The closing messages are numbered afresh, 1 to 3, instead of going on from 202.
    index = 0;
    message(QString(), 2);
    message(QStringLiteral("Tk. 57 / ZOV Izirov 3"), 2);
    message(QString(), 2);
    writer.writeEmptyElement(QStringLiteral("displayText"));
    writer.writeAttribute(QStringLiteral("operator"), QStringLiteral("1"));
    writer.writeAttribute(QStringLiteral("data"), QStringLiteral("Thank You!"));
    writer.writeEmptyElement(QStringLiteral("endFiscalReceipt"));
    writer.writeAttribute(QStringLiteral("operator"), QStringLiteral("1"));
    // Closes the three elements still open: printerFiscalReceipt, the body and the envelope.
    writer.writeEndDocument();
    return xml;
}

// main() checks the receipt number 42 and the Z report number 204 against this text, so a change
// to either must be made in both places.
const QByteArray fullAnswer =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">\n<soapenv:Body>\n"
    "<response success=\"true\" code=\"\" status=\"2\">\n<addInfo>\n"
    "<elementList>lastCommand,printerStatus,fiscalReceiptNumber,zRepNumber,fiscalReceiptAmount,fiscalReceiptDate,"
    "fiscalReceiptTime</elementList>\n<lastCommand>74</lastCommand>\n<printerStatus>20110</printerStatus>\n"
    "<fiscalReceiptNumber>42</fiscalReceiptNumber>\n<zRepNumber>204</zRepNumber>\n"
    "<fiscalReceiptAmount>3,140,50</fiscalReceiptAmount>\n<fiscalReceiptDate>15/3/2024</fiscalReceiptDate>\n"
    "<fiscalReceiptTime>10:30</fiscalReceiptTime>\n</addInfo>\n</response>\n</soapenv:Body>\n</soapenv:Envelope>\n";
}

int main(int argc, char** argv)
{
    keepFreedMemoryForReuse();
    QCoreApplication app(argc, argv);
    // Sends Qt's standard locations to test folders, and must come before the first use of the
    // settings so that the user's own files are not touched.
    QStandardPaths::setTestModeEnabled(true);
    Localization::setLanguage(QStringLiteral("en"));
    auto setup = std::make_shared<StoreSetup_Result>();
    setup->receiptFooter = QStringLiteral("Grazie per l'acquisto\r\nArrivederci");
    SettingsController::shared().setStoreSetupSettings(setup);
    auto login = std::make_shared<UserValidationResponse>();
    login->currencyId = QStringLiteral("EUR");
    SettingsController::shared().setUserSettings(login);

    const auto cart = twoHundredRows();
    auto driver = std::make_shared<EpsonFiscalPrinter>();
    // Built once ahead of the timing: it proves the driver gives a document, supplies the size
    // printed below, and keeps any work done only on the first call out of the measured runs.
    const std::optional<QString> receipt = driver->cartReceiptDocument(*cart);
    if (!receipt || FiscalReply::read(fullAnswer).replyFiscalReceiptNumber() != 42) {
        std::fprintf(stderr, "the receipt or the answer did not come out\n");
        return 1;
    }

    const int repetitions = 200;
    const double written = bestOfSeven(repetitions, [&] {
        // Testing the result inside the timed work makes a failed build stop the program instead
        // of counting as a fast one.
        if (writerReceipt(*cart).isEmpty())
            std::abort();
    });
    const double built = bestOfSeven(repetitions, [&] {
        if (!driver->cartReceiptDocument(*cart))
            std::abort();
    });
    // An answer is under a kilobyte against a receipt of hundreds of elements, so it is repeated
    // 2000 times instead of 200 to give a measurable time.
    const double bare = bestOfSeven(repetitions * 10, [&] {
        QXmlStreamReader reader(fullAnswer);
        while (!reader.atEnd())
            reader.readNext();
        // atEnd() is also true after a parse error, so only this test tells a complete pass from
        // one that broke off early.
        if (reader.hasError())
            std::abort();
    });
    const double read = bestOfSeven(repetitions * 10, [&] {
        // The time includes fetching one value from the reply, not just the parsing.
        if (FiscalReply::read(fullAnswer).replyZReportNumber() != 204)
            std::abort();
    });

    // The receipt is counted in UTF-16 units of a QString, the answer in bytes. The casts make the
    // sizes match %lld whatever the width of qsizetype.
    std::printf("receipt of %lld rows: %lld characters; answer: %lld bytes\n",
                static_cast<long long>(cart->cartItems.size()), static_cast<long long>(receipt->size()),
                static_cast<long long>(fullAnswer.size()));
    std::printf("QXmlStreamWriter, same elements: %.4f ms\n", written);
    std::printf("receipt built by the driver:     %.4f ms\n", built);
    // Above 1 the driver is slower than QXmlStreamWriter: 2.00 means twice the time, 0.50 half.
    std::printf("ratio:                           %.2f\n", built / written);
    std::printf("bare QXmlStreamReader pass:      %.4f ms\n", bare);
    std::printf("answer read by FiscalReply:      %.4f ms\n", read);
    std::printf("ratio:                           %.2f\n", read / bare);
    // The ratios are only reported: no limit is applied, so a slow result still exits with 0.
    return 0;
}
