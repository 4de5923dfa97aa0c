/*
 * Works on prescription values that are kept as optional texts: parses them strictly, calculates
 * spheres and additions from each other, and turns a ClinicalStatus into display texts or glasses
 * data. distanceType() decides from the filled spheres which distances are covered. Both
 * prescriptionSummary() and toWorkOrderDetailGlasses() choose their values by that answer, so
 * their switches must group the cases alike, or the summary would show another distance than the
 * glasses receive.
 */
#include "records/PrescriptionTexts.h"

#include "platform/Localization.h"
#include "records/ClinicalStatus.h"
#include "records/Formatting.h"
#include "records/Transforms.h"
#include "records/WorkOrderDetailGlasses.h"

#include <cmath>

using prescription::isFilled;
using prescription::readDecimal;
using prescription::readNumber;

QString distanceTypeCode(DistanceType type)
{
    switch (type) {
    case DistanceType::F: return QStringLiteral("F");
    case DistanceType::N: return QStringLiteral("N");
    case DistanceType::I: return QStringLiteral("I");
    case DistanceType::FI: return QStringLiteral("FI");
    case DistanceType::FN: return QStringLiteral("FN");
    case DistanceType::NI: return QStringLiteral("NI");
    }
    // Reached only by a value outside the enum, such as one made by a cast; it is treated as far.
    return QStringLiteral("F");
}

bool prescription::isFilled(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

std::optional<double> prescription::readDecimal(QStringView text)
{
    // Checked here rather than left to the number parser, which would also take exponents,
    // hexadecimal, infinity and not-a-number spellings.
    qsizetype i = 0;
    // At most one sign is skipped. In "+-1" the second sign reaches the loop, which refuses it.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    // Texts such as "+", "." and "" pass the loop without a refusal, so a digit must have been
    // seen as well. The other flag allows a single point: "1.2.3" is refused at the second one.
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9')
            digits = true;
        else if (c == u'.' && !point)
            point = true;
        else
            return std::nullopt;
    }
    if (!digits)
        return std::nullopt;
    return AmountTransform::parseNumberText(text);
}

std::optional<double> prescription::readDecimal(const std::optional<QString>& text)
{
    return text ? readDecimal(QStringView(*text)) : std::nullopt;
}

std::optional<double> prescription::readNumber(const std::optional<QString>& text)
{
    // The match is exact, including case: "plano" goes on to readDecimal and gives nothing.
    if (text && *text == QLatin1String("Plano"))
        return 0.0;
    return readDecimal(text);
}

void additionFromSpheres(const std::optional<QString>& farSphere,
                         const std::optional<QString>& otherSphere,
                         std::optional<QString>& addition)
{
    if (!isFilled(farSphere) || !isFilled(otherSphere))
        return;
    // From here on the old addition is gone, so equal spheres, or another sphere below the far
    // one, leave it unset.
    addition.reset();
    // Far "-1.00" and near "+1.25" give 1.25 - (-1.00) = 2.25. "Plano" counts 0 by its meaning, an
    // unreadable text by the fallback.
    const double difference = readNumber(otherSphere).value_or(0) - readNumber(farSphere).value_or(0);
    // Two huge spheres can differ by more than a double holds: no addition then.
    if (difference > 0 && std::isfinite(difference))
        addition = formatPlainAmount(difference);
}

void sphereFromAddition(const std::optional<QString>& addition,
                        const std::optional<QString>& farSphere,
                        std::optional<QString>& sphere)
{
    if (!isFilled(farSphere) || !isFilled(addition))
        return;
    // The reset comes before the inputs are read, so sphere must not be the same object as
    // farSphere or addition.
    sphere.reset();
    const double sum = readNumber(farSphere).value_or(0) + readNumber(addition).value_or(0);
    // The sphere is already reset, so a sum beyond the range of a double leaves it unset instead
    // of keeping the old text.
    if (!std::isfinite(sum))
        return;
    // A negative sum brings its own minus, but the plus has to be added here. Far "-2.00" with
    // addition "2.50" gives "+0.50"; with "2.00" the sum is 0 and the text "Plano", which
    // readNumber reads back as 0.
    if (sum > 0)
        sphere = QLatin1Char('+') + formatPlainAmount(sum);
    else if (sum < 0)
        sphere = formatPlainAmount(sum);
    else
        sphere = QStringLiteral("Plano");
}

namespace {
// Joins one eye's values, leaving out each unfilled part together with its separator. Sphere
// "+1.00", cylinder "-0.50", axis "90" and addition "2.00" give "+1.00 -0.50 x 90 ADD 2.00";
// without the cylinder it is "+1.00 x 90 ADD 2.00".
QString eyeLine(const std::optional<QString>& sphere, const std::optional<QString>& cylinder,
                const std::optional<QString>& axis, const std::optional<QString>& addition)
{
    QString line = isFilled(sphere) ? *sphere : QString();
    if (isFilled(cylinder))
        line += QLatin1Char(' ') + *cylinder;
    if (isFilled(axis))
        line += QLatin1String(" x ") + *axis;
    if (isFilled(addition))
        line += QLatin1String(" ADD ") + *addition;
    return line;
}

// OD is the right eye and OS the left, so callers must pass the right line first. Both labels stay
// even when an eye has no values.
QString summary(const QString& right, const QString& left)
{
    return QLatin1String("OD: ") + right + QLatin1String("\nOS: ") + left;
}
}

DistanceType ClinicalStatus::distanceType() const
{
    // One eye with a sphere is enough for a distance to count. Cylinder, axis and addition play no
    // part.
    const bool far = isFilled(L_DIST_SPHERE) || isFilled(R_DIST_SPHERE);
    const bool near = isFilled(L_NEAR_SPHERE) || isFilled(R_NEAR_SPHERE);
    const bool inter = isFilled(L_INTER_SPHERE) || isFilled(R_INTER_SPHERE);
    // This test must come before the intermediate one: with all three distances filled the answer
    // is FN, and the intermediate sphere does not show in the type.
    if (far && near)
        return DistanceType::FN;
    if (inter)
        return far ? DistanceType::FI : near ? DistanceType::NI : DistanceType::I;
    // With no sphere at all this gives F, so callers cannot tell an empty prescription from a far
    // one by the type.
    return near ? DistanceType::N : DistanceType::F;
}

QString ClinicalStatus::distancesText() const
{
    QString text;
    const auto append = [&text](const char* key) {
        if (!text.isEmpty())
            text += QLatin1String(" - ");
        text += localized(QString::fromLatin1(key));
    };
    // Each distance is tested for itself instead of through distanceType(), so the intermediate is
    // listed even where the type is FN. All three filled give the localized forms of "Far - Near -
    // Inter".
    if (isFilled(R_DIST_SPHERE) || isFilled(L_DIST_SPHERE))
        append("Far");
    if (isFilled(R_NEAR_SPHERE) || isFilled(L_NEAR_SPHERE))
        append("Near");
    if (isFilled(R_INTER_SPHERE) || isFilled(L_INTER_SPHERE))
        append("Inter");
    return text;
}

QString ClinicalStatus::prescriptionTypeText() const
{
    // An unset type equals neither code and ends in the empty text, as an unknown code does.
    if (PrescriptionType == QLatin1String("CL"))
        return localized(QStringLiteral("Contact Lens"));
    if (PrescriptionType == QLatin1String("GL"))
        return localized(QStringLiteral("Glasses"));
    return QString();
}

QString ClinicalStatus::farSummary() const
{
    // The far lines end with the near addition, the same one toWorkOrderDetailGlasses() copies for
    // the far cases.
    return summary(eyeLine(R_DIST_SPHERE, R_DIST_CYLINDER, R_DIST_AXIS, R_NEAR_ADD),
                   eyeLine(L_DIST_SPHERE, L_DIST_CYLINDER, L_DIST_AXIS, L_NEAR_ADD));
}

QString ClinicalStatus::intermediateSummary() const
{
    // The near addition, as the other summaries show it.
    return summary(eyeLine(R_INTER_SPHERE, R_INTER_CYLINDER, R_INTER_AXIS, R_NEAR_ADD),
                   eyeLine(L_INTER_SPHERE, L_INTER_CYLINDER, L_INTER_AXIS, L_NEAR_ADD));
}

QString ClinicalStatus::nearSummary() const
{
    return summary(eyeLine(R_NEAR_SPHERE, R_NEAR_CYLINDER, R_NEAR_AXIS, R_NEAR_ADD),
                   eyeLine(L_NEAR_SPHERE, L_NEAR_CYLINDER, L_NEAR_AXIS, L_NEAR_ADD));
}

QString ClinicalStatus::prescriptionSummary() const
{
    // Far values win whenever a far sphere is filled: FN and FI leave the switch for the far
    // summary below. NI shows the near values.
    switch (distanceType()) {
    case DistanceType::N:
    case DistanceType::NI:
        return nearSummary();
    case DistanceType::I:
        return intermediateSummary();
    case DistanceType::F:
    case DistanceType::FN:
    case DistanceType::FI:
        break;
    }
    return farSummary();
}

std::shared_ptr<WorkOrderDetailGlasses> ClinicalStatus::toWorkOrderDetailGlasses(const QUuid& orderDetailId) const
{
    auto glasses = std::make_shared<WorkOrderDetailGlasses>();
    glasses->OrderDetailId = orderDetailId;
    glasses->ClinicalStatusId = UuidTransform::parse(ClinicalStatusId);
    const DistanceType type = distanceType();
    // The full type is stored although the switch below copies the values of one distance only: an
    // FI prescription is marked "FI" but carries the far values.
    glasses->GlassesDistanceType = distanceTypeCode(type);
    glasses->LensSaleType = QStringLiteral("IDE");

    // A pupillary distance travels only when the prescription has one; an unreadable text
    // gives none.
    const auto copyDistance = [](const std::optional<QString>& from, std::optional<double>& to) {
        if (from)
            to = readDecimal(from);
    };

    switch (type) {
    case DistanceType::F:
    case DistanceType::FN:
    case DistanceType::FI:
        // The lens values are assigned without parsing, so "Plano" or an unreadable text passes
        // through as it is. Only the pupillary distances are turned into numbers.
        glasses->LensRightSphere = R_DIST_SPHERE;
        glasses->LensLeftSphere = L_DIST_SPHERE;
        glasses->LensRightCylinder = R_DIST_CYLINDER;
        glasses->LensLeftCylinder = L_DIST_CYLINDER;
        glasses->LensRightAxis = R_DIST_AXIS;
        glasses->LensLeftAxis = L_DIST_AXIS;
        glasses->LensRightPrism1 = R_DIST_PRISM1;
        glasses->LensLeftPrism1 = L_DIST_PRISM1;
        glasses->LensRightPrism2 = R_DIST_PRISM2;
        glasses->LensLeftPrism2 = L_DIST_PRISM2;
        glasses->LensRightBase1 = R_DIST_BASE1;
        glasses->LensLeftBase1 = L_DIST_BASE1;
        glasses->LensRightBase2 = R_DIST_BASE2;
        glasses->LensLeftBase2 = L_DIST_BASE2;
        glasses->LensRightAdd = R_NEAR_ADD;
        glasses->LensLeftAdd = L_NEAR_ADD;
        copyDistance(R_DIST_PD, glasses->SPDFarRight);
        copyDistance(L_DIST_PD, glasses->SPDFarLeft);
        break;
    case DistanceType::N:
    case DistanceType::NI:
        glasses->LensRightSphere = R_NEAR_SPHERE;
        glasses->LensLeftSphere = L_NEAR_SPHERE;
        glasses->LensRightCylinder = R_NEAR_CYLINDER;
        glasses->LensLeftCylinder = L_NEAR_CYLINDER;
        glasses->LensRightAxis = R_NEAR_AXIS;
        glasses->LensLeftAxis = L_NEAR_AXIS;
        glasses->LensRightPrism1 = R_NEAR_PRISM1;
        glasses->LensLeftPrism1 = L_NEAR_PRISM1;
        glasses->LensRightPrism2 = R_NEAR_PRISM2;
        glasses->LensLeftPrism2 = L_NEAR_PRISM2;
        glasses->LensRightBase1 = R_NEAR_BASE1;
        glasses->LensLeftBase1 = L_NEAR_BASE1;
        glasses->LensRightBase2 = R_NEAR_BASE2;
        glasses->LensLeftBase2 = L_NEAR_BASE2;
        // Near lenses take the intermediate addition.
        glasses->LensRightAdd = R_INTER_ADD;
        glasses->LensLeftAdd = L_INTER_ADD;
        copyDistance(R_NEAR_PD, glasses->SPDNearRight);
        copyDistance(L_NEAR_PD, glasses->SPDNearLeft);
        break;
    // This case sets neither an addition nor a pupillary distance; those fields keep what a new
    // WorkOrderDetailGlasses starts with.
    case DistanceType::I:
        glasses->LensRightSphere = R_INTER_SPHERE;
        glasses->LensLeftSphere = L_INTER_SPHERE;
        glasses->LensRightCylinder = R_INTER_CYLINDER;
        glasses->LensLeftCylinder = L_INTER_CYLINDER;
        glasses->LensRightAxis = R_INTER_AXIS;
        glasses->LensLeftAxis = L_INTER_AXIS;
        glasses->LensRightPrism1 = R_INTER_PRISM1;
        glasses->LensLeftPrism1 = L_INTER_PRISM1;
        glasses->LensRightPrism2 = R_INTER_PRISM2;
        glasses->LensLeftPrism2 = L_INTER_PRISM2;
        glasses->LensRightBase1 = R_INTER_BASE1;
        glasses->LensLeftBase1 = L_INTER_BASE1;
        glasses->LensRightBase2 = R_INTER_BASE2;
        glasses->LensLeftBase2 = L_INTER_BASE2;
        break;
    }
    return glasses;
}
