#pragma once
// Reading the query of an OData request as the service does: the text of a literal by its
// type ('text' with '' doubled, 12, 12.5m, datetime'…', guid'…', true, null) and the whole
// $filter expression, or a refusal that says where it stopped.
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace sim::odata {

struct Literal
{
    enum class Type { Null, Boolean, Integer, Decimal, Text, DateTime, Guid };
    Type type = Type::Null;
    QString text;    // Text: the value with its quotes taken off; Guid, DateTime: inside the quotes
    qint64 whole = 0; // Integer
    double number = 0; // Integer, Decimal
    bool truth = false; // Boolean

    // Reads one literal of the URI conventions; none when the text is not one.
    static std::optional<Literal> read(const QString& text);
    static QString typeName(Type type);
};

// One node of a $filter: a logical operator, a comparison, a function call, a member path or
// a literal.
struct Expression
{
    enum class Kind { Or, And, Not, Compare, Call, Member, Value };
    Kind kind = Kind::Value;
    QString name; // the comparison's operator (eq, ne, gt, ge, lt, le), the function's or the member's path
    Literal literal;
    QList<Expression> operands;
};

// A whole $filter expression.
class Filter
{
public:
    // Parses all of `text` (an empty text is no filter: nothing is asked); none, with the
    // reason in `error`, when a part of it does not read.
    static std::optional<Filter> read(const QString& text, QString* error = nullptr);

    bool isEmpty() const { return !root_; }
    // The whole expression; null for no filter.
    const Expression* root() const { return root_.get(); }

private:
    std::shared_ptr<const Expression> root_;
};

}
