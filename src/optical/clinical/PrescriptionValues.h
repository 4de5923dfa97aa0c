#pragma once
// The values of the prescription editor without its screen: the names of its fields, the
// record keys behind them, the number formats and ranges of the entry alerts, where a picker
// starts, and the two rewrites of a whole record (cylinder transposition, left-axis
// conversion). Numbers are read as a machine writes them, by prescription::readDecimal and
// prescription::readNumber (records/PrescriptionTexts.h).

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class ClinicalStatus;

namespace clinical {

enum class Eye { Right, Left };
enum class Distance { Far, Inter, Near };
inline constexpr std::array<Eye, 2> kEyes{Eye::Right, Eye::Left};
inline constexpr std::array<Distance, 3> kDistances{Distance::Far, Distance::Inter, Distance::Near};

// The ten kinds of value field of one eye at one distance, in the order the screen declares them.
enum class Kind { Add, Sph, CylAx, Prism1, Prism2, BC, Diameter, Sdp, ACN, ACC };
inline constexpr std::array<Kind, 10> kKinds{Kind::Add, Kind::Sph,      Kind::CylAx, Kind::Prism1, Kind::Prism2,
                                             Kind::BC,  Kind::Diameter, Kind::Sdp,   Kind::ACN,    Kind::ACC};

// "rFarSph", "lInterCylAx", "rNearACC" …; the totals "farDpTotal", "interDpTotal", "nearDpTotal".
QString fieldName(Eye eye, Distance distance, Kind kind);
QString totalName(Distance distance);
// "Far", "Inter", "Near".
QString distanceName(Distance distance);

// A refraction text of the record, by its key ("R_DIST_SPHERE"); null for any other key.
using RecordText = std::optional<QString> ClinicalStatus::*;
RecordText recordText(const QString& key);
// The key of an eye, distance and suffix: "R_" / "L_", "DIST_" / "INTER_" / "NEAR_", suffix.
QString recordKey(Eye eye, Distance distance, const QString& suffix);
std::optional<QString>& recordValue(ClinicalStatus& status, Eye eye, Distance distance, const QString& suffix);

// An optional "+" or "-" and decimal digits, within 64 bits.
std::optional<qint64> readWhole(const QString& text);

// Cylinder, "x", axis: "-0.75x90"; empty without a cylinder (or an empty one) or without an axis.
QString cylinderAxisText(const std::optional<QString>& cylinder, const std::optional<QString>& axis);
// The sum of the two PDs that read as numbers, as the shortest decimal with ".0"; empty when
// the sum is not above 0.
QString pdTotalText(const std::optional<QString>& right, const std::optional<QString>& left);
// Half of a total that reads as a number (63.5 → "31.75", 64 → "32.0"); none otherwise.
std::optional<QString> halfOfTotal(const QString& total);

// The entry alerts: their range text, bounds (inclusive) and format.
enum class Entry { BC, Diameter, Sdp, Total, Axis };
struct EntryRange
{
    QString rangeText;
    double low;
    double high;
    bool wholeNumber;
};
EntryRange entryRange(Entry entry);
bool entryAccepted(Entry entry, const QString& text);
// "BC OD-FAR", "DIAMETER OS-Inter", "DP OD-Near"; "AXIS OD-Far"; the totals have none.
QString entryTitle(Entry entry, Eye eye, Distance distance);
// The applied text of BC, diameter, semi-PD and total entries: one decimal; none when the
// text is no number.
std::optional<QString> oneDecimalText(const std::optional<QString>& text);

// Where a picker starts: the row of `value` in `items`. An empty text starts at row 0 when
// `firstForEmpty` (the ADD list, the performer types), else in the middle; no value starts
// in the middle; a value not in the list, or an empty list, has no row.
std::optional<int> initialRow(const QStringList& items, const std::optional<QString>& value, bool firstForEmpty);
// The same for a wheel of the prism picker: no value or an empty text start at row 0.
std::optional<int> initialPrismRow(const QStringList& items, const std::optional<QString>& value);

// Sphere and cylinder of both eyes at one distance in the other cylinder form; an axis turns by
// 90 degrees with its eye's sphere and cylinder. A sphere or cylinder is read by
// prescription::readNumber ("Plano" is 0), and an eye with a cylinder and no sphere is plano.
// The distance turns whole or not at all: when an eye's values do not read, or its new values
// would not read back, both eyes are left as they were.
void transposeDistance(ClinicalStatus& status, Distance distance);
// Far, near and intermediate.
void transposeCylinders(ClinicalStatus& status);
// Each left axis a that reads as a whole number becomes 180 - a.
void convertLeftAxes(ClinicalStatus& status);
// True when one of the left axes is filled.
bool hasLeftAxes(const ClinicalStatus& status);

}
