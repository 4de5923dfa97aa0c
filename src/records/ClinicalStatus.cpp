/*
 * Creates prescriptions with their defaults, maps them to and from JSON, and converts the full
 * form into the one that is sent. Two templates do the shared work, so both classes get the same
 * starting values and keys, and the full form alone adds the three nested objects. A prescription
 * is constructed with fresh ids and current times, then either filled by a reply or edited, and
 * finally passed through toNested for sending.
 */
#include "records/ClinicalStatus.h"

#include "platform/Clock.h"
#include "platform/UuidSource.h"
#include "records/DeviceSettings.h"
#include "records/RecordContext.h"

#include <type_traits>

namespace {
// The constructor steps shared by the prescription and its nested form.
template <class R>
void initialise(R& record)
{
    // Both ids are random at first. ContactId therefore matches no real customer until a caller or
    // a reply replaces it.
    record.ClinicalStatusId = UuidTransform::text(UuidSource::next());
    record.ContactId = UuidTransform::text(UuidSource::next());
    record.ClinicalStatusNumber = 0;
    record.CreateTime = Clock::now();
    record.ExpiryDate = Clock::now();
    record.ModifyTime = Clock::now();
    // The call also receives unreadableSetting, the mark that tells a fallback store of 1 from a
    // configured store 1.
    record.StoreId = DeviceSettings::storeId(record.unreadableSetting).value_or(1);
    if (const auto userId = RecordContext::loginUserId())
        record.CreateUserId = UuidTransform::text(*userId);
}

// One mapping for both forms, in declaration order; the nested objects only for
// ClinicalStatus.
template <class R>
void mapFields(R& r, JsonMap& map)
{
    // The nested form has no such members, so the choice must be made with if constexpr; an
    // ordinary if would not compile for it.
    constexpr bool withObjects = std::is_same_v<R, ClinicalStatus>;
    map("ClinicalStatusId", r.ClinicalStatusId);
    map("ClinicalStatusNumber", r.ClinicalStatusNumber);
    if (map.isReading()) {
        // A prescription read from a reply belongs to the store it names, whatever the setting.
        std::optional<qint64> store;
        // Reading through an optional shows whether the reply named a store. If it did not, both
        // StoreId and the mark keep what the constructor gave them.
        map("StoreId", store);
        if (store) {
            r.StoreId = *store;
            r.unreadableSetting.clear();
        }
    } else {
        map("StoreId", r.StoreId);
    }
    map("ContactId", r.ContactId);
    if constexpr (withObjects)
        map("Contacts", r.Contact);
    map("ExpiryDate", r.ExpiryDate, dateTransform);
    map("CreateTime", r.CreateTime, dateTransform);
    map("CreateUserId", r.CreateUserId);
    map("ModifyTime", r.ModifyTime, dateTransform);
    map("DisableTime", r.DisableTime);
    map("TransferTime", r.TransferTime);
    map("ReceiveTime", r.ReceiveTime);
    map("PERFORMED_BY_TYPE", r.PERFORMED_BY_TYPE);
    map("PERFORMED_BY_NAME", r.PERFORMED_BY_NAME);
    map("NOTES", r.NOTES);
// The field's name doubles as its key: L_DIST_AXIS expands to map("L_DIST_AXIS", r.L_DIST_AXIS).
// Renaming a field in the list therefore changes the JSON too.
#define BREVAN_MAP_REFRACTION(name) map(#name, r.name);
    BREVAN_REFRACTION_FIELDS_FIRST(BREVAN_MAP_REFRACTION)
    map("PrescriptionType", r.PrescriptionType);
    BREVAN_REFRACTION_FIELDS_SECOND(BREVAN_MAP_REFRACTION)
#undef BREVAN_MAP_REFRACTION
    map("FirstTransferTime", r.FirstTransferTime);
    map("MeasurementMethod", r.MeasurementMethod);
    map("PrescriberId", r.PrescriberId, uuidTransform);
    if constexpr (withObjects)
        map("Prescribers", r.Prescriber);
    map("OpticianId", r.OpticianId, uuidTransform);
    if constexpr (withObjects)
        map("SecuritySystemUser1", r.Optician);
}
}

ClinicalStatus::ClinicalStatus()
{
    initialise(*this);
}

void ClinicalStatus::mapping(JsonMap& map)
{
    mapFields(*this, map);
}

// The copy constructor is used, so initialise does not run and the ids and times stay those of
// this prescription.
std::shared_ptr<ClinicalStatus> ClinicalStatus::copy() const
{
    // Member-wise: texts and dates by value, the three nested objects shared.
    return std::make_shared<ClinicalStatus>(*this);
}

std::shared_ptr<ClinicalStatusNested> ClinicalStatus::toNested() const
{
    // The new object starts with its own ids, times and user, so each has to be overwritten, even
    // by an unset value. A field added to both classes needs a line here, unless it joins the
    // refraction lists.
    auto nested = std::make_shared<ClinicalStatusNested>();
    nested->ClinicalStatusId = ClinicalStatusId;
    nested->ClinicalStatusNumber = ClinicalStatusNumber;
    nested->StoreId = StoreId;
    nested->ContactId = ContactId;
    nested->ExpiryDate = ExpiryDate;
    nested->CreateTime = CreateTime;
    nested->CreateUserId = CreateUserId;
    nested->ModifyTime = ModifyTime;
    nested->DisableTime = DisableTime;
    nested->TransferTime = TransferTime;
    nested->ReceiveTime = ReceiveTime;
    nested->PERFORMED_BY_TYPE = PERFORMED_BY_TYPE;
    nested->PERFORMED_BY_NAME = PERFORMED_BY_NAME;
    nested->NOTES = NOTES;
#define BREVAN_COPY_REFRACTION(name) nested->name = name;
    BREVAN_REFRACTION_FIELDS(BREVAN_COPY_REFRACTION)
#undef BREVAN_COPY_REFRACTION
    nested->PrescriptionType = PrescriptionType;
    nested->FirstTransferTime = FirstTransferTime;
    nested->MeasurementMethod = MeasurementMethod;
    nested->PrescriberId = PrescriberId;
    nested->OpticianId = OpticianId;
    // Carried over so that the form to be sent still shows that its store is a fallback.
    nested->unreadableSetting = unreadableSetting;
    return nested;
}

ClinicalStatusNested::ClinicalStatusNested()
{
    initialise(*this);
}

void ClinicalStatusNested::mapping(JsonMap& map)
{
    mapFields(*this, map);
}

void ClinicalStatusReportRequest::mapping(JsonMap& map)
{
    map("StoreId", storeId);
    // The id is a QUuid here, not text as in ClinicalStatus, hence the transform.
    map("ClinicalStatusId", clinicalStatusId, uuidTransform);
}
