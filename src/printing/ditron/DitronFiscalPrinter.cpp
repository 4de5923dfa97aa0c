// The web ECR printer's transport: the four requests, the batch encoding, the result of an
// answer, the session chains, and the jobs answered without the printer.
#include "printing/ditron/DitronFiscalPrinter.h"
#include "printing/FiscalGuardRefusal.h"

#include "backoffice/ProgressOverlay.h"
#include "backoffice/SettingsController.h"
#include "platform/BundleInfo.h"
#include "platform/CredentialStore.h"
#include "platform/HttpClient.h"
#include "platform/Localization.h"
#include "printing/PrintingLog.h"

namespace {
// The one timeout that every instance of the driver shares. It is handed out by reference, so the
// setter below writes straight into it, and it takes the HTTP client's default on first use.
std::chrono::milliseconds& ecrTimeoutSetting()
{
    static std::chrono::milliseconds timeout = HttpRequest::defaultTimeout;
    return timeout;
}
}

// The address is read once, here. A later change of the setting does not reach a driver that
// already exists, unless `ecrIpAddress` is assigned directly.
DitronFiscalPrinter::DitronFiscalPrinter() : ecrIpAddress(SettingsController::shared().fiscalPrinterAddress()) {}

DitronFiscalPrinter::~DitronFiscalPrinter() = default;

void DitronFiscalPrinter::setRequestTimeout(std::chrono::milliseconds timeout)
{
    ecrTimeoutSetting() = timeout;
}

std::chrono::milliseconds DitronFiscalPrinter::requestTimeout()
{
    return ecrTimeoutSetting();
}

// ---- Credentials ---------------------------------------------------------------------------

void DitronFiscalPrinter::loadHeaders(std::function<void(Headers)> next)
{
    // The fallbacks apply only when a lookup gives no value at all; a present but empty text is
    // kept as it is.
    const QString user = SettingsController::shared().text(userSetting).value_or(
        BundleInfo::value(configuredUserKey).value_or(QString()));
    // The password arrives through a callback, so `user` and `next` are captured by value: this
    // function may have returned by then. Being static, it holds no driver, and a chain that needs
    // one keeps it alive through what `next` captures.
    CredentialStore::current().load(passwordAccount, [user, next = std::move(next)](std::optional<QString> secret) {
        const QString password = secret ? *secret : BundleInfo::value(configuredPasswordKey).value_or(QString());
        next(headersFor(user, password));
    });
}

DitronFiscalPrinter::Headers DitronFiscalPrinter::headersFor(const QString& user, const QString& password)
{
    // A list with this single entry travels by value through the whole chain, so the init, the
    // document and the close all go out with the same credentials, even if the settings change in
    // between.
    return {{QByteArrayLiteral("Authorization"), HttpRequest::basicAuthorization(user, password)}};
}

// ---- Requests ------------------------------------------------------------------------------

QByteArray DitronFiscalPrinter::requestUrl(const QString& path) const
{
    // Plain concatenation: the paths bring their own leading slash, so the address must come
    // without a scheme and without a slash at its end.
    return (QStringLiteral("http://") + ecrIpAddress + path).toUtf8();
}

PrintResult DitronFiscalPrinter::replyResult(const HttpResponse& response)
{
    if (!response.arrived())
        return PrintResult::NoReply;
    // Reached only for an answer that arrived, which is what allows the status to be dereferenced.
    // The limit is strict: 299 is still Printed, 300 is NotPrinted, so a redirect counts as a
    // refusal.
    return *response.status < 300 ? PrintResult::Printed : PrintResult::NotPrinted;
}

void DitronFiscalPrinter::post(const QString& path, const Headers& headers, Body kind, const QByteArray& body,
                               Step completion)
{
    HttpRequest request;
    request.method = QByteArrayLiteral("POST");
    request.url = requestUrl(path);
    request.headers = headers;
    // Set after the common headers are assigned, since that assignment replaces the whole list and
    // would drop a content type set earlier.
    request.setHeader(QByteArrayLiteral("Content-Type"), kind == Body::Json
                                                             ? QByteArrayLiteral("application/json")
                                                             : QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.body = body;
    // Read anew for each request: a changed timeout applies from the next post on, not to requests
    // already under way.
    request.timeout = requestTimeout();
    NetworkActivityIndicator::begin();
    ProgressOverlay::current().show(localized(QStringLiteral("Please wait")));
    // `self` keeps the driver alive while the request is out. It comes from `shared_from_this()`,
    // so the driver must be owned by a `shared_ptr` before any job is started; otherwise the call
    // throws `std::bad_weak_ptr`.
    HttpClient::shared().send(request, [self = shared_from_this(), path, completion = std::move(completion)](
                                           const HttpResponse& response) {
        const PrintResult result = replyResult(response);
        if (result != PrintResult::Printed)
            qCInfo(lcPrinting).noquote() << "Web ECR printer:" << path << "answered"
                                         << (response.arrived() ? QString::number(*response.status) : response.error);
        // The next request of a chain starts from the completion and takes the overlay before
        // this one lets it go.
        if (completion)
            completion(result);
        // Balances the `begin()` and `show()` made before sending. This runs for a missing answer
        // and a refusal as well as for success, so a new early return above would leave the
        // indicator and the overlay up.
        NetworkActivityIndicator::end();
        ProgressOverlay::current().hide();
    });
}

void DitronFiscalPrinter::openSession(const Headers& headers, Step completion)
{
    post(ecrWEC_init, headers, Body::Json, QByteArrayLiteral("{}"), std::move(completion));
}

void DitronFiscalPrinter::closeSession(const Headers& headers, Step completion)
{
    post(ecrWEC_close, headers, Body::Json, QByteArrayLiteral("{}"), std::move(completion));
}

QString DitronFiscalPrinter::batchContent(const QString& text)
{
    // For example, "A+B 5%" first becomes "A+B 5%25", then "A%2BB 5%25", and finally "A%2BB+5%25",
    // which form decoding turns back into the text it started from.
    QString content = text;
    // Characters the printer's form decoding would read as escapes or separators travel
    // escaped themselves; "%" first, so that no escape made here is escaped again.
    content.replace(QLatin1Char('%'), QStringLiteral("%25"));
    content.replace(QLatin1Char('+'), QStringLiteral("%2B"));
    content.replace(QLatin1Char('&'), QStringLiteral("%26"));
    content.replace(QLatin1Char(';'), QStringLiteral("%3B"));
    // Must follow the replacement of "+": the other way round, the plus signs standing for blanks
    // would be turned into "%2B" and decode as real plus signs.
    content.replace(QLatin1Char(' '), QLatin1Char('+'));
    content.replace(QLatin1Char('='), QStringLiteral("%3D"));
    content.replace(QLatin1Char(','), QStringLiteral("%2C"));
    // Only the pair is replaced; a CR or LF standing alone passes through unchanged.
    content.replace(QStringLiteral("\r\n"), QStringLiteral("%0d%0a"));
    return content;
}

QByteArray DitronFiscalPrinter::batchBody(const Document& document)
{
    // One pass over the format: nothing the content holds is taken for a place of it.
    return QString(ecrWEC_cmd_batch_body)
        .arg(QStringLiteral("batch.txt"), batchContent(document.cmd), QStringLiteral("false"))
        .toUtf8();
}

void DitronFiscalPrinter::postBatch(const Headers& headers, const Document& document, Step completion)
{
    // Encoded once and used for both the log and the request, so the debug output shows exactly
    // the body that is posted.
    const QByteArray body = batchBody(document);
    qCDebug(lcPrintingDocuments).noquote() << QString::fromUtf8(body);
    post(ecrWEC_cmd_batch, headers, Body::Form, body, std::move(completion));
}

void DitronFiscalPrinter::sendBatch(const Headers& headers, const Document& document, Step completion)
{
    postBatch(headers, document,
              [self = shared_from_this(), headers, completion = std::move(completion)](PrintResult batchResult) {
                  self->closeAfterBatch(headers, batchResult, completion);
              });
}

void DitronFiscalPrinter::closeAfterBatch(const Headers& headers, PrintResult batchResult, Step completion)
{
    // The close's own result is dropped. A batch answered with 200 followed by a close answered
    // with 500 is still Printed, and a batch without an answer stays NoReply even if the close
    // succeeds.
    closeSession(headers, [batchResult, completion = std::move(completion)](PrintResult) { completion(batchResult); });
}

void DitronFiscalPrinter::sendCommand(const Headers& headers, const QString& command, Step completion)
{
    // Only the command is escaped; "cmd=" is put in front afterwards, so its equals sign keeps its
    // role as the separator between name and value.
    post(ecrWEC_cmd, headers, Body::Form, (QStringLiteral("cmd=") + batchContent(command)).toUtf8(),
         std::move(completion));
}

// ---- Chains --------------------------------------------------------------------------------

void DitronFiscalPrinter::withSession(PrintCompletion completion, std::function<void(const Headers&, PrintCompletion)> opened)
{
    loadHeaders([self = shared_from_this(), opened = std::move(opened),
                 completion = std::move(completion)](const Headers& headers) {
        // Exactly one branch answers. After a failed init the job ends with that result and no
        // close request is sent; after Printed, `opened` takes over both the completion and the
        // duty to close the session.
        self->openSession(headers, [headers, opened, completion](PrintResult result) {
            if (result == PrintResult::Printed)
                opened(headers, completion);
            else
                completion(result);
        });
    });
}

void DitronFiscalPrinter::abandonSession(const Headers& headers, PrintCompletion completion)
{
    qCWarning(lcPrinting) << "Web ECR printer: document not sent, it lacks what the printer needs";
    // The init has already succeeded when this is called, so the session has to be closed even
    // though no document follows. What the close gives does not change the answer.
    closeSession(headers, [completion = std::move(completion)](PrintResult) { completion(PrintResult::NotPrinted); });
}

void DitronFiscalPrinter::sendDocument(const Headers& headers, const std::optional<Document>& document,
                                       PrintCompletion completion)
{
    // The document is dereferenced only in the branch where it exists. Both branches close the
    // session and pass the completion on once.
    if (document)
        sendBatch(headers, *document, std::move(completion));
    else
        abandonSession(headers, std::move(completion));
}

void DitronFiscalPrinter::runSessionChain(std::function<std::optional<Document>()> build, PrintCompletion completion)
{
    // `build` runs inside the callback, after the init was answered, and not at all if the init
    // failed. Whatever it refers to must therefore still be alive at that point.
    withSession(std::move(completion), [self = shared_from_this(), build = std::move(build)](
                                           const Headers& headers, PrintCompletion done) {
        self->sendDocument(headers, build(), std::move(done));
    });
}

void DitronFiscalPrinter::sendCopies(const Headers& headers, const std::optional<Copies>& copies,
                                     PrintCompletion completion)
{
    if (!copies) {
        abandonSession(headers, std::move(completion));
        return;
    }
    // The session is closed whatever the copies gave, so that a failed copy does not leave it
    // open on the printer.
    const Step joined = collectCopies(2, [self = shared_from_this(), headers, completion](PrintResult copies) {
        // Here `copies` is the joined PrintResult and hides the pair of documents of the same name
        // outside the lambda.
        self->closeSession(headers, [completion, copies](PrintResult) { completion(copies); });
    });
    // Both posts go out without waiting for each other and report to the same step. Their number
    // must match the 2 given to `collectCopies()`, as the close request depends on the joined
    // result.
    postBatch(headers, copies->first, joined);
    postBatch(headers, copies->second, joined);
}

// ---- Day close, free text, connection test ---------------------------------------------------

void DitronFiscalPrinter::printZReport(PrintCompletion completion)
{
    // Asked before the credentials are loaded, so a refused day close sends nothing to the
    // printer. The check also has to precede the capture below, which moves the completion away.
    if (refusedByFiscalGuard(completion))
        return;
    // Does not go through `withSession()`, which would hand a NoReply from the init to the caller
    // unchanged; `sendZReportCommand()` turns it into NotPrinted.
    loadHeaders([self = shared_from_this(), completion = std::move(completion)](const Headers& headers) {
        self->openSession(headers, [self, headers, completion](PrintResult initResult) {
            self->sendZReportCommand(headers, initResult, completion);
        });
    });
}

void DitronFiscalPrinter::sendZReportCommand(const Headers& headers, PrintResult initResult, PrintCompletion completion)
{
    // Printed or not: a printer that does not answer the init has not closed the day either.
    if (initResult != PrintResult::Printed) {
        completion(PrintResult::NotPrinted);
        return;
    }
    // After the escaping in `sendCommand()` the body reads "cmd=AZZGIO+TIPO%3D1".
    sendCommand(headers, QStringLiteral("AZZGIO TIPO=1"),
                [self = shared_from_this(), headers, completion = std::move(completion)](PrintResult commandResult) {
                    self->closeAfterZReport(headers, commandResult, completion);
                });
}

void DitronFiscalPrinter::closeAfterZReport(const Headers& headers, PrintResult commandResult,
                                            PrintCompletion completion)
{
    closeSession(headers, [commandResult, completion = std::move(completion)](PrintResult) {
        // Folds three results into two: a command left without an answer is NoReply here and
        // reaches the caller as NotPrinted, whereas `closeAfterBatch()` would pass NoReply on.
        completion(commandResult == PrintResult::Printed ? PrintResult::Printed : PrintResult::NotPrinted);
    });
}

DitronFiscalPrinter::Document DitronFiscalPrinter::nonFiscalTextDocument(const QString& text)
{
    // The text lines stand between an opening and a closing command, in that order. "Hello\r\nBye"
    // gives the pieces "Hello\r" and "Bye"; an empty text still gives one empty piece, as the
    // split keeps empty parts.
    Document document;
    document.addLine(QStringLiteral("NOFIS APRI"));
    // Split at line feeds only: the carriage return of a CR LF stays with its piece, where
    // the cleaning turns it into a blank.
    document.addNonFiscalLines(text.split(QLatin1Char('\n')));
    document.addLine(QStringLiteral("NOFIS CHIUDI"));
    return document;
}

void DitronFiscalPrinter::printNonFiscalText(const QString& text, PrintCompletion completion)
{
    // Built at once and captured by value, because `text` is a reference that may be gone when the
    // credentials arrive. Unlike in `runSessionChain()`, the content is fixed at the moment of the
    // call.
    const Document document = nonFiscalTextDocument(text);
    loadHeaders([self = shared_from_this(), document, completion = std::move(completion)](const Headers& headers) {
        // The close request still follows this batch, although no init came before it.
        self->postBatch(headers, document, [self, headers, completion](PrintResult batchResult) {
            self->closeAfterNonFiscalText(headers, batchResult, completion);
        });
    });
}

void DitronFiscalPrinter::closeAfterNonFiscalText(const Headers& headers, PrintResult batchResult,
                                                  PrintCompletion completion)
{
    closeSession(headers, [batchResult, completion = std::move(completion)](PrintResult) {
        completion(batchResult == PrintResult::Printed ? PrintResult::Printed : PrintResult::NotPrinted);
    });
}

void DitronFiscalPrinter::testConnection(Step completion)
{
    // Uses the same credentials and the same init request as the printing jobs, but sends no
    // document, so the test puts nothing on paper.
    loadHeaders([self = shared_from_this(), completion = std::move(completion)](const Headers& headers) {
        self->openSession(headers, [self, headers, completion](PrintResult opened) {
            self->finishConnectionTest(headers, opened, completion);
        });
    });
}

void DitronFiscalPrinter::finishConnectionTest(const Headers& headers, PrintResult initResult, Step completion)
{
    if (initResult != PrintResult::Printed) {
        completion(initResult);
        return;
    }
    // Here the completion goes to the close request itself, so a refused or unanswered close makes
    // the test fail, unlike in the printing chains.
    closeSession(headers, std::move(completion));
}

// ---- Answered at once ------------------------------------------------------------------------

void DitronFiscalPrinter::printRefundReceipt(std::shared_ptr<ShoppingCart>, PrintCompletion completion)
{
    // The guard is asked even though nothing is sent, so that a refused refund does not get the
    // Printed answer below.
    if (refusedByFiscalGuard(completion))
        return;
    completion(PrintResult::Printed);
}

void DitronFiscalPrinter::printLoyaltyPointsSlip(std::shared_ptr<ShoppingCart>, PrintCompletion completion)
{
    // Runs the completion before this function returns, with no request and no overlay. The caller
    // must be ready for its answer within the call itself, as with the other jobs answered here.
    completion(PrintResult::Printed);
}

void DitronFiscalPrinter::readPrinterCounter(int, CounterCompletion completion)
{
    // A fixed value whatever the index, so the caller cannot tell it from a counter that really
    // stands at zero.
    completion(0.0);
}

void DitronFiscalPrinter::readPrinterSerialNumber(TextCompletion completion)
{
    // An empty optional rather than an empty string, so the caller has to check for a value before
    // using it.
    completion(std::nullopt);
}

void DitronFiscalPrinter::reprintReceipt(const QString&, const QString&, PrintCompletion completion)
{
    completion(PrintResult::Printed);
}

void DitronFiscalPrinter::queryPrinterStatus(TextCompletion completion)
{
    completion(std::nullopt);
}
