/*
 * Turns a described back-office operation into an HTTP exchange and hands the reply to a handler,
 * while keeping the process-wide instance that owns the run's state. address() picks a base built
 * from the device settings, request() adds method, headers and time-out, and sendQuery() or
 * sendBody() checks its input before send() passes the result to the session's client. Whatever
 * can't be sent goes through failAtOnce(), so the handler still gets a reply, one marked as not
 * sent. Requests hold both their instance and their session, so either can be replaced while
 * replies are outstanding.
 */
#include "backoffice/StateController.h"

#include "backoffice/BackOfficeLog.h"
#include "backoffice/DefaultsController.h"
#include "backoffice/JsonBody.h"
#include "backoffice/ProgressOverlay.h"
#include "backoffice/SettingsController.h"
#include "platform/Clock.h"
#include "platform/HttpClient.h"
#include "platform/MainThread.h"
#include "records/AuthorizationRecords.h"
#include "records/CatalogueLookupRecords.h"
#include "records/ClinicalStatus.h"
#include "records/Contact.h"
#include "records/DayCloseRecords.h"
#include "records/DeviceSettings.h"
#include "records/DocumentRecords.h"
#include "records/LoyaltyRecords.h"
#include "records/PaymentServiceRecords.h"
#include "records/PlaceRecords.h"
#include "records/ProductRecords.h"
#include "records/ProductSearchRecords.h"
#include "records/RecordContext.h"
#include "records/SalesDocumentRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/WorkOrder.h"
#include "records/WorkOrderSupportRecords.h"

#include <QCoreApplication>
#include <QLocale>
#include <QLoggingCategory>
#include <QPointer>
#include <QUrl>

Q_LOGGING_CATEGORY(lcBackOffice, "brevan.backoffice")

// One HTTP client and the requests sent through it. Each request holds its session until
// its completion has run, so a client that configureSessionManager() has replaced lives on
// until its last reply, and the overlay counts of those replies are still released.
struct StateController::Session
{
    // The application object owns the client as its parent and may delete it first. The guarded
    // pointer then reads null, which the destructor and send() both test for.
    QPointer<HttpClient> client;

    Session()
        : client(new HttpClient(QCoreApplication::instance()))
    {
    }
    // The destructor disposes of the client, so a copy would dispose of the same one twice.
    // Sessions are shared through shared_ptr instead.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session()
    {
        if (!client)
            return;
        // The last holder may be a completion that the client is running right now.
        if (QCoreApplication::instance())
            client->deleteLater();
        else if (!client->parent())
            delete client.data();
        // Otherwise the application object is going away and deleting its children, this client
        // among them: the last holder was a completion the client dropped as it is destroyed.
    }
};

namespace {
// Returns a reference so that the same function serves to read and to set the factory. The static
// is built on first use, so a factory can be registered before other statics of the program exist.
std::function<std::shared_ptr<ShoppingCart>()>& shoppingCartFactory()
{
    static std::function<std::shared_ptr<ShoppingCart>()> factory;
    return factory;
}

std::function<std::shared_ptr<EpsonLabelPrinter>()>& labelPrinterFactory()
{
    static std::function<std::shared_ptr<EpsonLabelPrinter>()> factory;
    return factory;
}

QString deviceLanguageCode()
{
    const QLocale::Language language = QLocale::system().language();
    // The "C" locale stands for no particular language, so it takes the fallback instead of being
    // passed on as a code. The fallback is upper-case while Qt's codes are lower-case: an Italian
    // device gives "it", a "C" locale "EN".
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        return QStringLiteral("EN");
    const QString code = QLocale::languageToCode(language);
    return code.isEmpty() ? QStringLiteral("EN") : code;
}

// Starts with a slash and ends without one: it follows the host directly, and each address builder
// adds its own "/…" after it.
const QString ostrelaPath = QStringLiteral("/Ostrela/v4");
}

// ---- Instance ------------------------------------------------------------------------------

StateController::StateController()
    : session_(std::make_shared<Session>())
{
    installWorkOrderPromotionsEngine();
    languageCode = deviceLanguageCode();
    // Calling an empty std::function throws, hence the test here and for the cart below. A factory
    // must not call shared() itself: while the first shared instance is being built the slot is
    // still empty, and the call would start building another one without end.
    if (labelPrinterFactory())
        epsonLabelPrinter = labelPrinterFactory()();
    _barcodeInfo = std::make_shared<WSBarcodeInfo>();
    if (shoppingCartFactory())
        _shoppingCart = shoppingCartFactory()();
    _workOrder = std::make_shared<WorkOrder>();
    productsFilterRequest = std::make_shared<ProductsFilterRequest>();
    productsFilterResponse = std::make_shared<ProductsFilterResponse>();
}

StateController::~StateController() = default;

// The constructor is private, which std::make_shared could not reach. Ownership by a shared_ptr is
// required, because send() and failAtOnce() call shared_from_this(). The new instance has a plain
// client without a pin until configureSessionManager() runs on it.
std::shared_ptr<StateController> StateController::create()
{
    return std::shared_ptr<StateController>(new StateController());
}

std::shared_ptr<StateController>& StateController::sharedSlot()
{
    static std::shared_ptr<StateController> slot;
    return slot;
}

StateController& StateController::shared()
{
    // The temporary pointer ends with this statement. The object stays because the slot holds it
    // too, but only until setShared() puts another one there.
    return *sharedPointer();
}

std::shared_ptr<StateController> StateController::sharedPointer()
{
    std::shared_ptr<StateController>& slot = sharedSlot();
    // Also covers a slot emptied by setShared(nullptr): the next access builds a new instance.
    // setShared() fills the slot that the reference above names, so the return below sees the new
    // value.
    if (!slot)
        setShared(create());
    return slot;
}

void StateController::setShared(std::shared_ptr<StateController> instance)
{
    // The previous instance lives on while its requests are outstanding.
    sharedSlot() = std::move(instance);
    // Lists that are still null are passed on as well, so after a logout the records stop reading
    // the countries of the former instance. A null instance passes nothing on, and the records
    // keep the last lists until the next instance is set.
    if (const auto& current = sharedSlot()) {
        RecordContext::setCountries(current->countries_);
        RecordContext::setCountryVats(current->countryVats_);
    }
}

StateController& StateController::replaceShared()
{
    setShared(create());
    StateController& fresh = *sharedSlot();
    // The constructor's session knows no pin, so it is exchanged here before the caller can send
    // anything through the new instance.
    fresh.configureSessionManager(configuredHost());
    return fresh;
}

// An instance replaced at logout gets false here. A late reply may still store countries in it,
// but they no longer reach RecordContext, which by then serves the new instance.
bool StateController::isShared() const
{
    return sharedSlot().get() == this;
}

void StateController::setShoppingCartFactory(std::function<std::shared_ptr<ShoppingCart>()> factory)
{
    // Takes effect for instances built from now on; one that already exists keeps the cart it has.
    shoppingCartFactory() = std::move(factory);
}

void StateController::setLabelPrinterFactory(std::function<std::shared_ptr<EpsonLabelPrinter>()> factory)
{
    labelPrinterFactory() = std::move(factory);
}

void StateController::setCountries(std::optional<QList<std::shared_ptr<Country>>> countries)
{
    countries_ = std::move(countries);
    if (isShared())
        RecordContext::setCountries(countries_);
}

void StateController::setCountryVats(std::optional<QList<std::shared_ptr<CountryVat>>> countryVats)
{
    countryVats_ = std::move(countryVats);
    if (isShared())
        RecordContext::setCountryVats(countryVats_);
}

// ---- Session ---------------------------------------------------------------------------------

HttpClient& StateController::sessionManager() const
{
    // Needs a client that still exists, so call it only while the application object is alive. The
    // reference is not to be kept across configureSessionManager(), which may let the old client
    // go.
    return *session_->client;
}

void StateController::configureSessionManager(const QString& host)
{
    auto session = std::make_shared<Session>();
    const auto fingerprint =
        SettingsController::shared().text(SettingsController::Keys::dataServiceCertificateSHA256);
    // A blank setting means no pin. A text that pinCertificate() refuses is only logged and the
    // session is still put to use, while certificatePinned() goes on counting that text as a pin,
    // so the scheme stays "https".
    if (fingerprint && !fingerprint->trimmed().isEmpty() && !session->client->pinCertificate(host, *fingerprint)) {
        qCWarning(lcBackOffice) << "The setting" << SettingsController::Keys::dataServiceCertificateSHA256
                                << "is not a SHA-256 fingerprint: only certificates that verify are accepted";
    }
    // Swapped in last, so session_ is never a half-configured session. The old one goes here
    // unless an outstanding request still holds it.
    session_ = std::move(session);
}

QString StateController::configuredHost()
{
    return SettingsController::shared().dataService();
}

// ---- Settings readers ------------------------------------------------------------------------

qint64 StateController::storeId()
{
    return DeviceSettings::storeId().value_or(0);
}

qint64 StateController::cashRegister()
{
    return DeviceSettings::cashRegister().value_or(0);
}

namespace {
// Tests only that the setting isn't blank, not that it is a well-formed fingerprint. A mistyped
// pin therefore still leads to "https" rather than dropping back to "http".
bool certificatePinned()
{
    return !SettingsController::shared()
                .text(SettingsController::Keys::dataServiceCertificateSHA256)
                .value_or(QString())
                .trimmed()
                .isEmpty();
}

// The host name of "host[:port]", lower-case; the text itself when it reads as no host.
QString hostName(const QString& host)
{
    // Without a scheme in front, QUrl could take the name in "shop:8443" for the scheme. With it,
    // "Shop:8443" gives the host "shop", since QUrl lower-cases host names; the fallback
    // lower-cases for the same comparison.
    const QUrl url(QStringLiteral("https://") + host.trimmed());
    return url.isValid() && !url.host().isEmpty() ? url.host() : host.trimmed().toLower();
}
}

QString StateController::scheme()
{
    const bool secure = SettingsController::shared().flag(SettingsController::Keys::enableSSL) || certificatePinned();
    return secure ? QStringLiteral("https") : QStringLiteral("http");
}

QString StateController::schemeFor(const QString& host)
{
    // With SSL off, a pin set and "shop:8443" configured, "shop:9000" gets "https" because only
    // the names are compared, while "till:9000" gets "http": the pin says nothing about that host.
    const bool secure = SettingsController::shared().flag(SettingsController::Keys::enableSSL)
        || (certificatePinned() && hostName(host) == hostName(configuredHost()));
    return secure ? QStringLiteral("https") : QStringLiteral("http");
}

QString StateController::odataBaseUrl()
{
    // Ends in a slash, and address() appends the operation's path as it stands, adding no
    // separator.
    return scheme() + QStringLiteral("://") + configuredHost() + ostrelaPath
        + QStringLiteral("/contactsodata/dataservice.svc/");
}

QString StateController::promoEngineBaseUrl()
{
    return scheme() + QStringLiteral("://") + configuredHost() + ostrelaPath + QStringLiteral("/PromoEngine/api/");
}

QString StateController::odataRootUrl()
{
    return scheme() + QStringLiteral("://") + configuredHost() + ostrelaPath + QStringLiteral("/contactsodata/");
}

QString StateController::paymentTerminalBaseUrl()
{
    // This service has a host setting of its own, so the scheme is asked for that host and not
    // taken from scheme(), which speaks for the back office.
    const QString host = SettingsController::shared().text(SettingsController::Keys::wsTerminalIp).value_or(QString());
    return schemeFor(host) + QStringLiteral("://") + host + ostrelaPath
        + QStringLiteral("/paymentterminalodata/dataservice.svc/");
}

QString StateController::fiscalPrinterUrl()
{
    // The printer is addressed over "http" whatever the SSL setting and the pin say, as both
    // concern other services. Printer type 0 takes the fpmate path, any other value the epos one.
    const SettingsController& settings = SettingsController::shared();
    return QStringLiteral("http://") + settings.fiscalPrinterAddress()
        + (settings.printerType() != 0 ? QStringLiteral("/cgi-bin/epos/service.cgi?devid=local_printer&timeout=3000")
                                       : QStringLiteral("/cgi-bin/fpmate.cgi"));
}

QString StateController::customerDisplayUrl()
{
    // For printer type 0 this is the same address as fiscalPrinterUrl(); only the other types have
    // a separate display path.
    const SettingsController& settings = SettingsController::shared();
    return QStringLiteral("http://") + settings.fiscalPrinterAddress()
        + (settings.printerType() != 0
               ? QStringLiteral("/cgi-bin/eposDisp/service.cgi?devid=local_display&timeout=1000")
               : QStringLiteral("/cgi-bin/fpmate.cgi"));
}

// ---- Services ----------------------------------------------------------------------------------

QString StateController::receiptBarcode() const
{
    const QChar zero = QLatin1Char('0');
    // Store 12, register 3 and transaction 45 become "0012", "03" and "045", and the length is
    // 2+4+2+6+3+1 = 18. rightJustified() pads but doesn't cut, so transaction 1000 makes it 19. A
    // store id that can't be read shows as "0000".
    return QStringLiteral("41") + QString::number(storeId()).rightJustified(4, zero)
        + QString::number(cashRegister()).rightJustified(2, zero)
        + Clock::now().toLocalTime().date().toString(QStringLiteral("yyMMdd"))
        + QString::number(newTransactionNumber).rightJustified(3, zero) + QStringLiteral("0");
}

// ---- Request templates -----------------------------------------------------------------------

UrlText StateController::address(const BackOfficeOperation& operation)
{
    UrlText url(operation.encoding);
    switch (operation.service) {
    case BackOfficeOperation::Service::OData:
        url.fixed(odataBaseUrl());
        break;
    case BackOfficeOperation::Service::PromoEngine:
        url.fixed(promoEngineBaseUrl());
        break;
    case BackOfficeOperation::Service::PaymentTerminal:
        url.fixed(paymentTerminalBaseUrl());
        break;
    // Adds no base, so the address begins with the operation's own path, appended below for every
    // service.
    case BackOfficeOperation::Service::Custom:
        break;
    }
    url.fixed(QString::fromLatin1(operation.path));
    return url;
}

namespace {
std::optional<std::chrono::milliseconds>& timeoutLimit()
{
    static std::optional<std::chrono::milliseconds> limit;
    return limit;
}
}

void StateController::setTimeoutLimit(std::optional<std::chrono::milliseconds> limit)
{
    timeoutLimit() = limit;
}

std::chrono::milliseconds StateController::timeoutOf(const BackOfficeOperation& operation)
{
    // Converted to milliseconds first because std::min needs both values of one type. The limit
    // can shorten but not lengthen: 300 s under a limit of 2000 ms gives 2000 ms, while 10 s under
    // 60000 ms stays 10000 ms.
    const std::chrono::milliseconds own = std::chrono::seconds(operation.timeoutSeconds);
    return timeoutLimit() ? std::min(own, *timeoutLimit()) : own;
}

HttpRequest StateController::request(const BackOfficeOperation& operation, const UrlText& url)
{
    // Doesn't check the address: sendQuery() and sendBody() do so beforehand, and a caller that
    // builds its request by hand has to do the same. The reply size limit and the repeatable mark
    // are left to send().
    HttpRequest request;
    request.method = QByteArray(operation.method);
    request.url = url.encoded();
    request.headers = DefaultsController::shared().headers;
    request.timeout = timeoutOf(operation);
    return request;
}

void StateController::sendQuery(const BackOfficeOperation& operation, const UrlText& url, ReplyHandler handler,
                                bool showProgress)
{
    if (!url.isValid()) {
        failAtOnce(operation, std::move(handler), QStringLiteral("an identifier of the address is not well formed"));
        return;
    }
    send(operation, request(operation, url), std::move(handler), showProgress);
}

void StateController::sendBody(const BackOfficeOperation& operation, const UrlText& url,
                               const std::optional<QString>& bodyText, ReplyHandler handler, bool showProgress)
{
    if (!url.isValid()) {
        failAtOnce(operation, std::move(handler), QStringLiteral("an identifier of the address is not well formed"));
        return;
    }
    // Only a missing text stops the request; an empty one is still a body and is sent.
    if (!bodyText) {
        failAtOnce(operation, std::move(handler), QStringLiteral("the record holds a number JSON cannot express"));
        return;
    }
    HttpRequest body = request(operation, url);
    TextBodyEncoding(*bodyText).encode(body);
    send(operation, std::move(body), std::move(handler), showProgress);
}

void StateController::send(const BackOfficeOperation& operation, HttpRequest request, ReplyHandler handler,
                           bool showProgress)
{
    // Null once the application object has deleted its children, at shutdown. Tested before the
    // overlay begins, so this way out has nothing to release.
    if (!session_->client) {
        failAtOnce(operation, std::move(handler), QStringLiteral("the application is closing"));
        return;
    }
    // Decided once and captured by the completion, so that each begin() is matched by exactly one
    // end(), even if the caller's wishes differ for the next request.
    const bool progress = showProgress && operation.overlayKey != nullptr;
    if (progress)
        RequestProgress::begin(operation);
    // Set here rather than in request(), so that hand-built requests get them too; whatever the
    // caller put in these two fields is overwritten.
    request.maximumBodyBytes = SettingsController::shared().maximumReplyBytes();
    request.repeatable = operation.read;
    // The captured session keeps the client alive even when the handler itself calls
    // configureSessionManager() and so replaces session_.
    session_->client->send(
        request, [self = shared_from_this(), session = session_, handler = std::move(handler), progress,
                  name = operation.name](const HttpResponse& reply) {
            // The client's error texts carry no query: passwords and keys stay off the console.
            if (!reply.error.isEmpty())
                qCInfo(lcBackOffice).noquote() << name << reply.error;
            // The panel goes before the handler runs: what the reply opens (an alert, the print
            // dialog) must take the user's taps and keys.
            if (progress)
                RequestProgress::end();
            // An empty handler is allowed. Failed replies arrive here as well, so a handler has to
            // look at the error and status before it reads the body.
            if (handler)
                handler(*self, reply);
        });
}

void StateController::failAtOnce(const BackOfficeOperation& operation, ReplyHandler handler, const QString& reason)
{
    qCInfo(lcBackOffice).noquote() << operation.name << "not sent:" << reason;
    // Posted rather than called directly, so the handler doesn't run inside the caller's own send
    // call, just as with a real reply. The notSent mark lets it tell a request that never went out
    // from one whose answer was lost, where the server may already have acted.
    postToMainThread([self = shared_from_this(), handler = std::move(handler), reason] {
        HttpResponse none;
        none.error = reason;
        none.notSent = true;
        if (handler)
            handler(*self, none);
    });
}
