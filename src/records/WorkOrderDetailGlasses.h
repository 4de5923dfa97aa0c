#pragma once
// The technical data of one pair of glasses in a work order: the lens values of each eye
// (from the customer's prescription or typed in), the frame and centring measures, the
// mounting angles, the conformity notes and the production data. It belongs to the glasses
// header row (WorkOrderDetail::orderDetailGlasses) and travels with the rows. Every key is
// the field's own name.

#include "records/Mapper.h"
#include "records/ODataListResponse.h"

class WorkOrderDetailGlasses : public Record
{
public:
    WorkOrderDetailGlasses();

    // The glasses header row the data belongs to, and the prescription it was taken from.
    QUuid OrderDetailId;
    std::optional<QUuid> ClinicalStatusId;
    // The prescription's distance code ("F", "N", "I", "FI", "FN", "NI").
    std::optional<QString> GlassesDistanceType;
    // The frame: brought by the customer, and its measures as typed.
    bool FrameSuppliedByCustomer = false;
    std::optional<QString> FrameA;
    std::optional<QString> FrameB;
    std::optional<QString> FrameDE;
    std::optional<QString> FrameDistance;
    std::optional<QString> FrameSpace;
    // How the lenses are sold ("IDE" when taken from a prescription).
    std::optional<QString> LensSaleType;
    // Left lens: the distances it is made for (true, false or unset), then its values as
    // typed (a sphere travels as the text -1.25, not as a number).
    std::optional<bool> LensLeftIsNear;
    std::optional<bool> LensLeftIsIntermediate;
    std::optional<bool> LensLeftIsFar;
    std::optional<QString> LensLeftPD;
    std::optional<QString> LensLeftHorizontalDecentration;
    std::optional<QString> LensLeftHeight;
    std::optional<QString> LensLeftSpecialBC;
    std::optional<QString> LensLeftVerticalOC;
    std::optional<QString> LensLeftSphere;
    std::optional<QString> LensLeftCylinder;
    std::optional<QString> LensLeftAxis;
    std::optional<QString> LensLeftAdd;
    std::optional<QString> LensLeftPrism1;
    std::optional<QString> LensLeftBase1;
    std::optional<QString> LensLeftPrism2;
    std::optional<QString> LensLeftBase2;
    // Right lens: the same, with the axis before the sphere.
    std::optional<bool> LensRightIsNear;
    std::optional<bool> LensRightIsIntermediate;
    std::optional<bool> LensRightIsFar;
    std::optional<QString> LensRightPD;
    std::optional<QString> LensRightHorizontalDecentration;
    std::optional<QString> LensRightHeight;
    std::optional<QString> LensRightSpecialBC;
    std::optional<QString> LensRightVerticalOC;
    std::optional<QString> LensRightAxis;
    std::optional<QString> LensRightSphere;
    std::optional<QString> LensRightCylinder;
    std::optional<QString> LensRightAdd;
    std::optional<QString> LensRightPrism1;
    std::optional<QString> LensRightBase1;
    std::optional<QString> LensRightPrism2;
    std::optional<QString> LensRightBase2;
    // Contact-lens values of both eyes.
    std::optional<QString> LensLeftRB;
    std::optional<QString> LensRightRB;
    std::optional<qint64> LensLeftDiameter;
    std::optional<qint64> LensRightDiameter;
    std::optional<QString> LensLeftOpticalZone;
    std::optional<QString> LensRightOpticalZone;
    std::optional<QString> LensLeftFlange;
    std::optional<QString> LensRightFlange;
    // Mounting measures, as amount text on the wire.
    std::optional<double> LensLength;
    std::optional<double> LensHeight;
    std::optional<double> Bridge;
    std::optional<double> SPDFarRight;
    std::optional<double> SPDFarLeft;
    std::optional<double> SPDNearRight;
    std::optional<double> SPDNearLeft;
    std::optional<double> OpticalCenterHeightRight;
    std::optional<double> OpticalCenterHeightLeft;
    std::optional<double> SegmentHeightRight;
    std::optional<double> SegmentHeightLeft;
    std::optional<double> DecentralizationRight;
    std::optional<double> DecentralizationLeft;
    std::optional<double> CornealDistanceRight;
    std::optional<double> CornealDistanceLeft;
    // Mounting angles, as JSON numbers.
    std::optional<qint64> PantoscopicAngle;
    std::optional<qint64> WindingAngle;
    // Conformity notes.
    std::optional<QString> ClinicalStatusWarnings;
    std::optional<QString> UserPreliminaryWarnings;
    std::optional<bool> LiabilityConfirmed;
    std::optional<QString> AdoptedSolutions;
    std::optional<QString> ProvidedIndications;
    std::optional<bool> IsTrainingRequired;
    std::optional<bool> IsPeriodicalControlRequired;
    std::optional<bool> IsPeriodicalMaintenanceRequired;
    // Production.
    std::optional<QString> ProductionType;
    std::optional<QString> ProductionLocationName;
    std::optional<QString> AdditionalInterventions;
    std::optional<QString> FilterCategory;
    std::optional<bool> AllowSendToFactory;

    // A new record with the same values, identifiers included; nothing is shared.
    std::shared_ptr<WorkOrderDetailGlasses> copy() const;
    void mapping(JsonMap& map) override;
    // "OD: <right>\nOS: <left>": sphere, " " cylinder, " x " axis, " ADD " addition,
    // " Prisma1 "/" Base1 "/" Prisma2 "/" Base2 " and the prisms, each when filled, then
    // " PD " and the far (lens made for far) or near (made for near) single pupillary distance
    // when it is set and not 0.
    QString prescriptionSummary() const;
};
using WorkOrderDetailGlassesResponse = ODataListResponse<WorkOrderDetailGlasses>;
