// The fiscal printer driver's transport: sending a document, reading the answer, the alerts,
// the two-copy rule, and the jobs about the printer itself (Z report, counters, serial
// number, firmware).
#include "printing/epson-fiscal/EpsonFiscalPrinter.h"
#include "printing/FiscalGuardRefusal.h"

#include "backoffice/DefaultsController.h"
#include "backoffice/ProgressOverlay.h"
#include "backoffice/StateController.h"
#include "records/DeviceSettings.h"
#include "platform/AlertController.h"
#include "platform/HttpClient.h"
#include "platform/Localization.h"
#include "platform/MainThread.h"
#include "platform/ViewController.h"
#include "platform/Window.h"
#include "platform/WindowLevel.h"
#include "printing/PrintingLog.h"
#include "printing/epson-fiscal/FiscalXml.h"
#include "ui/ScreenHelpers.h"

#include <QPointer>

namespace {
// One timeout for the whole process, set to the default on first use. The reference returned is
// what lets setRequestTimeout() change it.
std::chrono::milliseconds& timeoutSetting()
{
    static std::chrono::milliseconds timeout = HttpRequest::defaultTimeout;
    return timeout;
}

// The screen alerts are shown over: the key window's root screen, or the screen it presents.
ViewController* topScreen()
{
    Window* window = WindowLevel::keyWindow();
    ViewController* root = window ? window->rootViewController() : nullptr;
    if (!root)
        return nullptr;
    // Looks one level down only: a screen presented by the presented one is not found.
    if (ViewController* presented = root->presentedViewController())
        return presented;
    return root;
}
}

EpsonFiscalPrinter::EpsonFiscalPrinter() = default;
EpsonFiscalPrinter::~EpsonFiscalPrinter() = default;

// Applies to every printer object, from the next request on; send() copies the value into each
// request, so one already under way keeps its own.
void EpsonFiscalPrinter::setRequestTimeout(std::chrono::milliseconds timeout)
{
    timeoutSetting() = timeout;
}

std::chrono::milliseconds EpsonFiscalPrinter::requestTimeout()
{
    return timeoutSetting();
}

// ---- Sending -------------------------------------------------------------------------------

void EpsonFiscalPrinter::send(const QString& document, const Headers& headerSet, Progress progress,
                              std::function<void(const HttpResponse&)> handler)
{
    // The common path of all requests. The printer object must be held by a shared_ptr, since the
    // callback keeps it alive through shared_from_this() until the answer is handled. The handler
    // also runs when no answer arrived, so it has to cope with a response that carries only an
    // error.
    HttpRequest request;
    request.method = QByteArrayLiteral("POST");
    request.url = StateController::fiscalPrinterUrl().toUtf8();
    request.headers = headerSet;
    request.body = document.toUtf8();
    request.timeout = requestTimeout();
    const bool shown = progress == Progress::Shown;
    if (shown) {
        ProgressOverlay::current().show(localized(QStringLiteral("Please wait")));
        NetworkActivityIndicator::begin();
    }
    HttpClient::shared().send(request, [self = shared_from_this(), shown, handler = std::move(handler)](
                                           const HttpResponse& response) {
        // The busy panel goes before the handler runs, because the handler may raise an alert and
        // the panel would take the taps meant for it. The captured flag keeps each begin() paired
        // with one end().
        if (shown) {
            NetworkActivityIndicator::end();
            ProgressOverlay::current().hide();
        }
        if (!response.arrived())
            qCInfo(lcPrinting).noquote() << "Fiscal printer: no answer:" << response.error;
        handler(response);
    });
}

// For jobs whose caller needs only a PrintResult. Callers that need data out of the reply use
// send() with handleReplyText() instead.
void EpsonFiscalPrinter::sendPrintJob(const QString& document, PrintCompletion completion)
{
    send(document, DefaultsController::shared().headers, Progress::Shown,
         [self = shared_from_this(), completion = std::move(completion)](const HttpResponse& response) {
             self->handleReply(response, completion);
         });
}

// Documents have a log category of their own, so their full text can be switched on or off apart
// from the other printing messages.
void EpsonFiscalPrinter::logDocument(const QString& document)
{
    qCDebug(lcPrintingDocuments).noquote() << document;
}

void EpsonFiscalPrinter::completeLater(PrintCompletion completion, PrintResult result)
{
    // Posted rather than called, so that a caller with an immediate result still gets it through
    // the main thread's queue. An empty completion is allowed here, unlike in handleReply().
    postToMainThread([completion = std::move(completion), result] {
        if (completion)
            completion(result);
    });
}

void EpsonFiscalPrinter::showWarning(const QString& message, std::function<void()> closed)
{
    // However the alert goes (its button, or taken away with its screen), the job goes on
    // once, after it.
    auto once = std::make_shared<std::function<void()>>(std::move(closed));
    const auto goOn = [once] {
        // The exchange empties the shared function, so a second signal finds nothing left to run.
        if (auto next = std::exchange(*once, nullptr))
            postToMainThread(std::move(next));
    };
    // With no screen the job still goes on; otherwise its completion would never be called and the
    // caller would wait for good.
    ViewController* screen = topScreen();
    if (!screen) {
        qCWarning(lcPrinting).noquote() << "Fiscal printer warning with no screen to show it on:" << message;
        goOn();
        return;
    }
    AlertController* alert = Util::showWarningAlert(screen, message, {});
    QObject::connect(alert, &AlertController::dismissed, alert, goOn);
}

// ---- Answers -------------------------------------------------------------------------------

void EpsonFiscalPrinter::handleReply(const HttpResponse& response, PrintCompletion completion)
{
    // Sorts the answer into three results: no success attribute gives NoReply without an alert,
    // "false" gives NotPrinted after a warning, and anything else gives Printed. The numbers are
    // stored in StateController before the completion is called, so the completion can read them
    // there. The completion must be callable, as it is not tested.
    const FiscalReply reply = FiscalReply::read(response.body);
    const QString success = reply.replyAttribute(QStringLiteral("success"));
    const QString statusText = reply.replyPrinterStatus();
    // A reply that says nothing about the job is no reply: numbers in it describe no receipt
    // the sale may be saved with.
    StateController& state = StateController::shared();
    // Both numbers are written on every answer, so after a failed exchange 0 stands here and not
    // the number of an earlier receipt.
    state.receiptFiscalNumber = success.isEmpty() ? 0 : reply.replyFiscalReceiptNumber();
    state.zReportNumber = success.isEmpty() ? 0 : reply.replyZReportNumber();
    const std::optional<PrinterStatus> status = PrinterStatus::decode(statusText);

    if (success.isEmpty()) {
        if (response.arrived())
            qCInfo(lcPrinting).noquote() << "Fiscal printer: the answer is no usable reply";
        completion(PrintResult::NoReply);
        return;
    }
    if (success == QLatin1String("false")) {
        // The error text comes first and the printer's status, if it could be decoded, on a second
        // line.
        const PrinterError error(reply.replyAttribute(QStringLiteral("code")));
        const QString message = status ? error.msg + QLatin1Char('\n') + status->msg : error.msg;
        showWarning(message, [self = shared_from_this(), completion] { completion(PrintResult::NotPrinted); });
        return;
    }
    // An undecodable status counts as nothing to report: the success attribute alone decides that
    // the job was printed.
    if (!status || status->isPrinterStateIdle) {
        completion(PrintResult::Printed);
        return;
    }
    // The printer did the job but is not idle, so the user is told and the result stays Printed.
    // The completion waits until the alert is gone.
    showWarning(status->msg, [self = shared_from_this(), completion] { completion(PrintResult::Printed); });
}

// Shows the same warnings as handleReply() but hands the whole reply on in every case, even when
// it is unusable or reports a failure, so the next step must check for the fields it needs. It
// sets receiptFiscalNumber and leaves zReportNumber alone. Reading a counter or the serial number
// therefore replaces the receipt number, and a caller that needs that of a sale must take it
// before.
void EpsonFiscalPrinter::handleReplyText(const HttpResponse& response, ReplyStep next)
{
    const FiscalReply reply = FiscalReply::read(response.body);
    const QString success = reply.replyAttribute(QStringLiteral("success"));
    StateController::shared().receiptFiscalNumber = success.isEmpty() ? 0 : reply.replyFiscalReceiptNumber();
    const std::optional<PrinterStatus> status = PrinterStatus::decode(reply.replyPrinterStatus());

    if (success.isEmpty()) {
        next(reply);
        return;
    }
    if (success == QLatin1String("false")) {
        const PrinterError error(reply.replyAttribute(QStringLiteral("code")));
        const QString message = status ? error.msg + QLatin1Char('\n') + status->msg : error.msg;
        // The reply is copied into the callback because the local one is gone by the time the
        // alert closes.
        showWarning(message, [self = shared_from_this(), next, reply] { next(reply); });
        return;
    }
    if (!status || status->isPrinterStateIdle) {
        next(reply);
        return;
    }
    showWarning(status->msg, [self = shared_from_this(), next, reply] { next(reply); });
}

// ---- Day close, counters and identity --------------------------------------------------------

QString EpsonFiscalPrinter::wrapInEnvelope(const QString& commandBlock)
{
    return fiscalxml::envelopeHead() + commandBlock + fiscalxml::envelopeTail();
}

void EpsonFiscalPrinter::printZReport(PrintCompletion completion)
{
    // Asked before anything is sent, and before the completion is moved away, since the guard is
    // given it too.
    if (refusedByFiscalGuard(completion))
        return;
    const QString nl = fiscalxml::NEWLINE;
    sendPrintJob(wrapInEnvelope(QStringLiteral("<printerFiscalReport>") + nl + QStringLiteral("<printZReport operator=\"1\" />")
                                + nl + QStringLiteral("</printerFiscalReport>")),
                 std::move(completion));
}

// Passes on the value alone; a caller that must tell a silent printer from an unreadable counter
// needs readCounter().
void EpsonFiscalPrinter::readPrinterCounter(int index, CounterCompletion completion)
{
    readCounter(index, [completion = std::move(completion)](CounterRead read) { completion(read.value); });
}

void EpsonFiscalPrinter::readCounter(int index, CounterReadCompletion completion)
{
    const QString nl = fiscalxml::NEWLINE;
    // A 0 is put in front of the index, so index 5 is sent as "05".
    const QString document = wrapInEnvelope(
        QStringLiteral("<printerCommand>") + nl
        + QStringLiteral("<directIO command=\"2014\" data=\"0%1\" />").arg(QString::number(index)) + nl
        + QStringLiteral("</printerCommand>"));
    send(document, DefaultsController::shared().headers, Progress::Shown,
         [self = shared_from_this(), completion = std::move(completion)](const HttpResponse& response) {
             // Noted here because the next step sees only the parsed reply. An empty value with
             // this flag true means that something came back but held no readable counter.
             const bool answered = response.arrived();
             self->handleReplyText(response, [completion, answered](const FiscalReply& reply) {
                 CounterRead read{readCounterValue(reply), answered};
                 // A reply without a status does not show that nothing is open.
                 const std::optional<PrinterStatus> status = PrinterStatus::decode(reply.replyPrinterStatus());
                 read.noDocumentOpen = status && !status->documentOpen;
                 if (const std::optional<QString> day = reply.replyAddInfoText(QStringLiteral("zRepNumber")))
                     read.zReportNumber = DeviceSettings::parseWholeNumber(*day);
                 completion(read);
             });
         });
}

// Takes nine digits from position 11 and reads them as ten-thousandths: "000123400" is 123400,
// which gives 12.34. The length of 20 is 11 + 9, the least that holds them all.
std::optional<double> EpsonFiscalPrinter::readCounterValue(const FiscalReply& reply)
{
    const QString data = reply.replyAddInfoText(QStringLiteral("responseData")).value_or(QString());
    if (data.size() < 20)
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : QStringView(data).sliced(11, 9)) {
        // One character that is not 0 to 9, a blank or a sign included, makes the whole value
        // absent instead of giving a wrong or zero amount.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return double(value) / 10000.0;
}

// Needs two requests in turn, the second sent from the answer to the first, as each brings a
// different part of the number. The completion gets no text when either part is missing.
void EpsonFiscalPrinter::readPrinterSerialNumber(TextCompletion completion)
{
    readSerialNumberPart([self = shared_from_this(), completion](std::optional<QString> responseData) {
        // The pieces of the first answer must be there before the second request is worth sending.
        if (!responseData || responseData->size() < 12) {
            completion(std::nullopt);
            return;
        }
        self->readPrinterStatusPart([responseData, completion](std::optional<QString> rtType) {
            completion(joinSerialNumber(responseData, rtType));
        });
    });
}

void EpsonFiscalPrinter::readSerialNumberPart(TextCompletion next)
{
    // The closing Body and Envelope are written out by hand, so their prefix must match the one
    // oneLineEnvelopeHead() opens with.
    const QString document = fiscalxml::oneLineEnvelopeHead()
        + QStringLiteral("<printerCommand><directIO command=\"3217\" data=\"01\" /></printerCommand></s:Body></s:Envelope>");
    // No busy panel is shown for this request, yet a refusal by the printer still raises the
    // warning in handleReplyText(), and the next step waits for it to close.
    send(document, DefaultsController::shared().headers, Progress::Untouched,
         [self = shared_from_this(), next = std::move(next)](const HttpResponse& response) {
             self->handleReplyText(response, [next](const FiscalReply& reply) {
                 next(reply.replyAddInfoText(QStringLiteral("responseData")));
             });
         });
}

// The second half of the serial number query: the same path as readSerialNumberPart(), but the
// text wanted is rtType.
void EpsonFiscalPrinter::readPrinterStatusPart(TextCompletion next)
{
    const QString document = fiscalxml::oneLineEnvelopeHead()
        + QStringLiteral("<printerCommand><queryPrinterStatus operator=\"1\" statusType=\"1\" /></printerCommand>"
                         "</s:Body></s:Envelope>");
    send(document, DefaultsController::shared().headers, Progress::Untouched,
         [self = shared_from_this(), next = std::move(next)](const HttpResponse& response) {
             self->handleReplyText(response, [next](const FiscalReply& reply) {
                 next(reply.replyAddInfoText(QStringLiteral("rtType")));
             });
         });
}

// Reorders the pieces: with the data "010012349988" and the type "M" the result is "88" + "M" +
// "99" + "001234", so "88M99001234". The first two characters are not used. The length of 12 is
// what the last piece, at 10 and 11, requires.
std::optional<QString> EpsonFiscalPrinter::joinSerialNumber(const std::optional<QString>& responseData,
                                                            const std::optional<QString>& rtType)
{
    if (!responseData || responseData->size() < 12 || !rtType)
        return std::nullopt;
    const QString& data = *responseData;
    return data.mid(10, 2) + *rtType + data.mid(8, 2) + data.mid(2, 6);
}

void EpsonFiscalPrinter::queryPrinterStatus(TextCompletion completion)
{
    const QString nl = fiscalxml::NEWLINE;
    const QString document = wrapInEnvelope(QStringLiteral("<printerCommand>") + nl
                                            + QStringLiteral("<queryPrinterStatus operator=\"\" statusType=\"0\" />")
                                            + nl + QStringLiteral("</printerCommand>"));
    // Sends this object's own headers, not the shared ones, and reads the reply directly: no alert
    // appears and the numbers in StateController stay as they are. A failure shows only as an
    // absent text.
    send(document, headers, Progress::Untouched, [completion = std::move(completion)](const HttpResponse& response) {
        completion(FiscalReply::read(response.body).replyAddInfoText(QStringLiteral("cpuRel")));
    });
}

void EpsonFiscalPrinter::reprintReceipt(const QString&, const QString&, PrintCompletion completion)
{
    completeLater(std::move(completion), PrintResult::Printed);
}
