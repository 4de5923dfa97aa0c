/*
 * Turns the text of a $filter into a tree of Expression nodes, or into a message that says where
 * reading stopped. Filter::read gives the text to a Parser, whose whole() descends through
 * orExpression, andExpression, unary and primary, so that "or" binds loosest and a comparison
 * tighter than either joiner. These methods share the cursor at_ and the text of the first error;
 * an empty optional means failure and is passed straight up. Literal::read uses the same Parser
 * for a single literal and gives no reason. Nothing is evaluated here, and member names are taken
 * as they come.
 */
#include "sim/ODataQuery.h"

#include <QHash>
#include <QRegularExpression>
#include <QUuid>
#include <cmath>

namespace sim::odata {
namespace {

// The functions of the service's $filter and how many arguments each takes.
const QHash<QString, QList<int>>& functions()
{
    // Names match by exact case. A list holds the argument counts allowed, so substring reads with
    // two or with three.
    static const QHash<QString, QList<int>> table = {
        {QStringLiteral("substringof"), {2}}, {QStringLiteral("startswith"), {2}}, {QStringLiteral("endswith"), {2}},
        {QStringLiteral("indexof"), {2}},     {QStringLiteral("concat"), {2}},     {QStringLiteral("replace"), {3}},
        {QStringLiteral("substring"), {2, 3}}, {QStringLiteral("tolower"), {1}},   {QStringLiteral("toupper"), {1}},
        {QStringLiteral("trim"), {1}},        {QStringLiteral("length"), {1}},     {QStringLiteral("year"), {1}},
        {QStringLiteral("month"), {1}},       {QStringLiteral("day"), {1}},        {QStringLiteral("hour"), {1}},
        {QStringLiteral("minute"), {1}},      {QStringLiteral("second"), {1}},     {QStringLiteral("round"), {1}},
        {QStringLiteral("floor"), {1}},       {QStringLiteral("ceiling"), {1}},
    };
    return table;
}

// An empty word is no comparison, so unary() can pass on what peekWord() gives without testing it
// first.
bool isComparison(const QString& word)
{
    static const QStringList operators{QStringLiteral("eq"), QStringLiteral("ne"), QStringLiteral("gt"),
                                       QStringLiteral("ge"), QStringLiteral("lt"), QStringLiteral("le")};
    return operators.contains(word);
}

// Words that primary() refuses as a name: in "Price eq and" the "and" must not be read as a
// member. The words true, false and null are missing here because primary() takes them as literals
// before it asks.
bool isKeyword(const QString& word)
{
    return isComparison(word) || word == QLatin1String("and") || word == QLatin1String("or") || word == QLatin1String("not");
}

// Judges by the kind of node alone, since the types of properties are not known here. A member
// therefore passes both here and in isOperand(): "Active and Price gt 5" reads, while
// "length(Name)" on its own is refused.
bool isBoolean(const Expression& expression)
{
    switch (expression.kind) {
    case Expression::Kind::Or:
    case Expression::Kind::And:
    case Expression::Kind::Not:
    case Expression::Kind::Compare:
    case Expression::Kind::Member: // a property of its own type; the service knows it
        return true;
    case Expression::Kind::Call:
        return expression.name == QLatin1String("substringof") || expression.name == QLatin1String("startswith")
            || expression.name == QLatin1String("endswith");
    case Expression::Kind::Value:
        return expression.literal.type == Literal::Type::Boolean;
    }
    return false;
}

// What a comparison or a function takes: a value, a member or a function's result.
bool isOperand(const Expression& expression)
{
    // The result of a logical operator or a comparison is no operand, so "(A eq 1) eq true" is
    // refused, but "startswith(Name,'a') eq true" reads, being a call.
    return expression.kind == Expression::Kind::Value || expression.kind == Expression::Kind::Member
        || expression.kind == Expression::Kind::Call;
}

// A recursive-descent reader of the whole expression.
class Parser
{
public:
    explicit Parser(QString text)
        : text_(std::move(text))
    {
    }

    QString error() const { return error_; }

    // Leftover text is looked for before the kind of the result, so "Price eq 5 6" is reported as
    // unexpected "6" at position 11. At most 12 characters of the rest are quoted.
    std::optional<Expression> whole()
    {
        auto expression = orExpression();
        if (!expression)
            return std::nullopt;
        skipSpaces();
        if (at_ < text_.size())
            return fail(QStringLiteral("unexpected \"%1\"").arg(text_.mid(at_, 12)));
        if (!isBoolean(*expression))
            return fail(QStringLiteral("the filter is a value, not a condition"));
        return expression;
    }

    // One literal and nothing after it.
    std::optional<Literal> onlyLiteral()
    {
        // readLiteral() expects no leading blanks, so they are skipped here. Blanks may follow
        // too, but a second literal may not: "12 13" gives none.
        skipSpaces();
        auto literal = readLiteral();
        skipSpaces();
        if (!literal || at_ != text_.size())
            return std::nullopt;
        return literal;
    }

private:
    // Keeps the first reason given and returns nullopt, so that a caller can write "return
    // fail(...)" whatever its optional holds. The position counts from 0 and is where the cursor
    // stands, which may be past the offending part: "not 5" is refused at position 5, after its
    // operand.
    std::nullopt_t fail(const QString& why)
    {
        if (error_.isEmpty())
            error_ = QStringLiteral("%1 at position %2").arg(why).arg(at_);
        return std::nullopt;
    }

    // Only the space character counts as a blank; a tab or a line break stops the reading.
    void skipSpaces()
    {
        while (at_ < text_.size() && text_.at(at_) == QLatin1Char(' '))
            ++at_;
    }

    static bool wordStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
    // Digits count here but not in wordStart(), so "12" is never taken for a word and goes on to
    // the number pattern.
    static bool wordPart(QChar c) { return (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('_'); }

    // An identifier, or a member path ("Contacts/FirstName"); empty when none starts here.
    QString peekWord() const
    {
        // Only looks: at_ stays, and whoever accepts the word adds its size. A slash belongs to
        // the word only when another word starts right behind it.
        qsizetype end = at_;
        if (end >= text_.size() || !wordStart(text_.at(end)))
            return {};
        while (end < text_.size()
               && (wordPart(text_.at(end))
                   || (text_.at(end) == QLatin1Char('/') && end + 1 < text_.size() && wordStart(text_.at(end + 1)))))
            ++end;
        return text_.mid(at_, end - at_);
    }

    // Compares the whole word, so "order" is not taken for "or". The blanks before it stay skipped
    // even when the answer is false.
    bool takeKeyword(const QString& keyword)
    {
        skipSpaces();
        if (peekWord() != keyword)
            return false;
        at_ += keyword.size();
        return true;
    }

    // The loop nests to the left: "A or B or C" becomes Or(Or(A, B), C). As each side is read by
    // andExpression(), "A or B and C" becomes Or(A, And(B, C)). When the left side fails the loop
    // is not entered and the failure is returned as it is.
    std::optional<Expression> orExpression()
    {
        auto left = andExpression();
        while (left && takeKeyword(QStringLiteral("or"))) {
            auto right = andExpression();
            if (!right)
                return std::nullopt;
            if (!isBoolean(*left) || !isBoolean(*right))
                return fail(QStringLiteral("or joins a value that is no condition"));
            left = Expression{Expression::Kind::Or, QStringLiteral("or"), {}, {*left, *right}};
        }
        return left;
    }

    // Works as orExpression() does, one level tighter: it stops at an "or" or a closing
    // parenthesis and leaves that to its caller.
    std::optional<Expression> andExpression()
    {
        auto left = unary();
        while (left && takeKeyword(QStringLiteral("and"))) {
            auto right = unary();
            if (!right)
                return std::nullopt;
            if (!isBoolean(*left) || !isBoolean(*right))
                return fail(QStringLiteral("and joins a value that is no condition"));
            left = Expression{Expression::Kind::And, QStringLiteral("and"), {}, {*left, *right}};
        }
        return left;
    }

    std::optional<Expression> unary()
    {
        // "not" takes a whole unary(), comparison included: "not Price eq 5" becomes
        // Not(Compare(Price, 5)), and "not not Active" reads as well.
        if (takeKeyword(QStringLiteral("not"))) {
            auto operand = unary();
            if (!operand)
                return std::nullopt;
            if (!isBoolean(*operand))
                return fail(QStringLiteral("not of a value that is no condition"));
            return Expression{Expression::Kind::Not, QStringLiteral("not"), {}, {*operand}};
        }
        auto left = primary();
        if (!left)
            return std::nullopt;
        skipSpaces();
        const QString word = peekWord();
        if (!isComparison(word))
            return left; // a condition, or a value in parentheses: the caller judges
        if (!isOperand(*left))
            return fail(QStringLiteral("%1 compares a condition").arg(word));
        // The right side is a primary(), so "A eq not B" is refused. Only one comparison is read:
        // in "A eq 1 eq 2" the second "eq" is left over, and whole() reports it as unexpected.
        at_ += word.size();
        auto right = primary();
        if (!right)
            return std::nullopt;
        if (!isOperand(*right))
            return fail(QStringLiteral("%1 compares with a condition").arg(word));
        return Expression{Expression::Kind::Compare, word, {}, {*left, *right}};
    }

    std::optional<Expression> primary()
    {
        skipSpaces();
        if (at_ >= text_.size())
            return fail(QStringLiteral("the expression ends where a value belongs"));
        const QChar c = text_.at(at_);
        // Parentheses leave no node of their own: the inner expression is returned as it is, be it
        // a condition or a value, and the nesting of the tree alone keeps the grouping.
        if (c == QLatin1Char('(')) {
            ++at_;
            auto inner = orExpression();
            if (!inner)
                return std::nullopt;
            skipSpaces();
            if (at_ >= text_.size() || text_.at(at_) != QLatin1Char(')'))
                return fail(QStringLiteral("a parenthesis left open"));
            ++at_;
            return inner;
        }
        const QString word = peekWord();
        // Literals must be tried before keywords and names. An empty word means a number, a quoted
        // text or something unreadable. A word with a quote right behind it is a typed literal
        // such as guid'...'; an unknown prefix there ends in "no value" rather than being read as
        // a member.
        if (word.isEmpty() || word == QLatin1String("true") || word == QLatin1String("false")
            || word == QLatin1String("null") || (at_ + word.size() < text_.size() && text_.at(at_ + word.size()) == QLatin1Char('\''))) {
            auto literal = readLiteral();
            if (!literal)
                return fail(QStringLiteral("no value"));
            return Expression{Expression::Kind::Value, {}, *literal, {}};
        }
        if (isKeyword(word))
            return fail(QStringLiteral("\"%1\" where a value belongs").arg(word));
        at_ += word.size();
        // Blanks may stand between a function's name and its parenthesis. If no parenthesis
        // follows, the word is a member and the cursor goes back to its end.
        const qsizetype afterWord = at_;
        skipSpaces();
        if (at_ < text_.size() && text_.at(at_) == QLatin1Char('(')) {
            if (!functions().contains(word))
                return fail(QStringLiteral("no function %1").arg(word));
            ++at_;
            Expression call{Expression::Kind::Call, word, {}, {}};
            skipSpaces();
            // Each argument is a primary(), so an operator inside one needs parentheses. There
            // must be at least one: "length()" fails with "no value" at the closing parenthesis.
            while (true) {
                auto argument = primary();
                if (!argument)
                    return std::nullopt;
                call.operands.append(*argument);
                skipSpaces();
                if (at_ < text_.size() && text_.at(at_) == QLatin1Char(',')) {
                    ++at_;
                    continue;
                }
                if (at_ < text_.size() && text_.at(at_) == QLatin1Char(')')) {
                    ++at_;
                    break;
                }
                return fail(QStringLiteral("%1( is not closed").arg(word));
            }
            // The count can be judged only now that the arguments are read: substring(Name) is
            // refused, substring(Name,1) and substring(Name,1,2) pass. The types of the arguments
            // are not looked at.
            if (!functions().value(word).contains(int(call.operands.size())))
                return fail(QStringLiteral("%1 takes other arguments").arg(word));
            return call;
        }
        at_ = afterWord;
        return Expression{Expression::Kind::Member, word, {}, {}};
    }

    // A literal at the current position (no leading blanks).
    std::optional<Literal> readLiteral()
    {
        const qsizetype start = at_;
        // Reads a quoted text from its opening quote and leaves at_ just behind the closing one. A
        // quote followed by another is part of the text, so 'd''oro' gives d'oro; a single one
        // ends it.
        const auto quoted = [this]() -> std::optional<QString> {
            if (at_ >= text_.size() || text_.at(at_) != QLatin1Char('\''))
                return std::nullopt;
            QString value;
            ++at_;
            while (at_ < text_.size()) {
                const QChar c = text_.at(at_++);
                if (c != QLatin1Char('\'')) {
                    value += c;
                } else if (at_ < text_.size() && text_.at(at_) == QLatin1Char('\'')) {
                    value += c;
                    ++at_;
                } else {
                    return value;
                }
            }
            return std::nullopt; // the quote never closes
        };
        Literal literal;
        if (at_ < text_.size() && text_.at(at_) == QLatin1Char('\'')) {
            const auto value = quoted();
            if (!value)
                return std::nullopt;
            literal.type = Literal::Type::Text;
            literal.text = *value;
            return literal;
        }
        const QString word = peekWord();
        if (word == QLatin1String("true") || word == QLatin1String("false")) {
            at_ += word.size();
            literal.type = Literal::Type::Boolean;
            literal.truth = word == QLatin1String("true");
            return literal;
        }
        if (word == QLatin1String("null")) {
            at_ += word.size();
            // A Literal starts out as Type::Null, so there is nothing to set.
            return literal;
        }
        if (word == QLatin1String("datetime") || word == QLatin1String("guid")) {
            at_ += word.size();
            // The quote must follow the word directly; "guid '...'" with a blank is no literal.
            const auto value = quoted();
            if (!value)
                return std::nullopt;
            literal.text = *value;
            if (word == QLatin1String("guid")) {
                static const QRegularExpression guid(QStringLiteral(
                    "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
                if (!guid.match(*value).hasMatch())
                    return std::nullopt;
                literal.type = Literal::Type::Guid;
            } else {
                // The service takes a day alone too (datetime'2026-12-14').
                static const QRegularExpression dateTime(
                    QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})(T(\\d{2}:\\d{2})(:\\d{2})?(\\.\\d{1,7})?)?$"));
                // The pattern checks only the shape, so the date goes through QDate too:
                // 2026-02-30 fits the pattern but is no day. A time without seconds is checked
                // with ":00" added, and a fraction of a second needs only to be one to seven
                // digits. literal.text keeps the value as it was written.
                const QRegularExpressionMatch match = dateTime.match(*value);
                if (!match.hasMatch() || !QDate::fromString(match.captured(1), Qt::ISODate).isValid())
                    return std::nullopt;
                // Every part a real one: no hour 99, no minute 61.
                if (!match.captured(2).isEmpty()
                    && !QTime::fromString(match.captured(3) + (match.captured(4).isEmpty() ? QStringLiteral(":00") : match.captured(4)),
                                          QStringLiteral("HH:mm:ss"))
                            .isValid())
                    return std::nullopt;
                literal.type = Literal::Type::DateTime;
            }
            return literal;
        }
        // Numbers: 12, 12L (whole), 12.5m and 12m (decimal), 1.5d, 1E+3 and 2.5f (floating).
        static const QRegularExpression number(QStringLiteral("\\G(-?\\d+)(\\.\\d+)?([eE][+-]?\\d+)?([mMdDfFlL])?"));
        // \G holds the match to at_; without it a number further on in the text would be found.
        // The groups are the signed digits, the fraction, the exponent and the suffix.
        const QRegularExpressionMatch match = number.match(text_, at_);
        if (!match.hasMatch() || match.capturedLength() == 0)
            return std::nullopt;
        const qsizetype end = match.capturedEnd();
        if (end < text_.size() && wordPart(text_.at(end)))
            return std::nullopt; // 12abc
        const QString suffix = match.captured(4).toLower();
        const bool fraction = !match.captured(2).isEmpty() || !match.captured(3).isEmpty();
        bool ok = false;
        if (!fraction && (suffix.isEmpty() || suffix == QLatin1String("l"))) {
            // A number outside 64 bits, such as 9223372036854775808, is refused. whole is exact,
            // while its copy in number is rounded where a double cannot hold it, which starts
            // above 2^53.
            literal.whole = match.captured(1).toLongLong(&ok);
            if (!ok)
                return std::nullopt;
            literal.type = Literal::Type::Integer;
            literal.number = double(literal.whole);
        } else if (fraction && suffix.isEmpty() && match.captured(3).isEmpty()) {
            return std::nullopt; // 12.5 without its type: the service wants 12.5m or 12.5d
        } else if (suffix == QLatin1String("l")) {
            // The suffix L marks a whole number, so 12.5L and 1E3L are refused.
            return std::nullopt;
        } else {
            // The suffix is cut off before converting: 12.5m is read as "12.5". The suffixes m, d
            // and f all end as Type::Decimal, and a value too large for a double, such as 1E+400,
            // is refused.
            literal.number = text_.mid(start, end - start - suffix.size()).toDouble(&ok);
            if (!ok || !std::isfinite(literal.number))
                return std::nullopt;
            literal.type = Literal::Type::Decimal;
        }
        // The cursor moves only once the number is accepted, so a refused one is reported at its
        // first character.
        at_ = end;
        return literal;
    }

    QString text_;
    // Index of the next unread character. It equals text_.size() at the end, so a bounds check
    // must come before each text_.at(at_).
    qsizetype at_ = 0;
    // Set by fail() alone. readLiteral() does not call it, so primary() adds "no value" itself;
    // that way whole() never fails without a reason.
    QString error_;
};

}

std::optional<Literal> Literal::read(const QString& text)
{
    return Parser(text).onlyLiteral();
}

// The name depends on the type alone. A literal does not keep its suffix, so 12L is named like 12,
// and 1.5d like 1.5m.
QString Literal::typeName(Type type)
{
    switch (type) {
    case Type::Null: return QStringLiteral("null");
    case Type::Boolean: return QStringLiteral("Edm.Boolean");
    case Type::Integer: return QStringLiteral("Edm.Int32");
    case Type::Decimal: return QStringLiteral("Edm.Decimal");
    case Type::Text: return QStringLiteral("Edm.String");
    case Type::DateTime: return QStringLiteral("Edm.DateTime");
    case Type::Guid: return QStringLiteral("Edm.Guid");
    }
    return {};
}

std::optional<Filter> Filter::read(const QString& text, QString* error)
{
    Filter filter;
    // A blank text succeeds with a null root, which isEmpty() tells apart from the nullopt of a
    // refusal.
    if (text.trimmed().isEmpty())
        return filter;
    Parser parser(text);
    auto root = parser.whole();
    // error is written only on failure and may be null, so success shows in the returned optional
    // and not in the string.
    if (!root) {
        if (error)
            *error = parser.error();
        return std::nullopt;
    }
    // Copies of a Filter share this one constant tree. The pointer from root() stays good as long
    // as one of them still holds it.
    filter.root_ = std::make_shared<const Expression>(std::move(*root));
    return filter;
}

}
