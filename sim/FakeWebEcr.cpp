/*
 * Simulates a device that takes text commands in HTTP form posts, one at a time or as a batch,
 * between an init and a close request. respond() checks path and credentials, picks an answer,
 * then reads the body: formFields() undoes the form encoding, parseCommand() holds a line against
 * the tables below, and a batch must also pass receiptFault(). What passes goes into journal_,
 * what fails into rejections_. sessionOpen_ links the requests: a call out of session order is
 * still served but leaves a line in sessionNotes_.
 */
#include "sim/FakeWebEcr.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

namespace sim {
namespace {
using Command = FakeWebEcr::Command;

// The form a parameter's value must have; valueFits() holds the pattern for each. Text is the one
// kind written between apostrophes.
enum class Value { Text, Integer, Amount, Quantity, Kind, One, Barcode };

// One place in a command's parameter list. An optional one may be left out, but when given it must
// stand at its place in the order.
struct Parameter
{
    QString name;
    Value value;
    bool optional = false;
};

// The parameter lists each command may carry, in their order; a command of one fixed word
// ("ALLEG ON") carries none.
const QHash<QString, QList<QList<Parameter>>>& parameterShapes()
{
    // A command has a list of shapes and needs to fit one of them: NOFIS takes RIGA alone or RIGA
    // followed by barcode, while ALLEG takes just the pair.
    static const QHash<QString, QList<QList<Parameter>>> table = {
        {"PRMSG", {{{"RIGA", Value::Text}}}},
        {"VEND", {{{"REP", Value::Integer}, {"PRE", Value::Amount}, {"QTY", Value::Quantity, true}, {"DES", Value::Text}}}},
        {"SCONTO", {{{"VAL", Value::Amount}}}},
        {"CHIUS", {{{"T", Value::Kind}, {"IMP", Value::Amount}}}},
        {"ALLEG", {{{"RIGA", Value::Text}, {"barcode", Value::Barcode}}}},
        {"NOFIS", {{{"RIGA", Value::Text}}, {{"RIGA", Value::Text}, {"barcode", Value::Barcode}}}},
        {"AZZGIO", {{{"TIPO", Value::One}}}},
    };
    return table;
}

const QHash<QString, QStringList>& commandWords()
{
    // The fixed words are compared with everything after the first blank, so "ALLEG ON" fits and
    // "ALLEG ON " with a trailing blank does not.
    static const QHash<QString, QStringList> table = {{"ALLEG", {"ON", "FINE"}}, {"NOFIS", {"APRI", "CHIUDI"}}};
    return table;
}

bool matchesWhole(const QString& pattern, const QString& text)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

// Quoting is part of the check: a text without apostrophes fails, and so does a number inside
// them.
bool valueFits(Value kind, const QString& value, bool quoted)
{
    if (kind == Value::Text)
        return quoted;
    if (quoted)
        return false;
    switch (kind) {
    case Value::Integer: return matchesWhole(QStringLiteral("[0-9]+"), value);
    // Exactly two decimals are required, which amountCents() relies on: "12.50" fits, "12.5" and
    // "12" do not.
    case Value::Amount: return matchesWhole(QStringLiteral("-?[0-9]+\\.[0-9]{2}"), value);
    // A quantity needs a decimal point but may have any number of decimals, so "2.000" fits and
    // "2" does not.
    case Value::Quantity: return matchesWhole(QStringLiteral("-?[0-9]+\\.[0-9]+"), value);
    case Value::Kind: return matchesWhole(QStringLiteral("[1345]"), value);
    case Value::One: return value == QLatin1String("1");
    case Value::Barcode: return value == QLatin1String("120");
    case Value::Text: break;
    }
    return false;
}

// name=value pairs separated by ", "; a value is between apostrophes or runs to the comma.
std::optional<QList<std::tuple<QString, QString, bool>>> splitParameters(const QString& text, QString* error)
{
    // Each tuple holds name, value and whether the value was quoted. In REP=1, DES='Bread, sliced'
    // the second value keeps its comma, because a quoted value runs to the closing apostrophe.
    // error is written without a null test, so callers must pass a valid pointer.
    QList<std::tuple<QString, QString, bool>> parameters;
    qsizetype at = 0;
    while (true) {
        // After a trailing ", " the search starts at the end of the text and finds no "=", so a
        // list that ends in a separator is refused.
        const qsizetype equals = text.indexOf(QLatin1Char('='), at);
        if (equals < 0) {
            *error = QStringLiteral("a parameter without \"=\"");
            return std::nullopt;
        }
        const QString name = text.mid(at, equals - at);
        if (!matchesWhole(QStringLiteral("[A-Za-z]+"), name)) {
            *error = QStringLiteral("a parameter name \"%1\"").arg(name);
            return std::nullopt;
        }
        at = equals + 1;
        QString value;
        bool quoted = false;
        if (at < text.size() && text.at(at) == QLatin1Char('\'')) {
            // There is no escape for an apostrophe: the next one ends the text, and what follows
            // must be the separator or the end.
            const qsizetype end = text.indexOf(QLatin1Char('\''), at + 1);
            if (end < 0) {
                *error = QStringLiteral("an unterminated text");
                return std::nullopt;
            }
            value = text.mid(at + 1, end - at - 1);
            quoted = true;
            at = end + 1;
        } else {
            qsizetype end = text.indexOf(QLatin1Char(','), at);
            if (end < 0)
                end = text.size();
            value = text.mid(at, end - at);
            // An unquoted value must not be empty, while a quoted one may be, as in RIGA=''.
            if (value.isEmpty() || value.contains(QLatin1Char(' ')) || value.contains(QLatin1Char('\''))) {
                *error = QStringLiteral("a malformed value \"%1\"").arg(value);
                return std::nullopt;
            }
            at = end;
        }
        parameters.append({name, value, quoted});
        if (at == text.size())
            return parameters;
        // A decimal comma ends up here: PRE=1,50 reads as the value "1" followed by ",5", which is
        // not the separator.
        if (text.mid(at, 2) != QLatin1String(", ")) {
            *error = QStringLiteral("parameters not separated by \", \"");
            return std::nullopt;
        }
        at += 2;
    }
}

// Walks the shape with next pointing at the first given parameter not yet matched. For VEND with
// REP, PRE and DES, the optional QTY is passed over while next stays on DES, which then matches
// the last place.
bool fitsShape(const QList<std::tuple<QString, QString, bool>>& given, const QList<Parameter>& shape)
{
    qsizetype next = 0;
    for (const Parameter& parameter : shape) {
        if (next < given.size() && std::get<0>(given.at(next)) == parameter.name) {
            if (!valueFits(parameter.value, std::get<1>(given.at(next)), std::get<2>(given.at(next))))
                return false;
            ++next;
        } else if (!parameter.optional) {
            return false;
        }
    }
    // Parameters left over mean an extra, repeated or misplaced name, so the list fits only if all
    // were used up.
    return next == given.size();
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// An amount of a command ("12.50", "-3.00") in cents.
qint64 amountCents(const QString& text)
{
    const bool negative = text.startsWith(QLatin1Char('-'));
    // Dropping the point turns the two decimals into cents without floating point: "12.50" becomes
    // 1250, and "-3.00" becomes 300 and then -300. An empty text gives 0.
    const qint64 value = QString(text).remove(QLatin1Char('-')).remove(QLatin1Char('.')).toLongLong();
    return negative ? -value : value;
}

// Undoes the form encoding of one name or value; nullopt means a cut-off or non-hexadecimal
// escape.
std::optional<QString> formDecoded(const QByteArray& text)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '+') {
            bytes.append(' ');
        } else if (c == '%') {
            // Both digits must lie inside the text: "%4" has size 2, and 0 + 2 >= 2 refuses it.
            if (i + 2 >= text.size())
                return std::nullopt;
            const int high = hexDigit(text.at(i + 1));
            const int low = hexDigit(text.at(i + 2));
            if (high < 0 || low < 0)
                return std::nullopt;
            // "%41" gives 4 * 16 + 1 = 65, the letter A. The bytes are gathered first and decoded
            // as UTF-8 at the end, since one character may span several escapes, as "%C3%A8" does.
            bytes.append(char(high * 16 + low));
            i += 2;
        } else {
            bytes.append(c);
        }
    }
    return QString::fromUtf8(bytes);
}
}

std::optional<QString> FakeWebEcr::Command::parameter(const QString& name) const
{
    for (const auto& [key, value] : parameters) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

QStringList FakeWebEcr::Document::lines() const
{
    QStringList result;
    for (const Command& command : commands)
        result << command.line;
    return result;
}

FakeWebEcr::FakeWebEcr(QString user, QString password, QObject* parent)
    : QObject(parent), user_(std::move(user)), password_(std::move(password))
{
    server_.onRequest([](const FakeHttpServer::Request&) { return true; },
                      [this](const FakeHttpServer::Request& request) { return respond(request); });
}

QString FakeWebEcr::address() const
{
    return QStringLiteral("127.0.0.1:") + QString::number(server_.serverPort());
}

QList<QByteArray> FakeWebEcr::requestPaths() const
{
    QList<QByteArray> paths;
    for (const auto& request : server_.requests())
        paths << request.path;
    return paths;
}

void FakeWebEcr::setCredentials(const QString& user, const QString& password)
{
    user_ = user;
    password_ = password;
}

void FakeWebEcr::script(const QByteArray& path, Answer answer)
{
    scripts_[path].append(answer);
}

// The credentials and injectedAnswer outlast a clear(), while the session counts as closed again.
void FakeWebEcr::clear()
{
    server_.clear();
    scripts_.clear();
    journal_.clear();
    sessionNotes_.clear();
    rejections_.clear();
    sessionOpen_ = false;
}

// Keeps the fields in the order sent, repeated names included, because respond() checks them by
// position. An empty body splits into one empty piece without "=" and so gives nullopt.
std::optional<QList<QPair<QString, QString>>> FakeWebEcr::formFields(const QByteArray& body)
{
    QList<QPair<QString, QString>> fields;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        if (equals < 0)
            return std::nullopt;
        // The split at "&" and "=" comes before the decoding, so an escaped "%26" or "%3D" inside
        // a value does not cut it.
        const auto name = formDecoded(pair.left(equals));
        const auto value = formDecoded(pair.mid(equals + 1));
        if (!name || !value)
            return std::nullopt;
        fields.append({*name, *value});
    }
    return fields;
}

// Reads one line as a keyword followed by either a fixed word or parameters. On failure it returns
// nullopt and always sets *error, so error must not be null.
std::optional<Command> FakeWebEcr::parseCommand(const QString& line, QString* error)
{
    if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n'))) {
        *error = QStringLiteral("a line end inside \"%1\"").arg(line);
        return std::nullopt;
    }
    Command command;
    command.line = line;
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    command.keyword = blank < 0 ? line : line.left(blank);
    const QString rest = blank < 0 ? QString() : line.mid(blank + 1);
    const bool known = parameterShapes().contains(command.keyword) || commandWords().contains(command.keyword);
    if (!known) {
        *error = QStringLiteral("unknown command \"%1\"").arg(line);
        return std::nullopt;
    }
    // The fixed words are tried first, since "ON" has no "=" and would fail as a parameter list. A
    // keyword without words yields an empty list here and goes on to its parameters.
    if (commandWords().value(command.keyword).contains(rest)) {
        command.word = rest;
        return command;
    }
    if (rest.isEmpty()) {
        *error = QStringLiteral("a command without its parameters \"%1\"").arg(line);
        return std::nullopt;
    }
    const auto given = splitParameters(rest, error);
    if (!given) {
        *error = QStringLiteral("\"%1\": ").arg(line) + *error;
        return std::nullopt;
    }
    const auto shapes = parameterShapes().value(command.keyword);
    const bool fits = std::any_of(shapes.cbegin(), shapes.cend(), [&given](const auto& shape) { return fitsShape(*given, shape); });
    if (!fits) {
        *error = QStringLiteral("parameters that do not fit \"%1\"").arg(line);
        return std::nullopt;
    }
    for (const auto& [name, value, quoted] : *given)
        command.parameters.append({name, value});
    return command;
}

std::optional<QList<Command>> FakeWebEcr::parseDocument(const QString& content, QString* error)
{
    // Commands are lines ended by CR LF, the last one included. chopped(2) takes off that final
    // pair so that split() yields no empty line after it; any other empty line fails in
    // parseCommand() as an unknown command.
    if (!content.endsWith(QLatin1String("\r\n"))) {
        *error = QStringLiteral("a document not ended by CR LF");
        return std::nullopt;
    }
    QList<Command> commands;
    const QStringList lines = content.chopped(2).split(QStringLiteral("\r\n"));
    for (const QString& line : lines) {
        const auto command = parseCommand(line, error);
        if (!command)
            return std::nullopt;
        commands.append(*command);
    }
    return commands;
}

// Checks that the payments settle the sale, in whole cents, and returns the fault or an empty
// string.
QString FakeWebEcr::receiptFault(const QList<Command>& commands)
{
    qsizetype rows = 0;
    qint64 total = 0;
    qint64 paid = 0;
    qint64 cash = 0;
    bool closed = false;
    for (const Command& command : commands) {
        if (command.keyword == QLatin1String("VEND")) {
            ++rows;
            const double quantity = command.parameter(QStringLiteral("QTY")).value_or(QStringLiteral("1")).toDouble();
            // Each row is rounded to a cent before it is added: 2.99 times 1.500 is 448.5 cents,
            // counted as 449. llround() rounds halves away from zero, so a negative row gives the
            // mirrored amount.
            total += std::llround(double(amountCents(command.parameter(QStringLiteral("PRE")).value_or(QString()))) * quantity);
        } else if (command.keyword == QLatin1String("SCONTO")) {
            total -= amountCents(command.parameter(QStringLiteral("VAL")).value_or(QString()));
        } else if (command.keyword == QLatin1String("CHIUS")) {
            closed = true;
            const qint64 amount = amountCents(command.parameter(QStringLiteral("IMP")).value_or(QString()));
            paid += amount;
            if (command.parameter(QStringLiteral("T")) == QLatin1String("1"))
                cash += amount;
        }
    }
    // With neither a sale line nor a closing there is nothing to balance, so a batch of plain text
    // passes. Sale lines without a closing go on, and fail unless their total is zero.
    if (rows == 0 && !closed)
        return {};
    const auto money = [](qint64 cents) { return QString::number(double(cents) / 100.0, 'f', 2); };
    if (rows == 0)
        return QStringLiteral("a receipt without a sale line, payments of %1").arg(money(paid));
    // A return counts the other way: what it gives back must reach its total, and only cash
    // may pass it.
    const qint64 sign = total < 0 ? -1 : 1;
    // For a total of 10.00, 5.00 of another kind plus 10.00 in cash passes, as the 5.00 over is
    // within the cash; 12.00 without cash fails. For a total of -5.00 the sign turns the
    // comparison round, so -3.00 paid back is too little: 3.00 < 5.00.
    if (sign * paid < sign * total || sign * (paid - total) > sign * cash)
        return QStringLiteral("payments of %1 for a total of %2 (%3 in cash)").arg(money(paid), money(total), money(cash));
    return {};
}

// The expected header is built from the current credentials on each call, so setCredentials()
// takes effect with the next request. The comparison is exact, the word "Basic" included.
bool FakeWebEcr::authorized(const FakeHttpServer::Request& request) const
{
    const QByteArray expected = "Basic " + (user_ + QLatin1Char(':') + password_).toUtf8().toBase64();
    return request.header("Authorization") == expected;
}

FakeHttpServer::Reply FakeWebEcr::reject(const QString& reason)
{
    rejections_ << reason;
    return FakeHttpServer::Reply::json(500, QByteArrayLiteral(R"({"result":"ERROR","message":"bad request"})"));
}

FakeHttpServer::Reply FakeWebEcr::respond(const FakeHttpServer::Request& request)
{
    const QByteArray& path = request.path;
    const bool known = path == initPath || path == closePath || path == commandPath || path == batchPath;
    // Path and credentials are settled before an answer is picked, so a request refused here uses
    // up no script.
    if (request.method != "POST" || !known || request.target != path)
        return FakeHttpServer::Reply::withStatus(404);
    if (!authorized(request))
        return FakeHttpServer::Reply::withStatus(401);

    // The injected answer goes first and leaves the scripts waiting. value() looks without adding
    // an entry for the path, and takeFirst() is reached just when the list has something in it.
    const auto injected = injectedAnswer ? injectedAnswer(path) : std::nullopt;
    const Answer answer = injected                    ? *injected
        : scripts_.value(path).isEmpty()              ? Answer::Ok
                                                      : scripts_[path].takeFirst();
    switch (answer) {
    // These answers return before the body is read, so neither the session nor the journal
    // changes.
    case Answer::Unauthorized: return FakeHttpServer::Reply::withStatus(401);
    case Answer::ServerError: return FakeHttpServer::Reply::json(500, QByteArrayLiteral(R"({"result":"ERROR"})"));
    case Answer::OkWithError:
        return FakeHttpServer::Reply::json(200, QByteArrayLiteral(R"({"result":"ERROR","message":"paper out"})"));
    case Answer::CloseWithoutAnswer: return FakeHttpServer::Reply::closeWithoutAnswer();
    case Answer::NoAnswer: return FakeHttpServer::Reply::neverAnswer();
    // Slow and Held are handled in full like Ok and differ only in when the reply goes out, so a
    // client that gives up waiting still has its document in the journal.
    case Answer::Ok:
    case Answer::Slow:
    case Answer::Held: break;
    }

    const QByteArray contentType = request.header("Content-Type");
    if (path == initPath || path == closePath) {
        QJsonParseError parseError;
        const QJsonDocument json = QJsonDocument::fromJson(request.body, &parseError);
        if (parseError.error != QJsonParseError::NoError || !json.isObject())
            return reject(QStringLiteral("%1: the body is no JSON object").arg(QString::fromLatin1(path)));
        if (path == initPath) {
            // A second init is noted, not refused, and the session simply stays open.
            if (sessionOpen_)
                sessionNotes_ << QStringLiteral("init with a session open");
            sessionOpen_ = true;
        } else {
            if (!sessionOpen_)
                sessionNotes_ << QStringLiteral("close without a session");
            sessionOpen_ = false;
        }
    } else {
        // The content type must match as a whole, so one with a charset added is rejected.
        if (contentType != "application/x-www-form-urlencoded")
            return reject(QStringLiteral("%1: content type \"%2\"").arg(QString::fromLatin1(path), QString::fromLatin1(contentType)));
        const auto fields = formFields(request.body);
        if (!fields)
            return reject(QStringLiteral("%1: a body that is no form").arg(QString::fromLatin1(path)));
        Document document;
        document.path = path;
        document.inSession = sessionOpen_;
        QString error;
        if (path == batchPath) {
            // Count, names and order must all agree; the values are then taken by position.
            if (fields->size() != 3 || fields->at(0).first != QLatin1String("file")
                || fields->at(1).first != QLatin1String("content") || fields->at(2).first != QLatin1String("async"))
                return reject(QStringLiteral("batch: the fields are not file, content, async"));
            document.file = fields->at(0).second;
            document.async = fields->at(2).second;
            const auto commands = parseDocument(fields->at(1).second, &error);
            if (!commands)
                return reject(QStringLiteral("batch: ") + error);
            // Only a batch is balanced, because it holds the whole receipt; a single command
            // cannot show whether the payments add up.
            if (const QString fault = receiptFault(*commands); !fault.isEmpty())
                return reject(QStringLiteral("batch: ") + fault);
            document.commands = *commands;
            if (!sessionOpen_)
                sessionNotes_ << QStringLiteral("batch without a session");
        } else {
            if (fields->size() != 1 || fields->at(0).first != QLatin1String("cmd"))
                return reject(QStringLiteral("cmd: the fields are not cmd alone"));
            const auto command = parseCommand(fields->at(0).second, &error);
            if (!command)
                return reject(QStringLiteral("cmd: ") + error);
            document.commands = {*command};
            if (!sessionOpen_)
                sessionNotes_ << QStringLiteral("command without a session");
        }
        // Reached only by commands that passed every check. The journal is filled before the
        // signal, so a directly connected slot finds the document there.
        journal_.append(document);
        Q_EMIT accepted(document);
    }

    FakeHttpServer::Reply reply = FakeHttpServer::Reply::json(200, QByteArrayLiteral(R"({"result":"OK"})"));
    if (answer == Answer::Slow)
        reply.after(slowDelay);
    if (answer == Answer::Held)
        reply.hold();
    return reply;
}

}
