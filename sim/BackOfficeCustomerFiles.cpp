// The simulated back office's answers to what a customer's record carries besides itself: the
// documents uploaded for a customer ("Attachment/SaveAttachments"), every stored document read
// back whole ("GetDataReport/LoadDataReport"), and the loyalty cards given to customers (POST
// "FidelityCards") or whose holder's data changes ("Fidelity/UpdateClientFidelity"). What is
// saved shows in the customer's reads from then on.
#include "sim/BackOffice.h"
#include "sim/BackOfficeReplies.h"
#include "sim/RequestBodies.h"
#include "sim/StoreDevices.h"

#include <QBuffer>
#include <QUuid>

namespace sim {
using namespace replies;

namespace bodies {
// Built on the first call and then shared: the static schema outlives every caller, so returning
// it by reference holds for the whole run. BackOffice::saveAttachment reads these seven fields by
// the same names, so a field renamed here has to be renamed there too.
const Schema& attachmentRecord()
{
    static const Schema schema{QStringLiteral("Attachment"),
                               {{QStringLiteral("Name"), Kind::Text, true},
                                {QStringLiteral("TableName"), Kind::Text, true},
                                {QStringLiteral("TableKey"), Kind::Identifier, true},
                                {QStringLiteral("AttachmentTypeId"), Kind::WholeNumber, true},
                                {QStringLiteral("BinaryData"), Kind::Picture, true},
                                {QStringLiteral("StoreId"), Kind::WholeNumber, true},
                                {QStringLiteral("UserId"), Kind::Identifier, true}}};
    return schema;
}
}

namespace {
// The outcome travels in the body: ResultCode 0 stands for a saved document, and saveAttachment
// gives each of its refusals a number of its own, from 2 to 6. No status is passed to json for
// either case, so a client has to read ResultCode to tell them apart.
FakeHttpServer::Reply attachmentOutcome(int code, const QString& message)
{
    return json({{QStringLiteral("ResultCode"), code}, {QStringLiteral("ResultMessage"), message}});
}

// Turns the Base64 text kept in an attachment into the document's bytes, taking out line breaks
// and spaces first: "SGVs\r\nbG8=" becomes "SGVsbG8=" and decodes to "Hello". The decoding is Qt's
// lenient one, which skips characters outside the alphabet instead of reporting them, so this
// returns bytes, possibly none, and not an error.
QByteArray pictureBytes(const QString& base64)
{
    QString text = base64;
    text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(QLatin1Char(' '));
    return QByteArray::fromBase64(text.toLatin1());
}
}

// ---- Documents ---------------------------------------------------------------------------------

QJsonArray BackOffice::storedDocuments() const
{
    // Lists the documents of the store data first and those saved during the run after them.
    QJsonArray documents = data_.documents();
    for (const QJsonValue& value : attachments_) {
        QJsonObject document = value.toObject();
        // The list carries no contents; those are fetched one by one through storedDocument. The
        // member is taken out of a copy, so attachments_ keeps the data that documentBytes decodes
        // later.
        document.remove(QStringLiteral("BinaryData"));
        documents.append(document);
    }
    return documents;
}

// Looks among the documents saved during the run first, then among those of the store data. The
// first give back the very bytes uploaded; the second have no stored bytes, and their file is made
// from the page's lines on each call. An id found in neither gives nullopt, which storedDocument
// turns into a refusal.
std::optional<QByteArray> BackOffice::documentBytes(const QString& documentId) const
{
    for (const QJsonValue& value : attachments_) {
        if (sameId(value.toObject().value(QLatin1String("DocumentId")), documentId))
            return pictureBytes(value.toObject().value(QLatin1String("BinaryData")).toString());
    }
    for (const QJsonValue& value : data_.documents()) {
        const QJsonObject document = value.toObject();
        if (!sameId(document.value(QLatin1String("DocumentId")), documentId))
            continue;
        // The page is asked for with the id as the record holds it, not as the caller wrote it.
        const QStringList page = data_.documentPage(document.value(QLatin1String("DocumentId")).toString());
        // A document filed as a PDF is the page as printed; any other, the page as scanned.
        if (document.value(QLatin1String("Name")).toString().endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            return pagePdf(document.value(QLatin1String("Name")).toString(), page);
        // QBuffer writes through the pointer into jpeg, so the array is declared before it and the
        // buffer opened before the picture is saved. The format is named outright because a buffer
        // has no file name from which Qt could tell it.
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        DeviceJournal::picture(page).save(&buffer, "JPG", 85);
        return jpeg;
    }
    return std::nullopt;
}

// Checks the request one rule at a time and answers with the first that fails: a wrong store
// together with an unknown user gives code 2, not 3. Nothing is added to attachments_ until every
// check has passed, so a refused request leaves no trace.
FakeHttpServer::Reply BackOffice::saveAttachment(const Call& call)
{
    const QJsonObject& body = call.body;
    if (body.value(QLatin1String("StoreId")).toInteger() != data_.storeId())
        return attachmentOutcome(2, QStringLiteral("Negozio sconosciuto"));
    if (!isStoreUser(body.value(QLatin1String("UserId")).toString()))
        return attachmentOutcome(3, QStringLiteral("Utente sconosciuto"));
    // Documents are kept for customers only.
    const QString contactId = body.value(QLatin1String("TableKey")).toString();
    if (body.value(QLatin1String("TableName")).toString() != QLatin1String("Contacts") || !data_.customerById(contactId))
        return attachmentOutcome(4, QStringLiteral("Cliente sconosciuto"));
    const qint64 typeId = body.value(QLatin1String("AttachmentTypeId")).toInteger();
    // The type's description is both the name filed with the document and the sign that the type
    // exists: it stays empty when no type has the number sent, and the request is then refused
    // with code 5.
    QString typeName;
    for (const QJsonValue& type : data_.attachmentTypes()) {
        if (type.toObject().value(QLatin1String("AttachmentTypeId")).toInteger() == typeId)
            typeName = type.toObject().value(QLatin1String("Description")).toString();
    }
    if (typeName.isEmpty())
        return attachmentOutcome(5, QStringLiteral("Tipo di documento sconosciuto"));
    // Trimmed before the check, so a name of spaces alone is refused like an empty one.
    const QString name = body.value(QLatin1String("Name")).toString().trimmed();
    if (name.isEmpty())
        return attachmentOutcome(6, QStringLiteral("Il documento non ha nome"));
    // The record has the members a document list shows, plus BinaryData, kept as the Base64 text
    // received and decoded only when the document is read. TableKey is filed as ContactId in
    // capitals, and the new DocumentId is written in capitals without braces.
    attachments_.append(QJsonObject{
        {QStringLiteral("DocumentId"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
        {QStringLiteral("Name"), name},
        {QStringLiteral("CreateTime"), StoreData::timeText(QDateTime::currentDateTime())},
        {QStringLiteral("ContactId"), contactId.toUpper()},
        {QStringLiteral("DocumentType"), typeId},
        {QStringLiteral("DocumentTypeName"), typeName},
        {QStringLiteral("BinaryData"), body.value(QLatin1String("BinaryData"))},
    });
    return attachmentOutcome(0, QStringLiteral("OK"));
}

FakeHttpServer::Reply BackOffice::storedDocument(const Call& call)
{
    const QString id = call.query.value(QStringLiteral("AttachmentId")).trimmed();
    // Text that is not a UUID is answered as not found without a search.
    const auto bytes = QUuid::fromString(id).isNull() ? std::nullopt : documentBytes(id);
    if (!bytes)
        return documentRefusal(1, QStringLiteral("Documento non trovato"));
    return documentReply(*bytes);
}

// ---- Loyalty cards -----------------------------------------------------------------------------

// The body binds to the card's entity type before this runs (BackOffice.cpp). A customer holds
// one card at most, and a code is on one card.
FakeHttpServer::Reply BackOffice::createFidelityCard(const Call& call)
{
    const QString contactId = call.body.value(QLatin1String("ContactId")).toString();
    const QString barcode = call.body.value(QLatin1String("CardBarcode")).toString().trimmed();
    auto customer = data_.customerById(contactId);
    if (!customer)
        return odataRefusal(QStringLiteral("The customer %1 does not exist.").arg(contactId));
    // A missing FidelityCards reads as an empty object and its code as empty text, so this one
    // chain also covers a customer who never had a card. Holding one already is a conflict, hence
    // 409 rather than the default refusal.
    if (!customer->value(QLatin1String("FidelityCards")).toObject().value(QLatin1String("CardBarcode")).toString().isEmpty())
        return odataRefusal(QStringLiteral("The customer %1 already holds a loyalty card.").arg(contactId), 409);
    if (barcode.isEmpty())
        return odataRefusal(QStringLiteral("The card has no code."));
    if (data_.customerByCard(barcode))
        return odataRefusal(QStringLiteral("The card %1 is another customer's.").arg(barcode), 409);
    const QJsonObject type = data_.fidelityCardType();
    // The store data offers a single card type, and the request has to name that one.
    if (call.body.value(QLatin1String("FidelityCardTypeId")).toInteger() != type.value(QLatin1String("FidelityCardTypeId")).toInteger())
        return odataRefusal(QStringLiteral("The card type %1 does not exist.").arg(call.body.value(QLatin1String("FidelityCardTypeId")).toInteger()));
    QJsonObject card;
    // Only these members are taken from the body; anything else sent is dropped. Nulls are skipped
    // as if absent, which lets the ActivationTime check below fill in the present time for a null
    // too.
    for (const char* key : {"ContactId", "FidelityCardTypeId", "CardBarcode", "IsEnabled", "ActivationStoreId",
                            "ActivationTime", "PendingRequestTime"}) {
        const QJsonValue value = call.body.value(QLatin1String(key));
        if (!value.isUndefined() && !value.isNull())
            card.insert(QLatin1String(key), value);
    }
    // Overwrites two of the members just copied: the id as the customer's own record spells it,
    // and the trimmed code that was checked above. A code sent as " 123 " is therefore stored as
    // "123".
    card.insert(QStringLiteral("ContactId"), customer->value(QLatin1String("ContactId")));
    card.insert(QStringLiteral("CardBarcode"), barcode);
    if (!card.contains(QLatin1String("ActivationTime")))
        card.insert(QStringLiteral("ActivationTime"), StoreData::timeText(QDateTime::currentDateTime()));
    // Kept with the card so that a customer read later shows its type and a balance starting at
    // zero.
    card.insert(QStringLiteral("FidelityCardTypes"), type);
    card.insert(QStringLiteral("CardInfo"), QJsonObject{{QStringLiteral("TotalPointsAmount"), 0},
                                                        {QStringLiteral("AvailablePointsAmount"), 0},
                                                        {QStringLiteral("BlockedPointsAmount"), 0},
                                                        {QStringLiteral("CardStatus"), 1}});
    customer->insert(QStringLiteral("FidelityCards"), card);
    // The card lives inside the customer's record, so the whole customer is put back. After this,
    // customerByCard can be expected to find the code, which is what the checks on later cards
    // rely on.
    data_.putCustomer(*customer);
    // The reply shows the card without the type and balance. QJsonObject has value semantics, so
    // removing them here leaves the card already inserted in the customer whole.
    card.remove(QStringLiteral("FidelityCardTypes"));
    card.remove(QStringLiteral("CardInfo"));
    return json(card, 201);
}

// Answers for a card that some customer already holds, after checking store, till, code and last
// name in that order. Each refusal has ResultCode 1 and differs only in its message.
FakeHttpServer::Reply BackOffice::updateFidelityCustomer(const Call& call)
{
    const auto refused = [](const QString& message) {
        return json({{QStringLiteral("ResultCode"), 1}, {QStringLiteral("ErrorMessage"), message}});
    };
    if (call.body.value(QLatin1String("StoreId")).toInteger() != data_.storeId()
        || !isCashRegister(call.body.value(QLatin1String("CashRegister")).toInteger()))
        return refused(QStringLiteral("Negozio o cassa sconosciuti"));
    const QString barcode = call.body.value(QLatin1String("Barcode")).toString().trimmed();
    if (barcode.isEmpty() || !data_.customerByCard(barcode))
        return refused(QStringLiteral("Carta non trovata"));
    if (call.body.value(QLatin1String("LastName")).toString().trimmed().isEmpty())
        return refused(QStringLiteral("Dati cliente mancanti"));
    const QString holder = call.body.value(QLatin1String("FidelityCustomerId")).toString();
    // An id sent by the caller is returned unchanged. Without one it is derived from the code as a
    // name-based UUID, so asking twice for the same card gives the same id, with nothing stored to
    // remember it.
    return json({{QStringLiteral("FidelityCustomerId"),
                  holder.isEmpty() ? QUuid::createUuidV5(QUuid(), barcode).toString(QUuid::WithoutBraces) : holder},
                 {QStringLiteral("Barcode"), barcode},
                 {QStringLiteral("ResultCode"), 0},
                 {QStringLiteral("ErrorMessage"), QString()}});
}

}
