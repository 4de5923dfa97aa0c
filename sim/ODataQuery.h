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

    // The literals compared for equality with `member` ("member eq literal" or the other way
    // round) anywhere in the expression, in order.
    QList<Literal> equalTo(const QString& member) const;
    std::optional<Literal> firstEqualTo(const QString& member) const;
    // The text that the first substringof(…) looks for, whatever it looks in.
    std::optional<QString> searchedText() const;

    // The value compared with `member`, read as the type the caller needs; none when the
    // filter does not name the member. A value of another type makes the filter refused
    // (typeError()), as the service refuses comparing a number with a text.
    std::optional<qint64> wholeNumber(const QString& member) const;
    std::optional<QString> text(const QString& member) const;
    // An identifier: a guid'…' literal, or a text literal where the entity keeps it as text.
    std::optional<QString> identifier(const QString& member) const;
    std::optional<QDateTime> dateTime(const QString& member) const;
    // The date and time `member` is compared with by `comparison` ("ge", "le", …, the member
    // on the left), read as dateTime() reads it.
    std::optional<QDateTime> dateTime(const QString& member, const QString& comparison) const;
    QString typeError() const { return typeError_; }

private:
    std::optional<QDateTime> dateTimeOf(const QString& member, const Literal& compared) const;

    std::shared_ptr<const Expression> root_;
    mutable QString typeError_;
};

}
