/*
 * Creates, copies and maps the glasses data of a work-order row, and renders its prescription as
 * two lines of text. The mapping ties each field to a JSON key on the JsonMap it is handed,
 * converting identifiers and mounting measures through transforms. For the summary, each eye's
 * fields are lent by reference to one shared formatting function, so both eyes follow the same
 * rules and the record is only read.
 */
#include "records/WorkOrderDetailGlasses.h"

#include "platform/UuidSource.h"
#include "records/NumberText.h"
#include "records/PrescriptionTexts.h"

// A new record starts with a fresh identifier, which stands until OrderDetailId is overwritten
// with that of the header row it belongs to.
WorkOrderDetailGlasses::WorkOrderDetailGlasses()
    : OrderDetailId(UuidSource::next())
{
}

// Goes through the copy constructor, so the default constructor does not run and no new
// OrderDetailId is drawn.
std::shared_ptr<WorkOrderDetailGlasses> WorkOrderDetailGlasses::copy() const
{
    return std::make_shared<WorkOrderDetailGlasses>(*this);
}

// A field added to the class needs a line here too, or it stays out of the JSON. Fields listed
// without a transform are handed over in their declared type.
void WorkOrderDetailGlasses::mapping(JsonMap& map)
{
    map("OrderDetailId", OrderDetailId, uuidTransform);
    map("ClinicalStatusId", ClinicalStatusId, uuidTransform);
    map("GlassesDistanceType", GlassesDistanceType);
    map("FrameSuppliedByCustomer", FrameSuppliedByCustomer);
    map("FrameA", FrameA);
    map("FrameB", FrameB);
    map("FrameDE", FrameDE);
    map("FrameDistance", FrameDistance);
    map("FrameSpace", FrameSpace);
    map("LensSaleType", LensSaleType);
    map("LensLeftIsNear", LensLeftIsNear);
    map("LensLeftIsIntermediate", LensLeftIsIntermediate);
    map("LensLeftIsFar", LensLeftIsFar);
    map("LensLeftPD", LensLeftPD);
    map("LensLeftHorizontalDecentration", LensLeftHorizontalDecentration);
    map("LensLeftHeight", LensLeftHeight);
    map("LensLeftSpecialBC", LensLeftSpecialBC);
    map("LensLeftVerticalOC", LensLeftVerticalOC);
    map("LensLeftSphere", LensLeftSphere);
    map("LensLeftCylinder", LensLeftCylinder);
    map("LensLeftAxis", LensLeftAxis);
    map("LensLeftAdd", LensLeftAdd);
    map("LensLeftPrism1", LensLeftPrism1);
    map("LensLeftBase1", LensLeftBase1);
    map("LensLeftPrism2", LensLeftPrism2);
    map("LensLeftBase2", LensLeftBase2);
    map("LensRightIsNear", LensRightIsNear);
    map("LensRightIsIntermediate", LensRightIsIntermediate);
    map("LensRightIsFar", LensRightIsFar);
    map("LensRightPD", LensRightPD);
    map("LensRightHorizontalDecentration", LensRightHorizontalDecentration);
    map("LensRightHeight", LensRightHeight);
    map("LensRightSpecialBC", LensRightSpecialBC);
    map("LensRightVerticalOC", LensRightVerticalOC);
    // The right lens has its axis before the sphere, as in the declaration, so the two lens blocks
    // do not match line by line.
    map("LensRightAxis", LensRightAxis);
    map("LensRightSphere", LensRightSphere);
    map("LensRightCylinder", LensRightCylinder);
    map("LensRightAdd", LensRightAdd);
    map("LensRightPrism1", LensRightPrism1);
    map("LensRightBase1", LensRightBase1);
    map("LensRightPrism2", LensRightPrism2);
    map("LensRightBase2", LensRightBase2);
    map("LensLeftRB", LensLeftRB);
    map("LensRightRB", LensRightRB);
    map("LensLeftDiameter", LensLeftDiameter);
    map("LensRightDiameter", LensRightDiameter);
    map("LensLeftOpticalZone", LensLeftOpticalZone);
    map("LensRightOpticalZone", LensRightOpticalZone);
    map("LensLeftFlange", LensLeftFlange);
    map("LensRightFlange", LensRightFlange);
    map("LensLength", LensLength, amountTransform);
    map("LensHeight", LensHeight, amountTransform);
    map("Bridge", Bridge, amountTransform);
    map("SPDFarRight", SPDFarRight, amountTransform);
    map("SPDFarLeft", SPDFarLeft, amountTransform);
    map("SPDNearRight", SPDNearRight, amountTransform);
    map("SPDNearLeft", SPDNearLeft, amountTransform);
    map("OpticalCenterHeightRight", OpticalCenterHeightRight, amountTransform);
    map("OpticalCenterHeightLeft", OpticalCenterHeightLeft, amountTransform);
    map("SegmentHeightRight", SegmentHeightRight, amountTransform);
    map("SegmentHeightLeft", SegmentHeightLeft, amountTransform);
    map("DecentralizationRight", DecentralizationRight, amountTransform);
    map("DecentralizationLeft", DecentralizationLeft, amountTransform);
    map("CornealDistanceRight", CornealDistanceRight, amountTransform);
    map("CornealDistanceLeft", CornealDistanceLeft, amountTransform);
    map("PantoscopicAngle", PantoscopicAngle);
    map("WindingAngle", WindingAngle);
    map("ClinicalStatusWarnings", ClinicalStatusWarnings);
    map("UserPreliminaryWarnings", UserPreliminaryWarnings);
    map("LiabilityConfirmed", LiabilityConfirmed);
    map("AdoptedSolutions", AdoptedSolutions);
    map("ProvidedIndications", ProvidedIndications);
    map("IsTrainingRequired", IsTrainingRequired);
    map("IsPeriodicalControlRequired", IsPeriodicalControlRequired);
    map("IsPeriodicalMaintenanceRequired", IsPeriodicalMaintenanceRequired);
    map("ProductionType", ProductionType);
    map("ProductionLocationName", ProductionLocationName);
    map("AdditionalInterventions", AdditionalInterventions);
    map("FilterCategory", FilterCategory);
    map("AllowSendToFactory", AllowSendToFactory);
}

namespace {
// Borrows one eye's fields for the length of a call; the record must outlive it. It is filled by
// position and neighbouring members share a type, so two swapped arguments still compile and print
// under the wrong label.
struct EyeValues
{
    const std::optional<QString>& sphere;
    const std::optional<QString>& cylinder;
    const std::optional<QString>& axis;
    const std::optional<QString>& addition;
    const std::optional<QString>& prism1;
    const std::optional<QString>& base1;
    const std::optional<QString>& prism2;
    const std::optional<QString>& base2;
    // Far comes before near here, the reverse of the order in which the record declares its flags.
    const std::optional<bool>& isFar;
    const std::optional<bool>& isNear;
    const std::optional<double>& farDistance;
    const std::optional<double>& nearDistance;
};

QString eyeText(const EyeValues& eye)
{
    using prescription::isFilled;
    QString text = isFilled(eye.sphere) ? *eye.sphere : QString();
    // Each label carries its own spaces, so a skipped value leaves no stray separator. The
    // isFilled test has to come before the dereference.
    const auto append = [&text](const char* label, const std::optional<QString>& value) {
        if (isFilled(value))
            text += QLatin1String(label) + *value;
    };
    append(" ", eye.cylinder);
    append(" x ", eye.axis);
    append(" ADD ", eye.addition);
    append(" Prisma1 ", eye.prism1);
    append(" Base1 ", eye.base1);
    append(" Prisma2 ", eye.prism2);
    append(" Base2 ", eye.base2);

    // Lenses made for far show the far distance only, even when it is missing.
    std::optional<double> distance;
    // An unset flag counts as false. Far wins when both flags are true, and a lens with neither
    // gets no distance.
    if (eye.isFar.value_or(false))
        distance = eye.farDistance;
    else if (eye.isNear.value_or(false))
        distance = eye.nearDistance;
    if (distance && *distance != 0) {
        // The label is added only once decimalText has returned a number, so " PD " cannot appear
        // alone.
        if (const auto number = decimalText(*distance))
            text += QLatin1String(" PD ") + *number;
    }
    return text;
}
}

// Both prefixes are written even for an eye with no values, so the result has two lines in every
// case.
QString WorkOrderDetailGlasses::prescriptionSummary() const
{
    // The arguments follow the member order of EyeValues. The distances are the numeric SPD
    // fields, not the typed LensRightPD and LensLeftPD texts.
    const QString right = eyeText({LensRightSphere, LensRightCylinder, LensRightAxis, LensRightAdd,
                                   LensRightPrism1, LensRightBase1, LensRightPrism2, LensRightBase2,
                                   LensRightIsFar, LensRightIsNear, SPDFarRight, SPDNearRight});
    const QString left = eyeText({LensLeftSphere, LensLeftCylinder, LensLeftAxis, LensLeftAdd,
                                  LensLeftPrism1, LensLeftBase1, LensLeftPrism2, LensLeftBase2,
                                  LensLeftIsFar, LensLeftIsNear, SPDFarLeft, SPDNearLeft});
    return QLatin1String("OD: ") + right + QLatin1String("\nOS: ") + left;
}
