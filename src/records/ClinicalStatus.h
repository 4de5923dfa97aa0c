#pragma once
// One prescription (eye examination) of a customer, from "ClinicalStatus": who and when,
// the refraction values of each eye at the far (DIST), intermediate (INTER) and near
// distances, the contact-lens values, the prescriber and the optician. New and changed
// prescriptions go back as ClinicalStatusNested, the same values without the customer,
// prescriber and optician objects. Refraction values are the texts the server and the
// editor's pickers give ("+1.25", "Plano", "90"); this record never interprets them.

#include "records/Contact.h"
#include "records/Mapper.h"
#include "records/ODataListResponse.h"
#include "records/PrescriberRecords.h"
#include "records/PrescriptionTexts.h"
#include "records/PlaceholderId.h"
#include "records/Report.h"
#include "records/StoreSetupRecords.h"

class ClinicalStatusNested;
class WorkOrderDetailGlasses;

// The refraction texts, each mapped under its own name. Two runs, in declaration order:
// the first fills places 16 to 83 of the record, the second (the contact-lens base curves
// and diameters) places 85 to 96, after PrescriptionType.
#define BREVAN_REFRACTION_FIELDS_FIRST(X)                                                     \
    X(L_DIST_ACUITY) X(L_DIST_ACUITYAIDED) X(L_DIST_AXIS) X(L_DIST_BASE1) X(L_DIST_BASE2)     \
    X(L_DIST_CYLINDER) X(L_DIST_PD) X(L_DIST_PRISM1) X(L_DIST_PRISM2) X(L_DIST_SPHERE)        \
    X(L_HORZ_DECENTRATION)                                                                    \
    X(L_INTER_ACUITY) X(L_INTER_ACUITYAIDED) X(L_INTER_ADD) X(L_INTER_AXIS) X(L_INTER_BASE1)  \
    X(L_INTER_BASE2) X(L_INTER_CYLINDER) X(L_INTER_PD) X(L_INTER_PRISM1) X(L_INTER_PRISM2)    \
    X(L_INTER_SPHERE) X(L_INTER_SEG_HEIGHT)                                                   \
    X(L_NEAR_ACUITY) X(L_NEAR_ACUITYAIDED) X(L_NEAR_ADD) X(L_NEAR_AXIS) X(L_NEAR_BASE1)       \
    X(L_NEAR_BASE2) X(L_NEAR_CYLINDER) X(L_NEAR_PD) X(L_NEAR_PRISM1) X(L_NEAR_PRISM2)         \
    X(L_NEAR_SPHERE)                                                                          \
    X(R_DIST_ACUITY) X(R_DIST_ACUITYAIDED) X(R_DIST_AXIS) X(R_DIST_BASE1) X(R_DIST_BASE2)     \
    X(R_DIST_CYLINDER) X(R_DIST_PD) X(R_DIST_PRISM1) X(R_DIST_PRISM2) X(R_DIST_SPHERE)        \
    X(R_HORZ_DECENTRATION)                                                                    \
    X(R_INTER_ACUITY) X(R_INTER_ACUITYAIDED) X(R_INTER_AXIS) X(R_INTER_ADD) X(R_INTER_BASE1)  \
    X(R_INTER_BASE2) X(R_INTER_CYLINDER) X(R_INTER_PD) X(R_INTER_PRISM1) X(R_INTER_PRISM2)    \
    X(R_INTER_SPHERE) X(R_INTER_SEG_HEIGHT)                                                   \
    X(R_NEAR_ACUITY) X(R_NEAR_ACUITYAIDED) X(R_NEAR_AXIS) X(R_NEAR_ADD) X(R_NEAR_BASE1)       \
    X(R_NEAR_BASE2) X(R_NEAR_CYLINDER) X(R_NEAR_PD) X(R_NEAR_PRISM1) X(R_NEAR_PRISM2)         \
    X(R_NEAR_SPHERE)

#define BREVAN_REFRACTION_FIELDS_SECOND(X)                                                    \
    X(R_DIST_RB) X(R_INTER_RB) X(R_NEAR_RB) X(L_DIST_RB) X(L_INTER_RB) X(L_NEAR_RB)           \
    X(L_DIST_DIAMETER) X(L_INTER_DIAMETER) X(L_NEAR_DIAMETER)                                 \
    X(R_DIST_DIAMETER) X(R_INTER_DIAMETER) X(R_NEAR_DIAMETER)

#define BREVAN_REFRACTION_FIELDS(X) BREVAN_REFRACTION_FIELDS_FIRST(X) BREVAN_REFRACTION_FIELDS_SECOND(X)

#define BREVAN_DECLARE_REFRACTION_FIELD(name) std::optional<QString> name;

class ClinicalStatus : public Record
{
public:
    // A new prescription: fresh ids, number 0, the store of the device settings, created,
    // modified and valid until now, created by the logged-in user when the login reply has one.
    ClinicalStatus();

    QString ClinicalStatusId;
    qint64 ClinicalStatusNumber = 0;
    qint64 StoreId = 1;
    QString ContactId;
    std::shared_ptr<::Contact> Contact;
    QDateTime ExpiryDate;
    QDateTime CreateTime;
    std::optional<QString> CreateUserId;
    std::optional<QDateTime> ModifyTime;
    // Bound without a date transform: never read, never written.
    std::optional<QDateTime> DisableTime;
    std::optional<QDateTime> TransferTime;
    std::optional<QDateTime> ReceiveTime;
    std::optional<QString> PERFORMED_BY_TYPE;
    std::optional<QString> PERFORMED_BY_NAME;
    std::optional<QString> NOTES;
    BREVAN_REFRACTION_FIELDS_FIRST(BREVAN_DECLARE_REFRACTION_FIELD)
    // "GL" glasses, "CL" contact lenses.
    std::optional<QString> PrescriptionType;
    BREVAN_REFRACTION_FIELDS_SECOND(BREVAN_DECLARE_REFRACTION_FIELD)
    std::optional<QDateTime> FirstTransferTime; // never travels, like DisableTime
    // Axis notation: "T" (Tabo) or "I" (international).
    std::optional<QString> MeasurementMethod;
    std::optional<QUuid> PrescriberId;
    std::shared_ptr<::Prescriber> Prescriber;
    std::optional<QUuid> OpticianId;
    std::shared_ptr<SecuritySystemUser> Optician;
    // Never sent: "ST_STOREID" when the store-id setting did not read as a whole number when
    // the prescription was made (StoreId then keeps 1), empty otherwise and once a reply has
    // given the store. Such a prescription is not sent.
    QString unreadableSetting;

    // Texts of lists and screens (PrescriptionTexts.cpp).
    // "Far", "Near", "Inter" (localised) of the distances with a sphere, joined by " - ".
    QString distancesText() const;
    // "Contact Lens" or "Glasses" (localised); empty for any other type.
    QString prescriptionTypeText() const;
    // The summary of the distance type: far for F, FN, FI; near for N, NI; intermediate for I.
    QString prescriptionSummary() const;
    // "OD: <right line>\nOS: <left line>"; a line is sphere, " " cylinder, " x " axis,
    // " ADD " near addition, each when filled.
    QString farSummary() const;
    QString intermediateSummary() const;
    QString nearSummary() const;
    // The glasses data of the work-order row `orderDetailId`, taken from this prescription.
    std::shared_ptr<WorkOrderDetailGlasses> toWorkOrderDetailGlasses(const QUuid& orderDetailId) const;
    DistanceType distanceType() const;

    void mapping(JsonMap& map) override;
    // The same prescription (same ids): every value copied, the customer, prescriber and
    // optician objects shared with this one.
    std::shared_ptr<ClinicalStatus> copy() const;
    // The body of the create and update calls: the values without the three nested objects.
    std::shared_ptr<ClinicalStatusNested> toNested() const;
};
using ClinicalStatusResponse = ODataListResponse<ClinicalStatus>;

// A prescription as it is sent: the fields of ClinicalStatus without Contact, Prescriber
// and Optician, with the same keys and defaults.
class ClinicalStatusNested : public Record
{
public:
    ClinicalStatusNested();

    QString ClinicalStatusId;
    qint64 ClinicalStatusNumber = 0;
    qint64 StoreId = 1;
    QString ContactId;
    QDateTime ExpiryDate;
    QDateTime CreateTime;
    std::optional<QString> CreateUserId;
    std::optional<QDateTime> ModifyTime;
    std::optional<QDateTime> DisableTime;
    std::optional<QDateTime> TransferTime;
    std::optional<QDateTime> ReceiveTime;
    std::optional<QString> PERFORMED_BY_TYPE;
    std::optional<QString> PERFORMED_BY_NAME;
    std::optional<QString> NOTES;
    BREVAN_REFRACTION_FIELDS_FIRST(BREVAN_DECLARE_REFRACTION_FIELD)
    std::optional<QString> PrescriptionType;
    BREVAN_REFRACTION_FIELDS_SECOND(BREVAN_DECLARE_REFRACTION_FIELD)
    std::optional<QDateTime> FirstTransferTime;
    std::optional<QString> MeasurementMethod;
    std::optional<QUuid> PrescriberId;
    std::optional<QUuid> OpticianId;
    // As ClinicalStatus::unreadableSetting.
    QString unreadableSetting;

    void mapping(JsonMap& map) override;
};

// The body of "GetClinicalStatusReport": the printable document of one prescription.
class ClinicalStatusReportRequest : public Record, public Report
{
    PlaceholderId madeWith_;

public:
    qint64 storeId = 0;
    QUuid clinicalStatusId = madeWith_.id();

    void mapping(JsonMap& map) override;

    // False while clinicalStatusId still holds the random placeholder it was made with: the
    // request then names no real prescription and must not be sent.
    bool hasReferenceId() const { return madeWith_.isReplacedIn(clinicalStatusId); }
};

using ClinicalStatusReportResult = ReportResult;
