// Prescriptions from the back office and their conversions: with a first byte of 0 the rest
// is a prescription record's JSON, read, summarised and turned into glasses data; otherwise
// it is three lines (far sphere, other sphere, addition) for the editor's two calculations.
#include "FuzzSupport.h"

#include "records/ClinicalStatus.h"
#include "records/Mapper.h"
#include "records/PrescriptionTexts.h"
#include "records/WorkOrderDetailGlasses.h"

#include <QUuid>

BREVAN_FUZZ_TARGET
{
    if (size == 0)
        return 0;
    if (data[0] == 0) {
        if (const auto prescription = decodeRecord<ClinicalStatus>(fuzzing::bytes(data + 1, size - 1))) {
            (void)prescription->distanceType();
            (void)prescription->distancesText();
            (void)prescription->prescriptionTypeText();
            (void)prescription->prescriptionSummary();
            if (const auto glasses = prescription->toWorkOrderDetailGlasses(QUuid()))
                (void)encodeJSONBody(*glasses, true);
        }
        return 0;
    }
    const QStringList lines = fuzzing::text(data + 1, size - 1).split(QLatin1Char('\n'));
    const auto line = [&](qsizetype i) { return lines.size() > i ? std::optional<QString>(lines.at(i)) : std::nullopt; };
    (void)prescription::readNumber(line(0));
    std::optional<QString> addition = line(2);
    additionFromSpheres(line(0), line(1), addition);
    std::optional<QString> sphere = line(1);
    sphereFromAddition(line(2), line(0), sphere);
    return 0;
}
