// What the customer screens ask besides the customers themselves: the clusters and a
// customer's links to them, the privacy reports made with a signature, the consent requests
// (a few waiting for a signature, signed once each), the prospects and the store's appointments. What the app writes is kept for the run.
#include "sim/BackOffice.h"
#include "sim/BackOfficeReplies.h"
#include "sim/RequestBodies.h"

#include <QUuid>
#include <algorithm>

namespace sim {

namespace bodies {

// Describes a customer's id with a list of links, each checked against a schema of its own.
const Schema& clusterLinksRequest()
{
    // Static because the outer schema keeps its address (&link): a local one would be gone once
    // this function returned. It also has to come before the schema that points to it.
    static const Schema link{QStringLiteral("ContactClusterDetails"),
                             {{QStringLiteral("ContactClusterDetailId"), Kind::WholeNumber},
                              {QStringLiteral("ContactClusterId"), Kind::WholeNumber, true},
                              {QStringLiteral("ContactId"), Kind::Text},
                              {QStringLiteral("ContactExternalCode"), Kind::Text},
                              {QStringLiteral("IsEnabled"), Kind::Truth, true},
                              {QStringLiteral("TransferTime"), Kind::DateTime}}};
    static const Schema schema{QStringLiteral("SaveContactClusterDetailsRequest"),
                               {{QStringLiteral("ContactId"), Kind::Identifier, true},
                                {QStringLiteral("ContactClusterDetails"), Kind::Records, true, &link}}};
    return schema;
}

// Signature and ReportType are plain text here. Whether the first is a PNG and the second a known
// report is decided in BackOffice::dataReport.
const Schema& dataReportRequest()
{
    static const Schema schema{QStringLiteral("DataReportRequest"),
                               {{QStringLiteral("StoreId"), Kind::WholeNumber, true},
                                {QStringLiteral("ContactId"), Kind::Identifier, true},
                                {QStringLiteral("UserId"), Kind::Identifier, true},
                                {QStringLiteral("Signature"), Kind::Text, true},
                                {QStringLiteral("ReportType"), Kind::Text, true}}};
    return schema;
}

}

using namespace replies;

namespace {
// The report codes the store's privacy texts are made for.
const QStringList kPrivacyReportCodes{QStringLiteral("SNS"), QStringLiteral("MRK")};

// The refusal of the promotions engine's customer services.
FakeHttpServer::Reply customersTwoRefusal(const QString& message, int status = 400)
{
    // The same message goes out under both names, so a client reading either ResultMessage or
    // ErrorMessage finds it. Unlike the refusals in dataReport, this one passes an HTTP status,
    // 400 unless told otherwise.
    return json({{QStringLiteral("ResultCode"), 1}, {QStringLiteral("ResultMessage"), message},
                 {QStringLiteral("ErrorMessage"), message}},
                status);
}

// A small PDF naming the report and the customer, as the report service makes it.
QByteArray privacyReportPdf(const QString& code, const QString& contactId)
{
    // The code and the customer's id stand on a line starting with %, a comment in PDF, so they
    // can be found in the bytes without being drawn on a page.
    return "%PDF-1.4\n% Brevan store\n1 0 obj << /Type /Catalog >> endobj\n% " + code.toLatin1() + " " + contactId.toLatin1()
         + "\ntrailer << /Root 1 0 R >>\n%%EOF\n";
}
}

// The one list of clusters: contactClusters serves it and saveClusterLinks checks links against
// it, so a cluster added here can be both read and linked. It is built anew on each call, and a
// caller changing its copy changes nothing for the others.
QJsonArray BackOffice::contactClustersList() const
{
    return {QJsonObject{{QStringLiteral("ContactClusterId"), 1}, {QStringLiteral("Code"), QStringLiteral("AZI")},
                        {QStringLiteral("Name"), QStringLiteral("Aziende convenzionate")}, {QStringLiteral("IsActive"), true}},
            QJsonObject{{QStringLiteral("ContactClusterId"), 2}, {QStringLiteral("Code"), QStringLiteral("SPO")},
                        {QStringLiteral("Name"), QStringLiteral("Sportivi")}, {QStringLiteral("IsActive"), true}},
            QJsonObject{{QStringLiteral("ContactClusterId"), 3}, {QStringLiteral("Code"), QStringLiteral("VIP")},
                        {QStringLiteral("Name"), QStringLiteral("Clienti VIP")}, {QStringLiteral("IsActive"), true}}};
}

FakeHttpServer::Reply BackOffice::contactClusters(const Call& call)
{
    return yield(call, contactClustersList());
}

// Replaces all the links of a customer with those sent. A link left out of the request is gone
// afterwards, and an empty list clears them all. The new list is gathered in kept and stored at
// the end, so one unknown cluster refuses the whole request and leaves the earlier links as they
// were.
FakeHttpServer::Reply BackOffice::saveClusterLinks(const Call& call)
{
    const QString contactId = call.body.value(QLatin1String("ContactId")).toString();
    if (!data_.customerById(contactId))
        return customersTwoRefusal(QStringLiteral("Cliente sconosciuto"));
    QJsonArray kept;
    qint64 nextDetail = 1;
    for (const QJsonValue& links : std::as_const(clusterLinks_))
        nextDetail += links.toArray().size();
    for (const QJsonValue& value : call.body.value(QLatin1String("ContactClusterDetails")).toArray()) {
        QJsonObject link = value.toObject();
        const qint64 cluster = link.value(QLatin1String("ContactClusterId")).toInteger();
        const bool known = std::any_of(contactClustersList().begin(), contactClustersList().end(), [cluster](const QJsonValue& held) {
            return held.toObject().value(QLatin1String("ContactClusterId")).toInteger() == cluster;
        });
        if (!known)
            return customersTwoRefusal(QStringLiteral("Cluster %1 sconosciuto").arg(cluster));
        // A link that comes with its number keeps it; an absent or null one is given the next.
        if (!link.contains(QLatin1String("ContactClusterDetailId")) || link.value(QLatin1String("ContactClusterDetailId")).isNull())
            link.insert(QStringLiteral("ContactClusterDetailId"), nextDetail++);
        // The customer of the request wins over whatever the link itself says, so a link cannot be
        // filed under one customer while naming another.
        link.insert(QStringLiteral("ContactId"), contactId);
        kept.append(link);
    }
    // The key is in capitals, so the same id written in small letters reaches the same entry.
    // Inserting under an existing key replaces its list.
    clusterLinks_.insert(contactId.toUpper(), kept);
    return json({{QStringLiteral("ResultCode"), 0}, {QStringLiteral("ResultMessage"), QStringLiteral("OK")}});
}

// Checks store, report, customer, user and signature in that order, and the first failure decides
// the answer; the result codes do not follow the order of the checks. Only a request that passes
// them all is noted in dataReports_ and answered with the report as Base64 text in Document.
FakeHttpServer::Reply BackOffice::dataReport(const Call& call)
{
    const QString code = call.body.value(QLatin1String("ReportType")).toString();
    const QString contactId = call.body.value(QLatin1String("ContactId")).toString();
    const QString signature = call.body.value(QLatin1String("Signature")).toString();
    if (call.body.value(QLatin1String("StoreId")).toInteger() != data_.storeId())
        return json({{QStringLiteral("ResultCode"), 2}, {QStringLiteral("ErrorMessage"), QStringLiteral("Negozio sconosciuto")}});
    if (!kPrivacyReportCodes.contains(code))
        return json({{QStringLiteral("ResultCode"), 3}, {QStringLiteral("ErrorMessage"), QStringLiteral("Informativa sconosciuta")}});
    if (!data_.customerById(contactId))
        return json({{QStringLiteral("ResultCode"), 5}, {QStringLiteral("ErrorMessage"), QStringLiteral("Cliente sconosciuto")}});
    if (!isStoreUser(call.body.value(QLatin1String("UserId")).toString()))
        return json({{QStringLiteral("ResultCode"), 6}, {QStringLiteral("ErrorMessage"), QStringLiteral("Utente sconosciuto")}});
    // The signature is a PNG in Base64 without line breaks.
    const auto png = QByteArray::fromBase64Encoding(signature.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The decoding stops at any character outside Base64, a line break included, and png then
    // tests false. An empty signature decodes without error but fails the second test. Only the
    // four leading bytes of a PNG are looked at; the picture itself is not decoded.
    if (!png || !(*png).startsWith("\x89PNG"))
        return json({{QStringLiteral("ResultCode"), 4}, {QStringLiteral("ErrorMessage"), QStringLiteral("Firma non valida")}});
    // Of the signature only its length in bytes is kept.
    dataReports_.append(QJsonObject{{QStringLiteral("ContactId"), contactId},
                                    {QStringLiteral("UserId"), call.body.value(QLatin1String("UserId"))},
                                    {QStringLiteral("ReportType"), code},
                                    {QStringLiteral("SignatureBytes"), qint64((*png).size())}});
    return json({{QStringLiteral("ResultCode"), 0}, {QStringLiteral("ErrorMessage"), QString()},
                 {QStringLiteral("Document"), QString::fromLatin1(privacyReportPdf(code, contactId).toBase64())}});
}

// Gives the one list of requests, filling it on first use. Reading, adding and signing all go
// through here, so none of them can meet the list before its first entries are in. The reference
// is to the member itself: what addConsentRequest appends and signAuthorizationRequest replaces is
// seen by the next read.
QJsonArray& BackOffice::consentRequests()
{
    if (!consentRequestsSeeded_) {
        consentRequestsSeeded_ = true;
        // Three customers' consent forms wait for a signature at the till; a fourth was signed.
        qint64 id = 0;
        // The numbers are positions counted from one, hence at(n - 1): 3 is the customer at index
        // 2. They rise, so the first one beyond the list ends the loop. With eight customers only
        // 3 and 7 get a request, numbered 1 and 2.
        for (const int n : {3, 7, 11, 15}) {
            if (n > data_.customers().size())
                break;
            const QJsonObject customer = data_.customers().at(n - 1).toObject();
            QJsonObject request{{QStringLiteral("AuthorizationRequestId"), ++id},
                                {QStringLiteral("StoreId"), data_.storeId()},
                                {QStringLiteral("CashRegister"), 1},
                                {QStringLiteral("Reason"), QStringLiteral("Privacy - %1 %2")
                                                               .arg(customer.value(QLatin1String("FirstName")).toString(),
                                                                    customer.value(QLatin1String("LastName")).toString())}};
            // Having a Signature member is what marks a request as signed, so
            // signAuthorizationRequest answers this one with 409.
            if (n == 15) {
                request.insert(QStringLiteral("Signature"), QStringLiteral("iVBORw0KGgo="));
                for (const char* consent : {"AuthMarketingNotifications", "AuthMarketingAnalysis", "AuthSensitiveData",
                                            "AuthThirdPartiesAnalysis"})
                    request.insert(QLatin1String(consent), true);
            }
            consentRequests_.append(request);
        }
    }
    return consentRequests_;
}

// Adds an unsigned request for the customer and returns it with its number. Going through
// consentRequests() first puts the initial requests in before the highest number is sought: with
// those four present, the new one is number 5.
QJsonObject BackOffice::addConsentRequest(const QJsonObject& customer)
{
    QJsonArray& requests = consentRequests();
    qint64 highest = 0;
    // Reading through as_const keeps the loop from detaching the array, which Qt would otherwise
    // do for a non-const one.
    for (const QJsonValue& value : std::as_const(requests))
        highest = std::max(highest, value.toObject().value(QLatin1String("AuthorizationRequestId")).toInteger());
    const QJsonObject request{{QStringLiteral("AuthorizationRequestId"), highest + 1},
                              {QStringLiteral("StoreId"), data_.storeId()},
                              {QStringLiteral("CashRegister"), 1},
                              {QStringLiteral("Reason"), QStringLiteral("Privacy - %1 %2")
                                                             .arg(customer.value(QLatin1String("FirstName")).toString(),
                                                                  customer.value(QLatin1String("LastName")).toString())}};
    requests.append(request);
    return request;
}

FakeHttpServer::Reply BackOffice::authorizationRequests(const Call& call)
{
    return yield(call, consentRequests());
}

// Signs a request once. The key has to be a whole number, the same as the id in the body, and the
// body has to carry a signature; only then is the list searched. A request already signed gives
// 409, a number not in the list 404.
FakeHttpServer::Reply BackOffice::signAuthorizationRequest(const Call& call)
{
    bool number = false;
    const qint64 id = call.key.toLongLong(&number);
    // toLongLong takes the whole text or nothing, so "12a" is refused rather than read as 12. The
    // message repeats at most 40 characters of the key.
    if (!number)
        return odataRefusal(QStringLiteral("The key of AuthorizationRequests is a whole number, not %1.").arg(call.key.left(40)));
    if (call.body.value(QLatin1String("AuthorizationRequestId")).toInteger() != id)
        return odataRefusal(QStringLiteral("The AuthorizationRequestId of the body differs from the key of the address."));
    if (call.body.value(QLatin1String("Signature")).toString().isEmpty())
        return odataRefusal(QStringLiteral("A consent request is signed with its signature."));
    QJsonArray& requests = consentRequests();
    for (qsizetype at = 0; at < requests.size(); ++at) {
        QJsonObject request = requests.at(at).toObject();
        if (request.value(QLatin1String("AuthorizationRequestId")).toInteger() != id)
            continue;
        if (request.contains(QLatin1String("Signature")))
            return odataRefusal(QStringLiteral("The consent request %1 is already signed.").arg(id), 409);
        // The store is compared only when the body names one; a request signed without StoreId
        // keeps the store it was made for.
        if (call.body.contains(QLatin1String("StoreId")) && call.body.value(QLatin1String("StoreId")).toInteger() != data_.storeId())
            return odataRefusal(QStringLiteral("The consent request %1 is not of the store %2.")
                                     .arg(id)
                                     .arg(call.body.value(QLatin1String("StoreId")).toInteger()));
        // What the body says is laid over the request: members it leaves out or sends as null keep
        // their earlier value, and the others are replaced or added. This is how the Signature
        // gets in, and with it the mark that refuses a second signing.
        for (auto it = call.body.begin(); it != call.body.end(); ++it) {
            if (!it.value().isNull())
                request.insert(it.key(), it.value());
        }
        // The loop worked on a copy, so without this the request would still count as unsigned.
        requests.replace(at, request);
        // A separate record of the requests signed during the run; the one seeded as signed is not
        // in it.
        signedRequests_.append(request);
        return Reply::withStatus(204);
    }
    return odataRefusal(QStringLiteral("Resource not found for the segment 'AuthorizationRequests'."), 404);
}

// Keeps the prospect as the body gives it, so prospectByKey later returns the same members. The
// address is only asked to contain an @. An id already held is refused with 409, and the earlier
// prospect stays unchanged.
FakeHttpServer::Reply BackOffice::createProspect(const Call& call)
{
    const QString email = call.body.value(QLatin1String("Email")).toString();
    if (!email.contains(QLatin1Char('@')))
        return odataRefusal(QStringLiteral("A prospect has an e-mail address."));
    for (const QJsonValue& held : std::as_const(prospects_)) {
        if (sameId(held.toObject().value(QLatin1String("ProspectsId")), call.body.value(QLatin1String("ProspectsId")).toString()))
            return odataRefusal(QStringLiteral("The prospect is already there."), 409);
    }
    prospects_.append(call.body);
    return Reply::withStatus(201);
}

FakeHttpServer::Reply BackOffice::prospectByKey(const Call& call)
{
    const auto key = odata::Literal::read(call.key);
    // The key has to be written as a guid literal. A key that cannot be read, or is a literal of
    // another type, is refused as malformed before any search, which keeps it apart from the 404
    // for a well-formed key that nobody has.
    if (!key || key->type != odata::Literal::Type::Guid)
        return odataRefusal(QStringLiteral("The key of Prospects is a guid literal, not %1.").arg(call.key.left(60)));
    for (const QJsonValue& held : std::as_const(prospects_)) {
        if (sameId(held.toObject().value(QLatin1String("ProspectsId")), key->text))
            return json(held.toObject());
    }
    return odataRefusal(QStringLiteral("Resource not found for the segment 'Prospects'."), 404);
}

// Builds the first appointments without storing them; storeAppointments does that, once.
QJsonArray BackOffice::seededAppointments() const
{
    // Two appointments of the fifth customer, this week, and one of the store without customer.
    const QDate day = data_.today();
    // The fifth customer is at index 4, so the list needs at least five entries before it is read.
    const QString customer = data_.customers().size() > 4
                               ? data_.customers().at(4).toObject().value(QLatin1String("ContactId")).toString()
                               : QString();
    // Days are counted from the store's today and may be negative, and the text has no time zone.
    // If today is a Monday, the first appointment is on Tuesday from 10:00 to 10:30, the second on
    // Thursday at 17:00, and the third on the Saturday before.
    const auto at = [day](int days, int hour, int minute) {
        return QDateTime(day.addDays(days), QTime(hour, minute)).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    };
    return {QJsonObject{{QStringLiteral("UniqueID"), 1}, {QStringLiteral("Subject"), QStringLiteral("Controllo vista")},
                        {QStringLiteral("StartDate"), at(1, 10, 0)}, {QStringLiteral("EndDate"), at(1, 10, 30)},
                        {QStringLiteral("AllDay"), false}, {QStringLiteral("Location"), QStringLiteral("Sala visite")},
                        {QStringLiteral("StoreId"), data_.storeId()}, {QStringLiteral("ContactId"), customer}},
            QJsonObject{{QStringLiteral("UniqueID"), 2}, {QStringLiteral("Subject"), QStringLiteral("Ritiro occhiali")},
                        {QStringLiteral("StartDate"), at(3, 17, 0)}, {QStringLiteral("EndDate"), at(3, 17, 15)},
                        {QStringLiteral("AllDay"), false}, {QStringLiteral("StoreId"), data_.storeId()},
                        {QStringLiteral("ContactId"), customer}},
            QJsonObject{{QStringLiteral("UniqueID"), 3}, {QStringLiteral("Subject"), QStringLiteral("Inventario")},
                        {QStringLiteral("StartDate"), at(-2, 9, 0)}, {QStringLiteral("EndDate"), at(-2, 12, 0)},
                        {QStringLiteral("AllDay"), false}, {QStringLiteral("StoreId"), data_.storeId()}}};
}

QJsonArray& BackOffice::storeAppointments()
{
    // A flag decides this, not an empty list: after a client has deleted every appointment the
    // list has to stay empty, and testing for emptiness would bring the first three back.
    if (!appointmentsSeeded_) {
        appointments_ = seededAppointments();
        appointmentsSeeded_ = true;
    }
    return appointments_;
}

FakeHttpServer::Reply BackOffice::appointments(const Call& call)
{
    // The customer is added to each appointment as it is read, from the present customer data, so
    // a changed customer shows at once. The function works on its own copy, and the stored
    // appointments stay without Contacts, as appointmentFault demands. One whose customer is not
    // found, or that names none, is returned as it is.
    return yield(call, storeAppointments(), [this](QJsonObject appointment) {
        if (const auto customer = data_.customerById(appointment.value(QLatin1String("ContactId")).toString()))
            appointment.insert(QStringLiteral("Contacts"), customerAsRead(*customer));
        return appointment;
    });
}

// What the service refuses of an appointment as it would stand: another store, an end before its
// start, a customer the store does not have.
std::optional<FakeHttpServer::Reply> BackOffice::appointmentFault(const QJsonObject& appointment) const
{
    // Contacts is put in by the reads only. A client that sends back an appointment exactly as it
    // read it, customer included, is refused here.
    if (appointment.contains(QLatin1String("Contacts")))
        return odataRefusal(QStringLiteral("An appointment is written without its customer."));
    if (appointment.value(QLatin1String("StoreId")).toInteger() != data_.storeId())
        return odataRefusal(QStringLiteral("Unknown store."));
    const QDateTime start = localTime(appointment.value(QLatin1String("StartDate")).toString());
    const QDateTime end = localTime(appointment.value(QLatin1String("EndDate")).toString());
    // Either date missing or unreadable is refused along with an end before the start. An end
    // equal to the start passes.
    if (!start.isValid() || !end.isValid() || end < start)
        return odataRefusal(QStringLiteral("An appointment ends after it starts."));
    const QJsonValue contactId = appointment.value(QLatin1String("ContactId"));
    // An appointment may be without a customer, as the seeded "Inventario" is, so an absent or
    // null ContactId passes. Any other value has to name a customer of the store.
    if (!contactId.isUndefined() && !contactId.isNull() && !data_.customerById(contactId.toString()))
        return odataRefusal(QStringLiteral("The ContactId names no customer."));
    return std::nullopt;
}

// Checks the body before touching the list, so a refused appointment is not stored and uses up no
// number.
FakeHttpServer::Reply BackOffice::createAppointment(const Call& call)
{
    if (const auto refused = appointmentFault(call.body))
        return *refused;
    QJsonArray& held = storeAppointments();
    qint64 next = 1;
    // One more than the highest number held, or 1 for an empty list: with 1, 2 and 3 held the new
    // one is 4. Taking the length instead would repeat a number once an earlier appointment had
    // been deleted.
    for (const QJsonValue& value : std::as_const(held))
        next = std::max(next, value.toObject().value(QLatin1String("UniqueID")).toInteger() + 1);
    QJsonObject appointment = call.body;
    // Replaces any UniqueID the client sent, so callers cannot choose or repeat a number. The 201
    // carries no body, and the number given is seen by reading the appointments.
    appointment.insert(QStringLiteral("UniqueID"), next);
    held.append(appointment);
    return Reply::withStatus(201);
}

// Serves both deletion and change, told apart by the method once the appointment is found. An
// unknown number gives 404 for either.
FakeHttpServer::Reply BackOffice::changeAppointment(const Call& call)
{
    bool number = false;
    const qint64 id = call.key.toLongLong(&number);
    if (!number)
        return odataRefusal(QStringLiteral("The key of Appointments is a whole number, not %1.").arg(call.key.left(40)));
    QJsonArray& held = storeAppointments();
    for (qsizetype n = 0; n < held.size(); ++n) {
        QJsonObject appointment = held.at(n).toObject();
        if (appointment.value(QLatin1String("UniqueID")).toInteger() != id)
            continue;
        // Deletion looks at nothing in the body. It returns straight after removing the entry, so
        // the loop does not go on over positions that have shifted.
        if (call.method == "DELETE") {
            held.removeAt(n);
            return Reply::withStatus(204);
        }
        // The appointment as the change leaves it is checked as a new one is.
        for (auto it = call.body.begin(); it != call.body.end(); ++it) {
            // The number in the key stays: a UniqueID in the body is passed over without a
            // refusal. Unlike in signAuthorizationRequest, nulls are written too, so a null
            // ContactId takes the customer off the appointment.
            if (it.key() != QLatin1String("UniqueID"))
                appointment.insert(it.key(), it.value());
        }
        // Checking the merged appointment catches a change that is wrong only next to what is
        // already stored. For one held from 10:00 to 10:30, a body with nothing but an EndDate of
        // 09:45 is refused, since the start is still 10:00. Only the copy has been changed so far,
        // so a refusal leaves the stored one as it was.
        if (const auto refused = appointmentFault(appointment))
            return *refused;
        held.replace(n, appointment);
        return Reply::withStatus(204);
    }
    return odataRefusal(QStringLiteral("Resource not found for the segment 'Appointments'."), 404);
}

}
