// The prescriptions of the simulated back office: the store's prescriptions ("ClinicalStatus",
// one customer's or the store's a page at a time, the highest number), creating and updating
// one, the editor's picker values ("ClinicalParameters"), the prescribers, a new user with its
// role, and the printed prescription (a PDF drawn from the prescription as stored).
#include "sim/BackOffice.h"
#include "sim/BackOfficeReplies.h"
#include "sim/EntityTypes.h"
#include "sim/RequestBodies.h"

#include <QUuid>
#include <algorithm>

namespace sim {
using namespace replies;

namespace {
using bodies::Field;
using bodies::Kind;

// The refraction texts a prescription keeps, each as the service's own key.
const QStringList& refractionKeys()
{
    // Built on the first call and shared by later ones. The keys keep the order of the entity
    // type's members, and prescriptionPdf prints its lines in that order.
    static const QStringList keys = [] {
        QStringList all;
        for (const entities::Member& member : entities::entityType(QStringLiteral("ClinicalStatus"))->members) {
            // The name's prefix alone picks a member, so a member added to the entity type as
            // "R_..." or "L_..." appears in the printed prescription with no change here.
            if (member.name.startsWith(QLatin1String("R_")) || member.name.startsWith(QLatin1String("L_")))
                all << member.name;
        }
        return all;
    }();
    return keys;
}

// The body addUserAndUserRole takes. It is checked against this schema before a value is read from
// it.
const bodies::Schema& userRequest()
{
    static const bodies::Schema schema{QStringLiteral("UserRequest"),
                                       {{QStringLiteral("Username"), Kind::Text, true},
                                        {QStringLiteral("RoleCode"), Kind::Text, true}}};
    return schema;
}

// The body clinicalStatusReport takes: the store and the prescription to print, the latter named
// by its guid and not by its ClinicalStatusNumber.
const bodies::Schema& clinicalReportRequest()
{
    static const bodies::Schema schema{QStringLiteral("ClinicalStatusReportRequest"),
                                       {{QStringLiteral("StoreId"), Kind::WholeNumber, true},
                                        {QStringLiteral("ClinicalStatusId"), Kind::Identifier, true}}};
    return schema;
}

QString refractionText(double value)
{
    return (value > 0 ? QStringLiteral("+") : QString()) + QString::number(value, 'f', 2);
}

// The picker values the back office offers, as it lists them.
QJsonArray clinicalParameterValues()
{
    QJsonArray values;
    qint64 id = 0;
    // One counter runs through all the lists, so an id depends on the order of the add calls and
    // on the length of the lists before it. The additions take 1 to 12, the spheres 13 to 77 and
    // the cylinders 78 to 93; a value put into an early list moves the ids after it.
    auto add = [&](const QString& name, const QStringList& list) {
        for (const QString& value : list)
            values.append(QJsonObject{{QStringLiteral("ClinicalParameterId"), ++id},
                                      {QStringLiteral("Name"), name},
                                      {QStringLiteral("Value"), value}});
    };
    QStringList spheres{QStringLiteral("Plano")};
    // Counted in whole quarters and multiplied afterwards, so the steps carry no rounding error:
    // -40 gives "-10.00" and 24 gives "+6.00". Zero is left out because "Plano", already first in
    // the list, stands for it.
    for (int quarter = -40; quarter <= 24; ++quarter) {
        if (quarter != 0)
            spheres << refractionText(quarter * 0.25);
    }
    QStringList cylinders;
    // Cylinders are offered with a minus only, from "-4.00" up to "-0.25".
    for (int quarter = -16; quarter <= -1; ++quarter)
        cylinders << refractionText(quarter * 0.25);
    QStringList additions;
    // Additions run from "0.75" to "3.50" and carry no plus, the same form seedClinicalStatuses
    // gives NEAR_ADD. refractionText would write "+0.75", which would match neither.
    for (int quarter = 3; quarter <= 14; ++quarter)
        additions << QString::number(quarter * 0.25, 'f', 2);
    add(QStringLiteral("ADD"), additions);
    add(QStringLiteral("Sphere"), spheres);
    add(QStringLiteral("Cylinder"), cylinders);
    add(QStringLiteral("Prism"), {QStringLiteral("0.50"), QStringLiteral("1.00"), QStringLiteral("1.50"), QStringLiteral("2.00")});
    add(QStringLiteral("Base"), {QStringLiteral("45"), QStringLiteral("90"), QStringLiteral("135"), QStringLiteral("180"),
                                 QStringLiteral("270")});
    add(QStringLiteral("Acuity"), {QStringLiteral("4/10"), QStringLiteral("6/10"), QStringLiteral("8/10"), QStringLiteral("10/10")});
    return values;
}

// The printed prescription: one A4 page with the values as stored.
QByteArray prescriptionPdf(const QJsonObject& prescription, const QJsonObject& customer)
{
    // The customer may be an empty object when the ContactId finds nobody; the name line is then a
    // single space and the page is still made.
    QStringList lines{QStringLiteral("Prescrizione n. %1").arg(prescription.value(QLatin1String("ClinicalStatusNumber")).toInteger()),
                      customer.value(QLatin1String("FirstName")).toString() + QLatin1Char(' ')
                          + customer.value(QLatin1String("LastName")).toString()};
    for (const QString& key : refractionKeys()) {
        // toString gives an empty text for a missing key and for a value that is not a string, so
        // both are left off the page. A refraction kept as a JSON number would therefore not be
        // printed.
        const QString value = prescription.value(key).toString();
        if (!value.isEmpty())
            lines << key + QStringLiteral(": ") + value;
    }
    return pagePdf(QStringLiteral("Prescription"), lines);
}
}

// ---- Prescriptions -----------------------------------------------------------------------------

void BackOffice::seedClinicalStatuses()
{
    // A flag and not a test for an empty list, so the seeding runs once even when no customer has
    // a prescription. The methods that read or change clinicalStatuses_ call this first, and a
    // repeated call costs nothing and keeps what was written since.
    if (clinicalSeeded_)
        return;
    clinicalSeeded_ = true;
    // The store's optician took the measures.
    const QJsonArray users = data_.users();
    // The first user stands in when nobody has an optician's role. With no users at all the object
    // is empty, its values are undefined, and QJsonObject leaves PERFORMED_BY_NAME and OpticianId
    // out of the prescription.
    QJsonObject optician = users.isEmpty() ? QJsonObject() : users.first().toObject();
    for (const QJsonValue& user : users) {
        const QString role = user.toObject().value(QLatin1String("RoleCode")).toString();
        if (role == QLatin1String("OP") || role == QLatin1String("OM")) {
            optician = user.toObject();
            break;
        }
    }
    // One number sequence for the whole store, from 1, in the order of the customers and of each
    // one's prescriptions. The last one seeded thus has the highest number.
    qint64 number = 0;
    for (const QJsonValue& value : data_.customers()) {
        const QJsonObject customer = value.toObject();
        for (const QJsonValue& seeded : customer.value(QLatin1String("Prescriptions")).toArray()) {
            const QJsonObject old = seeded.toObject();
            // The first 19 characters are the date and time to the second, as in
            // "2023-05-04T10:30:00"; a fraction or a zone after them is cut off before parsing.
            const QDateTime created = QDateTime::fromString(old.value(QLatin1String("PrescriptionDate")).toString().left(19),
                                                            Qt::ISODate);
            // The id is put in upper case, as createClinicalStatus and updateClinicalStatus do, so
            // the list holds one spelling of its keys. The two spheres are written even when they
            // are zero, as "0.00".
            QJsonObject prescription{
                {QStringLiteral("ClinicalStatusId"), old.value(QLatin1String("PrescriptionId")).toString().toUpper()},
                {QStringLiteral("ClinicalStatusNumber"), ++number},
                {QStringLiteral("StoreId"), data_.storeId()},
                {QStringLiteral("ContactId"), customer.value(QLatin1String("ContactId"))},
                {QStringLiteral("CreateTime"), StoreData::timeText(created)},
                {QStringLiteral("ExpiryDate"), StoreData::timeText(created.addYears(2))},
                {QStringLiteral("PrescriptionType"), QStringLiteral("GL")},
                {QStringLiteral("MeasurementMethod"), QStringLiteral("T")},
                {QStringLiteral("PERFORMED_BY_TYPE"), QStringLiteral("OP")},
                {QStringLiteral("PERFORMED_BY_NAME"), optician.value(QLatin1String("UserName"))},
                {QStringLiteral("OpticianId"), optician.value(QLatin1String("UserId"))},
                {QStringLiteral("R_DIST_SPHERE"), refractionText(old.value(QLatin1String("RightSphere")).toDouble())},
                {QStringLiteral("L_DIST_SPHERE"), refractionText(old.value(QLatin1String("LeftSphere")).toDouble())},
            };
            // A cylinder and its axis only where the eye has one.
            for (const char* eye : {"Right", "Left"}) {
                // "Right" gives "R_" and "Left" gives "L_": the old record spells the eye out in
                // its keys, the prescription uses the letter.
                const QString side = QLatin1String(eye).left(1) + QLatin1Char('_');
                const double cylinder = old.value(QLatin1String(eye) + QLatin1String("Cylinder")).toDouble();
                // A missing cylinder also reads as 0, so such an eye gets neither key, and the
                // axis is never written without a cylinder.
                if (cylinder == 0)
                    continue;
                prescription.insert(side + QStringLiteral("DIST_CYLINDER"), refractionText(cylinder));
                prescription.insert(side + QStringLiteral("DIST_AXIS"),
                                    QString::number(old.value(QLatin1String(eye) + QLatin1String("Axis")).toInt()));
            }
            const double addition = old.value(QLatin1String("Addition")).toDouble();
            // The near values exist only with a positive addition, and one addition serves both
            // eyes.
            if (addition > 0) {
                for (const char* eye : {"R_", "L_"}) {
                    const QString side = QLatin1String(eye);
                    prescription.insert(side + QStringLiteral("NEAR_ADD"), QString::number(addition, 'f', 2));
                    const double far = prescription.value(side + QStringLiteral("DIST_SPHERE")).toString().toDouble();
                    prescription.insert(side + QStringLiteral("NEAR_SPHERE"), refractionText(far + addition));
                }
            }
            // Seeded prescriptions go into this list alone; savedClinicalStatuses_ receives the
            // ones written through createClinicalStatus and updateClinicalStatus.
            clinicalStatuses_.append(prescription);
        }
    }
}

// Adds the records a prescription points to by id: its customer, its prescriber and the optician's
// user name. It works on a copy, so the stored prescription keeps the bare ids. An id that is
// empty or finds nothing leaves its property out, with no error.
QJsonObject BackOffice::expandedClinicalStatus(const QJsonObject& prescription) const
{
    QJsonObject expanded = prescription;
    if (const auto customer = data_.customerById(prescription.value(QLatin1String("ContactId")).toString()))
        expanded.insert(QStringLiteral("Contacts"), customerAsRead(*customer));
    const QString prescriberId = prescription.value(QLatin1String("PrescriberId")).toString();
    for (const QJsonValue& prescriber : prescribers_) {
        if (!prescriberId.isEmpty() && sameId(prescriber.toObject().value(QLatin1String("PrescriberId")), prescriberId))
            expanded.insert(QStringLiteral("Prescribers"), prescriber);
    }
    const QString opticianId = prescription.value(QLatin1String("OpticianId")).toString();
    // A local copy, so joining the users added at run time does not change the store's own list.
    // Without them, a prescription by a newly added optician would show no name.
    QJsonArray users = data_.users();
    for (const QJsonValue& added : addedUsers_)
        users.append(added);
    for (const QJsonValue& user : users) {
        if (!opticianId.isEmpty() && sameId(user.toObject().value(QLatin1String("UserId")), opticianId))
            expanded.insert(QStringLiteral("SecuritySystemUser1"),
                            QJsonObject{{QStringLiteral("UserName"), user.toObject().value(QLatin1String("UserName"))}});
    }
    return expanded;
}

FakeHttpServer::Reply BackOffice::clinicalStatuses(const Call& call)
{
    // The prescribers need no seeding here: seeded prescriptions carry no PrescriberId, and the
    // two methods that write one seed the prescribers first.
    seedClinicalStatuses();
    return yield(call, clinicalStatuses_, [this](const QJsonObject& prescription) { return expandedClinicalStatus(prescription); });
}

// Gives the refusal for the first reference that fails, or nothing when all hold. Creation passes
// the body and an update passes the merged prescription, so both meet the same rules. StoreId and
// ContactId must be right; PrescriberId and OpticianId may be absent, null or empty. The caller
// seeds the prescribers beforehand, otherwise a valid PrescriberId would find an empty list and be
// refused.
std::optional<FakeHttpServer::Reply> BackOffice::clinicalStatusFault(const QJsonObject& body) const
{
    if (body.value(QLatin1String("StoreId")).toInteger() != data_.storeId())
        return odataRefusal(QStringLiteral("Unknown store."));
    if (!data_.customerById(body.value(QLatin1String("ContactId")).toString()))
        return odataRefusal(QStringLiteral("The ContactId names no customer."));
    const QString prescriberId = body.value(QLatin1String("PrescriberId")).toString();
    if (!prescriberId.isEmpty()
        && std::none_of(prescribers_.begin(), prescribers_.end(), [&prescriberId](const QJsonValue& prescriber) {
               return sameId(prescriber.toObject().value(QLatin1String("PrescriberId")), prescriberId);
           }))
        return odataRefusal(QStringLiteral("The PrescriberId names no prescriber."));
    const QString opticianId = body.value(QLatin1String("OpticianId")).toString();
    if (!opticianId.isEmpty() && !isStoreUser(opticianId))
        return odataRefusal(QStringLiteral("The OpticianId names no user of the store."));
    return std::nullopt;
}

FakeHttpServer::Reply BackOffice::createClinicalStatus(const Call& call)
{
    // Both seedings come before the checks: the key is compared with the seeded prescriptions, and
    // the PrescriberId with the seeded prescribers.
    seedClinicalStatuses();
    seedPrescribers();
    if (const auto refused = clinicalStatusFault(call.body))
        return *refused;
    const QString id = call.body.value(QLatin1String("ClinicalStatusId")).toString();
    for (const QJsonValue& value : std::as_const(clinicalStatuses_)) {
        if (sameId(value.toObject().value(QLatin1String("ClinicalStatusId")), id))
            return odataRefusal(QStringLiteral("A ClinicalStatus with this key exists."), 409);
    }
    // Nulls are not kept, so a property sent as null and one not sent are stored alike. An update
    // treats null the same way, by removing the property.
    QJsonObject kept;
    for (auto it = call.body.begin(); it != call.body.end(); ++it) {
        if (!it.value().isNull())
            kept.insert(it.key(), it.value());
    }
    kept.insert(QStringLiteral("ClinicalStatusId"), id.toUpper());
    // The first list is the current state, with one entry for each prescription; the second
    // gathers each written state in order, so a prescription created and then updated stands there
    // twice.
    clinicalStatuses_.append(kept);
    savedClinicalStatuses_.append(kept);
    return json(kept, 201);
}

FakeHttpServer::Reply BackOffice::updateClinicalStatus(const Call& call)
{
    seedClinicalStatuses();
    // The key arrives as the literal text of the address and must parse as a guid. The refusal
    // quotes at most 60 characters of it, which keeps a long address out of the message.
    const auto key = odata::Literal::read(call.key);
    if (!key || key->type != odata::Literal::Type::Guid)
        return odataRefusal(QStringLiteral("The key of ClinicalStatus is a guid literal, not %1.").arg(call.key.left(60)));
    seedPrescribers();
    if (!sameId(call.body.value(QLatin1String("ClinicalStatusId")), key->text))
        return odataRefusal(QStringLiteral("The ClinicalStatusId of the body differs from the key of the address."));
    for (qsizetype index = 0; index < clinicalStatuses_.size(); ++index) {
        // A copy: the changes below reach the list only through the replace, so a refused update
        // leaves the stored prescription as it was.
        QJsonObject stored = clinicalStatuses_.at(index).toObject();
        if (!sameId(stored.value(QLatin1String("ClinicalStatusId")), key->text))
            continue;
        // A null removes the value; what the body does not carry stays.
        for (auto it = call.body.begin(); it != call.body.end(); ++it) {
            if (it.value().isNull())
                stored.remove(it.key());
            else
                stored.insert(it.key(), it.value());
        }
        // The merge has just copied the id in the body's spelling; this puts the upper-case form
        // back.
        stored.insert(QStringLiteral("ClinicalStatusId"), key->text.toUpper());
        // The prescription as the change leaves it is checked as a new one is.
        if (const auto refused = clinicalStatusFault(stored))
            return *refused;
        // Replaced in place, so an update does not change the order in which the prescriptions are
        // listed.
        clinicalStatuses_.replace(index, stored);
        savedClinicalStatuses_.append(stored);
        return Reply::withStatus(204);
    }
    return odataRefusal(QStringLiteral("Resource not found for the segment 'ClinicalStatus'."), 404);
}

FakeHttpServer::Reply BackOffice::clinicalStatusByKey(const Call& call)
{
    seedClinicalStatuses();
    const auto key = odata::Literal::read(call.key);
    if (!key || key->type != odata::Literal::Type::Guid)
        return odataRefusal(QStringLiteral("The key of ClinicalStatus is a guid literal, not %1.").arg(call.key.left(60)));
    // The prescription goes out as stored, with ids only; the list reply hands
    // expandedClinicalStatus to yield, this one does not.
    for (const QJsonValue& value : std::as_const(clinicalStatuses_)) {
        if (sameId(value.toObject().value(QLatin1String("ClinicalStatusId")), key->text))
            return json(value.toObject());
    }
    return odataRefusal(QStringLiteral("Resource not found for the segment 'ClinicalStatus'."), 404);
}

FakeHttpServer::Reply BackOffice::clinicalParameters(const Call& call)
{
    return yield(call, clinicalParameterValues());
}

// ---- Prescribers and users ---------------------------------------------------------------------

void BackOffice::seedPrescribers()
{
    // An empty list is test enough here, since createPrescriber seeds before it appends: an added
    // prescriber can't keep the fixed ones from being made.
    if (prescribers_.isEmpty()) {
        for (const char* name : {"Dott. Bianchi Laura", "Dott. Esposito Marco", "Dott.ssa Ricci Anna"}) {
            // The id is a version 5 UUID of the name, so it is the same in each run and a stored
            // PrescriberId still fits after a restart. Changing a name changes its id.
            prescribers_.append(QJsonObject{
                {QStringLiteral("PrescriberId"),
                 QUuid::createUuidV5(QUuid(), QByteArray(name)).toString(QUuid::WithoutBraces).toUpper()},
                {QStringLiteral("Name"), QString::fromUtf8(name)},
                {QStringLiteral("Type"), QStringLiteral("OC")},
                {QStringLiteral("StoreId"), data_.storeId()}});
        }
    }
}

FakeHttpServer::Reply BackOffice::prescribers(const Call& call)
{
    seedPrescribers();
    return yield(call, prescribers_);
}

FakeHttpServer::Reply BackOffice::createPrescriber(const Call& call)
{
    seedPrescribers();
    for (const QJsonValue& value : std::as_const(prescribers_)) {
        if (sameId(value.toObject().value(QLatin1String("PrescriberId")), call.body.value(QLatin1String("PrescriberId")).toString()))
            return odataRefusal(QStringLiteral("A Prescriber with this key exists."), 409);
    }
    // Nulls are dropped as for a prescription, but the PrescriberId stays in the spelling it was
    // sent in; later lookups compare it through sameId.
    QJsonObject kept;
    for (auto it = call.body.begin(); it != call.body.end(); ++it) {
        if (!it.value().isNull())
            kept.insert(it.key(), it.value());
    }
    prescribers_.append(kept);
    return json(kept, 201);
}

// A malformed body is a bad request. Past that check the outcome is in ResultCode: 0 for an added
// user, 1 for a name already in use, 2 for a role other than "OP" or "OM".
FakeHttpServer::Reply BackOffice::addUserAndUserRole(const Call& call)
{
    if (const QString fault = bodies::fault(call.body, userRequest()); !fault.isEmpty())
        return badRequest(fault);
    // Trimmed before it is compared, stored and turned into an id, so spaces around a name do not
    // make a second user.
    const QString name = call.body.value(QLatin1String("Username")).toString().trimmed();
    const QString role = call.body.value(QLatin1String("RoleCode")).toString();
    if (role != QLatin1String("OP") && role != QLatin1String("OM"))
        return json({{QStringLiteral("ResultCode"), 2}, {QStringLiteral("ResultMessage"), QStringLiteral("Ruolo sconosciuto")}});
    // The name is compared with the store's users and those added earlier, without regard to case,
    // so the same user can't be added twice.
    QJsonArray users = data_.users();
    for (const QJsonValue& added : addedUsers_)
        users.append(added);
    for (const QJsonValue& user : users) {
        if (name.isEmpty() || user.toObject().value(QLatin1String("UserName")).toString().compare(name, Qt::CaseInsensitive) == 0)
            return json({{QStringLiteral("ResultCode"), 1}, {QStringLiteral("ResultMessage"), QStringLiteral("Utente già esistente")}});
    }
    // Derived from the name, so adding the same name in another run gives the same UserId.
    const QString id = QUuid::createUuidV5(QUuid(), name.toUtf8()).toString(QUuid::WithoutBraces).toUpper();
    addedUsers_.append(QJsonObject{{QStringLiteral("UserId"), id}, {QStringLiteral("UserName"), name},
                                   {QStringLiteral("RoleCode"), role}, {QStringLiteral("RoleName"), role},
                                   {QStringLiteral("Permissions"), QString()}});
    return json({{QStringLiteral("ResultCode"), 0}, {QStringLiteral("ResultMessage"), QStringLiteral("OK")},
                 {QStringLiteral("UserId"), id}});
}

FakeHttpServer::Reply BackOffice::clinicalStatusReport(const Call& call)
{
    if (const QString fault = bodies::fault(call.body, clinicalReportRequest()); !fault.isEmpty())
        return badRequest(fault);
    seedClinicalStatuses();
    const QString id = call.body.value(QLatin1String("ClinicalStatusId")).toString();
    // Another store's number and an unknown prescription end in the same refusal below.
    if (call.body.value(QLatin1String("StoreId")).toInteger() == data_.storeId()) {
        for (const QJsonValue& value : std::as_const(clinicalStatuses_)) {
            const QJsonObject prescription = value.toObject();
            if (!sameId(prescription.value(QLatin1String("ClinicalStatusId")), id))
                continue;
            // A customer who is not found does not stop the print; the empty object only leaves
            // the name blank.
            const QJsonObject customer =
                data_.customerById(prescription.value(QLatin1String("ContactId")).toString()).value_or(QJsonObject());
            return documentReply(prescriptionPdf(prescription, customer));
        }
    }
    return documentRefusal(1, QStringLiteral("Prescrizione non trovata"));
}

}
