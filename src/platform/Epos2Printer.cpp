/*
 * Builds a receipt as XML elements in buffer_ and has the printer's web service print it. The add
 * methods check their arguments and append; connect() proves the printer can be reached and stores
 * host_, from which post() forms the service's URL. connect() and post() wait in a nested event
 * loop, so other code can call in meanwhile, and busy_ turns such calls away. sendData() wraps the
 * buffer in an envelope, posts it and reports the printer's verdict to the delegate afterwards,
 * while getStatus() posts an empty document and returns the status directly.
 */
#include "platform/Epos2Printer.h"

#include "platform/HostAddress.h"
#include "platform/HttpClient.h"
#include "platform/XmlText.h"

#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>

namespace {
// A process-wide cap on waiting, applied by limited(). It can only shorten a wait: with a cap of
// 200 ms, 10000 becomes 200 and 50 stays 50.
std::optional<std::chrono::milliseconds>& waitLimit()
{
    static std::optional<std::chrono::milliseconds> limit;
    return limit;
}

// The printer's automatic status bits, as its answers carry them.
constexpr quint32 offLine = 0x00000008;
constexpr quint32 coverOpen = 0x00000020;
constexpr quint32 mechanicalError = 0x00000400;
constexpr quint32 autoCutterError = 0x00000800;
constexpr quint32 unrecoverableError = 0x00002000;
constexpr quint32 autoRecoverError = 0x00004000;
constexpr quint32 receiptNearEnd = 0x00020000;
constexpr quint32 receiptEnd = 0x00080000;

QString boolText(int value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Element text: escaped as every XML text we write, a line feed as its character reference
// and a carriage return left out, as the printer's text elements take them.
QString contentText(const QString& text)
{
    // Escaping has to come first, or the ampersand of the line feed's character reference would
    // itself be escaped.
    QString out = xmltext::escaped(text);
    out.remove(QLatin1Char('\r'));
    out.replace(QLatin1Char('\n'), QLatin1String("&#10;"));
    return out;
}

struct ServiceAnswer
{
    bool readable = false;
    bool success = false;
    QString code;
    quint32 status = 0;
};

// Reads as far as the first response element, whatever its namespace, and ignores the rest. An
// answer is readable only if that element has a success attribute and the XML was well formed up
// to there. The status is a decimal number; one that does not parse becomes 0, which statusOf()
// reads as online with no fault.
ServiceAnswer serviceAnswer(const QByteArray& body)
{
    ServiceAnswer answer;
    QXmlStreamReader reader(body);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("response")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            answer.readable = attributes.hasAttribute(QLatin1String("success"));
            answer.success = attributes.value(QLatin1String("success")) == QLatin1String("true");
            answer.code = attributes.value(QLatin1String("code")).toString();
            bool ok = false;
            const quint32 status = attributes.value(QLatin1String("status")).toString().toUInt(&ok);
            answer.status = ok ? status : 0;
            break;
        }
    }
    if (reader.hasError())
        answer.readable = false;
    return answer;
}

// Any readable answer means a connection. For example, 131112 is 0x20028, the bits 0x20000, 0x20
// and 0x8: offline, cover open and paper 1, near its end. Paper 2, used up, outranks near end when
// both bits are set, and of several errors the first in the chain below is the one reported.
Epos2PrinterStatusInfo statusOf(quint32 bits)
{
    Epos2PrinterStatusInfo info;
    info.connection = 1;
    info.online = (bits & offLine) ? 0 : 1;
    info.coverOpen = (bits & coverOpen) ? 1 : 0;
    info.paper = (bits & receiptEnd) ? 2 : (bits & receiptNearEnd) ? 1 : 0;
    if (bits & mechanicalError)
        info.errorStatus = Epos2PrinterStatusInfo::MechanicalError;
    else if (bits & autoCutterError)
        info.errorStatus = Epos2PrinterStatusInfo::AutoCutterError;
    else if (bits & unrecoverableError)
        info.errorStatus = Epos2PrinterStatusInfo::UnrecoverableError;
    else if (bits & autoRecoverError)
        info.errorStatus = Epos2PrinterStatusInfo::AutoRecoverError;
    return info;
}

// A code missing from the table gives CodeErrFailure, the same as an answer that could not be
// read, so a delegate cannot tell the two apart by the code.
int callbackCode(const ServiceAnswer& answer)
{
    if (!answer.readable)
        return Epos2Printer::CodeErrFailure;
    if (answer.success)
        return Epos2Printer::CodeSuccess;
    static const QHash<QString, int> codes = {
        {QStringLiteral("EPTR_AUTOMATICAL"), Epos2Printer::CodeErrAutoRecover},
        {QStringLiteral("EPTR_COVER_OPEN"), Epos2Printer::CodeErrCoverOpen},
        {QStringLiteral("EPTR_CUTTER"), Epos2Printer::CodeErrCutter},
        {QStringLiteral("EPTR_MECHANICAL"), Epos2Printer::CodeErrMechanical},
        {QStringLiteral("EPTR_REC_EMPTY"), Epos2Printer::CodeErrEmpty},
        {QStringLiteral("EPTR_UNRECOVERABLE"), Epos2Printer::CodeErrUnrecoverable},
        {QStringLiteral("DeviceNotFound"), Epos2Printer::CodeErrNotFound},
        {QStringLiteral("PrintSystemError"), Epos2Printer::CodeErrSystem},
        {QStringLiteral("EX_BADPORT"), Epos2Printer::CodeErrPort},
        {QStringLiteral("EX_TIMEOUT"), Epos2Printer::CodeErrTimeout},
        {QStringLiteral("JobNotFound"), Epos2Printer::CodeErrJobNotFound},
        {QStringLiteral("EX_SPOOLER"), Epos2Printer::CodeErrSpooler},
        {QStringLiteral("EPTR_BATTERY_LOW"), Epos2Printer::CodeErrBatteryLow},
        {QStringLiteral("TooManyRequests"), Epos2Printer::CodeErrTooManyRequests},
        {QStringLiteral("RequestEntityTooLarge"), Epos2Printer::CodeErrRequestEntityTooLarge},
    };
    return codes.value(answer.code, Epos2Printer::CodeErrFailure);
}
}

// Gives a null pointer for a series outside 0 to lastSeries or a language other than 0, so callers
// must check the result.
std::unique_ptr<Epos2Printer> Epos2Printer::create(int series, int lang)
{
    if (series < 0 || series > lastSeries || lang != 0)
        return nullptr;
    return std::unique_ptr<Epos2Printer>(new Epos2Printer(series, lang));
}

Epos2Printer::Epos2Printer(int series, int) : series_(series) {}

Epos2Printer::~Epos2Printer()
{
    delete socket_;
}

void Epos2Printer::setWaitLimit(std::optional<std::chrono::milliseconds> limit)
{
    waitLimit() = limit;
}

std::chrono::milliseconds Epos2Printer::limited(std::chrono::milliseconds wait)
{
    return waitLimit() ? std::min(wait, *waitLimit()) : wait;
}

// ---- Document ----------------------------------------------------------------------------

int Epos2Printer::add(const QString& element)
{
    // The element goes in as it is: escaping and range checks are the caller's part. An add method
    // that returns ErrParam has left the buffer unchanged.
    buffer_ += element;
    return Success;
}

int Epos2Printer::addTextAlign(int align)
{
    static const char* const names[] = {"left", "center", "right"};
    if (align < 0 || align > 2)
        return ErrParam;
    return add(QStringLiteral("<text align=\"%1\"/>").arg(QLatin1String(names[align])));
}

int Epos2Printer::addTextSize(int width, int height)
{
    if (width < 1 || width > 8 || height < 1 || height > 8)
        return ErrParam;
    // Sizes up to double are written as the dw and dh switches, larger ones as numbers: 2 by 1
    // gives dw true and dh false, while 3 by 1 gives width 3 and height 1. Both dimensions are
    // written each time, so a call replaces the whole size.
    if (width <= 2 && height <= 2)
        return add(QStringLiteral("<text dw=\"%1\" dh=\"%2\"/>").arg(boolText(width == 2), boolText(height == 2)));
    return add(QStringLiteral("<text width=\"%1\" height=\"%2\"/>").arg(width).arg(height));
}

int Epos2Printer::addTextFont(int font)
{
    static const char* const names[] = {"font_a", "font_b", "font_c", "font_d", "font_e"};
    if (font < 0 || font > 4)
        return ErrParam;
    return add(QStringLiteral("<text font=\"%1\"/>").arg(QLatin1String(names[font])));
}

int Epos2Printer::addTextStyle(int reverse, int ul, int em, int color)
{
    // Only 0 and 1 pass; any other value is refused rather than taken as true.
    const auto isSwitch = [](int value) { return value == 0 || value == 1; };
    if (!isSwitch(reverse) || !isSwitch(ul) || !isSwitch(em) || color < 0 || color > 4)
        return ErrParam;
    const QString colour = color == 0 ? QStringLiteral("none") : QStringLiteral("color_%1").arg(color);
    return add(QStringLiteral("<text reverse=\"%1\" ul=\"%2\" em=\"%3\" color=\"%4\"/>")
                   .arg(boolText(reverse), boolText(ul), boolText(em), colour));
}

int Epos2Printer::addText(const QString& text)
{
    // Empty text adds no element and still counts as a success.
    return text.isEmpty() ? Success : add(QStringLiteral("<text>%1</text>").arg(contentText(text)));
}

int Epos2Printer::addLogo(int key1, int key2)
{
    if (key1 < 32 || key1 > 126 || key2 < 32 || key2 > 126)
        return ErrParam;
    return add(QStringLiteral("<logo key1=\"%1\" key2=\"%2\"/>").arg(key1).arg(key2));
}

int Epos2Printer::addBarcode(const QString& data, int type, int hri, int font, int width, int height)
{
    static const char* const types[] = {"upc_a", "upc_e", "ean13", "jan13", "ean8", "jan8", "code39",
                                        "itf", "codabar", "code93", "code128", "gs1_128"};
    static const char* const hris[] = {"none", "above", "below", "both"};
    static const char* const fonts[] = {"font_a", "font_b", "font_c", "font_d", "font_e"};
    if (data.isEmpty() || type < 0 || type > 11 || hri < 0 || hri > 3 || font < 0 || font > 4 || width < 2
        || width > 6 || height < 1 || height > 255)
        return ErrParam;
    // The data is filled in last, after the numbers. Each arg() call replaces the lowest marker
    // left in the string, so data holding "%4" would have the width written into it if it went in
    // earlier.
    return add(QStringLiteral("<barcode type=\"%1\" hri=\"%2\" font=\"%3\" width=\"%4\" height=\"%5\">%6</barcode>")
                   .arg(QLatin1String(types[type]), QLatin1String(hris[hri]), QLatin1String(fonts[font]))
                   .arg(width)
                   .arg(height)
                   .arg(contentText(data)));
}

int Epos2Printer::addSymbol(const QString& data, int type, int level, int width, int height, int size)
{
    static const char* const types[] = {"pdf417_standard", "pdf417_truncated", "qrcode_model_1", "qrcode_model_2"};
    static const char* const levels[] = {"level_l", "level_m", "level_q", "level_h"};
    if (data.isEmpty() || type < 0 || type > 3 || width < 1 || width > 16 || height < 1 || height > 16 || size < 0
        || size > 65535)
        return ErrParam;
    // The level is checked apart from the other arguments because its range has a gap: -2 means
    // the default and 0 to 3 pick a name, while -1 is refused.
    QString levelText;
    if (level == -2)
        levelText = QStringLiteral("default");
    else if (level >= 0 && level <= 3)
        levelText = QLatin1String(levels[level]);
    else
        return ErrParam;
    return add(QStringLiteral("<symbol type=\"%1\" level=\"%2\" width=\"%3\" height=\"%4\" size=\"%5\">%6</symbol>")
                   .arg(QLatin1String(types[type]), levelText)
                   .arg(width)
                   .arg(height)
                   .arg(size)
                   .arg(contentText(data)));
}

int Epos2Printer::addCut(int type)
{
    static const char* const names[] = {"feed", "no_feed", "reserve"};
    if (type < 0 || type > 2)
        return ErrParam;
    return add(QStringLiteral("<cut type=\"%1\"/>").arg(QLatin1String(names[type])));
}

int Epos2Printer::beginTransaction()
{
    // Only a flag is set, and nothing goes to the printer. A transaction needs a connection,
    // cannot be nested, and is ended by disconnect() if still open. sendData() does not ask for
    // one.
    if (!socket_ || inTransaction_)
        return ErrIllegal;
    inTransaction_ = true;
    return Success;
}

int Epos2Printer::endTransaction()
{
    if (!inTransaction_)
        return ErrIllegal;
    inTransaction_ = false;
    return Success;
}

int Epos2Printer::clearCommandBuffer()
{
    // Neither sendData() nor disconnect() empties the buffer, so without this call the next
    // receipt would be printed after the previous one.
    buffer_.clear();
    return Success;
}

QString Epos2Printer::document(const QString& commands)
{
    // One arg() call fills all three markers in a single pass, so a "%1" within the receipt's own
    // text is left as it is.
    return QStringLiteral("<s:Envelope xmlns:s=\"%1\"><s:Body><epos-print xmlns=\"%2\">%3</epos-print></s:Body></s:Envelope>")
        .arg(soapNamespace, eposPrintNamespace, commands);
}

// ---- Printer -----------------------------------------------------------------------------

int Epos2Printer::connect(const QString& target, int timeoutMs)
{
    if (socket_)
        return ErrIllegal;
    if (busy_)
        return ErrInUse;
    if (timeoutMs < 1000 || timeoutMs > 300000)
        return ErrParam;
    // A Bluetooth target is well formed but cannot be reached from here, hence a connection error
    // rather than a parameter error.
    if (target.startsWith(QLatin1String("BT:")))
        return ErrConnect;
    if (!target.startsWith(QLatin1String("TCP:")))
        return ErrParam;
    // Only a host and a port: nothing of the target may reach the service's path or query.
    const QString address = target.mid(4);
    if (!HostAddress::isHost(address))
        return ErrParam;
    const QUrl url(QStringLiteral("http://") + address, QUrl::StrictMode);

    // Set before the loop runs: socket_ is still null then, so only this flag stops a second
    // connect() made from an event handled during the wait.
    busy_ = true;
    auto* socket = new QTcpSocket;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    socket->connectToHost(url.host(), quint16(url.port(80)));
    timer.start(limited(std::chrono::milliseconds(timeoutMs)));
    // The attempt may be settled already. Its signal would then have come before the loop ran, and
    // exec() would sit there until the timer fired.
    if (socket->state() != QAbstractSocket::ConnectedState && socket->state() != QAbstractSocket::UnconnectedState)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    busy_ = false;
    if (socket->state() != QAbstractSocket::ConnectedState) {
        // With no error recorded on the socket, it was the timer that ended the wait.
        const bool timedOut = socket->error() == QAbstractSocket::UnknownSocketError;
        socket->abort();
        delete socket;
        return timedOut ? ErrTimeout : ErrConnect;
    }
    // Kept only once connected, so a non-null socket_ is what the other methods take as having a
    // connection. Documents do not travel over it: post() sends them through HttpClient, to the
    // host and port stored here.
    socket_ = socket;
    host_ = url.authority(QUrl::FullyEncoded);
    return Success;
}

int Epos2Printer::disconnect()
{
    if (!socket_)
        return ErrIllegal;
    // A request is waiting in post() further up the stack and still uses this object. During
    // connect() the answer is ErrIllegal instead, since socket_ is not set yet.
    if (busy_)
        return ErrProcessing;
    socket_->abort();
    delete socket_;
    socket_ = nullptr;
    host_.clear();
    inTransaction_ = false;
    return Success;
}

// Sends one document and waits for the answer's body. Nothing is returned when no response arrived
// or its HTTP status was 400 or above. Callers check socket_ and busy_ beforehand; this method
// does not.
std::optional<QByteArray> Epos2Printer::post(const QString& document, int timeoutMs)
{
    struct Wait
    {
        std::optional<QByteArray> body;
        bool done = false;
        QPointer<QEventLoop> loop;
    };
    // Shared with the callback, which may outlive this call if the loop ends early, for instance
    // because the application quits. The callback then still writes to live memory and finds the
    // loop pointer null.
    auto wait = std::make_shared<Wait>();
    HttpRequest request;
    request.method = QByteArrayLiteral("POST");
    // The printer is told the timeout in milliseconds, and the request itself waits five seconds
    // more: 10000 here gives 15000 below, unless the wait limit is lower.
    request.url = QStringLiteral("http://%1%2?devid=local_printer&timeout=%3").arg(host_, servicePath).arg(timeoutMs).toUtf8();
    request.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/xml; charset=utf-8")},
                       {QByteArrayLiteral("SOAPAction"), QByteArrayLiteral("\"\"")}};
    request.body = document.toUtf8();
    // The printer answers once it has printed, at the latest after the service's timeout.
    request.timeout = limited(std::chrono::milliseconds(timeoutMs) + std::chrono::seconds(5));
    busy_ = true;
    QEventLoop loop;
    wait->loop = &loop;
    HttpClient::shared().send(request, [wait](const HttpResponse& response) {
        if (response.arrived() && *response.status < 400)
            wait->body = response.body;
        wait->done = true;
        if (wait->loop)
            wait->loop->quit();
    });
    // If the callback has already run inside send(), its quit() found no running loop, and exec()
    // would then wait for a signal that never comes.
    if (!wait->done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    busy_ = false;
    return wait->body;
}

Epos2PrinterStatusInfo Epos2Printer::getStatus()
{
    // A default status, with connection not set to 1, is the reply whenever nothing could be
    // learned, including while another request is under way. The buffered receipt is not touched.
    if (!socket_ || busy_)
        return {};
    const std::optional<QByteArray> body = post(document({}), 10000);
    const Answer answer = body ? readAnswer(*body) : Answer{};
    if (!answer.readable || !socket_)
        return {};
    return answer.status;
}

Epos2Printer::Answer Epos2Printer::readAnswer(const QByteArray& body)
{
    const ServiceAnswer read = serviceAnswer(body);
    Answer answer;
    answer.readable = read.readable;
    answer.code = callbackCode(read);
    // An unreadable answer keeps the default status, so that its zero bits are not taken for a
    // printer that is online and well.
    if (read.readable)
        answer.status = statusOf(read.status);
    return answer;
}

int Epos2Printer::sendData(int timeoutMs)
{
    if (!socket_)
        return ErrIllegal;
    if (busy_)
        return ErrInUse;
    if (timeoutMs < 5000 || timeoutMs > 600000)
        return ErrParam;
    // Blocks until the printer has answered or the wait is over. A missing body gives ErrTimeout
    // whatever the cause, and the delegate is not called.
    const std::optional<QByteArray> body = post(document(buffer_), timeoutMs);
    if (!body)
        return ErrTimeout;
    const Answer answer = readAnswer(*body);
    const int code = answer.code;
    const Epos2PrinterStatusInfo status = answer.status;
    // Counted up only for a request that was answered, so a failed send uses no number.
    const QString job = QString::number(++jobNumber_);
    // Queued, so the delegate is called after sendData() has returned and may start another job
    // from there. Success below therefore means only that an answer came; a fault such as an open
    // cover arrives in the code. The delegate is looked up at the time of the call, and the call
    // is dropped if the printer object is gone by then.
    QMetaObject::invokeMethod(
        this,
        [this, code, status, job] {
            if (delegate_)
                delegate_->onPtrReceive(this, code, status, job);
        },
        Qt::QueuedConnection);
    return Success;
}
