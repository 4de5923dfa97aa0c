// Login, server version and store setup: the operations of the start-up, login,
// first-configuration, settings and about screens.
#include "backoffice/BackOfficeCompletions.h"
#include "backoffice/BackOfficeLog.h"
#include "backoffice/BackOfficeOperations.h"
#include "backoffice/JsonBody.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/BundleInfo.h"
#include "platform/HostAddress.h"
#include "platform/HttpClient.h"
#include "platform/Localization.h"
#include "platform/MainThread.h"
#include "platform/ViewController.h"
#include "records/DeviceSettings.h"
#include "records/GenericResponses.h"
#include "records/PaymentServiceRecords.h"
#include "records/StoreSetupRecords.h"

#include <QPointer>

namespace {
// The leading slash follows directly on a host name and the trailing one precedes the entity name,
// so code that joins this path adds no slashes of its own.
const QString contactsService = QStringLiteral("/Ostrela/v4/contactsodata/dataservice.svc/");
// Same form as the contacts path, but joined to the host of the terminal service, which may differ
// from the data source's host.
const QString paymentTerminalService = QStringLiteral("/Ostrela/v4/paymentterminalodata/dataservice.svc/");

// The empty SOAP 1.1 envelope with which the fiscal printer's service is probed.
const QString emptyEnvelope = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" />");

void showRegistrationAlert(ViewController* screen)
{
    // The screen may be gone by the time a failed mail is reported: the caller's QPointer then
    // yields null, and there is nothing to present on.
    if (!screen)
        return;
    auto* alert = new AlertController(QStringLiteral("Brevan"), QStringLiteral("Please be good spot"));
    alert->addAction(QStringLiteral("OK"), AlertAction::Style::Default);
    screen->present(alert, true);
}
}

// The store and cash register go along with the credentials, so the login is checked for this
// device's place. The caller decides through showProgress whether sendQuery shows progress.
void StateController::validateUser(const QString& userName, const QString& password, bool showProgress,
                                   std::function<void(std::shared_ptr<UserValidationResponse>)> completion)
{
    // The password keeps its own encoding: only ASCII letters and digits stay as they are.
    UrlText url = address(operations::validateUser);
    // Quotes in the password are doubled before the encoding, not after. The password a'b first
    // becomes a''b, the OData form of a quote inside a quoted value; once encoded, the quote would
    // no longer be there to double.
    url.fixed(u"?UserName='")
        .literal(userName)
        .fixed(u"'&Password='")
        .encodedBytes(UrlText::encodeAlphanumeric(UrlText::doubledQuotes(password)))
        .fixed(u"'&StoreId=")
        .wholeNumber(DeviceSettings::storeIdText())
        .fixed(u"&CashRegister=")
        .wholeNumber(DeviceSettings::cashRegisterText());
    sendQuery(operations::validateUser, url, completion::recordResult<UserValidationResponse>(std::move(completion)),
              showProgress);
}

// The reply is judged by its status flag alone and its body is not decoded. A missing flag counts
// as not sent.
void StateController::sendConfirmationEmail(const QString& email, const QUuid& key, std::function<void(bool)> completion)
{
    UrlText url = address(operations::sendConfirmationEmail);
    // The service is told the address of its own data root along with the recipient. The key is
    // written as an OData guid literal, guid'...', so the closing quote after it is needed.
    url.fixed(u"?Email='")
        .literal(email)
        .fixed(u"'&WsDataSource='")
        .literal(odataRootUrl())
        .fixed(u"'&Key=guid'")
        .guid(key)
        .fixed(u"'");
    sendQuery(operations::sendConfirmationEmail, url,
              [completion = std::move(completion)](StateController&, const HttpResponse& reply) {
                  // An error status means the mail was not sent.
                  completion(completion::statusFlag(reply).value_or(false));
              });
}

// Besides the flag for the caller, a successful reply leaves the version in wsVersionString. A
// failed one leaves the former value there, so the flag has to be read before the member is relied
// on.
void StateController::getServiceVersion(std::function<void(bool)> completion)
{
    sendQuery(operations::getServiceVersion, address(operations::getServiceVersion),
              [completion = std::move(completion)](StateController& sender, const HttpResponse& reply) {
                  const auto version = completion::decoded<StringResponse>(reply);
                  // Two things can be missing: the decoded record, or the value inside it. Both
                  // are checked before the value is read.
                  if (version && version->value) {
                      // Stored before the completion runs, so the caller can read the new version
                      // inside its callback.
                      sender.wsVersionString = *version->value;
                      completion(true);
                  } else {
                      completion(false);
                  }
              });
}

void StateController::loadStoreSetupSettings(std::function<void(std::shared_ptr<StoreSetup_Result>)> completion)
{
    UrlText url = address(operations::loadStoreSetupSettings);
    url.fixed(u"?StoreId=")
        .wholeNumber(DeviceSettings::storeIdText())
        .fixed(u"&CashRegister=")
        .wholeNumber(DeviceSettings::cashRegisterText());
    // Made ahead of the validity check because the refused call and the sent one both hand it
    // over. Each path moves it once, and the refusal returns before the second move.
    auto handler = completion::recordResult<StoreSetup_Result>(std::move(completion));
    // This operation calls send directly with a request of its own, so the address is checked here
    // before its encoded form is taken. A store id or cash register that is not a number ends the
    // call without a request.
    if (!url.isValid()) {
        failAtOnce(operations::loadStoreSetupSettings, std::move(handler),
                   QStringLiteral("the store id or cash register is not a whole number"));
        return;
    }
    // Built by hand: its own header order and the long time-out of the descriptor.
    HttpRequest setup;
    setup.method = QByteArrayLiteral("GET");
    setup.url = url.encoded();
    // The list is given as a whole, which fixes the order: Content-Type first, then Accept.
    setup.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")},
                     {QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")}};
    setup.timeout = timeoutOf(operations::loadStoreSetupSettings);
    send(operations::loadStoreSetupSettings, std::move(setup), std::move(handler));
}

// The host is an argument because the stores are listed for a server the user is still choosing.
// The result is kept in _stores and the caller gets a flag.
void StateController::loadStores(const QString& host, const std::optional<QString>& searchText,
                                 std::function<void(bool)> completion)
{
    UrlText url = address(operations::loadStores);
    // The host becomes part of the address as fixed text, not as a quoted value. That is why it
    // has to pass the host check below before the address is sent.
    url.fixed(scheme() + QStringLiteral("://") + host + contactsService).fixed(u"Stores?$orderby=Name");
    // A refused host goes through the same kind of handler as a reply, so the stored list and the
    // caller's flag are dealt with in one way on both paths.
    if (!HostAddress::isHost(host)) {
        failAtOnce(operations::loadStores, completion::storedListFlag<StoresResponse>(
                                               completion::replacing(&StateController::_stores), std::move(completion)),
                   QStringLiteral("the host is not a host name or address"));
        return;
    }
    // One text is looked for in both the name and the code, and a match in either is enough. For
    // the text 12 the filter is substringof('12',Name) or substringof('12',Code).
    if (searchText) {
        url.fixed(u"&$filter=substringof('")
            .literal(*searchText)
            .fixed(u"',Name) or substringof('")
            .literal(*searchText)
            .fixed(u"',Code)");
    }
    sendQuery(operations::loadStores, url,
              completion::storedListFlag<StoresResponse>(completion::replacing(&StateController::_stores),
                                                         std::move(completion)));
}

// The kind decides what target means. For dataSource and printer it is the host that gets the
// request; for terminal it is the payment terminal's own address, passed as a parameter to the
// service at terminalServiceHost. The completion receives text ready to show, not a code.
void StateController::testConnection(const QString& target, const QString& kind, const std::optional<QString>& storeId,
                                     const std::optional<QString>& terminalId, const std::optional<QString>& port,
                                     const std::optional<QString>& terminalServiceHost,
                                     std::function<void(QString)> completion)
{
    // Both texts are looked up once, before sending, and copied into the reply handlers, which run
    // after this function has returned.
    const QString failed = localized(QStringLiteral("Connection failed!"));
    const QString established = localized(QStringLiteral("Connection established!"));

    // The typed address goes between the scheme and the path: nothing more than a host may.
    const QString host = kind == QLatin1String("terminal") ? terminalServiceHost.value_or(QString()) : target;
    // One check covers every kind, as the host was picked above. For a terminal that is the
    // service host; target itself goes into the query as a quoted value and is not tested here.
    if (!HostAddress::isHost(host)) {
        qCInfo(lcBackOffice).noquote() << "testConnection: not sent, the address is not a host name or address";
        // Posted instead of called on the spot, so that the caller gets its answer by way of the
        // main thread's queue, as with the unknown kind at the end.
        postToMainThread([completion = std::move(completion), failed] { completion(failed); });
        return;
    }

    if (kind == QLatin1String("dataSource")) {
        UrlText url = address(operations::testDataSourceConnection);
        url.fixed(scheme() + QStringLiteral("://") + target + contactsService).fixed(u"Stores");
        // The id narrows the list to one store, so the reply answers two questions at once:
        // whether the service is reachable, and whether it knows the store.
        if (storeId)
            url.fixed(u"?$filter=StoreId eq ").wholeNumber(*storeId);
        // Whether an id was given is captured as a flag, because storeId is a reference that may
        // no longer be valid when the reply arrives.
        sendQuery(operations::testDataSourceConnection, url,
                  [completion = std::move(completion), failed, established,
                   withStoreId = storeId.has_value()](StateController&, const HttpResponse& reply) {
                      const auto stores = completion::decoded<StoresResponse>(reply);
                      // Without a list of stores the connection counts as failed, even if
                      // something answered: another web server at that address would not return
                      // this record.
                      if (!stores || !stores->value) {
                          completion(failed);
                      } else if (stores->value->isEmpty()) {
                          // An empty list is still a valid answer from the service, so the text
                          // reports the connection as established and puts the missing store on a
                          // second line.
                          completion(established + QLatin1Char('\n') + localized(QStringLiteral("Store ID not found!")));
                      } else if (withStoreId) {
                          completion(established + QLatin1Char('\n') + localized(QStringLiteral("Store ID found!")));
                      } else {
                          completion(established);
                      }
                  });
        return;
    }

    if (kind == QLatin1String("printer")) {
        UrlText url = address(operations::testPrinterConnection);
        url.fixed(QStringLiteral("http://") + target + QStringLiteral("/cgi-bin/fpmate.cgi"));
        HttpRequest probe = request(operations::testPrinterConnection, url);
        // This assignment replaces the whole header list of the prepared request. It comes before
        // the body is encoded, so it can't discard anything the encoding step sets.
        probe.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/xml")}};
        TextBodyEncoding(emptyEnvelope).encode(probe);
        // Taken before the request is moved into send; afterwards probe.url could no longer be
        // read. The log lines use this redacted form of the address.
        const QString shownUrl = HttpClient::redactedUrl(probe.url);
        send(operations::testPrinterConnection, std::move(probe),
             [completion = std::move(completion), failed, established, shownUrl](StateController&,
                                                                                 const HttpResponse& reply) {
                 const QString data = QString::fromUtf8(reply.body);
                 if (!reply.body.isEmpty())
                     qCInfo(lcBackOffice).noquote() << "Data: " + data;
                 qCInfo(lcBackOffice).noquote() << "Request: POST " + shownUrl;
                 // The status is an optional, so it is dereferenced only when the reply has
                 // arrived; otherwise the log says none.
                 qCInfo(lcBackOffice).noquote()
                     << "Response: " + (reply.arrived() ? QStringLiteral("HTTP %1").arg(*reply.status) : QStringLiteral("none"));
                 qCInfo(lcBackOffice).noquote() << "Error: " + (reply.error.isEmpty() ? QStringLiteral("none") : reply.error);
                 qCInfo(lcBackOffice).noquote() << QStringLiteral("Data: %1 bytes").arg(reply.body.size());
                 // Status 200 is the one that counts. A 404 shows that a device answered at that
                 // address, but not that the printer's service is there, so it gives the failure
                 // text. The reply's body is logged but doesn't affect the outcome.
                 completion(reply.arrived() && *reply.status == 200 ? established : failed);
             });
        return;
    }

    if (kind == QLatin1String("terminal")) {
        UrlText url = address(operations::testTerminalConnection);
        // The scheme is chosen for the service host in particular, as that host is separate from
        // the data source. The query then names the terminal by address, port and id, and asks for
        // an exchange of 0.01; the m marks an OData decimal.
        url.fixed(schemeFor(terminalServiceHost.value_or(QString())) + QStringLiteral("://")
                  + terminalServiceHost.value_or(QString()) + paymentTerminalService)
            .fixed(u"WSExchangeAmount?IpAddress='")
            .literal(target)
            .fixed(u"'&Port=")
            .wholeNumber(port.value_or(QString()))
            .fixed(u"&TerminalId='")
            .literal(terminalId.value_or(QString()))
            .fixed(u"'&Amount=0.01m");
        // The message in the reply is passed on as it is, whatever it says, so the user sees the
        // terminal service's own words. The local failure text stands in when there is no message.
        auto handler = [completion = std::move(completion), failed](StateController&, const HttpResponse& reply) {
            const auto result = completion::decoded<PTTransactionResult>(reply);
            completion(result && result->transactionMessage ? *result->transactionMessage : failed);
        };
        // Both values were replaced by empty text while the address was built, so their absence
        // has to be caught here, before anything is sent. The port has no such check of its own
        // and goes through wholeNumber.
        if (!terminalId || !terminalServiceHost) {
            failAtOnce(operations::testTerminalConnection, std::move(handler),
                       QStringLiteral("the terminal id or the service host is missing"));
            return;
        }
        sendQuery(operations::testTerminalConnection, url, std::move(handler));
        return;
    }

    // Reached by a kind that matches none of the three. Its target has already passed the host
    // check, since every kind but terminal is checked by target.
    qCInfo(lcBackOffice).noquote() << "testConnection: no test of the kind" << kind;
    postToMainThread([completion = std::move(completion), failed] { completion(failed); });
}

void StateController::loadUsersAndRoles(const std::optional<QString>& userName,
                                        std::function<void(std::optional<QList<std::shared_ptr<UserRole>>>)> completion)
{
    // The user name is the sole condition. Without it the address carries no query at all, and the
    // request is not limited to one user.
    UrlText url = address(operations::loadUsersAndRoles);
    if (userName)
        url.fixed(u"?Username='").literal(*userName).fixed(u"'");
    sendQuery(operations::loadUsersAndRoles, url, completion::listResult<UserRolesResponse>(std::move(completion)));
}

// A null request becomes an absent body and still goes through sendBody. Success is recognised by
// the UserId member of the reply, not by a result code as with the container writes.
void StateController::addUserAndUserRole(std::shared_ptr<UserRequest> userRequest, std::function<void(WriteOutcome)> completion)
{
    const std::optional<QString> body = userRequest ? jsonText(*userRequest) : std::nullopt;
    sendBody(operations::addUserAndUserRole, address(operations::addUserAndUserRole), body,
             completion::writeResult(WriteSuccess::idMember(QStringLiteral("UserId")), std::move(completion)));
}

// The completion gets a company on every path. When the reply has none, it is a fresh empty
// record, so callers can read its fields without a null check but can't tell a failure from an
// empty company.
void StateController::loadCompany(std::function<void(std::shared_ptr<Company>)> completion)
{
    UrlText url = address(operations::loadCompany);
    url.fixed(u"?$filter=CompanyId eq ").wholeNumber(SettingsController::shared().userSettings()->companyId);
    sendQuery(operations::loadCompany, url,
              [completion = std::move(completion)](StateController&, const HttpResponse& reply) {
                  const auto companies = completion::decoded<CompaniesResponse>(reply);
                  // The order of the tests matters: first() may not be called on an empty list,
                  // and the entry itself may be null.
                  if (companies && companies->value && !companies->value->isEmpty() && companies->value->first())
                      completion(companies->value->first());
                  else
                      completion(std::make_shared<Company>());
              });
}

// Success is silent: the screen hears of this mail only when the address is missing or the sending
// failed.
void StateController::sendRegistrationEmail(const std::optional<QString>& email, ViewController* screen)
{
    if (!email) {
        showRegistrationAlert(screen);
        return;
    }
    UrlText url = address(operations::sendRegistrationEmail);
    url.fixed(u"?email=").value(*email);
    // A QPointer and not the raw pointer is captured, because the user may close the screen before
    // the reply comes. It turns null when the screen is destroyed.
    sendQuery(operations::sendRegistrationEmail, url,
              [screen = QPointer<ViewController>(screen)](StateController&, const HttpResponse& reply) {
                  // An empty body counts as sent only with 204 or 205, the statuses that by
                  // definition carry no content. A 200 with an empty body is therefore treated as
                  // not sent.
                  const bool sent = completion::statusFlag(reply).value_or(false)
                      && (!reply.body.isEmpty() || *reply.status == 204 || *reply.status == 205);
                  // After the overlay has gone.
                  if (!sent)
                      postToMainThread([screen] { showRegistrationAlert(screen); });
              });
}

QString StateController::appVersion()
{
    // A bundle without the entry gives an empty string, so the caller needs no check for a missing
    // version.
    return BundleInfo::value(QStringLiteral("CFBundleShortVersionString")).value_or(QString());
}
