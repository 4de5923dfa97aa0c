// The simulated back office's documents: invoices issued for receipts (a PDF made here), the
// e-mails it sends with their attachments, the electronic invoices handed over for sending with
// their sender, and the health-expense receipts held for the health-expense system.
#include "sim/BackOffice.h"
#include "sim/BackOfficeReplies.h"
#include "sim/FiscalCodes.h"
#include "sim/JsonValues.h"
#include "sim/RequestBodies.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QUuid>
#include <algorithm>
#include <array>

namespace sim {
using namespace replies;

namespace bodies {

// The schema is built on the first call and lives until the program ends, so callers may hold the
// reference. The other schema functions here work the same way. Rules that depend on stored data,
// such as whether the receipt exists and belongs to this customer, are left to issueInvoice.
const Schema& invoiceRequest()
{
    static const Schema schema{QStringLiteral("InvoiceRequest"),
                               {{QStringLiteral("StoreId"), Kind::WholeNumber, true},
                                {QStringLiteral("CashRegister"), Kind::WholeNumber, true},
                                {QStringLiteral("ReceiptId"), Kind::Identifier, true},
                                {QStringLiteral("ContactId"), Kind::Identifier, true},
                                {QStringLiteral("OrderId"), Kind::Identifier},
                                {QStringLiteral("IsOpticalClient"), Kind::Truth}}};
    return schema;
}

const Schema& emailRequest()
{
    // Static like the schema below, which is given its address: a plain local would be gone after
    // the first call and leave that pointer dangling. It also has to stand before the schema that
    // points to it.
    static const Schema attachment{QStringLiteral("EmailAttachment"),
                                   {{QStringLiteral("Document"), Kind::Text, true}, {QStringLiteral("Name"), Kind::Text, true}}};
    static const Schema schema{QStringLiteral("EmailRequest"),
                               {{QStringLiteral("StoreId"), Kind::WholeNumber, true},
                                {QStringLiteral("CashRegister"), Kind::WholeNumber, true},
                                {QStringLiteral("Email"), Kind::Text, true},
                                {QStringLiteral("Subject"), Kind::Text},
                                {QStringLiteral("Body"), Kind::Text},
                                {QStringLiteral("ReportType"), Kind::Text, true},
                                {QStringLiteral("Attachments"), Kind::Records, false, &attachment}}};
    return schema;
}

// The schema gives LoadType and Action only as text. Which letters count is decided later, by
// documentsPeriodOf for LoadType and by electronicInvoices for Action, so a new letter has to be
// added there.
const Schema& electronicInvoiceRequest()
{
    static const Schema schema{QStringLiteral("ElectronicInvoiceRequest"),
                               {{QStringLiteral("StoreId"), Kind::WholeNumber, true},
                                {QStringLiteral("CashRegister"), Kind::WholeNumber, true},
                                {QStringLiteral("CompanyId"), Kind::WholeNumber},
                                {QStringLiteral("DateFrom"), Kind::DateTime, true},
                                {QStringLiteral("DateTo"), Kind::DateTime, true},
                                {QStringLiteral("LoadType"), Kind::Text, true},
                                {QStringLiteral("Action"), Kind::Text, true}}};
    return schema;
}

// The schema has no condition between fields. That an intermediary needs its details filled in
// while the firm itself does not is checked in saveElectronicInvoiceSender.
const Schema& electronicInvoiceSender()
{
    static const Schema schema{QStringLiteral("EIAddSenderRequest"),
                               {{QStringLiteral("StoreId"), Kind::WholeNumber, true},
                                {QStringLiteral("CashRegister"), Kind::WholeNumber, true},
                                {QStringLiteral("CompanyId"), Kind::WholeNumber},
                                {QStringLiteral("Name"), Kind::Text, true},
                                {QStringLiteral("FiscalCode"), Kind::Text, true},
                                {QStringLiteral("Email"), Kind::Text, true},
                                {QStringLiteral("Telephone"), Kind::Text, true},
                                {QStringLiteral("SenderType"), Kind::Text, true}}};
    return schema;
}

// The period fields are the same as in the electronic invoice request because both are read by
// documentsPeriodOf; renaming one here means changing that function and the other schema too.
const Schema& healthInsuranceRequest()
{
    static const Schema schema{QStringLiteral("HealthInsuranceRequest"),
                               {{QStringLiteral("StoreId"), Kind::WholeNumber, true},
                                {QStringLiteral("CashRegister"), Kind::WholeNumber, true},
                                {QStringLiteral("CompanyId"), Kind::WholeNumber},
                                {QStringLiteral("SenderCompanyId"), Kind::WholeNumber, true},
                                {QStringLiteral("DateFrom"), Kind::DateTime, true},
                                {QStringLiteral("DateTo"), Kind::DateTime, true},
                                {QStringLiteral("LoadType"), Kind::Text, true},
                                {QStringLiteral("Action"), Kind::Text, true},
                                {QStringLiteral("Receipts"), Kind::Texts}}};
    return schema;
}

}

namespace {

// The period a load asks for; none when a date does not read or the kind of load is unknown.
struct DocumentsPeriod
{
    // Both ends belong to the period: the handlers compare with >= and <=, or their opposites.
    QDateTime from;
    QDateTime to;
};

// Shared by electronicInvoices and healthInsurance, which both turn an empty result into the same
// refusal. "T" stretches the end to cover the whole last day, while "N" takes the end exactly as
// sent; the callers also read "N" as a wish for unsent documents only.
std::optional<DocumentsPeriod> documentsPeriodOf(const QJsonObject& body)
{
    const QString format = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
    // Only the first 19 characters are read, as many as the format has, so fractions of a second
    // or a zone suffix are dropped and the rest is taken as local time: "2024-01-31T08:30:00.250Z"
    // reads as 08:30:00 local.
    const QDateTime from = QDateTime::fromString(body.value(QLatin1String("DateFrom")).toString().left(19), format);
    const QDateTime to = QDateTime::fromString(body.value(QLatin1String("DateTo")).toString().left(19), format);
    const QString loadType = body.value(QLatin1String("LoadType")).toString();
    // The order of the dates is tested before the end is stretched. With "T", 1 January to 31
    // January at 00:00:00 becomes a period ending on 31 January at 23:59:59.999, but a start at
    // 10:00 with an end at 00:00 of the same day is still refused. Equal dates pass.
    if (!from.isValid() || !to.isValid() || from > to || (loadType != QLatin1String("N") && loadType != QLatin1String("T")))
        return std::nullopt;
    // A month ends with its last day, all of it.
    return DocumentsPeriod{from, loadType == QLatin1String("T") ? to.addDays(1).addMSecs(-1) : to};
}

// The reason goes out under ErrorMessage here; the e-mail and sender services answer with
// ResultMessage instead, so they build their refusals themselves.
Reply documentsRefusal(const QString& message)
{
    return json(QJsonObject{{QStringLiteral("ResultCode"), 1}, {QStringLiteral("ErrorMessage"), message}});
}

// Base64 as it travels in bodies, with or without line breaks; none for anything else.
std::optional<QByteArray> attachmentBytes(QString text)
{
    // Line breaks have to go first, since the strict decoding below fails on any character outside
    // the Base64 alphabet.
    text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Empty text decodes without error to no bytes, so it comes back as an empty array and not as
    // none; sendEmail tests for that separately.
    if (!decoded || text.contains(QLatin1Char(' ')))
        return std::nullopt;
    return decoded.decoded;
}

// The invoice of a receipt, one A4 page.
QByteArray invoicePdf(const QString& number, const QJsonObject& receipt)
{
    // The buffer writes straight into this array, so the array must outlive the buffer, the writer
    // and the painter declared after it.
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // At 72 dots per inch one unit is one point, so the font size and the positions below are in
    // points of the A4 page. Another resolution would shrink or spread the text.
    writer.setResolution(72);
    writer.setTitle(QStringLiteral("Fattura ") + number);
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPixelSize(18);
    painter.setFont(font);
    const QJsonObject customer = receipt.value(QLatin1String("Contacts2")).toObject();
    // A missing value does not stop the invoice: names become empty text, and a total that does
    // not read is printed as 0.00.
    const QStringList lines{
        QStringLiteral("Fattura n. ") + number,
        QStringLiteral("Scontrino n. ") + QString::number(receipt.value(QLatin1String("ReceiptNumber")).toInteger()),
        customer.value(QLatin1String("FirstName")).toString() + QLatin1Char(' ')
            + customer.value(QLatin1String("LastName")).toString(),
        QStringLiteral("Totale EUR ")
            + QString::number(numberOf(receipt.value(QLatin1String("TotalAmount"))).value_or(0), 'f', 2),
    };
    // The first baseline is at 60 and each line moves 30 down, so the four lines stand at 60, 90,
    // 120 and 150.
    int y = 60;
    for (const QString& line : lines) {
        painter.drawText(50, y, line);
        y += 30;
    }
    // Ending the painter completes the document in the buffer. Until then the bytes in the array
    // are not a whole PDF, so this must come before the return.
    painter.end();
    return pdf;
}

}

FakeHttpServer::Reply BackOffice::receiptInvoices(const Call& call)
{
    // In the order they were made: by their running number.
    QList<QJsonObject> made = invoices_.values();
    // The number is what follows the last slash, compared as a number: "2024/10" comes after
    // "2024/9", where a comparison of texts would put it first. The year needs no part in it, as
    // the count does not start again in a new year.
    const auto number = [](const QJsonObject& invoice) {
        return invoice.value(QLatin1String("InvoiceNumber")).toString().section(QLatin1Char('/'), -1).toLongLong();
    };
    std::sort(made.begin(), made.end(), [&number](const QJsonObject& a, const QJsonObject& b) { return number(a) < number(b); });
    QJsonArray invoices;
    for (const QJsonObject& invoice : std::as_const(made))
        invoices.append(invoice);
    return yield(call, invoices);
}

// Finds the receipt, checks that the customer is the one on it, and then either makes the invoice
// or takes the one already kept. The customer is checked on a repeated request too, so a known
// receipt id alone does not bring back the document.
FakeHttpServer::Reply BackOffice::issueInvoice(const Call& call)
{
    // The id in upper case is the key of invoices_; without this, the same receipt asked for in
    // another letter case would get a second invoice.
    const QString receiptId = call.body.value(QLatin1String("ReceiptId")).toString().toUpper();
    const QString contactId = call.body.value(QLatin1String("ContactId")).toString();
    std::optional<QJsonObject> receipt;
    for (const QJsonValue& value : allReceipts()) {
        if (sameId(value.toObject().value(QLatin1String("ReceiptId")), receiptId))
            receipt = value.toObject();
    }
    if (!receipt)
        return documentsRefusal(QStringLiteral("Scontrino non trovato"));
    if (!sameId(receipt->value(QLatin1String("ContactId")), contactId))
        return documentsRefusal(QStringLiteral("Il cliente non è quello dello scontrino"));
    // A receipt is invoiced once: asked again, the same invoice.
    if (!invoices_.contains(receiptId)) {
        // The running number is the count of invoices kept plus one: with four kept, the next one
        // in 2024 is "2024/5". This holds only while invoices are never removed one by one, as a
        // removal would make a number come up twice. When a change cannot be kept and is put back,
        // its number is free again.
        const QString number = QStringLiteral("%1/%2").arg(data_.today().year()).arg(invoices_.size() + 1);
        // The customer and the finished PDF are stored with the invoice, so later requests get the
        // document as first issued. The PDF is held as Base64 text because JSON has no type for
        // bytes. The date is the store's day with the clock's time, and Sent stays false until
        // electronicInvoices hands the invoice over.
        invoices_.insert(receiptId,
                         QJsonObject{{QStringLiteral("InvoiceId"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                     {QStringLiteral("InvoiceNumber"), number},
                                     {QStringLiteral("InvoiceDate"), StoreData::timeText(QDateTime(data_.today(), QTime::currentTime()))},
                                     {QStringLiteral("ReceiptId"), receiptId},
                                     {QStringLiteral("Contacts"), receipt->value(QLatin1String("Contacts2"))},
                                     {QStringLiteral("PdfDocument"),
                                      QString::fromLatin1(invoicePdf(number, *receipt).toBase64())},
                                     {QStringLiteral("Sent"), false}});
    }
    // Read back from the store for both paths, so a first request and a repeated one get the same
    // id, number and document.
    const QJsonObject invoice = invoices_.value(receiptId);
    return json(QJsonObject{{QStringLiteral("ResultCode"), 0},
                            {QStringLiteral("ErrorMessage"), QString()},
                            {QStringLiteral("InvoiceId"), invoice.value(QLatin1String("InvoiceId"))},
                            {QStringLiteral("InvoiceNumber"), invoice.value(QLatin1String("InvoiceNumber"))},
                            {QStringLiteral("Document"), invoice.value(QLatin1String("PdfDocument"))}});
}

// Checks the address, then the mail type, then the attachments, and answers with the first
// failure. The mail is recorded only after all of them pass, so a refused one leaves no trace in
// emails_.
FakeHttpServer::Reply BackOffice::sendEmail(const Call& call)
{
    // The mail types the back office has a template for.
    static const QStringList mailTypes{QStringLiteral("EMAIL_INV"), QStringLiteral("EMAIL_GFT"), QStringLiteral("EMAIL_DOC"),
                                       QStringLiteral("EMAIL_PRV"), QStringLiteral("EMAIL_PRS")};
    const QString address = call.body.value(QLatin1String("Email")).toString();
    if (!address.contains(QLatin1Char('@')))
        return json(QJsonObject{{QStringLiteral("ResultCode"), 1}, {QStringLiteral("ResultMessage"), QStringLiteral("Indirizzo non valido")}});
    if (!mailTypes.contains(call.body.value(QLatin1String("ReportType")).toString()))
        return json(QJsonObject{{QStringLiteral("ResultCode"), 3},
                                {QStringLiteral("ResultMessage"), QStringLiteral("Tipo di e-mail sconosciuto: %1")
                                                                      .arg(call.body.value(QLatin1String("ReportType")).toString().left(20))}});
    // The attachments are gathered apart from the mail: one bad attachment refuses the whole mail,
    // even when those before it were good. A request without attachments gives an empty list and
    // goes through.
    QJsonArray attachments;
    for (const QJsonValue& value : call.body.value(QLatin1String("Attachments")).toArray()) {
        const QJsonObject attachment = value.toObject();
        const auto bytes = attachmentBytes(attachment.value(QLatin1String("Document")).toString());
        // An attachment that is not Base64, or empty, is not sent.
        if (!bytes || bytes->isEmpty())
            return json(QJsonObject{{QStringLiteral("ResultCode"), 2},
                                    {QStringLiteral("ResultMessage"), QStringLiteral("Allegato non valido")}});
        // Encoding the decoded bytes again gives one plain form without line breaks, however the
        // text was wrapped in the request.
        attachments.append(QJsonObject{{QStringLiteral("Name"), attachment.value(QLatin1String("Name"))},
                                       {QStringLiteral("Bytes"), QString::fromLatin1(bytes->toBase64())}});
    }
    // New mails go at the end. The journal relies on that to write only the added ones; changing
    // an earlier entry would make it write the whole list again.
    emails_.append(QJsonObject{{QStringLiteral("Email"), address},
                               {QStringLiteral("ReportType"), call.body.value(QLatin1String("ReportType"))},
                               {QStringLiteral("Attachments"), attachments}});
    return json(QJsonObject{{QStringLiteral("ResultCode"), 0}, {QStringLiteral("ResultMessage"), QStringLiteral("OK")}});
}

// The invoices come in the hash's own order, which means nothing; receiptInvoices is the one that
// sorts by running number.
QJsonArray BackOffice::keptInvoices() const
{
    QJsonArray kept;
    for (auto it = invoices_.cbegin(); it != invoices_.cend(); ++it)
        kept.append(*it);
    return kept;
}

// Action "L" only counts the invoices of the period, while "E" also marks them as sent. Both
// answer with the count and the sender kept by saveElectronicInvoiceSender.
FakeHttpServer::Reply BackOffice::electronicInvoices(const Call& call)
{
    const auto period = documentsPeriodOf(call.body);
    const QString action = call.body.value(QLatin1String("Action")).toString();
    if (!period || (action != QLatin1String("L") && action != QLatin1String("E")))
        return documentsRefusal(QStringLiteral("Richiesta non valida"));
    const bool unsentOnly = call.body.value(QLatin1String("LoadType")).toString() == QLatin1String("N");
    // With load type "N" an invoice already sent is left out; with "T" it counts again, and "E"
    // simply marks it once more.
    const auto inPeriod = [&](const QJsonObject& invoice) {
        const QDateTime date = localTime(invoice.value(QLatin1String("InvoiceDate")).toString());
        return date >= period->from && date <= period->to && !(unsentOnly && invoice.value(QLatin1String("Sent")).toBool());
    };
    // Counted before anything is marked: under "N" an invoice stops matching once Sent is true, so
    // a count taken afterwards would be 0. The count also decides whether a sender is needed, as a
    // hand-over of nothing succeeds without one.
    qint64 count = 0;
    for (auto it = invoices_.cbegin(); it != invoices_.cend(); ++it)
        count += inPeriod(*it) ? 1 : 0;
    // A hand-over refused changes nothing.
    if (action == QLatin1String("E") && count > 0 && eiSender_.value(QLatin1String("SenderType")).toString().isEmpty())
        return documentsRefusal(QStringLiteral("Trasmittente non configurato"));
    if (action == QLatin1String("E")) {
        for (auto it = invoices_.begin(); it != invoices_.end(); ++it) {
            if (inPeriod(*it))
                it->insert(QStringLiteral("Sent"), true);
        }
    }
    QJsonObject reply{{QStringLiteral("ElectronicInvoiceCount"), count},
                      {QStringLiteral("ResultCode"), 0},
                      {QStringLiteral("ErrorMessage"), QString()}};
    // With no sender saved, these fields go out as empty texts and are not left out of the reply.
    for (const char* key : {"Name", "FiscalCode", "Email", "Telephone", "SenderType"})
        reply.insert(QLatin1String(key), eiSender_.value(QLatin1String(key)).toString());
    return json(reply);
}

// Keeps the one sender that electronicInvoices asks for before a hand-over. Both checks come
// before the assignment, so a refused request leaves the earlier sender in place.
FakeHttpServer::Reply BackOffice::saveElectronicInvoiceSender(const Call& call)
{
    const QString type = call.body.value(QLatin1String("SenderType")).toString();
    bool complete = true;
    for (const char* key : {"Name", "FiscalCode", "Email", "Telephone"})
        complete = complete && !call.body.value(QLatin1String(key)).toString().isEmpty();
    if (type != QLatin1String("D") && type != QLatin1String("I"))
        return json(QJsonObject{{QStringLiteral("ResultCode"), 1}, {QStringLiteral("ResultMessage"), QStringLiteral("Tipo non valido")}});
    // An intermediary is known by all four; the firm's own details are the company's.
    if (type == QLatin1String("I") && !complete)
        return json(QJsonObject{{QStringLiteral("ResultCode"), 2},
                                {QStringLiteral("ResultMessage"), QStringLiteral("Dati del trasmittente incompleti")}});
    // The old sender is replaced as a whole, so no detail of a former intermediary stays behind
    // when the type changes. SenderType is the field whose presence later allows the hand-over.
    eiSender_ = QJsonObject{{QStringLiteral("SenderType"), type}};
    for (const char* key : {"Name", "FiscalCode", "Email", "Telephone"})
        eiSender_.insert(QLatin1String(key), call.body.value(QLatin1String(key)));
    return json(QJsonObject{{QStringLiteral("ResultCode"), 0}, {QStringLiteral("ResultMessage"), QStringLiteral("OK")}});
}

// Adds up each receipt's rows into medical devices and the rest, then goes through the receipts,
// drops those that do not qualify and works out a send status for the others. Nothing is stored:
// the status is worked out anew at each request and changes as days pass.
FakeHttpServer::Reply BackOffice::healthInsurance(const Call& call)
{
    const auto period = documentsPeriodOf(call.body);
    // This service only lists: the sending is the back office's own.
    if (!period || call.body.value(QLatin1String("Action")).toString() != QLatin1String("L"))
        return documentsRefusal(QStringLiteral("Richiesta non valida"));
    const bool unsentOnly = call.body.value(QLatin1String("LoadType")).toString() == QLatin1String("N");
    // What each receipt sold of medical devices, by its rows' products.
    QHash<QString, std::pair<double, double>> split; // receipt id (upper case): medical devices, the rest
    for (const QJsonObject& row : receiptRows()) {
        // The first row of a receipt creates its pair with both sums at zero. The binding must be
        // a reference, or the sums would be added to a copy and lost. Rows of 80 for a device and
        // 20 for a case marked as no device give 80 and 20.
        auto& [medical, other] = split[row.value(QLatin1String("ReceiptId")).toString().toUpper()];
        (row.value(QLatin1String("MedicalDevice")).toBool() ? medical : other) +=
            numberOf(row.value(QLatin1String("NetRowValueVatIncluded"))).value_or(0);
    }
    // A receipt of a customer that sold a medical device, the glasses of an order among them. The
    // back office sends them at the end of the second day; one whose fiscal code does not read
    // is refused.
    const QDate sentBefore = QDate::currentDate().addDays(-1);
    QList<QJsonObject> rows;
    const QJsonArray receipts = allReceipts();
    // Counted by index because the position serves as the id in the reply. It runs over all
    // receipts, those skipped included, so the id of a receipt does not depend on the period or
    // load type asked for.
    for (qsizetype index = 0; index < receipts.size(); ++index) {
        const QJsonObject receipt = receipts.at(index).toObject();
        const QJsonObject customer = receipt.value(QLatin1String("Contacts2")).toObject();
        if (customer.isEmpty() || receipt.value(QLatin1String("TransactionSign")).toInteger() == -1)
            continue;
        const double total = numberOf(receipt.value(QLatin1String("TotalAmount"))).value_or(0);
        // This is a copy, so the change for orders below does not touch the sums; a receipt
        // without rows gives two zeros.
        auto [medical, other] = split.value(receipt.value(QLatin1String("ReceiptId")).toString().toUpper());
        // For an order the rows' split is set aside: with a total of 250 and rows of 100 and 150,
        // the whole 250 counts as medical device and the rest becomes 0.
        if (receipt.contains(QLatin1String("OrderId")))
            medical = total, other = 0;
        if (cents(medical) <= 0)
            continue;
        const QDateTime created = localTime(receipt.value(QLatin1String("CreateTime")).toString());
        const QString fiscalCode = customer.value(QLatin1String("FiscalCode")).toString();
        // The fiscal code is judged first, so a receipt with an unreadable one stays at 3 however
        // old it is, and an "N" request keeps listing it. Otherwise the age decides: on 10 May,
        // receipts up to 8 May are 1 (sent), those of 9 and 10 May are 0 (waiting).
        const qint64 status = !isValidFiscalCode(fiscalCode) ? 3 : created.date() < sentBefore ? 1 : 0;
        if (created < period->from || created > period->to || (unsentOnly && status == 1))
            continue;
        // The total listed is the sum of the two parts, not the receipt's own TotalAmount, so it
        // belongs to the split shown beside it.
        QJsonObject health{{QStringLiteral("HealthInsuranceReceiptId"), index + 1},
                           {QStringLiteral("ReceiptNumber"), receipt.value(QLatin1String("ReceiptNumber"))},
                           {QStringLiteral("CreateTime"), receipt.value(QLatin1String("CreateTime"))},
                           {QStringLiteral("ContactName"), customer.value(QLatin1String("FirstName")).toString() + QLatin1Char(' ')
                                                               + customer.value(QLatin1String("LastName")).toString()},
                           {QStringLiteral("ContactFiscalCode"), fiscalCode},
                           {QStringLiteral("TotalAmount"), cents(medical + other)},
                           {QStringLiteral("AmountOther"), cents(other)},
                           {QStringLiteral("AmountMedicalDevice"), cents(medical)},
                           {QStringLiteral("SendStatus"), status}};
        if (status == 3)
            health.insert(QStringLiteral("ResultMessage"), QStringLiteral("Codice fiscale non riconosciuto"));
        rows.append(health);
    }
    // Newest first.
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
        // The times are compared as text, which gives the order in time as long as they share one
        // layout with the year first. Receipts of the same time keep the order they had in
        // allReceipts.
        return a.value(QLatin1String("CreateTime")).toString() > b.value(QLatin1String("CreateTime")).toString();
    });
    QJsonArray listed;
    for (const QJsonObject& row : std::as_const(rows))
        listed.append(row);
    // These are the fields handed to amountsAsText by name; an amount added to the rows above
    // needs its name here too to be treated alike.
    const QSet<QString> amounts{QStringLiteral("TotalAmount"), QStringLiteral("AmountOther"),
                                QStringLiteral("AmountMedicalDevice")};
    return json(QJsonObject{{QStringLiteral("HealthInsuranceReceipts"), amountsAsText(listed, amounts)},
                            {QStringLiteral("ResultCode"), 0},
                            {QStringLiteral("ErrorMessage"), QString()}});
}

}
