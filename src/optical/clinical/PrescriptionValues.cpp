/*
 * Works on prescription texts in two ways: it builds the names, labels, ranges and start rows that
 * the editor shows, and it rewrites values inside a ClinicalStatus. Access to the record goes from
 * eye, distance and suffix to a key, from the key to a member pointer, and from there to a
 * reference, so an assignment through recordValue changes the record itself. Values stay texts
 * throughout; they are read as numbers for a calculation and formatted again afterwards. A text
 * that doesn't read gives an empty optional or an empty text, not an exception. Apart from
 * constant lookup tables nothing is kept between calls.
 */
#include "optical/clinical/PrescriptionValues.h"

#include "records/ClinicalStatus.h"
#include "records/DeviceSettings.h"
#include "records/NumberText.h"
#include "records/PrescriptionTexts.h"

#include <QHash>
#include <cmath>

namespace clinical {

using prescription::readDecimal;

namespace {
// Axes beyond this are left as they are rather than wrapped around 64 bits.
constexpr qint64 kAxisLimit = 1'000'000'000;

QString kindName(Kind kind)
{
    // Indexed by the value of Kind, so the order here must follow the enum; a kind added there
    // without a name here makes at() throw std::out_of_range.
    static const std::array<const char*, 10> names{"Add", "Sph", "CylAx", "Prism1", "Prism2",
                                                   "BC",  "Diameter", "Sdp", "ACN", "ACC"};
    return QString::fromLatin1(names.at(std::size_t(kind)));
}

QString eyeLabel(Eye eye)
{
    return eye == Eye::Right ? QStringLiteral("OD") : QStringLiteral("OS");
}

// Two decimals, "+" in front when the value is above 0; zero never carries a sign. None
// when the text would not read back as a prescription value (a value beyond a double, or
// one too long for the reader).
std::optional<QString> signedTwoDecimals(double value)
{
    // Adding 0.0 turns a negative zero into a positive one. A cylinder of 0 negated by
    // transposeDistance is -0.0 and could otherwise bring a minus sign into the text.
    const std::optional<QString> digits = fixedDecimalText(value + 0.0, 2);
    if (!digits)
        return std::nullopt;
    // The digits are checked as well as the value because rounding can reach zero: 0.001 is above
    // 0 but formats as "0.00" and gets no "+", while 0.5 becomes "+0.50".
    const QString text = *digits != QLatin1String("0.00") && value > 0 ? QLatin1Char('+') + *digits : *digits;
    if (!prescription::readNumber(text))
        return std::nullopt;
    return text;
}
}

QString distanceName(Distance distance)
{
    switch (distance) {
    case Distance::Far:
        return QStringLiteral("Far");
    case Distance::Inter:
        return QStringLiteral("Inter");
    case Distance::Near:
        return QStringLiteral("Near");
    }
    return {};
}

QString fieldName(Eye eye, Distance distance, Kind kind)
{
    return (eye == Eye::Right ? QStringLiteral("r") : QStringLiteral("l")) + distanceName(distance) + kindName(kind);
}

QString totalName(Distance distance)
{
    return distanceName(distance).toLower() + QStringLiteral("DpTotal");
}

RecordText recordText(const QString& key)
{
// The field list is expanded into pairs of member name and member pointer, so each key is spelled
// exactly like its ClinicalStatus member. The table is built once, on the first call.
#define BREVAN_CLINICAL_FIELD_ENTRY(name) {QStringLiteral(#name), &ClinicalStatus::name},
    static const QHash<QString, RecordText> fields{BREVAN_REFRACTION_FIELDS(BREVAN_CLINICAL_FIELD_ENTRY)};
#undef BREVAN_CLINICAL_FIELD_ENTRY
    return fields.value(key, nullptr);
}

QString recordKey(Eye eye, Distance distance, const QString& suffix)
{
    // Indexed by the value of Distance: the order must stay far, intermediate, near.
    static const std::array<const char*, 3> distances{"DIST_", "INTER_", "NEAR_"};
    return (eye == Eye::Right ? QStringLiteral("R_") : QStringLiteral("L_"))
        + QString::fromLatin1(distances.at(std::size_t(distance))) + suffix;
}

std::optional<QString>& recordValue(ClinicalStatus& status, Eye eye, Distance distance, const QString& suffix)
{
    const RecordText field = recordText(recordKey(eye, distance, suffix));
    // The suffix must complete a key that recordText knows, such as "SPHERE", "CYLINDER" or
    // "AXIS". A null member pointer can't be followed, and release builds that drop the assertion
    // go straight on to the next line.
    Q_ASSERT(field);
    return status.*field;
}

std::optional<qint64> readWhole(const QString& text)
{
    return DeviceSettings::parseWholeNumber(text);
}

QString cylinderAxisText(const std::optional<QString>& cylinder, const std::optional<QString>& axis)
{
    if (!cylinder || cylinder->isEmpty() || !axis)
        return {};
    return *cylinder + QLatin1Char('x') + *axis;
}

QString pdTotalText(const std::optional<QString>& right, const std::optional<QString>& left)
{
    // A PD that is absent or doesn't read counts as 0, so one eye alone still gives a total: 31.5
    // and nothing make "31.5".
    const double total = readDecimal(right).value_or(0) + readDecimal(left).value_or(0);
    // Written as a negation so that a NaN would also end in the empty text.
    if (!(total > 0))
        return {};
    return decimalText(total).value_or(QString());
}

std::optional<QString> halfOfTotal(const QString& total)
{
    const auto value = readDecimal(total);
    return value ? decimalText(*value / 2) : std::nullopt;
}

EntryRange entryRange(Entry entry)
{
    switch (entry) {
    case Entry::BC:
        return {QStringLiteral("5.0-15.0"), 5, 15, false};
    case Entry::Diameter:
        return {QStringLiteral("5.0-20.0"), 5, 20, false};
    case Entry::Sdp:
        return {QStringLiteral("20.0-80.0"), 20, 80, false};
    case Entry::Total:
        return {QStringLiteral("40.0-160.0"), 40, 160, false};
    case Entry::Axis:
        return {QStringLiteral("1-180"), 1, 180, true};
    }
    // Reached only with a value outside the enum.
    return {};
}

bool entryAccepted(Entry entry, const QString& text)
{
    const EntryRange range = entryRange(entry);
    std::optional<double> value;
    // The axis goes through the whole-number reader, so "90.5" gives no value and is refused even
    // though it lies between 1 and 180. The other entries take decimals.
    if (range.wholeNumber) {
        if (const auto whole = readWhole(text))
            value = double(*whole);
    } else {
        value = readDecimal(text);
    }
    // A text that doesn't read is refused like one out of range. Both bounds belong to the range:
    // for BC, 5 and 15 pass and 15.1 doesn't.
    return value && *value >= range.low && *value <= range.high;
}

QString entryTitle(Entry entry, Eye eye, Distance distance)
{
    // Far is written in capitals except in the axis title; the other two distances keep the
    // spelling of distanceName.
    const QString place = distance == Distance::Far ? (entry == Entry::Axis ? QStringLiteral("Far") : QStringLiteral("FAR"))
                                                    : distanceName(distance);
    switch (entry) {
    case Entry::BC:
        return QStringLiteral("BC ") + eyeLabel(eye) + QLatin1Char('-') + place;
    case Entry::Diameter:
        return QStringLiteral("DIAMETER ") + eyeLabel(eye) + QLatin1Char('-') + place;
    case Entry::Sdp:
        return QStringLiteral("DP ") + eyeLabel(eye) + QLatin1Char('-') + place;
    case Entry::Axis:
        return QStringLiteral("AXIS ") + eyeLabel(eye) + QLatin1Char('-') + place;
    case Entry::Total:
        return {};
    }
    return {};
}

std::optional<QString> oneDecimalText(const std::optional<QString>& text)
{
    const auto value = readDecimal(text);
    return value ? fixedDecimalText(*value, 1) : std::nullopt;
}

std::optional<int> initialRow(const QStringList& items, const std::optional<QString>& value, bool firstForEmpty)
{
    if (items.isEmpty())
        return std::nullopt;
    // The middle is the size halved and rounded down: row 2 of 5 items, row 3 of 6.
    if (!value)
        return int(items.size() / 2);
    if (value->isEmpty())
        return firstForEmpty ? 0 : int(items.size() / 2);
    // The texts are compared as they stand, not as numbers, so "1.0" doesn't find "1.00". Among
    // equal items the first row wins.
    const qsizetype index = items.indexOf(*value);
    return index < 0 ? std::nullopt : std::optional<int>(int(index));
}

std::optional<int> initialPrismRow(const QStringList& items, const std::optional<QString>& value)
{
    if (items.isEmpty())
        return std::nullopt;
    if (!value || value->isEmpty())
        return 0;
    const qsizetype index = items.indexOf(*value);
    return index < 0 ? std::nullopt : std::optional<int>(int(index));
}

void transposeDistance(ClinicalStatus& status, Distance distance)
{
    // Both eyes go to the other form or neither does: one distance never holds the two forms.
    struct Turned
    {
        Eye eye;
        QString sphere;
        QString cylinder;
    };
    // New values are collected here first and written only after both eyes have been computed; a
    // return from the loop therefore leaves the record untouched.
    QList<Turned> turned;
    for (Eye eye : {Eye::Left, Eye::Right}) {
        const std::optional<QString>& sphere = recordValue(status, eye, distance, QStringLiteral("SPHERE"));
        const std::optional<QString>& cylinder = recordValue(status, eye, distance, QStringLiteral("CYLINDER"));
        if (!cylinder || cylinder->isEmpty())
            continue; // no cylinder: nothing of this eye changes form
        // A cylinder without a sphere is written over a plano sphere.
        const auto s = sphere && !sphere->isEmpty() ? prescription::readNumber(sphere) : std::optional<double>(0.0);
        // For sphere -1.00 and cylinder -0.50 the new sphere is the sum, "-1.50", and the new
        // cylinder the opposite, "+0.50".
        const auto c = prescription::readNumber(cylinder);
        if (!s || !c)
            return;
        const std::optional<QString> newSphere = signedTwoDecimals(*s + *c);
        const std::optional<QString> newCylinder = signedTwoDecimals(-*c);
        if (!newSphere || !newCylinder)
            return; // an eye in the other form would be a different prescription
        turned.append({eye, *newSphere, *newCylinder});
    }
    // From here on nothing can fail, so the record is written eye by eye. An eye without a
    // cylinder is not in the list and keeps its texts, without holding back the other eye.
    for (const Turned& eye : std::as_const(turned)) {
        recordValue(status, eye.eye, distance, QStringLiteral("SPHERE")) = eye.sphere;
        recordValue(status, eye.eye, distance, QStringLiteral("CYLINDER")) = eye.cylinder;
        std::optional<QString>& axis = recordValue(status, eye.eye, distance, QStringLiteral("AXIS"));
        if (axis && !axis->isEmpty()) {
            if (const auto a = readWhole(*axis); a && std::abs(*a) <= kAxisLimit) {
                // Keeps an axis from 1 to 180 in that range: 90 becomes 180, while 100 would pass
                // 180 and becomes 10.
                const qint64 newAxis = *a + 90 <= 180 ? *a + 90 : *a - 90;
                axis = QString::number(newAxis);
            }
        }
    }
}

void transposeCylinders(ClinicalStatus& status)
{
    // Each distance is decided for itself: one that can't be turned stays as it is and doesn't
    // stop the others.
    transposeDistance(status, Distance::Far);
    transposeDistance(status, Distance::Near);
    transposeDistance(status, Distance::Inter);
}

void convertLeftAxes(ClinicalStatus& status)
{
    for (Distance distance : {Distance::Far, Distance::Near, Distance::Inter}) {
        std::optional<QString>& axis = recordValue(status, Eye::Left, distance, QStringLiteral("AXIS"));
        if (!axis || axis->isEmpty())
            continue;
        // An axis of 30 becomes 150, and a second call would make it 30 again, so the conversion
        // must run once per change of convention. A text that is no whole number, or is beyond the
        // limit, stays.
        if (const auto a = readWhole(*axis); a && std::abs(*a) <= kAxisLimit)
            axis = QString::number(180 - *a);
    }
}

bool hasLeftAxes(const ClinicalStatus& status)
{
    // Only the presence of text counts here, so this can be true for an axis that convertLeftAxes
    // leaves alone because it doesn't read as a number.
    for (const auto& axis : {status.L_DIST_AXIS, status.L_NEAR_AXIS, status.L_INTER_AXIS}) {
        if (axis && !axis->isEmpty())
            return true;
    }
    return false;
}

}
