#pragma once
// Reading a prescription as a whole: which viewing distances it covers, and the editor's
// two calculations between spheres and additions. The texts and the conversion into glasses
// data are members of ClinicalStatus (their bodies live in PrescriptionTexts.cpp).

#include <QString>
#include <QStringView>
#include <optional>

// The viewing distances a prescription has a sphere for. The code is what other records
// store (WorkOrderDetailGlasses::GlassesDistanceType).
enum class DistanceType {
    F = 0,  // far only, or no distance at all
    N = 1,  // near only
    I = 2,  // intermediate only
    FI = 3, // far and intermediate
    FN = 4, // far and near, with or without intermediate
    NI = 5, // near and intermediate
};

QString distanceTypeCode(DistanceType type);

namespace prescription {
// Set and not the empty text (nothing is trimmed: one space is filled).
bool isFilled(const std::optional<QString>& text);
// The whole text as a plain decimal, as a machine writes it whatever the device's locale: an
// optional sign, digits with an optional point and fraction (or a point and digits), finite.
// Anything else ("1e1", "1,25", " 1", "0x1p1", "inf", "") gives nothing.
std::optional<double> readDecimal(QStringView text);
std::optional<double> readDecimal(const std::optional<QString>& text);
inline std::optional<double> readDecimal(const QString& text)
{
    return readDecimal(QStringView(text));
}
// A sphere, cylinder or addition: a plain decimal, or "Plano" (what sphereFromAddition writes
// for zero), read as 0. The prescription editor's calculations and rewrites read them all so.
std::optional<double> readNumber(const std::optional<QString>& text);
}

// The addition from the far sphere and a near or intermediate sphere: their positive
// difference as 2.25, or unset when the difference is not positive (an unreadable sphere
// counts 0). When either sphere is missing or empty the addition is left as it is: a value
// typed without the far sphere is never erased.
void additionFromSpheres(const std::optional<QString>& farSphere,
                         const std::optional<QString>& otherSphere,
                         std::optional<QString>& addition);

// The near or intermediate sphere from the far sphere and its addition: "+0.50", "-0.50" or
// "Plano" (an unreadable text counts 0). When either is missing or empty the sphere is left
// as it is.
void sphereFromAddition(const std::optional<QString>& addition,
                        const std::optional<QString>& farSphere,
                        std::optional<QString>& sphere);
