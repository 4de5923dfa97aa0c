/*
 * Talks SOAP to the lens supplier in two chained requests: login posts the credentials and keeps
 * the session identifier from the reply, then getTrackAndTraceList posts that identifier and turns
 * the reply into orders. Both go through postEnvelope, which checks the address, sets the
 * certificate pin and shows the progress display. Credentials and identifier live in one session
 * object shared by the whole process until reset clears it. The chain stops without calling the
 * completion when the address is refused or a reply has no body.
 */
#include "optical/workorders/LensSupplierService.h"

#include "backoffice/ProgressOverlay.h"
#include "backoffice/SettingsController.h"
#include "platform/HttpClient.h"
#include "platform/Localization.h"
#include "platform/XmlText.h"
#include "records/StoreSetupRecords.h"
#include "ui/ActivityView.h"

#include <QLoggingCategory>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

Q_LOGGING_CATEGORY(lcLensSupplier, "brevan.lenssupplier")

struct SupplierCredentials
{
    QString securityKey;
    QString customerNumber;
    QString loginName;
    QString loginPassword;
};

struct SupplierSession
{
    // Taken from the store setup at their first use, then kept for the run.
    std::optional<SupplierCredentials> credentials;
    // Empty until a login reply brings one; a later reply without an identifier leaves the earlier
    // one here.
    QString sessionIdent;
};

SupplierSession& supplierSession()
{
    static SupplierSession session;
    return session;
}

// The reference points into the shared session or to a static empty set. A reset destroys the kept
// credentials, so use the result at once and do not hold it across a callback.
const SupplierCredentials& supplierCredentials()
{
    SupplierSession& session = supplierSession();
    if (!session.credentials) {
        // Asked only while nothing is kept, so a changed store setup takes effect after the next
        // reset. A customer number alone does not count as credentials.
        const auto setup = SettingsController::shared().storeSetupSettings();
        // Before the store setup came, or after a logout took its secrets, nothing is kept:
        // the first use after the next login takes them.
        if (!setup || (setup->securityKey.isEmpty() && setup->loginName.isEmpty() && setup->loginPassword.isEmpty())) {
            static const SupplierCredentials none;
            return none;
        }
        session.credentials = SupplierCredentials{setup->securityKey, setup->customerNumber, setup->loginName,
                                                  setup->loginPassword};
        // Kept for the session of the user who logged in: the logout takes them and the
        // supplier's session with the user's other secrets.
        SettingsController::forgetAtLogout(QStringLiteral("lens supplier"), [] { LoginRequest::reset(); });
    }
    return *session.credentials;
}

// Leaves Envelope and Body open; envelopeTail closes them, so each request must put its complete
// operation element between the two.
const QString envelopeHead = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:ns1=\"urn:SilentOrder\">\n"
    "<env:Body>\n");
const QString envelopeTail = QStringLiteral("</env:Body>\n</env:Envelope>");

QString supplierElement(const char* name, const QString& value)
{
    // Both arguments go into one arg call, which substitutes in a single pass: a password
    // containing "%1" stays as typed, where chained calls would replace it. The name is written
    // unescaped and must be a valid element name.
    return QStringLiteral("<%1>%2</%1>\n").arg(QLatin1String(name), xmltext::escaped(value));
}

// Moves the reader to the element at `path` (qualified names, as the service writes them) from
// the document's root. False when the document has no such element, carries a DTD or does not read.
bool descendTo(QXmlStreamReader& reader, const QStringList& path)
{
    // Counts the path steps matched so far. For A, B, C, the root A gives 1, an unrelated sibling
    // is skipped whole, B gives 2, and C ends the search with the reader on C's start tag, where
    // the callers go on reading.
    qsizetype depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
        case QXmlStreamReader::Invalid:
            return false;
        case QXmlStreamReader::StartElement:
            // The prefix is compared as text, so the same namespace under another prefix does not
            // match. The first match at each level is final; a later sibling of the same name is
            // not tried.
            if (reader.qualifiedName() == path.at(depth)) {
                if (++depth == path.size())
                    return true;
            } else {
                // Skipping consumes the element's end tag as well, so an EndElement seen by this
                // loop belongs to a parent already matched.
                reader.skipCurrentElement();
            }
            break;
        case QXmlStreamReader::EndElement:
            // The parent closed without the next step of the path.
            return false;
        default:
            break;
        }
    }
    return false;
}

// The rest of the document reads too.
bool readsToEnd(QXmlStreamReader& reader)
{
    // atEnd() also turns true on an error, so damaged or cut-off XML ends the loop and hasError()
    // below tells it from a proper end.
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return false;
    }
    return !reader.hasError();
}

// The service's endpoint; none (and nothing is sent) unless the address is an HTTPS one.
std::optional<QUrl> supplierEndpoint()
{
    const QString address = SettingsController::shared().text(LoginRequest::addressKey).value_or(QString()).trimmed();
    const QUrl base(address, QUrl::StrictMode);
    // A query or fragment is refused because the path and query are completed below; user
    // information in the address is refused as well.
    if (address.isEmpty() || !base.isValid() || base.scheme() != QLatin1String("https") || base.host().isEmpty()
        || !base.userInfo().isEmpty() || base.hasQuery() || base.hasFragment()) {
        qCWarning(lcLensSupplier) << "The setting" << LoginRequest::addressKey
                                  << "is not an HTTPS address: the lens supplier is not asked";
        return std::nullopt;
    }
    // Trailing slashes go so that the join has exactly one: "/api/" becomes "/api/soap/order/v2",
    // and "/" becomes "/soap/order/v2".
    QString path = base.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    QUrl endpoint = base;
    endpoint.setPath(path + QStringLiteral("/soap/order/v2"));
    endpoint.setQuery(QStringLiteral("wsdl"));
    return endpoint;
}

// Runs before each request, so a changed setting counts from the next one. The client is shared,
// so an empty setting has to remove a pin set earlier.
void pinSupplierCertificate(HttpClient& client, const QUrl& endpoint)
{
    const QString host = endpoint.host();
    const QString fingerprint = SettingsController::shared().text(LoginRequest::certificateKey).value_or(QString());
    if (fingerprint.trimmed().isEmpty()) {
        client.unpinCertificate(host);
        return;
    }
    if (!client.pinCertificate(host, fingerprint)) {
        // An unreadable fingerprint must not leave an earlier pin for this host in force.
        client.unpinCertificate(host);
        qCWarning(lcLensSupplier) << "The setting" << LoginRequest::certificateKey
                                  << "is not a SHA-256 fingerprint: only certificates that verify are accepted";
    }
}

// Posts an envelope; `handle` gets the reply's body, and runs only when one came.
void postEnvelope(const QString& envelope, std::function<void(const QByteArray&)> handle)
{
    // Without an endpoint nothing has been shown yet, so there is no progress display to take
    // down.
    const std::optional<QUrl> endpoint = supplierEndpoint();
    if (!endpoint)
        return;
    HttpClient& client = HttpClient::shared();
    pinSupplierCertificate(client, *endpoint);
    HttpRequest request;
    request.method = QByteArrayLiteral("POST");
    request.url = endpoint->toEncoded();
    request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/soap+xml"));
    request.body = envelope.toUtf8();
    // The display and the indicator are started once per request and ended first thing in the
    // callback, before the reply is judged, so a failed request ends them too.
    ActivityView::show(localized(QStringLiteral("Loading")) + QStringLiteral("..."));
    NetworkActivityIndicator::begin();
    client.send(request, [handle = std::move(handle)](const HttpResponse& response) {
        NetworkActivityIndicator::end();
        ActivityView::hide();
        // Only the body counts: a request that failed has none.
        if (!response.arrived() || response.body.isEmpty()) {
            qCInfo(lcLensSupplier).noquote() << "The lens supplier did not answer:" << response.error;
            return;
        }
        // The body can still be something else, such as a SOAP fault; the readers then miss their
        // path and return nothing.
        handle(response.body);
    });
}

}

QString LoginRequest::loginEnvelope()
{
    const SupplierCredentials& credentials = supplierCredentials();
    return envelopeHead + QStringLiteral("<ns1:login>\n") + supplierElement("secKey", credentials.securityKey)
           + QStringLiteral("<countryCode>it</countryCode>\n") + supplierElement("customerNumber", credentials.customerNumber)
           + supplierElement("loginName", credentials.loginName) + supplierElement("loginPassword", credentials.loginPassword)
           + QStringLiteral("</ns1:login>\n") + envelopeTail;
}

// Reads the kept identifier at the moment of building, so a login reply must be stored before this
// is called. With none kept, the element goes out empty.
QString LoginRequest::trackAndTraceEnvelope()
{
    const SupplierCredentials& credentials = supplierCredentials();
    return envelopeHead + QStringLiteral("<ns1:getTrackAndTraceList>\n") + supplierElement("secKey", credentials.securityKey)
           + supplierElement("sessionIdent", supplierSession().sessionIdent) + QStringLiteral("<maxCount>0</maxCount>\n")
           + QStringLiteral("</ns1:getTrackAndTraceList>\n") + envelopeTail;
}

std::optional<QString> LoginRequest::readSessionIdent(const QByteArray& reply)
{
    QXmlStreamReader reader(reply);
    // Set before the first token is read, so that no entity declared in a reply can expand.
    reader.setEntityExpansionLimit(0);
    if (!descendTo(reader, {QStringLiteral("env:Envelope"), QStringLiteral("env:Body"), QStringLiteral("ns1:loginResponse"),
                            QStringLiteral("sessionIdent")}))
        return std::nullopt;
    // A child element inside sessionIdent raises a reader error, and the reply then counts as
    // having no identifier. An empty element does give one: the empty text.
    const QString ident = reader.readElementText();
    if (reader.hasError() || !readsToEnd(reader))
        return std::nullopt;
    return ident;
}

QList<LensOrder> LoginRequest::readTrackAndTrace(const QByteArray& reply)
{
    QXmlStreamReader reader(reply);
    reader.setEntityExpansionLimit(0);
    if (!descendTo(reader, {QStringLiteral("env:Envelope"), QStringLiteral("env:Body"),
                            QStringLiteral("ns1:getTrackAndTraceListResponse"), QStringLiteral("getTrackAndTraceListResult"),
                            QStringLiteral("list")}))
        return {};
    QList<LensOrder> orders;
    // Moves from child to child and stops at the list's end tag. Each pass must consume its child
    // completely, or the next call would step inside it or take its end for the list's.
    while (reader.readNextStartElement()) {
        if (reader.qualifiedName() != QLatin1String("item")) {
            reader.skipCurrentElement();
            continue;
        }
        // Read up to the item's end, whether it reads or not.
        if (std::optional<LensOrder> order = LensOrder::fromItem(reader))
            orders.append(std::move(*order));
    }
    // All or nothing: if the reply breaks off after three good items, those three are discarded
    // too.
    if (reader.hasError() || !readsToEnd(reader))
        return {};
    return orders;
}

void LoginRequest::login(Completion completion)
{
    postEnvelope(loginEnvelope(), [completion = std::move(completion)](const QByteArray& body) {
        // The identifier is stored before the list is requested, since the second envelope picks
        // it up from the shared session.
        if (std::optional<QString> ident = readSessionIdent(body))
            supplierSession().sessionIdent = *ident;
        getTrackAndTraceList(completion);
    });
}

void LoginRequest::getTrackAndTraceList(Completion completion)
{
    postEnvelope(trackAndTraceEnvelope(), [completion = std::move(completion)](const QByteArray& body) {
        // Calling an empty std::function throws, so a caller without a completion is allowed for
        // here.
        if (completion)
            completion(readTrackAndTrace(body));
    });
}

// The reference stays valid for the whole run and shows later changes: a new login's identifier,
// or an empty text after reset.
const QString& LoginRequest::sessionIdent()
{
    return supplierSession().sessionIdent;
}

void LoginRequest::reset()
{
    // Assigns over the one session object, so the next envelope takes its credentials from the
    // store setup again.
    supplierSession() = SupplierSession{};
}
