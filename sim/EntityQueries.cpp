// The one evaluator of the OData service's reads: a $filter typed against the entity type and
// then held against each record, $orderby, $skip and $top, as the service carries them out.
// Texts compare without case, as the service's collation compares them; a missing value is
// null, which equals only null and is before every value in an order.
#include "sim/EntityTypes.h"
#include "sim/JsonValues.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace sim::entities {
namespace {
using odata::Expression;
using odata::Literal;

// What an expression gives.
enum class ValueKind { Null, Truth, Whole, Number, Text, DateTime, Guid, Other };

// Gives the name a kind has in the refusals that typed and filterFault write. Kinds are coarser
// than declared types, so a member declared Number is also reported as Edm.Decimal. The return
// after the switch serves only a value outside the enum.
QString typeName(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Null: return QStringLiteral("null");
    case ValueKind::Truth: return QStringLiteral("Edm.Boolean");
    case ValueKind::Whole: return QStringLiteral("Edm.Int32");
    case ValueKind::Number: return QStringLiteral("Edm.Decimal");
    case ValueKind::Text: return QStringLiteral("Edm.String");
    case ValueKind::DateTime: return QStringLiteral("Edm.DateTime");
    case ValueKind::Guid: return QStringLiteral("Edm.Guid");
    case ValueKind::Other: return QStringLiteral("a complex value");
    }
    return {};
}

// Number and Decimal members become one kind, because they compare alike and differ in how they
// are written out. Complex becomes Other, which typed refuses in comparisons and as a function's
// argument.
ValueKind kindOfMember(Type type)
{
    switch (type) {
    case Type::Whole: return ValueKind::Whole;
    case Type::Number:
    case Type::Decimal: return ValueKind::Number;
    case Type::Text: return ValueKind::Text;
    case Type::Truth: return ValueKind::Truth;
    case Type::DateTime: return ValueKind::DateTime;
    case Type::Guid: return ValueKind::Guid;
    case Type::Complex: return ValueKind::Other;
    }
    return ValueKind::Other;
}

// Puts literals on the same scale as kindOfMember puts members, so typed can hold the two sides of
// an operator against each other directly.
ValueKind kindOfLiteral(Literal::Type type)
{
    switch (type) {
    case Literal::Type::Null: return ValueKind::Null;
    case Literal::Type::Boolean: return ValueKind::Truth;
    case Literal::Type::Integer: return ValueKind::Whole;
    case Literal::Type::Decimal: return ValueKind::Number;
    case Literal::Type::Text: return ValueKind::Text;
    case Literal::Type::DateTime: return ValueKind::DateTime;
    case Literal::Type::Guid: return ValueKind::Guid;
    }
    return ValueKind::Other;
}

bool numeric(ValueKind kind)
{
    return kind == ValueKind::Whole || kind == ValueKind::Number;
}

// A function of the filter: what its arguments take and what it gives.
struct Signature
{
    // In the order the call writes them. typed tries a signature only when the number of arguments
    // is the same.
    QList<ValueKind> arguments;
    ValueKind result;
};

// Maps a function's name to its overloads, of which typed takes the first that fits. A name added
// here also needs a branch in called: without one the call is accepted by typed and then gives
// null for each record. Names match with case.
const QHash<QString, QList<Signature>>& signatures()
{
    // Each entry is a list of overloads, and each overload is its argument kinds followed by its
    // result. substring has two, without and with a length; the others have one.
    static const QHash<QString, QList<Signature>> table = {
        {QStringLiteral("substringof"), {{{ValueKind::Text, ValueKind::Text}, ValueKind::Truth}}},
        {QStringLiteral("startswith"), {{{ValueKind::Text, ValueKind::Text}, ValueKind::Truth}}},
        {QStringLiteral("endswith"), {{{ValueKind::Text, ValueKind::Text}, ValueKind::Truth}}},
        {QStringLiteral("indexof"), {{{ValueKind::Text, ValueKind::Text}, ValueKind::Whole}}},
        {QStringLiteral("concat"), {{{ValueKind::Text, ValueKind::Text}, ValueKind::Text}}},
        {QStringLiteral("replace"), {{{ValueKind::Text, ValueKind::Text, ValueKind::Text}, ValueKind::Text}}},
        {QStringLiteral("substring"), {{{ValueKind::Text, ValueKind::Whole}, ValueKind::Text}, {{ValueKind::Text, ValueKind::Whole, ValueKind::Whole}, ValueKind::Text}}},
        {QStringLiteral("tolower"), {{{ValueKind::Text}, ValueKind::Text}}},
        {QStringLiteral("toupper"), {{{ValueKind::Text}, ValueKind::Text}}},
        {QStringLiteral("trim"), {{{ValueKind::Text}, ValueKind::Text}}},
        {QStringLiteral("length"), {{{ValueKind::Text}, ValueKind::Whole}}},
        {QStringLiteral("year"), {{{ValueKind::DateTime}, ValueKind::Whole}}},
        {QStringLiteral("month"), {{{ValueKind::DateTime}, ValueKind::Whole}}},
        {QStringLiteral("day"), {{{ValueKind::DateTime}, ValueKind::Whole}}},
        {QStringLiteral("hour"), {{{ValueKind::DateTime}, ValueKind::Whole}}},
        {QStringLiteral("minute"), {{{ValueKind::DateTime}, ValueKind::Whole}}},
        {QStringLiteral("second"), {{{ValueKind::DateTime}, ValueKind::Whole}}},
        {QStringLiteral("round"), {{{ValueKind::Number}, ValueKind::Number}}},
        {QStringLiteral("floor"), {{{ValueKind::Number}, ValueKind::Number}}},
        {QStringLiteral("ceiling"), {{{ValueKind::Number}, ValueKind::Number}}},
    };
    return table;
}

// Whether a value of `given` may stand where `wanted` is taken: its own kind, a whole number
// for a decimal one, or null.
bool fits(ValueKind given, ValueKind wanted)
{
    // The widening goes one way: round takes a whole number, but a decimal number as the start of
    // substring is refused.
    return given == wanted || given == ValueKind::Null || (given == ValueKind::Whole && wanted == ValueKind::Number);
}

// The kind of an expression over `type`, or the service's refusal in `fault`.
ValueKind typed(const EntityType& type, const Expression& expression, QString& fault)
{
    // One fault is shared by the whole recursion. Once it is set nothing more is examined, so the
    // first refusal found from the left is the one reported.
    if (!fault.isEmpty())
        return ValueKind::Other;
    switch (expression.kind) {
    case Expression::Kind::Value:
        return kindOfLiteral(expression.literal.type);
    case Expression::Kind::Member: {
        const Resolved resolved = resolve(type, expression.name);
        // resolve gives no member in two cases: a step that is not declared, which brings its own
        // fault, and a path that ends on a navigation, which brings none, so that message is made
        // here.
        if (!resolved.member) {
            fault = resolved.fault.isEmpty() ? QStringLiteral("The navigation property '%1' is compared as a value.").arg(expression.name)
                                             : resolved.fault;
            return ValueKind::Other;
        }
        return kindOfMember(resolved.member->type);
    }
    case Expression::Kind::Not:
    case Expression::Kind::And:
    case Expression::Kind::Or:
        // An operand may be null as well as a truth; holds later counts that null as false. The
        // message is written only while fault is empty, so a refusal from deeper inside the
        // operand is kept.
        for (const Expression& operand : expression.operands) {
            const ValueKind kind = typed(type, operand, fault);
            if (fault.isEmpty() && kind != ValueKind::Truth && kind != ValueKind::Null)
                fault = QStringLiteral("The operand of '%1' is %2, not Edm.Boolean.").arg(expression.name, typeName(kind));
        }
        return ValueKind::Truth;
    case Expression::Kind::Compare: {
        const ValueKind left = typed(type, expression.operands.at(0), fault);
        const ValueKind right = typed(type, expression.operands.at(1), fault);
        if (!fault.isEmpty())
            return ValueKind::Truth;
        const bool equality = expression.name == QLatin1String("eq") || expression.name == QLatin1String("ne");
        // Equal kinds compare, except complex values, and truths only with eq and ne. Whole and
        // Number mix. Null stands beside another kind only with eq and ne: Name eq null passes,
        // while Name lt null is refused as 'Edm.String' and 'null'. A Guid beside a Text is
        // refused with any operator.
        const bool comparable = left == right ? left != ValueKind::Other && (equality || left != ValueKind::Truth)
                                              : (numeric(left) && numeric(right))
                                                    || (equality && (left == ValueKind::Null || right == ValueKind::Null)
                                                        && left != ValueKind::Other && right != ValueKind::Other);
        if (!comparable)
            fault = QStringLiteral("Operator '%1' incompatible with operand types '%2' and '%3'.")
                        .arg(expression.name, typeName(left), typeName(right));
        return ValueKind::Truth;
    }
    case Expression::Kind::Call: {
        // The arguments are typed before the function is looked up, so a wrong property inside a
        // call is reported as such and not as a call that fits no signature.
        QList<ValueKind> given;
        for (const Expression& argument : expression.operands)
            given.append(typed(type, argument, fault));
        if (!fault.isEmpty())
            return ValueKind::Other;
        // An unknown name gives an empty list, so no signature is tried and the refusal below is
        // reached.
        const QList<Signature> candidates = signatures().value(expression.name);
        for (const Signature& signature : candidates) {
            // substring(Name, 1, 2) passes over the two-argument signature here and takes the next
            // one.
            if (signature.arguments.size() != given.size())
                continue;
            bool matched = true;
            for (qsizetype at = 0; at < given.size(); ++at)
                matched = matched && fits(given.at(at), signature.arguments.at(at));
            if (matched)
                return signature.result;
        }
        // Lists the overloads for the message, as in "substring(Edm.String, Edm.Int32);
        // substring(Edm.String, Edm.Int32, Edm.Int32)".
        QStringList considered;
        for (const Signature& signature : candidates) {
            QStringList arguments;
            for (const ValueKind kind : signature.arguments)
                arguments << typeName(kind);
            considered << QStringLiteral("%1(%2)").arg(expression.name, arguments.join(QStringLiteral(", ")));
        }
        fault = QStringLiteral("No applicable function found for '%1' with the specified arguments. The functions considered "
                               "are: %2.")
                    .arg(expression.name, considered.join(QStringLiteral("; ")));
        return ValueKind::Other;
    }
    }
    return ValueKind::Other;
}

// A value an expression gives for one record.
struct Value
{
    // Says which of the fields below counts. The defaults make a plain Value() a null with an
    // empty text, and concat relies on that empty text.
    ValueKind kind = ValueKind::Null;
    bool truth = false;
    qint64 whole = 0;
    double number = 0;
    QString text; // Text, Guid
    QDateTime time;

    static Value ofTruth(bool truth)
    {
        Value value;
        value.kind = ValueKind::Truth;
        value.truth = truth;
        return value;
    }
    static Value ofWhole(qint64 whole)
    {
        Value value;
        value.kind = ValueKind::Whole;
        value.whole = whole;
        // Filled as well, so that a whole number can be compared with a decimal one or rounded
        // without a conversion there.
        value.number = double(whole);
        return value;
    }
    static Value ofNumber(double number)
    {
        Value value;
        value.kind = ValueKind::Number;
        value.number = number;
        return value;
    }
    // A Guid is held as text under its own kind, so it compares without case as a text does.
    static Value ofText(const QString& text, ValueKind kind = ValueKind::Text)
    {
        Value value;
        value.kind = kind;
        value.text = text;
        return value;
    }
    bool isNull() const { return kind == ValueKind::Null; }
};

// A date and time as the service writes it or a literal gives it: a day, with the time of day
// to minutes, seconds or a fraction, a zone after it left aside (times are the store's own).
QDateTime timeOf(const QString& text)
{
    // The service's own "yyyy-MM-ddTHH:mm:ss", read by hand: the set's every record is read.
    const auto digits = [&text](qsizetype from, qsizetype count) {
        // Builds the number digit by digit: "2024" goes through 2, 20, 202 and 2024.
        int value = 0;
        for (qsizetype at = from; at < from + count; ++at) {
            const QChar c = text.at(at);
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c.unicode() - u'0');
        }
        return value;
    };
    // The length is tested first, which keeps the at() calls here and in digits within the text.
    // Any other shape, such as one with a fraction or a zone, goes on to the pattern.
    if (text.size() == 19 && text.at(4) == u'-' && text.at(7) == u'-' && text.at(10) == u'T' && text.at(13) == u':'
        && text.at(16) == u':') {
        // "2024-03-05T10:20:30" gives the day 2024, 3, 5 and the time 10, 20, 30. A day such as
        // 2024-02-30 is invalid and gives an invalid QDateTime, which the callers turn into null.
        const QDate day(digits(0, 4), digits(5, 2), digits(8, 2));
        const QTime time(digits(11, 2), digits(14, 2), digits(17, 2));
        return day.isValid() && time.isValid() ? QDateTime(day, time) : QDateTime();
    }
    // Only the start is anchored, so a zone such as "Z" or "+01:00" after the time is ignored. The
    // groups are the day, the hours and minutes, ":ss" and the fraction with its point; the last
    // three may be absent.
    static const QRegularExpression shape(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})(?:T(\\d{2}:\\d{2})(:\\d{2})?(\\.\\d+)?)?"));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return {};
    const QDate day = QDate::fromString(match.captured(1), Qt::ISODate);
    // A day alone means midnight.
    QTime time(0, 0);
    if (!match.captured(2).isEmpty()) {
        time = QTime::fromString(match.captured(2) + (match.captured(3).isEmpty() ? QStringLiteral(":00") : match.captured(3)),
                                 QStringLiteral("HH:mm:ss"));
        // The captured text keeps its point, so ".25" is read as 0.25 and adds 250 milliseconds.
        if (!match.captured(4).isEmpty())
            time = time.addMSecs(qRound(match.captured(4).toDouble() * 1000));
    }
    return day.isValid() && time.isValid() ? QDateTime(day, time) : QDateTime();
}

Value literalValue(const Literal& literal)
{
    switch (literal.type) {
    case Literal::Type::Null: return {};
    case Literal::Type::Boolean: return Value::ofTruth(literal.truth);
    case Literal::Type::Integer: return Value::ofWhole(literal.whole);
    case Literal::Type::Decimal: return Value::ofNumber(literal.number);
    case Literal::Type::Text: return Value::ofText(literal.text);
    case Literal::Type::Guid: return Value::ofText(literal.text, ValueKind::Guid);
    case Literal::Type::DateTime: {
        Value value;
        // A literal that is no valid date and time becomes null and from then on compares as null
        // does.
        value.time = timeOf(literal.text);
        value.kind = value.time.isValid() ? ValueKind::DateTime : ValueKind::Null;
        return value;
    }
    }
    return {};
}

// A record's value of a member, read as its type.
Value memberValue(const QJsonValue& json, Type type)
{
    switch (type) {
    case Type::Whole: {
        const auto number = numberOf(json);
        // 3.0 is read as 3, while 3.5 becomes null instead of being cut to 3.
        return number && std::trunc(*number) == *number ? Value::ofWhole(qint64(*number)) : Value();
    }
    case Type::Number:
    case Type::Decimal: {
        const auto number = numberOf(json);
        return number ? Value::ofNumber(*number) : Value();
    }
    case Type::Text:
        if (json.isString())
            return Value::ofText(json.toString());
        // A number stored where the type says text is read as its digits, so 12 matches '12'.
        // Fifteen significant digits write 0.1 as "0.1", without the noise of its binary form.
        return json.isDouble() ? Value::ofText(QString::number(json.toDouble(), 'g', 15)) : Value();
    case Type::Truth:
        return json.isBool() ? Value::ofTruth(json.toBool()) : Value();
    case Type::DateTime: {
        Value value;
        // toString gives an empty text for a value that is not a string; timeOf then gives an
        // invalid time, so such a value is read as null.
        value.time = timeOf(json.toString());
        value.kind = value.time.isValid() ? ValueKind::DateTime : ValueKind::Null;
        return value;
    }
    case Type::Guid:
        // An empty identifier counts as missing, so it equals null in a filter.
        return json.isString() && !json.toString().isEmpty() ? Value::ofText(json.toString(), ValueKind::Guid) : Value();
    case Type::Complex:
        break;
    }
    return {};
}

// A member path resolved once for a read: the navigations it goes through and the member it
// ends in (none when it names none).
struct Path
{
    // Outermost first. The member beside them points into its EntityType, so a Path must not
    // outlive the types it was made from.
    QStringList navigationNames;
    const Member* member = nullptr;
};
using Paths = QHash<QString, Path>;

// Unlike resolve it refuses nothing: a step that is not declared leaves member null, and pathValue
// then gives null. From Orders, "Contacts/City" gives the navigation Contacts and the member City.
Path pathOf(const EntityType& type, const QString& text)
{
    Path path;
    const EntityType* current = &type;
    const QStringList steps = text.split(QLatin1Char('/'));
    for (qsizetype at = 0; at < steps.size() && current; ++at) {
        // The last step is looked up only as a member, so a path that ends on a navigation has
        // none.
        if (at == steps.size() - 1) {
            path.member = current->member(steps.at(at));
            break;
        }
        const Navigation* navigation = current->navigation(steps.at(at));
        if (!navigation)
            break;
        path.navigationNames.append(navigation->name);
        current = entityType(navigation->target);
    }
    return path;
}

// The value at a member path of a record: through the navigations it carries (a navigation it
// lacks gives null).
Value pathValue(const Path& path, const QJsonObject& record)
{
    if (!path.member)
        return {};
    QJsonObject object = record;
    for (const QString& navigation : path.navigationNames) {
        const QJsonValue next = object.value(navigation);
        // A list fails here just as a missing or null navigation does, so a path through many
        // records has no value. queryFault refuses such paths in $filter and $orderby.
        if (!next.isObject())
            return {};
        object = next.toObject();
    }
    return memberValue(object.value(path.member->name), path.member->type);
}

// The order of two values of comparable kinds: below 0, 0 or above 0; null before everything.
int ordered(const Value& a, const Value& b, Qt::CaseSensitivity texts = Qt::CaseInsensitive)
{
    // A null against a value gives 0 - 1 = -1, a value against a null 1, and two nulls 0.
    if (a.isNull() || b.isNull())
        return int(!a.isNull()) - int(!b.isNull());
    // Only a's kind is looked at, so the caller must bring comparable kinds. typed sees to that
    // for a filter, and the sort keys of one path share a kind or are null.
    switch (a.kind) {
    case ValueKind::Whole:
    case ValueKind::Number:
        // Two whole numbers compare as integers, since a double cannot tell neighbours apart
        // beyond 2^53. A mixed pair uses number, which ofWhole fills too.
        if (a.kind == ValueKind::Whole && b.kind == ValueKind::Whole)
            return a.whole < b.whole ? -1 : a.whole > b.whole ? 1 : 0;
        return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    case ValueKind::Text:
    case ValueKind::Guid:
        return a.text.compare(b.text, texts);
    case ValueKind::DateTime:
        return a.time < b.time ? -1 : a.time > b.time ? 1 : 0;
    case ValueKind::Truth:
        return int(a.truth) - int(b.truth);
    case ValueKind::Null:
    case ValueKind::Other:
        break;
    }
    return 0;
}

// Declared ahead because holds and evaluated call each other.
Value evaluated(const Paths& paths, const Expression& expression, const QJsonObject& record);

// Turns a value into yes or no; null does not hold. The operands of not, and and or come through
// here, which is how a null among them counts as false.
bool holds(const Paths& paths, const Expression& expression, const QJsonObject& record)
{
    const Value value = evaluated(paths, expression, record);
    return value.kind == ValueKind::Truth && value.truth;
}

// Carries out a call that typed has accepted, so the arguments have the right number and are of
// the right kinds or null. The order of the branches decides what null does: concat takes it as
// empty, the three text tests give false, and the rest give null.
Value called(const QString& name, const QList<Value>& arguments)
{
    const auto text = [&arguments](int at) { return arguments.at(at).text; };
    const bool anyNull = std::any_of(arguments.begin(), arguments.end(), [](const Value& value) { return value.isNull(); });
    if (name == QLatin1String("concat")) // a missing text adds nothing
        return Value::ofText(text(0) + text(1));
    // The text looked for comes first and the text searched second, as in substringof('ray',
    // Name); startswith and endswith take them the other way round.
    if (name == QLatin1String("substringof"))
        return Value::ofTruth(!anyNull && text(1).contains(text(0), Qt::CaseInsensitive));
    if (name == QLatin1String("startswith"))
        return Value::ofTruth(!anyNull && text(0).startsWith(text(1), Qt::CaseInsensitive));
    if (name == QLatin1String("endswith"))
        return Value::ofTruth(!anyNull && text(0).endsWith(text(1), Qt::CaseInsensitive));
    // From here on no argument is null, so the field of its kind can be read directly.
    if (anyNull)
        return {};
    // Positions count from 0, and a text that is not found gives -1.
    if (name == QLatin1String("indexof"))
        return Value::ofWhole(text(0).indexOf(text(1), 0, Qt::CaseInsensitive));
    if (name == QLatin1String("replace"))
        return Value::ofText(QString(text(0)).replace(text(1), text(2), Qt::CaseInsensitive));
    // substring('Optical', 2) gives 'tical' and substring('Optical', 2, 3) gives 'tic'. A length
    // of -1 makes mid take the rest.
    if (name == QLatin1String("substring"))
        return Value::ofText(text(0).mid(arguments.at(1).whole, arguments.size() > 2 ? arguments.at(2).whole : -1));
    if (name == QLatin1String("tolower"))
        return Value::ofText(text(0).toLower());
    if (name == QLatin1String("toupper"))
        return Value::ofText(text(0).toUpper());
    if (name == QLatin1String("trim"))
        return Value::ofText(text(0).trimmed());
    if (name == QLatin1String("length"))
        return Value::ofWhole(text(0).size());
    const QDateTime& time = arguments.at(0).time;
    if (name == QLatin1String("year"))
        return Value::ofWhole(time.date().year());
    if (name == QLatin1String("month"))
        return Value::ofWhole(time.date().month());
    if (name == QLatin1String("day"))
        return Value::ofWhole(time.date().day());
    if (name == QLatin1String("hour"))
        return Value::ofWhole(time.time().hour());
    if (name == QLatin1String("minute"))
        return Value::ofWhole(time.time().minute());
    if (name == QLatin1String("second"))
        return Value::ofWhole(time.time().second());
    // ofWhole fills number too, so a whole argument works here. std::round takes halves away from
    // zero: 2.5 gives 3 and -2.5 gives -3.
    const double number = arguments.at(0).number;
    if (name == QLatin1String("round"))
        return Value::ofNumber(std::round(number));
    if (name == QLatin1String("floor"))
        return Value::ofNumber(std::floor(number));
    if (name == QLatin1String("ceiling"))
        return Value::ofNumber(std::ceil(number));
    return {};
}

Value evaluated(const Paths& paths, const Expression& expression, const QJsonObject& record)
{
    switch (expression.kind) {
    case Expression::Kind::Value:
        return literalValue(expression.literal);
    case Expression::Kind::Member:
        // A path missing from paths gives an empty Path and so null; answered collects the
        // filter's members beforehand so that this does not happen.
        return pathValue(paths.value(expression.name), record);
    case Expression::Kind::Not:
        return Value::ofTruth(!holds(paths, expression.operands.at(0), record));
    case Expression::Kind::And:
        // The second operand is not evaluated when the first already settles the answer; the same
        // goes for or.
        return Value::ofTruth(holds(paths, expression.operands.at(0), record) && holds(paths, expression.operands.at(1), record));
    case Expression::Kind::Or:
        return Value::ofTruth(holds(paths, expression.operands.at(0), record) || holds(paths, expression.operands.at(1), record));
    case Expression::Kind::Compare: {
        const Value a = evaluated(paths, expression.operands.at(0), record);
        const Value b = evaluated(paths, expression.operands.at(1), record);
        const QString& comparison = expression.name;
        if (comparison == QLatin1String("eq"))
            return Value::ofTruth(a.isNull() || b.isNull() ? a.isNull() && b.isNull() : ordered(a, b) == 0);
        if (comparison == QLatin1String("ne"))
            return Value::ofTruth(a.isNull() || b.isNull() ? a.isNull() != b.isNull() : ordered(a, b) != 0);
        // ordered puts null first for sorting, but in a filter null is neither below nor above a
        // value: a record without a SalePrice does not satisfy SalePrice lt 5.
        if (a.isNull() || b.isNull())
            return Value::ofTruth(false);
        const int order = ordered(a, b);
        if (comparison == QLatin1String("lt"))
            return Value::ofTruth(order < 0);
        if (comparison == QLatin1String("le"))
            return Value::ofTruth(order <= 0);
        if (comparison == QLatin1String("gt"))
            return Value::ofTruth(order > 0);
        // Any comparison not named above is taken as ge.
        return Value::ofTruth(order >= 0);
    }
    case Expression::Kind::Call: {
        QList<Value> arguments;
        for (const Expression& argument : expression.operands)
            arguments.append(evaluated(paths, argument, record));
        return called(expression.name, arguments);
    }
    }
    return {};
}

// Gathers the member paths of the whole expression tree. Duplicates do no harm, since answered
// puts them into a hash.
void collectPaths(const Expression& expression, QStringList& paths)
{
    if (expression.kind == Expression::Kind::Member)
        paths.append(expression.name);
    for (const Expression& operand : expression.operands)
        collectPaths(operand, paths);
}

struct OrderItem
{
    QString path;
    bool descending = false;
};

// "Name desc, Code" gives Name descending and Code ascending. A second word other than "desc"
// counts as ascending, because refusing wrong ones is left to queryFault.
QList<OrderItem> orderOf(const QString& text)
{
    QList<OrderItem> items;
    for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList words = item.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!words.isEmpty())
            items.append({words.first(), words.size() > 1 && words.at(1) == QLatin1String("desc")});
    }
    return items;
}
}

// Gives an empty text when there is no filter or the filter is accepted. A bare null is refused
// here although typed allows it as an operand, because the root must be a truth.
QString filterFault(const EntityType& type, const odata::Filter& filter)
{
    const Expression* root = filter.root();
    if (!root)
        return {};
    QString fault;
    const ValueKind kind = typed(type, *root, fault);
    if (fault.isEmpty() && kind != ValueKind::Truth)
        fault = QStringLiteral("The $filter expression must evaluate to a single boolean value; it is %1.").arg(typeName(kind));
    return fault;
}

// Filters, sorts, cuts out the page and shapes it, in that order. It reports no faults, so a query
// should have passed queryFault first. `complete` may be empty; the records are then used as they
// are.
Answer answered(const EntityType& type, const QJsonArray& records, const odata::Filter& filter, const QHash<QString, QString>& query,
                const std::function<QJsonObject(QJsonObject)>& complete)
{
    const Expression* root = filter.root();
    const QList<OrderItem> order = orderOf(query.value(QStringLiteral("$orderby")));
    // A query that looks through a navigation needs every record complete; any other, only the
    // rows of its answer.
    // (A navigation the set's records carry as they are needs nothing more.)
    QStringList paths;
    for (const OrderItem& item : order)
        paths.append(item.path);
    if (root)
        collectPaths(*root, paths);
    // The first record stands for the whole set in telling whether a navigation is already
    // carried. With a filter on Contacts/City, the records are completed before filtering only if
    // the first has no Contacts key.
    const QJsonObject first = records.isEmpty() ? QJsonObject() : records.first().toObject();
    const bool throughNavigations = std::any_of(paths.begin(), paths.end(), [&first](const QString& path) {
        return path.contains(u'/') && !first.contains(path.section(u'/', 0, 0));
    });
    const bool completeFirst = complete && throughNavigations;
    // Resolved once here instead of for each record. It covers the paths of both the filter and
    // the order.
    Paths resolved;
    for (const QString& path : std::as_const(paths))
        resolved.insert(path, pathOf(type, path));
    QList<QJsonObject> held;
    for (const QJsonValue& value : records) {
        const QJsonObject record = completeFirst ? complete(value.toObject()) : value.toObject();
        if (!root || holds(resolved, *root, record))
            held.append(record);
    }
    if (!order.isEmpty()) {
        // Each record's keys once, then a stable sort on them.
        QList<std::pair<QList<Value>, qsizetype>> keyed;
        for (qsizetype at = 0; at < held.size(); ++at) {
            QList<Value> keys;
            for (const OrderItem& item : order) {
                Value key = pathValue(resolved.value(item.path), held.at(at));
                // Texts folded once, not at every comparison of the sort.
                if (key.kind == ValueKind::Text || key.kind == ValueKind::Guid)
                    key.text = key.text.toCaseFolded();
                keys.append(key);
            }
            // The position in held goes with the keys, so the sort moves these entries and the
            // records are picked up afterwards.
            keyed.append({keys, at});
        }
        std::stable_sort(keyed.begin(), keyed.end(), [&order](const auto& a, const auto& b) {
            for (qsizetype at = 0; at < order.size(); ++at) {
                // The texts were folded above, so an exact comparison ignores case as the filter
                // does.
                const int compared = ordered(a.first.at(at), b.first.at(at), Qt::CaseSensitive);
                // The first key that differs decides. "desc" turns it round, which also puts nulls
                // last.
                if (compared != 0)
                    return order.at(at).descending ? compared > 0 : compared < 0;
            }
            // Records equal in all keys keep the order they had in the set, thanks to the stable
            // sort.
            return false;
        });
        QList<QJsonObject> sorted;
        for (const auto& entry : std::as_const(keyed))
            sorted.append(held.at(entry.second));
        held = sorted;
    }
    // A missing $skip reads as 0.
    const qsizetype skip = query.value(QStringLiteral("$skip")).trimmed().toLongLong();
    const QString topText = query.value(QStringLiteral("$top")).trimmed();
    // Without $top the whole rest is taken, while $top=0 gives an empty page.
    const qsizetype top = topText.isEmpty() ? held.size() : topText.toLongLong();
    QJsonArray page;
    // With 25 records held, $skip=20 and $top=10 the page has the positions 20 to 24. Rows are
    // completed here, one by one, when the filter and order did not need it earlier.
    for (qsizetype at = std::max<qsizetype>(skip, 0); at < held.size() && page.size() < top; ++at)
        page.append(complete && !completeFirst ? complete(held.at(at)) : held.at(at));
    // The count is of the records that passed the filter, before $skip and $top.
    return {shaped(type, page, query), held.size()};
}

}
