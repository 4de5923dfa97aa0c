/*
 * Plays a shop's back office over a fake HTTP server: an OData service, a promotions engine, a
 * payment terminal and a geocoder, working on one store's data. A request enters at answer(),
 * which passes it to answerUnkept(), where a planned fault may replace or delay the reply, and on
 * to carryOut(), which looks the operation up in one route table, checks query and body against
 * that row and calls the handler. Handlers of OData sets give their rows to yield(), and
 * carryOut() filters and shapes them afterwards. Handlers change shared members directly, so
 * answer() must keep the store before the reply leaves, or put it back and refuse.
 */
#include "sim/BackOffice.h"
#include "sim/BackOfficeReplies.h"
#include "sim/EntityTypes.h"
#include "sim/JsonValues.h"
#include "sim/RequestBodies.h"
#include "sim/WorkOrderBodies.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <cmath>

namespace sim {
using namespace replies;

// Builds the store from a day and a size before it starts to listen: data_ is ready by the time
// the constructor body runs, so the first request already finds a whole store.
BackOffice::BackOffice(FakeHttpServer& server, QDate today, StoreData::Size size, QObject* parent)
    : QObject(parent)
    , data_(today, size)
{
    serveAlsoOn(server);
}

// Takes over a store that is already made. The caller's `data` is moved from and should not be
// read afterwards.
BackOffice::BackOffice(FakeHttpServer& server, StoreData data, QObject* parent)
    : QObject(parent)
    , data_(std::move(data))
{
    serveAlsoOn(server);
}

// Hooks this back office onto a server. It can be called for further servers, which then share the
// one store, its counters and its faults. The handler given to the server captures `this`, so the
// back office must live as long as a server may still call it.
void BackOffice::serveAlsoOn(FakeHttpServer& server)
{
    server.onRequest(
        [](const FakeHttpServer::Request& request) {
            const QString path = QString::fromUtf8(request.path);
            // Requests are claimed by the start of their path, not by whether a route exists. An
            // unknown operation under one of the three bases is therefore claimed too, and gets
            // its 404 from carryOut(). The geocoder has a single path and must match it whole.
            return path.startsWith(odataBase) || path.startsWith(engineBase) || path.startsWith(terminalBase)
                || path == geocoderPath;
        },
        [this](const FakeHttpServer::Request& request) { return answer(request); });
}

// Puts a new payment among those waiting, as if a customer had just sent it, and gives back its
// id. The id is empty when the store could not be kept, and the payment is then gone again. This
// runs outside a request, so it does its own keep() and putBack() in place of answer().
QString BackOffice::addSatispayPayment(const QString& customerName, double amount)
{
    // Taken before the counter and the list change, so that putBack() returns to the state from
    // before this call.
    const Held before = held();
    // The counter rises first and is padded to four digits, so a counter at 0 gives "sp-run-0001"
    // and the next call "sp-run-0002". Above 9999 the id grows longer; it is not cut.
    const QString id = QStringLiteral("sp-run-%1").arg(++satispayCounter_, 4, 10, QLatin1Char('0'));
    // The rounding to a whole number matters: 19.99 * 100 as a double lies just under 1999, and
    // cutting it off would lose a cent. With llround 19.99 becomes 1999 and 12.5 becomes 1250.
    data_.satispayPayments().append(QJsonObject{{QStringLiteral("Id"), id},
                                                {QStringLiteral("CustomerName"), customerName},
                                                // Satispay gives its amounts in whole cents.
                                                {QStringLiteral("AmountToPay"), std::llround(cents(amount) * 100)},
                                                {QStringLiteral("Status"), QStringLiteral("PENDING")},
                                                {QStringLiteral("Currency"), QStringLiteral("EUR")}});
    if (!keep()) {
        putBack(before);
        return {};
    }
    return id;
}

// Adds up how often requests of this method came in with a path ending in `pathEnd`. It compares
// endings only: "PUT" with "Payment" counts AcceptPayment and CancelPayment together. An entity
// addressed by key ends in its key, so "Contacts" does not count "Contacts(guid'…')". An empty
// `pathEnd` counts every request of the method.
int BackOffice::requestsTo(const QByteArray& method, const QString& pathEnd) const
{
    int count = 0;
    // The blank belongs to the prefix because the keys of asked_ are written as method, blank,
    // path in answer(). Both places must keep the same form.
    const QString prefix = QString::fromLatin1(method) + QLatin1Char(' ');
    for (auto it = asked_.cbegin(); it != asked_.cend(); ++it) {
        if (it.key().startsWith(prefix) && it.key().endsWith(pathEnd))
            count += it.value();
    }
    return count;
}

// The way in for every request the server hands over. It counts the request, has it answered, then
// keeps the store, and only after that announces sales and lets the reply go. A client that reads
// a success can thus rely on the change being kept.
FakeHttpServer::Reply BackOffice::answer(const FakeHttpServer::Request& request)
{
    // Counted before a fault is looked for, so that a request met with a fault, or one with no
    // route, is counted like the rest.
    ++asked_[QString::fromLatin1(request.method) + QLatin1Char(' ') + QString::fromUtf8(request.path)];
    // What the request changed is kept before its answer leaves, whichever way it is answered;
    // what cannot be kept is put back as it was, and the request refused as a server refuses
    // what it could not store. Only a store with a data folder can fail so.
    std::optional<Held> before;
    // Without a folder `before` stays empty, and the putBack() further down is passed over.
    if (!folder_.isEmpty())
        before = held();
    // Emptied at the start so that the signals below tell only of sales filed by this request.
    filedNow_.clear();
    const FakeHttpServer::Reply reply = answerUnkept(request);
    if (keep()) {
        // std::exchange empties filedNow_ before the first signal goes out, and the loop walks its
        // own copy. A slot that causes another sale to be filed therefore cannot alter the list
        // being walked. Slots connected directly run before the reply is returned.
        for (const QJsonObject& sale : std::exchange(filedNow_, {}))
            Q_EMIT saleSaved(sale);
        return reply;
    }
    // These sales are about to be undone with the rest, so they must not be announced, now or with
    // a later request.
    filedNow_.clear();
    if (before)
        putBack(*before);
    // The reply the handler made is dropped here, even if it reported success, because what it
    // reports no longer stands.
    return Reply::withStatus(500, "the store could not keep the change", "text/plain");
}

// Answers the request, with a planned fault if one matches its path and method. Some faults answer
// without touching the store (ServerError, RefusedByCode, RefusedByStatus, NoAnswer, DropBefore).
// Others carry the request out and then hide the result (RefusedAfter, GatewayPage,
// GatewayTimeout, Undecodable, DropAfter). Slow gives the true reply, late. Which group a fault is
// in decides whether a client that repeats the request makes the change twice.
FakeHttpServer::Reply BackOffice::answerUnkept(const FakeHttpServer::Request& request)
{
    const std::optional<Fault> fault = faults_.take(QString::fromUtf8(request.path), QString::fromLatin1(request.method));
    if (!fault)
        return carryOut(request);
    switch (fault->kind) {
    // Nothing is carried out: the store is as it was, and a repeated request does its work for the
    // first time.
    case Fault::Kind::ServerError:
        return Reply::withStatus(500, "simulated server error", "text/plain").after(fault->answerDelay());
    // The refusal is told by ResultCode in a well-formed body, with no error status passed to
    // json(), unlike RefusedByStatus with its 400. A client that looks at the status alone would
    // miss it.
    case Fault::Kind::RefusedByCode:
        return json({{QStringLiteral("ResultCode"), 1},
                     {QStringLiteral("ResultMessage"), QStringLiteral("Refused by the store (simulated)")}})
            .after(fault->answerDelay());
    // Carried out first, then refused with the same 400 as RefusedByStatus by falling through. The
    // client hears of a failure while the store has changed; the handler's own reply is discarded.
    case Fault::Kind::RefusedAfter:
        carryOut(request);
        [[fallthrough]];
    case Fault::Kind::RefusedByStatus:
        return json({{QStringLiteral("Message"), QStringLiteral("The request is invalid (simulated)")},
                     {QStringLiteral("ResultCode"), 1}},
                    400)
            .after(fault->answerDelay());
    // The request has reached the store and done its work, but the client gets a gateway's HTML
    // page in place of the result. The same holds for the 504 in the next case.
    case Fault::Kind::GatewayPage:
        carryOut(request);
        return Reply::withStatus(502,
                                 "<html><head><title>502 Bad Gateway</title></head><body><center><h1>502 Bad Gateway</h1>"
                                 "</center></body></html>",
                                 "text/html")
            .after(fault->answerDelay());
    case Fault::Kind::GatewayTimeout:
        carryOut(request);
        return Reply::withStatus(504,
                                 "<html><head><title>504 Gateway Time-out</title></head><body><center><h1>504 Gateway "
                                 "Time-out</h1></center></body></html>",
                                 "text/html")
            .after(fault->answerDelay());
    // The request is not carried out, and no reply follows at all, so only the client's own time
    // limit ends the wait.
    case Fault::Kind::NoAnswer:
        return Reply::neverAnswer();
    // The counterpart of DropAfter: the connection closes in the same way, but here nothing has
    // changed. The client cannot tell the two apart from what it receives.
    case Fault::Kind::DropBefore:
        return Reply::closeWithoutAnswer();
    // Goes out as JSON with status 200, yet the text is unfinished HTML. A client passes its
    // status check and fails only on parsing, when the change has already been made.
    case Fault::Kind::Undecodable:
        carryOut(request);
        return Reply::json(200, "<html><body>Service temporarily unavailable");
    // The change is made at once; only the answer waits. If the client gives up during the delay,
    // the store has changed all the same.
    case Fault::Kind::Slow:
        return carryOut(request).after(fault->answerDelay());
    // The call has to come before the return: closing the connection is the whole reply, and
    // whatever the handler answered is lost on purpose.
    case Fault::Kind::DropAfter:
        carryOut(request);
        return Reply::closeWithoutAnswer();
    // Named one by one with no default label, so that a compiler set to warn about unhandled
    // enumerators points here when a kind is added. Were one of these to arrive, the request would
    // be carried out as if there were no fault.
    case Fault::Kind::Offline:
    case Fault::Kind::PaperEnd:
    case Fault::Kind::CoverOpen:
    case Fault::Kind::Refused:
    case Fault::Kind::ProtocolError:
    case Fault::Kind::WholeCardNumber:
        break; // the devices' own, never matched by a path
    }
    return carryOut(request);
}

// One row of the table in routeFor(): which request it answers, which member function does so, and
// what is checked beforehand. Rows are written as aggregates, so the order of the fields is part
// of the table, and a row with a body schema but no parameters must write nullptr in between.
struct BackOffice::Route
{
    QStringView base;
    // Compared exactly with the request's method, so it is written in capitals.
    const char* method;
    // The path after the base, with its case. A name ending in "()" stands for one entity
    // addressed by key, the form routed() gives such a path.
    const char* operation;
    // Called on the back office by carryOut(), once query and body have passed the checks of this
    // row.
    Handler handler;
    // An OData operation's parameters, each "Name:type" ("?" after the name for one it may
    // leave out); the types are text, int, decimal, guid, bool and datetime.
    const char* parameters = nullptr;
    // The record a body of the promotions engine must bind to; an entity set's body binds to
    // its entity type (EntityTypes.cpp).
    const bodies::Schema& (*body)() = nullptr;
};

namespace {
// True for a number from 0 up to the largest qint64. "", "-1", "1.5" and a number too large for
// qint64 all fail.
bool isWholeNumber(const QString& text)
{
    bool ok = false;
    // A failed conversion returns 0, which passes the comparison, so `ok` has the last word. It
    // must stand after the call that sets it; && guarantees that order.
    return !text.isEmpty() && text.toLongLong(&ok) >= 0 && ok;
}
}

// Reads the query into `call` and checks it against the route. A reply in the result is a refusal
// to send as it is; nullopt means go on. For the promotions engine it stops after splitting the
// query. The OData service and the payment terminal also have their options, $filter and declared
// parameters checked, and the first fault found decides the answer.
std::optional<FakeHttpServer::Reply> BackOffice::readQuery(const FakeHttpServer::Request& request, QStringView base,
                                                           const Route& route, Call& call)
{
    const qsizetype mark = request.target.indexOf('?');
    QStringList repeated;
    if (mark >= 0) {
        // Split while still percent-encoded: an encoded "&" or "=" inside a value must not divide
        // it. "a%26b" stays one value and is decoded to "a&b" only further down.
        for (const QByteArray& pair : request.target.mid(mark + 1).split('&')) {
            // Skips the empty pieces left by "a=1&&b=2" or by a trailing "&".
            if (pair.isEmpty())
                continue;
            // Only the first equals sign divides, so a filter text such as 'a=b' keeps its own. A
            // name with no equals sign is taken with an empty value.
            const qsizetype equals = pair.indexOf('=');
            const QByteArray key = equals >= 0 ? pair.left(equals) : pair;
            const QByteArray text = equals >= 0 ? pair.mid(equals + 1) : QByteArray();
            // The service takes the blanks around a name and its equals sign ("$filter = …").
            const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(key)).trimmed();
            // Only noted here, because whether a repetition matters depends on the name and the
            // service. The later value replaces the earlier one, which is what a handler of the
            // promotions engine then sees.
            if (call.query.contains(name))
                repeated << name;
            // The value is decoded but not trimmed, unlike the name. fromPercentEncoding decodes
            // only %XX, so a plus sign stays a plus and does not become a blank.
            call.query.insert(name, QString::fromUtf8(QByteArray::fromPercentEncoding(text)));
        }
    }
    // The promotions engine is a REST service: its query parameters are plain texts.
    if (base == engineBase)
        return std::nullopt;

    // A query option, or a parameter of the operation, says one thing once.
    const QStringList declared = QString::fromLatin1(route.parameters ? route.parameters : "").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Refuses a repeated name that starts with "$" or that the route declares. Any other repeated
    // name is let through, since no check below looks at it.
    for (const QString& name : std::as_const(repeated)) {
        const bool parameter = std::any_of(declared.begin(), declared.end(), [&name](const QString& declaration) {
            // Cuts a declaration down to its bare name: "Username?:text" gives "Username?" and
            // then, without the mark, "Username".
            QString declaredName = declaration.section(QLatin1Char(':'), 0, 0);
            if (declaredName.endsWith(QLatin1Char('?')))
                declaredName.chop(1);
            return declaredName == name;
        });
        if (name.startsWith(QLatin1Char('$')) || parameter)
            return odataRefusal(QStringLiteral("Query option '%1' was specified more than once, but it must be specified at most once.")
                                  .arg(name));
    }

    static const QStringList options{QStringLiteral("$filter"), QStringLiteral("$orderby"), QStringLiteral("$top"),
                                     QStringLiteral("$skip"), QStringLiteral("$expand"), QStringLiteral("$select"),
                                     QStringLiteral("$inlinecount"), QStringLiteral("$format")};
    // Names are compared with their case, so "$Filter" is refused like an option that does not
    // exist. A name without "$" that the route does not declare is ignored.
    for (auto it = call.query.cbegin(); it != call.query.cend(); ++it) {
        if (it.key().startsWith(QLatin1Char('$')) && !options.contains(it.key()))
            return odataRefusal(QStringLiteral("The query parameter '%1' begins with a system-reserved '$' character but is "
                                             "not recognized.")
                                  .arg(it.key()));
    }
    // An option that is present must hold a number: "$top=" and "$skip=-1" are refused, while " 5"
    // passes because blanks around it are dropped. An option that is absent is not checked.
    for (const char* paging : {"$top", "$skip"}) {
        const QString key = QLatin1String(paging);
        if (call.query.contains(key) && !isWholeNumber(call.query.value(key).trimmed()))
            return odataRefusal(QStringLiteral("Incorrect format for %1 argument '%2'.").arg(key, call.query.value(key)));
    }
    // Only the syntax is judged here. Whether the members it names exist is asked in carryOut(),
    // where the entity type is known, and the filter is applied there too, after the handler has
    // run.
    QString error;
    const auto filter = odata::Filter::read(call.query.value(QStringLiteral("$filter")), &error);
    if (!filter)
        return odataRefusal(QStringLiteral("Syntax error in $filter: %1.").arg(error));
    call.filter = *filter;

    // An operation's parameters are literals of their types: a text between single quotes.
    for (const QString& declaration : declared) {
        // "CashRegister:int" gives the name "CashRegister" and the type "int". A question mark
        // ends the name of a parameter that may be left out, and is removed before the query is
        // searched.
        QString name = declaration.section(QLatin1Char(':'), 0, 0);
        const QString type = declaration.section(QLatin1Char(':'), 1);
        const bool optional = name.endsWith(QLatin1Char('?'));
        if (optional)
            name.chop(1);
        // A parameter left out stays out of call.parameters; no default is put in its place. A
        // handler for which the difference matters has to ask whether it is there.
        if (!call.query.contains(name)) {
            if (optional)
                continue;
            return odataRefusal(QStringLiteral("The parameter '%1' of %2 is missing.").arg(name, call.operation));
        }
        const auto literal = odata::Literal::read(call.query.value(name));
        using Type = odata::Literal::Type;
        // The literal's type must be the declared one, with one allowance: an integer literal
        // serves as a decimal, so Amount=12 is accepted. The reverse does not hold. A type name in
        // the table that is not among these six fits nothing, and each request that gives the
        // parameter would be refused.
        const bool fits = literal
            && ((type == QLatin1String("text") && literal->type == Type::Text)
                || (type == QLatin1String("int") && literal->type == Type::Integer)
                || (type == QLatin1String("decimal") && (literal->type == Type::Decimal || literal->type == Type::Integer))
                || (type == QLatin1String("guid") && literal->type == Type::Guid)
                || (type == QLatin1String("bool") && literal->type == Type::Boolean)
                || (type == QLatin1String("datetime") && literal->type == Type::DateTime));
        if (!fits)
            return odataRefusal(QStringLiteral("Bad Request - Error in query syntax: the value of '%1' is not a literal of "
                                             "the type %2.")
                                  .arg(name, type));
        // Stored as a typed literal, so handlers take its text, whole or number part without
        // parsing again.
        call.parameters.insert(name, *literal);
    }
    return std::nullopt;
}

// Divides a path into base, operation, key and route. Both serves() and carryOut() go through it,
// so what is said to be served and what is carried out cannot drift apart. With no known base the
// result comes back empty, its route unset.
BackOffice::Routed BackOffice::routed(const QByteArray& method, const QString& path)
{
    Routed found;
    // Compares with each base in turn and notes the one the path starts with. The geocoder's path
    // is not looked for here; callers compare it first.
    for (QStringView candidate : {odataBase, engineBase, terminalBase}) {
        if (path.startsWith(candidate))
            found.base = candidate;
    }
    if (found.base.isEmpty())
        return found;
    // Decoded before matching, so that a key whose parentheses or quotes arrive percent-encoded is
    // recognised as one.
    found.operation = QString::fromUtf8(QByteArray::fromPercentEncoding(path.mid(found.base.size()).toUtf8()));
    // An entity by its key, "Contacts(guid'…')", routes as "Contacts()" with the key kept.
    static const QRegularExpression keyed(QStringLiteral("^(\\w+)\\((.+)\\)$"));
    // The full operation serves as the name unless the pattern finds a key. "Contacts(guid'1')"
    // becomes the name "Contacts()" with the key "guid'1'". Only the OData base is treated so:
    // names of the promotions engine, such as "Vouchers/ValidateVoucher/1", are matched as they
    // stand.
    found.name = found.operation;
    if (const QRegularExpressionMatch match = keyed.match(found.operation); found.base == odataBase && match.hasMatch()) {
        found.name = match.captured(1) + QStringLiteral("()");
        found.key = match.captured(2);
    }
    found.route = routeFor(found.base, found.name, method);
    return found;
}

// Lets a handler answer with records instead of a finished body. The rows and the function that
// completes a row are left in `call`, and the reply is a 200 with an empty body that carryOut()
// fills in. A handler must return this reply as it is: with another status the rows would not be
// written into it.
FakeHttpServer::Reply BackOffice::yield(const Call& call, const QJsonArray& rows, std::function<QJsonObject(QJsonObject)> complete)
{
    call.rows = rows;
    call.completeRow = std::move(complete);
    return Reply::json(200, QByteArray());
}

// Tells whether a request would find a handler, without carrying it out or counting it.
bool BackOffice::serves(const QByteArray& method, const QString& path)
{
    return path == geocoderPath || routed(method, path).route;
}

// Carries one request out: route, query, body, handler, and the shaping of the answer, in that
// order. The checks come first so that a refused request has changed nothing and a handler can
// read its parameters and body as already matching the route.
FakeHttpServer::Reply BackOffice::carryOut(const FakeHttpServer::Request& request)
{
    const QString path = QString::fromUtf8(request.path);
    // The geocoder lies outside the three bases and the table, so it has to be taken out before
    // routing, which would end in a 404.
    if (path == geocoderPath)
        return geocode(request);
    const Routed found = routed(request.method, path);
    const QStringView base = found.base;
    const QString& routeName = found.name;
    const Route* route = found.route;
    Call call;
    call.method = request.method;
    call.operation = found.operation;
    call.key = found.key;
    // Also reached when the operation exists under another method only, such as a DELETE on
    // "Stores".
    if (!route)
        return Reply::withStatus(404, "no such operation in the simulated back office", "text/plain");
    if (const auto refused = readQuery(request, base, *route, call))
        return *refused;
    // An entity set's members, as its type declares them: what a query names, what a body
    // writes and what the reply holds.
    const entities::EntityType* entity = nullptr;
    if (base == odataBase) {
        // Both "Contacts" and "Contacts()" lead to the type Contacts. `entity` stays null when the
        // base is not OData or no such type is declared, and the later steps for entities are then
        // passed over.
        entity = entities::entityType(routeName.endsWith(QStringLiteral("()")) ? routeName.chopped(2) : routeName);
        if (entity && request.method == "GET") {
            // Asked before the handler runs, so a query naming a member the type lacks is refused
            // without the records being gathered.
            if (const QString fault = entities::queryFault(*entity, call.filter, call.query); !fault.isEmpty())
                return odataRefusal(fault);
        }
    }
    if (!request.body.isEmpty()) {
        // Text that is not JSON gives a null document: both flags are false, and body and list are
        // empty. An empty call.body alone therefore does not tell "{}" from an unreadable body;
        // the flags do.
        const QJsonDocument document = QJsonDocument::fromJson(request.body);
        call.bodyIsObject = document.isObject();
        call.body = document.object();
        call.bodyIsList = document.isArray();
        call.bodyList = document.array();
    }
    // Because this check comes before the handler, validateVoucher() or cardInfo() can read
    // members of the body directly, with no test of their own. A row without a schema leaves the
    // judging to its handler.
    if (route->body) {
        if (!call.bodyIsObject)
            return bodyRefusal(QStringLiteral("the body is not a JSON object"));
        if (const QString fault = bodies::fault(call.body, route->body()); !fault.isEmpty())
            return bodyRefusal(fault);
    }
    // Writes to an entity set are held to the members its type declares. The refusal has the OData
    // form here, unlike bodyRefusal() above for a route's own schema.
    if (entity && (request.method == "POST" || request.method == "PATCH")) {
        if (!call.bodyIsObject)
            return odataRefusal(QStringLiteral("The body of %1 is not a JSON object.").arg(entity->name));
        if (const QString fault = entities::bodyFault(*entity, call.body); !fault.isEmpty())
            return odataRefusal(fault);
    }
    Reply reply = (this->*route->handler)(call);
    // A read of a set or of one entity: the handler gives the records as the store keeps them,
    // and the query is carried out here, once, for every set.
    if (entity && request.method == "GET" && call.rows && reply.status == 200) {
        // The handler's rows pass through the filter and the query options together with the
        // function that completes a row. Handlers can therefore give their whole set and leave
        // $filter, $top and the rest alone.
        const entities::Answer rows = entities::answered(*entity, *call.rows, call.filter, call.query, call.completeRow);
        QJsonObject answer{{QStringLiteral("odata.metadata"), odataBase.toString() + QStringLiteral("$metadata#") + entity->name},
                           {QStringLiteral("value"), rows.rows}};
        // The count goes out as text, and only when asked for. It is taken from `held`, not from
        // the length of the list that is sent.
        if (call.query.value(QStringLiteral("$inlinecount")).trimmed() == QLatin1String("allpages"))
            answer.insert(QStringLiteral("odata.count"), QString::number(rows.held));
        // Fills the body that yield() left empty; the status and the rest of the reply stay as
        // they were.
        reply.body = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    } else if (entity && request.method == "GET" && reply.status == 200 && !call.key.isEmpty()) {
        // For one entity read by key, the handler has written the whole record as its body. It is
        // parsed again and cut to what the query asks for. A reply with another status is left as
        // it is, so a refusal keeps its own text.
        reply.body = QJsonDocument(entities::shapedEntity(*entity, QJsonDocument::fromJson(reply.body).object(), call.query))
                         .toJson(QJsonDocument::Compact);
    }
    return reply;
}

// Finds the row for a base, operation and method, or nullptr. The table is a static local, so a
// pointer into it stays valid until the program ends and can be kept in a Routed.
const BackOffice::Route* BackOffice::routeFor(QStringView base, const QString& operation, const QByteArray& method)
{
    using namespace bodies;
    // A new operation needs a row here before anything reaches its handler. The same name may
    // stand under several methods, as "Contacts" does for GET and POST. Parameters are separated
    // by blanks; where a list runs over several string literals, the blank at the end of each
    // piece is what keeps two declarations from growing together.
    static const Route routes[] = {
        {odataBase, "GET", "GetVersion", &BackOffice::version},
        {odataBase, "GET", "ValidateUser", &BackOffice::validateUser, "UserName:text Password:text StoreId:int CashRegister:int"},
        {odataBase, "GET", "GetSettingsFromStoreSetup", &BackOffice::storeSetup, "StoreId:int CashRegister:int"},
        {odataBase, "GET", "Stores", &BackOffice::stores},
        {odataBase, "GET", "WSGetUserAndRole", &BackOffice::usersAndRoles, "Username?:text"},
        {odataBase, "GET", "Companies", &BackOffice::companies},
        {odataBase, "GET", "PosPaymentTypes", &BackOffice::paymentTypes},
        {odataBase, "GET", "Vats", &BackOffice::vats},
        {odataBase, "GET", "CountryVats", &BackOffice::countryVats},
        {odataBase, "GET", "ProductFamilies", &BackOffice::families},
        {odataBase, "GET", "ProductSubfamilies", &BackOffice::subfamilies},
        {odataBase, "GET", "WSBarcodeInfo", &BackOffice::barcodeInfo},
        {odataBase, "GET", "WSProductsView", &BackOffice::productsView},
        {odataBase, "GET", "GetNextTransactionNumber", &BackOffice::nextTransactionNumber, "StoreId:int CashRegister:int"},
        {odataBase, "GET", "GetNextProgressiveAndIncrement", &BackOffice::nextProgressive, "StoreId:int TableName:text"},
        {odataBase, "GET", "Receipts", &BackOffice::receipts},
        {odataBase, "GET", "ReceiptPayments", &BackOffice::receiptPayments},
        {odataBase, "GET", "DiscountCauses", &BackOffice::discountCauses},
        {odataBase, "GET", "VoucherGenerators", &BackOffice::voucherGenerators},
        {odataBase, "GET", "FiscalDayClosesViewer", &BackOffice::fiscalDayCloses,
         "StoreId:int CashRegister:int StartDate:datetime EndDate:datetime UserName:text"},
        {engineBase, "POST", "DecodeBarcode/DecodeBarcode", &BackOffice::decodeBarcode, nullptr, &decodeRequest},
        {engineBase, "POST", "ShoppingCartV2", &BackOffice::shoppingCart, nullptr, &pricedCart},
        {engineBase, "POST", "Transaction/SaveShoppingCart", &BackOffice::saveShoppingCart, nullptr, &savedSale},
        {engineBase, "POST", "Vouchers/ValidateVoucher/1", &BackOffice::validateVoucher, nullptr, &voucherValidation},
        {engineBase, "GET", "Transaction/TryUseVoucher", &BackOffice::tryUseVoucher},
        {engineBase, "POST", "Fidelity/GetCardInfo", &BackOffice::cardInfo, nullptr, &cardInfoRequest},
        {engineBase, "POST", "Fidelity/GetRedemptionRules", &BackOffice::redemptionRules, nullptr, &redemptionRulesRequest},
        {engineBase, "GET", "Fidelity/GetFidelityCardTypes", &BackOffice::cardTypes},
        {engineBase, "POST", "Contacts/GetContactVouchers", &BackOffice::contactVouchers, nullptr, &contactVouchersRequest},
        {engineBase, "GET", "Satispay/GetPendingPaymentsList", &BackOffice::satispayPending},
        {engineBase, "PUT", "Satispay/AcceptPayment", &BackOffice::satispayAccept},
        {engineBase, "PUT", "Satispay/CancelPayment", &BackOffice::satispayCancel},
        {engineBase, "POST", "Satispay/VoidPayment", &BackOffice::satispayVoid},
        {engineBase, "GET", "StoreDayCloses", &BackOffice::storeDayCloses},
        {terminalBase, "GET", "WSExchangeAmount", &BackOffice::exchangeAmount,
         "IpAddress:text Port:int TerminalId:text Amount:decimal"},
        // BackOfficeCalls.cpp
        {odataBase, "GET", "ValidateFiscalCodeCheckDigit", &BackOffice::validateFiscalCode, "FiscalCode:text"},
        {odataBase, "GET", "WSStyleInfo", &BackOffice::styleInfo},
        {odataBase, "GET", "WSMovementsView", &BackOffice::movements},
        {odataBase, "GET", "WSContactBestsellersView", &BackOffice::contactBestsellers},
        {odataBase, "GET", "AuthorizationRequests", &BackOffice::authorizationRequests},
        {odataBase, "GET", "SendConfirmationEmail", &BackOffice::sendConfirmationEmail, "Email:text WsDataSource:text Key:guid"},
        {odataBase, "GET", "RegisterNewUser", &BackOffice::registerNewUser,
         "Name:text VatCode:text City:text Email:text Tel:text Password:text WsDataSource:text"},
        {engineBase, "POST", "DecodeStylesAndBarcodes/DecodeBarcode", &BackOffice::decodeStyleBarcode, nullptr,
         &styleDecodeRequest},
        {engineBase, "POST", "Vouchers/CreateVoucher", &BackOffice::createVoucher, nullptr, &voucherCreation},
        {engineBase, "POST", "Fidelity/RegisterClientFidelity", &BackOffice::enrolFidelity, nullptr, &fidelityEnrolment},
        {engineBase, "POST", "Fidelity/RequestVirtualFidelity", &BackOffice::enrolFidelity, nullptr, &fidelityEnrolment},
        {engineBase, "POST", "Contacts/TryGenerateWelcomeVoucherForContact", &BackOffice::welcomeVoucher, nullptr,
         &welcomeVoucherRequest},
        {odataBase, "GET", "ProductImages", &BackOffice::productImages},
        // BackOfficeOrders.cpp
        {odataBase, "GET", "Orders", &BackOffice::workOrders},
        {odataBase, "GET", "OrderDetails", &BackOffice::workOrderDetails},
        {odataBase, "GET", "OrderActions", &BackOffice::workOrderActions},
        // BackOfficeWorkOrders.cpp
        {engineBase, "POST", "WorkOrder/SaveWorkOrder", &BackOffice::saveWorkOrder, nullptr, &savedWorkOrder},
        // BackOfficeWorkOrderWrites.cpp
        {odataBase, "GET", "ConfirmOrderAndDetails", &BackOffice::confirmWorkOrder, "OrderId:guid"},
        {odataBase, "GET", "WSOrdersAssembleKit", &BackOffice::assembleWorkOrderKit,
         "StoreId:int CashRegister:int ParentOrderDetailId:guid"},
        {odataBase, "POST", "OrderActions", &BackOffice::createWorkOrderAction},
        {engineBase, "POST", "Transaction/SaveWorkOrder", &BackOffice::saveWorkOrderTransaction, nullptr, &workOrderTransaction},
        {engineBase, "POST", "WorkOrder/GetSMSMessage", &BackOffice::workOrderSmsText, nullptr, &workOrderSmsRequest},
        {engineBase, "POST", "WorkOrder/SendSMSNotification", &BackOffice::sendWorkOrderSms, nullptr, &workOrderSmsSend},
        {engineBase, "POST", "SendWorkOrderEmail", &BackOffice::sendWorkOrderEmail, nullptr, &workOrderEmailRequest},
        {odataBase, "GET", "WSDocumentsView", &BackOffice::documents},
        {odataBase, "GET", "AttachmentTypes", &BackOffice::attachmentTypes},
        // BackOfficeOrderReports.cpp
        {engineBase, "POST", "GetConformityReport", &BackOffice::conformityReport, nullptr, &conformityReportRequest},
        {engineBase, "POST", "GetWorkOrderReport", &BackOffice::workOrderReport, nullptr, &workOrderReportRequest},
        // BackOfficeCustomerFiles.cpp
        {engineBase, "POST", "Attachment/SaveAttachments", &BackOffice::saveAttachment, nullptr, &attachmentRecord},
        {engineBase, "GET", "GetDataReport/LoadDataReport", &BackOffice::storedDocument},
        {odataBase, "POST", "FidelityCards", &BackOffice::createFidelityCard},
        {engineBase, "POST", "Fidelity/UpdateClientFidelity", &BackOffice::updateFidelityCustomer, nullptr, &fidelityEnrolment},
        // BackOfficeGlasses.cpp
        {odataBase, "GET", "ItemTemplates", &BackOffice::itemTemplates},
        {odataBase, "GET", "RemoveExistingRVSAction", &BackOffice::removeExistingRVSAction, "ActionId:guid"},
        // BackOfficeCatalogue.cpp
        {engineBase, "POST", "ProductsFilter/LoadProducts", &BackOffice::filteredProducts, nullptr, &productsFilterRequest},
        {odataBase, "GET", "WSProductInfo", &BackOffice::productInfo},
        {odataBase, "GET", "WSStylesView", &BackOffice::stylesView},
        // BackOfficeProductEditor.cpp
        {odataBase, "GET", "SizeClasses", &BackOffice::sizeClasses},
        {odataBase, "GET", "Sizes", &BackOffice::sizes},
        {odataBase, "GET", "Producers", &BackOffice::producers},
        {odataBase, "GET", "ProducerLines", &BackOffice::producerLines},
        {odataBase, "GET", "WSFramesProducerLinesView", &BackOffice::producerLineTree},
        {odataBase, "GET", "WSLensProducerLinesView", &BackOffice::producerLineTree},
        {odataBase, "GET", "WSTreatmentsProducerLinesView", &BackOffice::producerLineTree},
        {odataBase, "GET", "ColorGroups", &BackOffice::colorGroups},
        {odataBase, "GET", "Colors", &BackOffice::colors},
        {odataBase, "GET", "Seasons", &BackOffice::seasons},
        {odataBase, "GET", "Materials", &BackOffice::materials},
        {odataBase, "GET", "ProductAttributes0", &BackOffice::productAttributes},
        {odataBase, "GET", "ProductAttributes1", &BackOffice::productAttributes},
        {odataBase, "GET", "ProductAttributes2", &BackOffice::productAttributes},
        {odataBase, "GET", "ProductAttributes3", &BackOffice::productAttributes},
        {odataBase, "GET", "ProductAttributes4", &BackOffice::productAttributes},
        {odataBase, "GET", "ProductAttributes5", &BackOffice::productAttributes},
        {odataBase, "GET", "ProductAttributes6", &BackOffice::productAttributes},
        {odataBase, "GET", "ProductAttributes7", &BackOffice::productAttributes},
        {odataBase, "GET", "ProductAttributes8", &BackOffice::productAttributes},
        {odataBase, "GET", "ProductAttributes9", &BackOffice::productAttributes},
        {odataBase, "GET", "Features", &BackOffice::features},
        {odataBase, "GET", "FeatureValues", &BackOffice::featureValues},
        {odataBase, "GET", "WSProductsGetFeaturesForProduct", &BackOffice::productFeatures, "ProductId:text"},
        {odataBase, "GET", "GetCustomResource", &BackOffice::customResource, "Name:text Category:text LanguageISOCode:text"},
        {odataBase, "GET", "GenerateBarcode", &BackOffice::generateBarcode, "BarcodeTypeId:int StyleId:int IsDefault:bool"},
        {engineBase, "POST", "CustomProduct", &BackOffice::saveCustomProduct, nullptr, &customProduct},
        // BackOfficeContacts.cpp
        {odataBase, "GET", "Contacts", &BackOffice::contacts},
        {odataBase, "POST", "Contacts", &BackOffice::createContact},
        {odataBase, "PATCH", "Contacts()", &BackOffice::updateContact},
        {odataBase, "GET", "Contacts()", &BackOffice::contactByKey},
        {odataBase, "GET", "SearchContactOnCentralDB", &BackOffice::searchHeadOffice, "storeId:int searchString:text"},
        {odataBase, "GET", "DownloadContactFromCentralDB", &BackOffice::copyFromHeadOfficeByCode, "StoreId:int FiscalCode:text"},
        {odataBase, "GET", "DownloadContactByContactId", &BackOffice::copyFromHeadOfficeById, "StoreId:int ContactId:guid"},
        {odataBase, "GET", "SearchContactDuplicates", &BackOffice::contactDuplicates,
         "storeId:int cashRegister:int searchOnCentralDB:bool contactId?:guid fiscalCode?:text vatCode?:text "
         "fidelityCard?:text email?:text mobile?:text countryId?:int isLegalPerson:bool"},
        {odataBase, "GET", "GetFiscalCode", &BackOffice::personFiscalCode,
         "FirstName:text LastName:text BirthCity:text Gender:text BirthDate:datetime"},
        {odataBase, "GET", "DecodeFiscalCode", &BackOffice::decodeFiscalCode, "FiscalCode:text"},
        {odataBase, "GET", "GetContactsNextProgressiveAndIncrement", &BackOffice::nextContactNumber, "StoreId:int"},
        {odataBase, "GET", "Countries", &BackOffice::countries},
        {odataBase, "GET", "Cities", &BackOffice::cities},
        {engineBase, "POST", "EmailRegistration/sendEmail", &BackOffice::registrationMail},
        // BackOfficeDocuments.cpp
        {odataBase, "GET", "Invoices", &BackOffice::receiptInvoices},
        {engineBase, "POST", "GetInvoice", &BackOffice::issueInvoice, nullptr, &invoiceRequest},
        {engineBase, "POST", "Email", &BackOffice::sendEmail, nullptr, &emailRequest},
        {engineBase, "POST", "ElectronicInvoice/Load", &BackOffice::electronicInvoices, nullptr, &electronicInvoiceRequest},
        {engineBase, "POST", "ElectronicInvoice/AddSender", &BackOffice::saveElectronicInvoiceSender, nullptr,
         &electronicInvoiceSender},
        {engineBase, "POST", "HealthInsurance/Load", &BackOffice::healthInsurance, nullptr, &healthInsuranceRequest},
        // BackOfficeClinical.cpp
        {odataBase, "GET", "ClinicalStatus", &BackOffice::clinicalStatuses},
        {odataBase, "POST", "ClinicalStatus", &BackOffice::createClinicalStatus},
        {odataBase, "PATCH", "ClinicalStatus()", &BackOffice::updateClinicalStatus},
        {odataBase, "GET", "ClinicalStatus()", &BackOffice::clinicalStatusByKey},
        {odataBase, "GET", "ClinicalParameters", &BackOffice::clinicalParameters},
        {odataBase, "GET", "Prescribers", &BackOffice::prescribers},
        {odataBase, "POST", "Prescribers", &BackOffice::createPrescriber},
        {engineBase, "POST", "Users/AddUserAndUserRole", &BackOffice::addUserAndUserRole},
        {engineBase, "POST", "GetClinicalStatusReport", &BackOffice::clinicalStatusReport},
        // BackOfficeReports.cpp
        {engineBase, "POST", "StoreDayCloses", &BackOffice::saveStoreDayClose, nullptr, &storeDayCloseRequest},
        {odataBase, "GET", "WSSalesView", &BackOffice::salesView},
        {odataBase, "GET", "WSFamilySalesView", &BackOffice::familySalesView},
        {odataBase, "GET", "WSCommissionsView", &BackOffice::commissionsView},
        // BackOfficeContainers.cpp
        {odataBase, "GET", "ProductContainers", &BackOffice::productContainers},
        {engineBase, "POST", "ProductContainer/SaveProductContainerAndDetails", &BackOffice::saveProductContainer, nullptr,
         &productContainerRecord},
        {engineBase, "DELETE", "ProductContainer/DeleteProductContainerAndDetails", &BackOffice::deleteProductContainer},
        {engineBase, "GET", "ProductContainer/GetProductContainerDetails", &BackOffice::productContainerDetails},
        {engineBase, "GET", "EntranceGoods/GetEntranceGoods", &BackOffice::entranceGoods},
        {engineBase, "GET", "EntranceGoods/GetEntranceGoodsAndDetails", &BackOffice::entranceGoodsAndDetails},
        {engineBase, "POST", "EntranceGoods/PostEntranceGoodsDetails", &BackOffice::postEntranceGoodsDetails},
        // BackOfficeCustomersTwo.cpp
        {odataBase, "GET", "ContactClusters", &BackOffice::contactClusters},
        {engineBase, "POST", "ContactCluster/SaveContactClusterDetails", &BackOffice::saveClusterLinks, nullptr,
         &clusterLinksRequest},
        {engineBase, "POST", "GetDataReport", &BackOffice::dataReport, nullptr, &dataReportRequest},
        {odataBase, "PATCH", "AuthorizationRequests()", &BackOffice::signAuthorizationRequest},
        {odataBase, "POST", "Prospects", &BackOffice::createProspect},
        {odataBase, "GET", "Prospects()", &BackOffice::prospectByKey},
        {odataBase, "GET", "Appointments", &BackOffice::appointments},
        {odataBase, "POST", "Appointments", &BackOffice::createAppointment},
        {odataBase, "PATCH", "Appointments()", &BackOffice::changeAppointment},
        {odataBase, "DELETE", "Appointments()", &BackOffice::changeAppointment},
    };
    for (const Route& route : routes) {
        // The first row that fits wins, so a second row with the same base, method and operation
        // would never be reached. Names are compared exactly, case included.
        if (route.base == base && method == route.method && operation == QLatin1String(route.operation))
            return &route;
    }
    return nullptr;
}

// Tells whether an id belongs to a user of the store, counting those added from the till during
// the run. An empty id is never a user, even if some record lacked its UserId.
bool BackOffice::isStoreUser(const QString& userId) const
{
    // A copy of the list: the added users are appended to it and not to the store's own.
    QJsonArray users = data_.users();
    for (const QJsonValue& added : addedUsers_)
        users.append(added);
    return !userId.isEmpty() && std::any_of(users.begin(), users.end(), [&userId](const QJsonValue& user) {
        return sameId(user.toObject().value(QLatin1String("UserId")), userId);
    });
}

// Looks for the number among the store's registers; a store that lists none has no valid register.
bool BackOffice::isCashRegister(qint64 cashRegister) const
{
    const QJsonArray registers = data_.cashRegisters();
    return std::any_of(registers.begin(), registers.end(),
                       [cashRegister](const QJsonValue& value) { return value.toInteger() == cashRegister; });
}

// The store a call names, or this store when it names none. The name is matched with its case: for
// an operation that declares its parameter as "storeId", this gives the store's own id.
qint64 BackOffice::storeIdOf(const Call& call) const
{
    return call.parameters.contains(QStringLiteral("StoreId")) ? call.parameters.value(QStringLiteral("StoreId")).whole
                                                              : data_.storeId();
}

// ---- The OData service ------------------------------------------------------------------------

FakeHttpServer::Reply BackOffice::version(const Call&)
{
    return value(QStringLiteral("4.2.0"));
}

// Checks a login and, if it holds, hands back in one answer the user, the store, its company and
// country, and the whole store setup. The route demands StoreId and CashRegister as well, but the
// answer does not depend on them: it describes the one store there is.
FakeHttpServer::Reply BackOffice::validateUser(const Call& call)
{
    const QString userName = call.parameterText(QStringLiteral("UserName"));
    const QString password = call.parameterText(QStringLiteral("Password"));
    const auto user = data_.user(userName);
    // Passwords compare exactly; a wrong one says no more than an unknown user.
    if (!user || user->value(QLatin1String("Password")).toString() != password) {
        // A failed login is a normal reply with a flag in it. It carries none of the store's or
        // user's members, so a client has to read IsUsernameOrPasswordInvalid before anything
        // else.
        return json({{QStringLiteral("Message"), QStringLiteral("Invalid username or password")},
                     {QStringLiteral("IsUsernameOrPasswordInvalid"), true},
                     {QStringLiteral("IsUsernameDisabled"), false}});
    }
    const QJsonObject store = data_.store();
    const QJsonObject company = data_.company();
    const QJsonObject country = data_.country();
    // Roles and permissions are renamed on the way out: the user's Permissions go out as
    // UserPermissionsString and its RoleCode as UserRolesString. The password is not among the
    // members sent.
    return json({
        {QStringLiteral("Message"), QStringLiteral("OK")},
        {QStringLiteral("StoreId"), store.value(QLatin1String("StoreId"))},
        {QStringLiteral("StoreCode"), store.value(QLatin1String("Code"))},
        {QStringLiteral("UserId"), user->value(QLatin1String("UserId"))},
        {QStringLiteral("UserCode"), user->value(QLatin1String("UserCode"))},
        {QStringLiteral("UserName"), user->value(QLatin1String("UserName"))},
        {QStringLiteral("IsUsernameOrPasswordInvalid"), false},
        {QStringLiteral("IsUsernameDisabled"), false},
        {QStringLiteral("IsAdministrative"), user->value(QLatin1String("IsAdministrative"))},
        {QStringLiteral("ChangePasswordOnFirstLogon"), false},
        {QStringLiteral("CurrencyId"), country.value(QLatin1String("CurrencyId"))},
        {QStringLiteral("UserPermissionsString"), user->value(QLatin1String("Permissions"))},
        {QStringLiteral("UserRolesString"), user->value(QLatin1String("RoleCode"))},
        {QStringLiteral("CountryId"), country.value(QLatin1String("CountryId"))},
        {QStringLiteral("CountryCode"), country.value(QLatin1String("CountryCode"))},
        {QStringLiteral("CompanyId"), company.value(QLatin1String("CompanyId"))},
        {QStringLiteral("CompanyCode"), company.value(QLatin1String("Code"))},
        {QStringLiteral("CompanyName"), company.value(QLatin1String("Name"))},
        {QStringLiteral("TwoLettersISOCultureCode"), country.value(QLatin1String("TwoLettersISOCultureCode"))},
        {QStringLiteral("StoreSetup_Result"), data_.setup()},
    });
}

// One back office holds one store, so another store's id is answered with 404. The register is
// demanded by the route but makes no difference to the setup.
FakeHttpServer::Reply BackOffice::storeSetup(const Call& call)
{
    if (storeIdOf(call) != data_.storeId())
        return json({{QStringLiteral("ResultCode"), 1}, {QStringLiteral("ResultMessage"), QStringLiteral("Store not found")}}, 404);
    return json(data_.setup());
}

FakeHttpServer::Reply BackOffice::stores(const Call& call)
{
    QJsonObject store = data_.store();
    // The company is placed inside the store's record, on a copy, so that the store as kept does
    // not gain the member.
    store.insert(QStringLiteral("Companies"), data_.company());
    return yield(call, {store});
}

// Lists users with their roles, all of them or the one asked for. It answers through list() and
// not yield(), so the rows go out as built here and $filter or $top has no effect on them.
FakeHttpServer::Reply BackOffice::usersAndRoles(const Call& call)
{
    // Username may be left out; the text is then empty, and an empty text means every user.
    const QString wanted = call.parameterText(QStringLiteral("Username"));
    QJsonArray roles;
    QJsonArray users = data_.users();
    // The users added from the till are users like the others.
    for (const QJsonValue& added : std::as_const(addedUsers_))
        users.append(added);
    for (const QJsonValue& value : std::as_const(users)) {
        const QJsonObject user = value.toObject();
        // User names are compared without regard to case, so "ANNA" finds "anna".
        if (!wanted.isEmpty() && user.value(QLatin1String("UserName")).toString().compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        // Never the password.
        roles.append(QJsonObject{{QStringLiteral("UserId"), user.value(QLatin1String("UserId"))},
                                 {QStringLiteral("UserName"), user.value(QLatin1String("UserName"))},
                                 {QStringLiteral("RoleId"), user.value(QLatin1String("RoleId"))},
                                 {QStringLiteral("RoleName"), user.value(QLatin1String("RoleName"))},
                                 {QStringLiteral("RoleCode"), user.value(QLatin1String("RoleCode"))},
                                 {QStringLiteral("PermissionsName"), user.value(QLatin1String("Permissions"))}});
    }
    return list(QStringLiteral("WSGetUserAndRole"), roles);
}

FakeHttpServer::Reply BackOffice::companies(const Call& call)
{
    // The store's own company, then its suppliers (the companies of type SUP).
    QJsonArray companies{data_.company()};
    for (const QJsonValue& supplier : suppliers())
        companies.append(supplier);
    return yield(call, companies);
}

FakeHttpServer::Reply BackOffice::paymentTypes(const Call& call)
{
    return yield(call, data_.paymentTypes());
}

FakeHttpServer::Reply BackOffice::vats(const Call& call)
{
    QJsonArray vats;
    for (const QJsonValue& value : data_.vats()) {
        const QJsonObject vat = value.toObject();
        // Only these three members go out here. The whole record of each rate is given by
        // countryVats().
        vats.append(QJsonObject{{QStringLiteral("VatId"), vat.value(QLatin1String("VatId"))},
                                {QStringLiteral("Code"), vat.value(QLatin1String("Code"))},
                                {QStringLiteral("Name"), vat.value(QLatin1String("Name"))}});
    }
    return yield(call, vats);
}

FakeHttpServer::Reply BackOffice::countryVats(const Call& call)
{
    QJsonArray vats;
    for (const QJsonValue& value : data_.vats()) {
        QJsonObject vat = value.toObject();
        // The store knows one country, so each rate is listed once, under that country, and is
        // marked as visible at the till.
        vat.insert(QStringLiteral("CountryId"), data_.country().value(QLatin1String("CountryId")));
        vat.insert(QStringLiteral("IsPosVisible"), true);
        vats.append(vat);
    }
    return yield(call, vats);
}

// Gives the families without the Subfamilies list that each holds in the store; subfamilies()
// gives those as a set of their own.
FakeHttpServer::Reply BackOffice::families(const Call& call)
{
    QJsonArray families;
    for (const QJsonValue& value : data_.families()) {
        const QJsonObject family = value.toObject();
        // Frames and sunglasses are sized by caliber (size class 1), the rest in one size (2).
        const QString code = family.value(QLatin1String("Code")).toString();
        families.append(QJsonObject{{QStringLiteral("ProductFamilyId"), family.value(QLatin1String("ProductFamilyId"))},
                                    {QStringLiteral("Code"), code},
                                    {QStringLiteral("Name"), family.value(QLatin1String("Name"))},
                                    {QStringLiteral("VatId"), family.value(QLatin1String("VatId"))},
                                    {QStringLiteral("SizeClassId"), sizeClassOfFamily(code).value(QLatin1String("SizeClassId"))}});
    }
    return yield(call, families);
}

// Flattens the subfamilies nested in each family into one list. Every row repeats its family's id,
// which is the only link back to the parent. A family without subfamilies adds no row.
FakeHttpServer::Reply BackOffice::subfamilies(const Call& call)
{
    QJsonArray subfamilies;
    for (const QJsonValue& value : data_.families()) {
        const QJsonObject family = value.toObject();
        const qint64 id = family.value(QLatin1String("ProductFamilyId")).toInteger();
        for (const QJsonValue& sub : family.value(QLatin1String("Subfamilies")).toArray()) {
            subfamilies.append(QJsonObject{{QStringLiteral("ProductSubfamilyId"), sub.toObject().value(QLatin1String("Id"))},
                                           {QStringLiteral("ProductFamilyId"), id},
                                           {QStringLiteral("Code"), sub.toObject().value(QLatin1String("Code"))},
                                           {QStringLiteral("Name"), sub.toObject().value(QLatin1String("Name"))}});
        }
    }
    return yield(call, subfamilies);
}

FakeHttpServer::Reply BackOffice::barcodeInfo(const Call& call)
{
    // Every barcode of the store: each product's own and its other styles', each with the
    // product as that style.
    QJsonArray barcodes;
    for (const QJsonValue& value : data_.products()) {
        const QJsonObject product = value.toObject();
        for (const QJsonValue& style : data_.stylesOf(product.value(QLatin1String("ProductId")).toString())) {
            const QString barcode = style.toObject().value(QLatin1String("Barcode")).toString();
            // A style without a barcode is passed over before the lookup, and one whose barcode
            // finds no product is left out. Each row is the product as found by that barcode, so a
            // product with three coded styles gives three rows.
            if (const auto styled = barcode.isEmpty() ? std::nullopt : data_.productByBarcode(barcode))
                barcodes.append(*styled);
        }
    }
    // The picture is left to the completing function and is not put into the rows here, so the
    // list itself stays light.
    return yield(call, barcodes, [this](const QJsonObject& row) { return withPicture(row); });
}

FakeHttpServer::Reply BackOffice::productsView(const Call& call)
{
    QJsonArray products;
    for (const QJsonValue& value : data_.products()) {
        const QJsonObject product = value.toObject();
        QJsonObject view = product;
        // The view has its own names for the barcode and the VAT rate. They are added beside the
        // originals, so a query may name either.
        view.insert(QStringLiteral("DefaultBarcode"), product.value(QLatin1String("Barcode")));
        view.insert(QStringLiteral("CountryVatId"), product.value(QLatin1String("VatId")));
        // A result of 0 or less means no line is known. The member is then left out, not sent as
        // 0, which would read as the id of a line.
        if (const qint64 line = producerLineOf(product); line > 0)
            view.insert(QStringLiteral("ProducerLineId"), line);
        products.append(view);
    }
    // Pictures only when asked for, and only for the rows of the answer.
    if (!call.query.value(QStringLiteral("$select")).contains(QLatin1String("ImageIcon")))
        return yield(call, products);
    return yield(call, products, [this](const QJsonObject& row) { return withPicture(row); });
}

FakeHttpServer::Reply BackOffice::nextTransactionNumber(const Call& call)
{
    // A write: each request hands out the register's next number of the day, never one handed
    // out before (an answer lost on its way leaves its number unused), nor one a sale of the
    // day was filed under.
    const qint64 cashRegister = call.parameters.value(QStringLiteral("CashRegister")).whole;
    // The day comes from the system clock when the request arrives, not from the day the store was
    // built with.
    const QDate today = QDate::currentDate();
    const QString key = QString::number(cashRegister);
    // Holds the day and the last number for this register. If the day is not today's, the count
    // starts from 0 again, so the first number of a new day is 1 unless sales were already filed.
    const QJsonObject handedOut = transactionNumbers_.value(key).toObject();
    qint64 last = handedOut.value(QLatin1String("Day")).toString() == today.toString(Qt::ISODate)
        ? handedOut.value(QLatin1String("Number")).toInteger()
        : 0;
    // Sales filed today under a higher number push the count up. With 7 handed out last and a sale
    // filed under 9, the next number is 10. The day is taken from receiptOf(), so that a sale
    // counts for the day its receipt shows.
    for (const QJsonValue& value : std::as_const(sales_)) {
        const QJsonObject sale = value.toObject();
        const QJsonObject receipt = receiptOf(sale);
        if (sale.value(QLatin1String("CashRegister")).toInteger() == cashRegister
            && localTime(receipt.value(QLatin1String("Day")).toString()).date() == today)
            last = std::max(last, sale.value(QLatin1String("TransactionNumber")).toInteger());
    }
    ++last;
    // Replaces the register's entry as a whole. Day and number belong together: a new number with
    // an old day would be read as 0 at the next request.
    transactionNumbers_.insert(key, QJsonObject{{QStringLiteral("Day"), today.toString(Qt::ISODate)},
                                                {QStringLiteral("Number"), last}});
    return value(last);
}

// Hands out the next number of a named table. Each table has its own counter, made on first use,
// and the number is used up even if the answer is lost.
FakeHttpServer::Reply BackOffice::nextProgressive(const Call& call)
{
    const QString table = call.parameterText(QStringLiteral("TableName"));
    if (table.isEmpty())
        return badRequest(QStringLiteral("TableName is missing"));
    const qint64 next = ++progressives_[table];
    // ResultCode carries the number itself here, not an outcome, so a value other than 0 is not a
    // refusal as it is in the neighbouring replies.
    return json({{QStringLiteral("ResultCode"), next}, {QStringLiteral("ResultMessage"), QStringLiteral("OK")}});
}

// Makes the receipt record of a saved sale. It is worked out afresh at each read and not stored,
// so whatever it contains must follow from the sale and the store's data. nextTransactionNumber()
// relies on its Day, and allReceipts() adds what receipts of past days and of this run have in
// common.
QJsonObject BackOffice::receiptOf(const QJsonObject& sale) const
{
    const QString id = sale.value(QLatin1String("TransactionId")).toString();
    // The till's time of the sale ("yyyyMMddHHmmss", sent outside Italy), else when it was saved.
    QDateTime time = QDateTime::fromString(sale.value(QLatin1String("TransactionTime")).toString(), QStringLiteral("yyyyMMddHHmmss"));
    // A sale sent without the till's time, or with one that does not parse, takes the time
    // saveShoppingCart() noted in SavedAt.
    if (!time.isValid())
        time = localTime(sale.value(QLatin1String("SavedAt")).toString());
    double total = 0;
    double discount = 0;
    // The cart's discount is spread over the rows, and each row's share is taken from its net
    // value here. A row of 100 with a share of 10 and a row discount of 5 adds 90 to the total and
    // 15 to the discount. The row discount is not subtracted again. A member that is missing or no
    // number counts as 0.
    for (const QJsonValue& value : sale.value(QLatin1String("Items")).toArray()) {
        const QJsonObject item = value.toObject();
        const double distributed = numberOf(item.value(QLatin1String("DistributedDiscount"))).value_or(0);
        total += numberOf(item.value(QLatin1String("NetRowValueVatIncluded"))).value_or(0) - distributed;
        discount += numberOf(item.value(QLatin1String("RowDiscountValue"))).value_or(0) + distributed;
    }
    // An advance is filed at the money it took; a sale without rows at the gift cards it sold.
    if (isAdvance(sale))
        total = double(advanceCents(sale)) / 100.0;
    else if (sale.value(QLatin1String("Items")).toArray().isEmpty())
        total = double(saleValueCents(sale)) / 100.0;
    // Gathered by id once, so that each payment below finds its type without searching the list.
    // An id that is not there gives an empty object.
    QHash<qint64, QJsonObject> paymentTypes;
    for (const QJsonValue& type : data_.paymentTypes())
        paymentTypes.insert(type.toObject().value(QLatin1String("PosPaymentTypeId")).toInteger(), type.toObject());
    QJsonArray payments;
    int n = 0;
    // The payment's id is a version 5 UUID made from the receipt's id and the payment's place,
    // counted from 1. The same sale thus gives the same ids at every read, though none is stored.
    // Changing the order of the payments would change them.
    for (const QJsonValue& value : sale.value(QLatin1String("Payments")).toArray()) {
        const QJsonObject payment = value.toObject();
        const qint64 type = payment.value(QLatin1String("PaymentTypeId")).toInteger();
        payments.append(QJsonObject{
            {QStringLiteral("ReceiptPaymentId"),
             QUuid::createUuidV5(QUuid::fromString(id), QString::number(++n)).toString(QUuid::WithoutBraces)},
            {QStringLiteral("ReceiptId"), id},
            {QStringLiteral("PosPaymentTypeId"), type},
            {QStringLiteral("Amount"), numberOf(payment.value(QLatin1String("Amount"))).value_or(0)},
            {QStringLiteral("PosPaymentTypes"), paymentTypes.value(type)},
        });
    }
    // Day is the midnight of the sale's date and CreateTime its full time, so a query can ask for
    // a whole day by equality. A ReceiptType sent with the sale wins; only without one is it
    // chosen as "F" for an advance and "E" otherwise.
    QJsonObject receipt{
        {QStringLiteral("ReceiptId"), id},
        {QStringLiteral("StoreId"), sale.value(QLatin1String("StoreId"))},
        {QStringLiteral("CashRegister"), sale.value(QLatin1String("CashRegister"))},
        {QStringLiteral("Day"), StoreData::timeText(QDateTime(time.date(), QTime(0, 0)))},
        {QStringLiteral("CreateTime"), StoreData::timeText(time)},
        // The register's running number, as on the receipt ("#12/C1"); the fiscal printer's own
        // number is kept apart.
        {QStringLiteral("ReceiptNumber"), sale.value(QLatin1String("TransactionNumber"))},
        {QStringLiteral("ReceiptFiscalNumber"), sale.value(QLatin1String("ReceiptFiscalNumber"))},
        // The total as the service keeps it, unsigned: a refund's sign is apart.
        {QStringLiteral("TotalAmount"), cents(std::abs(total))},
        {QStringLiteral("DiscountValue"), cents(discount)},
        {QStringLiteral("FiscalCode"), sale.value(QLatin1String("ClientFiscalCode"))},
        {QStringLiteral("TransactionSign"), sale.value(QLatin1String("TransactionSign"))},
        {QStringLiteral("ReceiptPayments"), payments},
        // A sale of goods is kept as an economic receipt unless the app says it is a financial
        // one; an advance is a financial one.
        {QStringLiteral("ReceiptType"), !sale.value(QLatin1String("ReceiptType")).toString().isEmpty()
                                            ? sale.value(QLatin1String("ReceiptType")).toString()
                                            : isAdvance(sale) ? QStringLiteral("F") : QStringLiteral("E")},
        {QStringLiteral("ReceiptLines"), sale.value(QLatin1String("ReceiptLines"))},
        {QStringLiteral("ZReportNumber"), sale.value(QLatin1String("ZReportNumber"))},
        {QStringLiteral("FiscalPrinterSN"), sale.value(QLatin1String("FiscalPrinterSN"))},
        {QStringLiteral("HasLotteryCode"), sale.value(QLatin1String("HasLotteryCode")).toBool()},
        {QStringLiteral("TransactionNumber"), sale.value(QLatin1String("TransactionNumber"))},
    };
    // Added only if the sale names an order. Other receipts have no such member at all, which is
    // different from an empty one.
    if (sale.contains(QLatin1String("OrderId")))
        receipt.insert(QStringLiteral("OrderId"), sale.value(QLatin1String("OrderId")));
    const QString contactId = sale.value(QLatin1String("ContactId")).toString();
    // The id is kept even when the store does not know the customer; only the joined record under
    // Contacts2 is then absent.
    if (!contactId.isEmpty()) {
        receipt.insert(QStringLiteral("ContactId"), contactId);
        if (const auto customer = data_.customerById(contactId))
            receipt.insert(QStringLiteral("Contacts2"), *customer);
    }
    return receipt;
}

// The receipts of past days followed by those of the sales saved here, brought to one form.
// receipts() and receiptPayments() both start from this list, so a payment shows the same ids and
// type in either view.
QJsonArray BackOffice::allReceipts() const
{
    QJsonArray receipts = data_.pastReceipts();
    for (const QJsonValue& sale : sales_)
        receipts.append(receiptOf(sale.toObject()));
    QHash<qint64, QJsonObject> paymentTypes;
    for (const QJsonValue& type : data_.paymentTypes())
        paymentTypes.insert(type.toObject().value(QLatin1String("PosPaymentTypeId")).toInteger(), type.toObject());
    for (qsizetype i = 0; i < receipts.size(); ++i) {
        // Elements of a QJsonArray are read as copies. The changes below are made on the copy and
        // take effect only when it is written back at the end of the loop.
        QJsonObject receipt = receipts.at(i).toObject();
        // A receipt invoiced carries its invoice's number (BackOfficeDocuments.cpp).
        const QString id = receipt.value(QLatin1String("ReceiptId")).toString().toUpper();
        // The lookup uses the id in capitals, because invoices_ is searched by that form. An id
        // used as it comes, in small letters, would not find its invoice.
        if (invoices_.contains(id))
            receipt.insert(QStringLiteral("InvoiceNumber"), invoices_.value(id).value(QLatin1String("InvoiceNumber")));
        // The code its fiscal receipt printed under the lines: the store, the register, the day
        // and the number, as the till builds it.
        if (!receipt.contains(QLatin1String("ReceiptBarcode"))) {
            const QChar zero = QLatin1Char('0');
            const QDate day = localTime(receipt.value(QLatin1String("CreateTime")).toString()).date();
            // Store 12, register 1 and number 7 give "41", "0012", "01", six digits for the day,
            // "007" and "0", 18 characters in all. Padding only fills up and never cuts, so number
            // 1000 makes the code one character longer. A receipt that already has a code keeps
            // it.
            receipt.insert(QStringLiteral("ReceiptBarcode"),
                           QStringLiteral("41")
                               + QString::number(receipt.value(QLatin1String("StoreId")).toInteger()).rightJustified(4, zero)
                               + QString::number(receipt.value(QLatin1String("CashRegister")).toInteger()).rightJustified(2, zero)
                               + day.toString(QStringLiteral("yyMMdd"))
                               + QString::number(receipt.value(QLatin1String("ReceiptNumber")).toInteger()).rightJustified(3, zero)
                               + QStringLiteral("0"));
        }
        // Each payment with its type, for a query that expands it.
        QJsonArray payments = receipt.value(QLatin1String("ReceiptPayments")).toArray();
        // Receipts of past days get their payment types here; for this run's sales the same type
        // is simply set again.
        for (qsizetype n = 0; n < payments.size(); ++n) {
            QJsonObject payment = payments.at(n).toObject();
            payment.insert(QStringLiteral("PosPaymentTypes"),
                           paymentTypes.value(payment.value(QLatin1String("PosPaymentTypeId")).toInteger()));
            payments[n] = payment;
        }
        receipt.insert(QStringLiteral("ReceiptPayments"), payments);
        receipts[i] = receipt;
    }
    return receipts;
}

FakeHttpServer::Reply BackOffice::receipts(const Call& call)
{
    return yield(call, allReceipts(), [](QJsonObject receipt) {
        // The customer is turned into its form for reading only at this late point. A receipt
        // without a customer has no such member and is passed on unchanged.
        if (receipt.value(QLatin1String("Contacts2")).isObject())
            receipt.insert(QStringLiteral("Contacts2"), customerAsRead(receipt.value(QLatin1String("Contacts2")).toObject()));
        return receipt;
    });
}

FakeHttpServer::Reply BackOffice::receiptPayments(const Call& call)
{
    QJsonArray payments;
    // Takes the payments out of the receipts and does not keep a list of its own, so a sale saved
    // a moment ago is in this view at once.
    for (const QJsonValue& value : allReceipts()) {
        for (const QJsonValue& payment : value.toObject().value(QLatin1String("ReceiptPayments")).toArray())
            payments.append(payment);
    }
    return yield(call, payments);
}

FakeHttpServer::Reply BackOffice::discountCauses(const Call& call)
{
    QJsonArray causes;
    // The causes the till offers, and one the chain no longer uses.
    static const char* const names[] = {"Cliente abituale", "Convenzione aziendale", "Difetto estetico", "Omaggio",
                                        "Saldi di fine stagione"};
    // Gives ids 1 to 5 with the codes SC1 to SC5. The last is marked as not enabled, so a client
    // that does not filter on IsEnabled shows one cause too many. The bound must follow the number
    // of names above.
    for (int i = 0; i < 5; ++i) {
        causes.append(QJsonObject{{QStringLiteral("DiscountCauseId"), i + 1},
                                  {QStringLiteral("Code"), QStringLiteral("SC%1").arg(i + 1)},
                                  {QStringLiteral("Name"), QLatin1String(names[i])},
                                  {QStringLiteral("IsEnabled"), i < 4},
                                  // Written as text, as the app's record reads it; compared as
                                  // the whole number the app's filter gives.
                                  {QStringLiteral("CountryId"),
                                   QString::number(data_.country().value(QLatin1String("CountryId")).toInteger())}});
    }
    return yield(call, causes);
}

FakeHttpServer::Reply BackOffice::voucherGenerators(const Call& call)
{
    // This view names the category and the voucher type by their codes; a voucher's generator
    // gives their numbers.
    static const QStringList categories{QStringLiteral("VDV"), QStringLiteral("VDP"), QStringLiteral("VPV"),
                                        QStringLiteral("GFT"), QStringLiteral("TRG")};
    // Both lists are indexed by the number in the generator, so their order is fixed: category 3
    // is "GFT", the one IsGiftCard tests for. A number beyond the end gives an empty text and no
    // error; a missing one reads as 0 and gives the first code.
    static const QStringList voucherTypes{QStringLiteral("ECN"), QStringLiteral("FIN"), QStringLiteral("DSC")};
    QJsonArray generators;
    for (const QJsonValue& value : data_.voucherGenerators()) {
        const QJsonObject generator = value.toObject();
        generators.append(QJsonObject{
            {QStringLiteral("VoucherGeneratorId"), generator.value(QLatin1String("VoucherGeneratorId"))},
            {QStringLiteral("Code"), generator.value(QLatin1String("VoucherGeneratorCode"))},
            {QStringLiteral("Name"), generator.value(QLatin1String("VoucherGeneratorName"))},
            {QStringLiteral("VoucherType"), voucherTypes.value(generator.value(QLatin1String("VoucherType")).toInt())},
            {QStringLiteral("IsGiftCard"), generator.value(QLatin1String("Category")).toInt() == 3},
            {QStringLiteral("CategoryCode"), categories.value(generator.value(QLatin1String("Category")).toInt())},
            {QStringLiteral("ValidityDays"), generator.value(QLatin1String("ValidityDays"))},
            {QStringLiteral("MinValue"), generator.value(QLatin1String("MinValue"))},
            {QStringLiteral("MaxValue"), generator.value(QLatin1String("MaxValue"))},
            {QStringLiteral("Cumulative"), generator.value(QLatin1String("Cumulative"))},
            {QStringLiteral("IsRefundable"), generator.value(QLatin1String("IsRefundable"))},
            {QStringLiteral("IsPOSVisible"), true},
            {QStringLiteral("PosPaymentTypeId"), generator.value(QLatin1String("PosPaymentTypeId"))},
            {QStringLiteral("Prefix"), generator.value(QLatin1String("VoucherGeneratorCode"))},
            // "OP": the operator types the code of an existing card; "AU": the store makes one.
            {QStringLiteral("CodeAssignmentMode"), generator.value(QLatin1String("CodeAssignmentMode"))},
        });
    }
    return yield(call, generators);
}

// ---- The promotions engine --------------------------------------------------------------------

FakeHttpServer::Reply BackOffice::decodeBarcode(const Call& call)
{
    if (!call.bodyIsObject)
        return badRequest(QStringLiteral("the body is not a JSON object"));
    // The code is tried as a product's barcode, a product's code, a voucher, a loyalty card and
    // last a customer's external code. The first hit answers, so a text that is both a product and
    // a voucher is read as the product.
    const QString code = call.body.value(QLatin1String("Barcode")).toString().trimmed();
    // The type tells the client how to read ResultObject: 1 is a product, 2 a voucher, 3 a
    // customer and 4 a card with its customer.
    const auto result = [](int type, const QJsonObject& object) {
        // The decoder and the voucher service give their result codes as text.
        return json({{QStringLiteral("ResultType"), type},
                     {QStringLiteral("ResultCode"), QStringLiteral("0")},
                     {QStringLiteral("ResultMessage"), QStringLiteral("OK")},
                     {QStringLiteral("ResultObject"), object}});
    };
    if (const auto product = data_.productByBarcode(code))
        return result(1, amountsAsText(withPicture(*product), productAmounts).toObject());
    if (const auto product = data_.productByCode(code))
        return result(1, amountsAsText(withPicture(*product), productAmounts).toObject());
    if (const auto voucher = data_.voucher(code))
        return result(2, *voucher);
    if (const auto customer = data_.customerByCard(code)) {
        // The card's object carries its customer: the card's keys over the customer's.
        QJsonObject card = *customer;
        // Where customer and card have a member of the same name, the card's value replaces the
        // customer's, since it is inserted second.
        const QJsonObject cardKeys = customer->value(QLatin1String("FidelityCards")).toObject();
        for (auto it = cardKeys.begin(); it != cardKeys.end(); ++it)
            card.insert(it.key(), it.value());
        return result(4, card);
    }
    // The last attempt walks all customers and ignores case, unlike the lookups above, which are
    // left to the store's data.
    for (const QJsonValue& value : data_.customers()) {
        const QJsonObject customer = value.toObject();
        if (customer.value(QLatin1String("ExternalCode")).toString().compare(code, Qt::CaseInsensitive) == 0)
            return result(3, customer);
    }
    // An unknown code is an ordinary reply with type 0 and code "1", and carries no ResultObject.
    return json({{QStringLiteral("ResultType"), 0},
                 {QStringLiteral("ResultCode"), QStringLiteral("1")},
                 {QStringLiteral("ResultMessage"), QStringLiteral("Codice non trovato")}});
}

FakeHttpServer::Reply BackOffice::shoppingCart(const Call& call)
{
    if (!call.bodyIsObject)
        return badRequest(QStringLiteral("the body is not a JSON object"));
    // Prices the cart as sent and files no sale; that happens only when the till sends the
    // finished sale to SaveShoppingCart.
    return json(priceCart(call.body, data_));
}

FakeHttpServer::Reply BackOffice::saveShoppingCart(const Call& call)
{
    // Items must be there as a list, but the list may be empty: a sale of gift cards alone has no
    // rows, and receiptOf() values it by other means.
    if (!call.bodyIsObject || !call.body.value(QLatin1String("Items")).isArray())
        return json({{QStringLiteral("ResultCode"), 1},
                     {QStringLiteral("ResultMessage"), QStringLiteral("The sale has no rows")}},
                    400);
    QJsonObject sale = call.body;
    // Checked whole before anything of it is carried out (BackOfficeSales.cpp).
    if (const QString fault = saleFault(sale); !fault.isEmpty())
        return json({{QStringLiteral("ResultCode"), 1}, {QStringLiteral("ResultMessage"), fault}});
    // The loyalty points the sale redeems leave the card; those it earns are added.
    const qint64 usedPoints = sale.value(QLatin1String("UsedPoints")).toInteger();
    if (usedPoints > 0)
        data_.spendPoints(sale.value(QLatin1String("FidelityCardId")).toString(), usedPoints);
    // The sign turns a refund's points around: a sign of -1 with a value of 2500 cents passes on
    // -2500. A sale without a sign counts as +1.
    creditPoints(sale, sale.value(QLatin1String("TransactionSign")).toInteger(1) * saleValueCents(sale));
    // The id is made here and not taken from the till. It becomes the ReceiptId, and the ids of
    // the receipt's payments are derived from it.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    sale.insert(QStringLiteral("TransactionId"), id);
    // Noted for every sale, but receiptOf() uses it only where the till's own time is missing or
    // unreadable.
    sale.insert(QStringLiteral("SavedAt"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    // Vouchers given as payment are used up.
    for (const QJsonValue& payment : sale.value(QLatin1String("Payments")).toArray()) {
        const QString code = payment.toObject().value(QLatin1String("VoucherCode")).toString();
        // Payments by other means carry no voucher code and are left alone.
        if (!code.isEmpty())
            data_.useVoucher(code);
    }
    // Vouchers of the cart: a sold one ("A" activate, "N" new) becomes active, any other is used.
    for (const QJsonValue& value : sale.value(QLatin1String("CartVouchers")).toArray()) {
        const QJsonObject voucher = value.toObject();
        const QString action = voucher.value(QLatin1String("VoucherAction")).toString();
        const QString code = voucher.value(QLatin1String("VoucherCode")).toString();
        // Only "A" and "N" activate. Any other action, an absent one included, counts as the
        // voucher being used.
        if (action == QLatin1String("A") || action == QLatin1String("N"))
            data_.activateVoucher(code);
        else
            data_.useVoucher(code);
    }
    // From here on the sale is part of the receipts, and its number counts in
    // nextTransactionNumber().
    sales_.append(sale);
    // The signal for the sale is not sent here: answer() sends it once the store has been kept, so
    // nobody hears of a sale that is then undone.
    filedNow_.append(sale);
    return json({{QStringLiteral("TransactionId"), id},
                 {QStringLiteral("TransactionNumber"), sale.value(QLatin1String("TransactionNumber"))},
                 {QStringLiteral("ResultCode"), 0},
                 {QStringLiteral("ResultMessage"), QStringLiteral("OK")},
                 {QStringLiteral("EffectVouchers"), QJsonArray{}}});
}

FakeHttpServer::Reply BackOffice::validateVoucher(const Call& call)
{
    const QString code = call.body.value(QLatin1String("VoucherCode")).toString();
    // Only looks the voucher up. Nothing is used or locked, and its status is not judged: a used
    // voucher is returned as found, with ResultCode "0", and the client has to read its status.
    const auto voucher = data_.voucher(code);
    if (!voucher)
        return json({{QStringLiteral("ResultCode"), QStringLiteral("1")}, {QStringLiteral("ResultMessage"), QStringLiteral("Buono non trovato")}});
    return json({{QStringLiteral("VoucherInfo"), *voucher},
                 {QStringLiteral("ResultCode"), QStringLiteral("0")},
                 {QStringLiteral("ResultMessage"), QStringLiteral("OK")}});
}

FakeHttpServer::Reply BackOffice::tryUseVoucher(const Call& call)
{
    // Accepts the parameter as voucherCode or VoucherCode; if both are given, the first spelling
    // wins.
    const QString code = unquoted(call.query.value(QStringLiteral("voucherCode"), call.query.value(QStringLiteral("VoucherCode"))));
    const auto voucher = data_.voucher(code);
    // An active voucher is redeemed, and used from then on: it is used once, a second try (of
    // this order or another) is not redeemed.
    const bool usable = voucher && voucher->value(QLatin1String("Status")).toInt() == 2;
    // Although this is a GET, it changes the store, so sending it again gives a different answer:
    // first redeemed, then not. An unknown code gives the same "not redeemed" as a used voucher.
    if (usable)
        data_.useVoucher(code);
    return json({{QStringLiteral("ShouldVoucherBeUnlocked"), false},
                 {QStringLiteral("IsVoucherUnlocked"), usable},
                 {QStringLiteral("IsVoucherRedeemed"), usable}});
}

FakeHttpServer::Reply BackOffice::cardInfo(const Call& call)
{
    const QString barcode = call.body.value(QLatin1String("Barcode")).toString();
    const auto customer = data_.customerByCard(barcode);
    if (!customer) {
        // This service reports a failure as an Error object, not by a ResultCode. A client tells
        // the two cases apart by whether Error or CardInfo is present.
        return json({{QStringLiteral("Error"), QJsonObject{{QStringLiteral("Code"), QStringLiteral("CARD_NOT_FOUND")},
                                                           {QStringLiteral("UserFriendlyMessage"), QStringLiteral("Carta non trovata")},
                                                           {QStringLiteral("SystemErrorMessage"), QStringLiteral("no card ") + barcode}}}});
    }
    const QJsonObject card = customer->value(QLatin1String("FidelityCards")).toObject();
    // The member is identified by the customer's ContactId, while the alias repeats the barcode as
    // it was sent.
    return json({{QStringLiteral("CardInfo"), card.value(QLatin1String("CardInfo"))},
                 {QStringLiteral("MemberInfo"), QJsonObject{{QStringLiteral("MembershipIdentifier"), customer->value(QLatin1String("ContactId"))},
                                                            {QStringLiteral("GeneratedMemberAlias"), barcode}}}});
}

FakeHttpServer::Reply BackOffice::redemptionRules(const Call&)
{
    QJsonArray rules;
    // The steps are fixed and the same for every card: 100 points are worth 5, 200 are worth 12
    // and 500 are worth 35. The card's balance is not looked at here.
    for (const auto& [points, euro] : {std::pair{100, 5}, std::pair{200, 12}, std::pair{500, 35}})
        rules.append(QJsonObject{{QStringLiteral("RequiredPoints"), points}, {QStringLiteral("RedemptionValue"), euro}});
    return json({{QStringLiteral("ResultCode"), 0}, {QStringLiteral("Rules"), rules}});
}

FakeHttpServer::Reply BackOffice::cardTypes(const Call&)
{
    return json({{QStringLiteral("FidelityCardTypes"), QJsonArray{data_.fidelityCardType()}}, {QStringLiteral("ResultCode"), 0}});
}

FakeHttpServer::Reply BackOffice::contactVouchers(const Call& call)
{
    // A customer's vouchers are the welcome vouchers it was given.
    const QString contactId = call.body.value(QLatin1String("ContactId")).toString();
    QJsonArray vouchers;
    // Read from the list of vouchers given, so a customer who was given none gets an empty list
    // and no error. The name is taken from the generator stored inside each voucher.
    for (const QJsonValue& value : std::as_const(welcomeVouchers_)) {
        const QJsonObject voucher = value.toObject();
        if (sameId(voucher.value(QLatin1String("ContactId")), contactId))
            vouchers.append(QJsonObject{{QStringLiteral("ContactId"), voucher.value(QLatin1String("ContactId"))},
                                        {QStringLiteral("VoucherCode"), voucher.value(QLatin1String("VoucherCode"))},
                                        {QStringLiteral("VoucherName"), voucher.value(QLatin1String("Generator")).toObject()
                                                                            .value(QLatin1String("VoucherGeneratorName"))}});
    }
    return json({{QStringLiteral("ContactVouchers"), vouchers}});
}

FakeHttpServer::Reply BackOffice::satispayPending(const Call&)
{
    // The list holds only payments still waiting, because accepting or cancelling one takes it
    // out.
    return json({{QStringLiteral("ResultCode"), 0},
                 {QStringLiteral("ResultMessage"), QStringLiteral("OK")},
                 {QStringLiteral("satispayPayments"), data_.satispayPayments()}});
}

namespace {
// Takes the waiting payment of that id out of `payments`; none when there was none.
std::optional<QJsonObject> takePayment(QJsonArray& payments, const QString& id)
{
    // The element is copied before it is removed, and the function returns straight after. The
    // index is therefore never used again on the shortened list.
    for (qsizetype i = 0; i < payments.size(); ++i) {
        const QJsonObject payment = payments.at(i).toObject();
        if (payment.value(QLatin1String("Id")).toString() == id) {
            payments.removeAt(i);
            return payment;
        }
    }
    return std::nullopt;
}

FakeHttpServer::Reply satispayOutcome(bool done)
{
    // A payment that was not found is told by ResultCode 1 in the body, with no error status
    // passed.
    return json({{QStringLiteral("ResultCode"), done ? 0 : 1},
                 {QStringLiteral("ResultMessage"), done ? QStringLiteral("OK") : QStringLiteral("Pagamento non trovato")}});
}
}

FakeHttpServer::Reply BackOffice::satispayAccept(const Call& call)
{
    // Moves the payment from the waiting list to the accepted one. Accepting the same id a second
    // time finds nothing and is answered with ResultCode 1, so a payment cannot be accepted twice.
    const auto accepted = takePayment(data_.satispayPayments(), call.query.value(QStringLiteral("id")));
    if (accepted)
        satispayAccepted_.append(*accepted);
    return satispayOutcome(accepted.has_value());
}

FakeHttpServer::Reply BackOffice::satispayCancel(const Call& call)
{
    // Takes the payment off the waiting list and keeps no record of it. One that was already
    // accepted is no longer there and cannot be cancelled this way.
    return satispayOutcome(takePayment(data_.satispayPayments(), call.query.value(QStringLiteral("id"))).has_value());
}

FakeHttpServer::Reply BackOffice::satispayVoid(const Call& call)
{
    // Looks only at whether an id was sent; neither the waiting nor the accepted list is read or
    // changed.
    return satispayOutcome(!call.query.value(QStringLiteral("id")).isEmpty());
}

// ---- The payment terminal ---------------------------------------------------------------------

FakeHttpServer::Reply BackOffice::exchangeAmount(const Call& call)
{
    const double amount = call.parameters.value(QStringLiteral("Amount")).number;
    // Amounts above 0 up to and including 100000 go through. This comes before the terminal's
    // planned fault is asked for, so an amount refused here does not touch it.
    if (!std::isfinite(amount) || amount <= 0 || amount > 100000) {
        return json({{QStringLiteral("IsTransactionOK"), false},
                     {QStringLiteral("TransactionMessage"), QStringLiteral("IMPORTO NON VALIDO")}});
    }
    // The terminal's own faults: a card refused, the terminal's protocol failing, a terminal
    // that hands on the card's whole number, or a charge whose answer is lost on its way back.
    const auto fault = faults_.takeDevice(Fault::paymentTerminal);
    // These two faults let the charge go on and change only what is sent back. Every other device
    // fault ends in the block below, before a number is given out or a charge recorded.
    const bool wholeNumber = fault && fault->kind == Fault::Kind::WholeCardNumber;
    const bool answerLost = fault && fault->kind == Fault::Kind::DropAfter;
    if (fault && !wholeNumber && !answerLost) {
        if (fault->kind == Fault::Kind::ProtocolError)
            return json({{QStringLiteral("IsTransactionOK"), false},
                         {QStringLiteral("TransactionMessage"), QStringLiteral("IAE_PROTOCOL_ERROR")}});
        return json({{QStringLiteral("IsTransactionOK"), false},
                     {QStringLiteral("TransactionMessage"), QStringLiteral("TRANSAZIONE RIFIUTATA")},
                     {QStringLiteral("Ticket"), QStringLiteral("CARTA ************4242\nTRANSAZIONE RIFIUTATA")}});
    }
    // Six digits with leading zeros, so a counter at 0 gives "000001". Refused charges return
    // earlier and leave no gap in the numbers.
    const QString number = QStringLiteral("%1").arg(++terminalStan_, 6, 10, QLatin1Char('0'));
    // The three texts go into one arg() call, which fills the places in a single pass. With
    // chained calls, a terminal id containing "%2" would be taken for a place itself.
    const QString ticket = QStringLiteral("TERMINALE %1\nACQUISTO\nCARTA ************4242\nIMPORTO EUR %2\nSTAN %3\n"
                                          "AUTORIZZAZIONE CONCESSA")
                               .arg(call.parameterText(QStringLiteral("TerminalId")),
                                    QString::number(cents(amount), 'f', 2), number);
    // Recorded in whole cents, 12.34 as 1234, and before the answer is sent or lost. A charge
    // whose answer never arrives is therefore still in the list.
    terminalCharges_.append(QJsonObject{{QStringLiteral("STAN"), number},
                                        {QStringLiteral("Amount"), qint64(std::llround(amount * 100))},
                                        {QStringLiteral("TerminalId"), call.parameterText(QStringLiteral("TerminalId"))}});
    // The money counts as taken while the client hears nothing. If it simply tries again, a second
    // charge with a new number is recorded.
    if (answerLost)
        return Reply::closeWithoutAnswer();
    // The card's number goes out masked except under the WholeCardNumber fault, when all sixteen
    // digits are sent. The ticket shows the masked form in both cases.
    return json({{QStringLiteral("odata.metadata"),
                  QStringLiteral("/Ostrela/v4/paymentterminalodata/dataservice.svc/$metadata#PTTransactionResult")},
                 {QStringLiteral("IsTransactionOK"), true},
                 {QStringLiteral("TransactionMessage"), QStringLiteral("PAGAMENTO ESEGUITO")},
                 {QStringLiteral("STAN"), number},
                 {QStringLiteral("PAN"), wholeNumber ? QStringLiteral("4242424242424242") : QStringLiteral("************4242")},
                 {QStringLiteral("Ticket"), ticket},
                 {QStringLiteral("CardType"), QStringLiteral("VISA")}});
}

}
