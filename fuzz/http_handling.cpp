// Our handling of HTTP replies fed directly, without sockets: what the HTTP client makes of a
// reply's status, headers and body as the network layer hands them over (in pieces, cut off by
// the body limit, failing half-way, falling silent), and the receipt printer's answers read
// from a reply's body. The wire itself is http_replies'.
//
// The first byte: bits 0-1 pick the reader (0 a back-office GET, 1 a POST, 2 and 3 the
// receipt printer's answer), bits 2-3 how the reply ends (whole, the connection dropped, a 404
// error, silence), bits 4-7 the size of the pieces the body comes in. The rest is the reply:
// a status line, header lines up to an empty line, and the body.
#include "FuzzSupport.h"

#include "platform/Epos2Printer.h"
#include "platform/HttpClient.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <cstdlib>
#include <cstring>

namespace {
constexpr qint64 bodyLimit = 4096;

enum class Ending { Whole, Dropped, NotFound, Silent };

struct Canned
{
    std::optional<int> status;
    QByteArray reason;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    Ending ending = Ending::Whole;
    qsizetype piece = 1;
};

// A reply that plays the canned one back as the network layer would: its head, then the body
// piece by piece with its progress, then the end.
class CannedReply : public QNetworkReply
{
public:
    CannedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request, Canned canned,
                QObject* parent)
        : QNetworkReply(parent)
        , canned_(std::move(canned))
    {
        setRequest(request);
        setOperation(operation);
        setUrl(request.url());
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        QMetaObject::invokeMethod(this, [this] { play(); }, Qt::QueuedConnection);
    }

    void abort() override
    {
        if (isFinished())
            return;
        setError(OperationCanceledError, QStringLiteral("Operation canceled"));
        end();
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return arrived_ - read_ + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* out, qint64 maxSize) override
    {
        const qint64 count = std::min<qint64>(maxSize, arrived_ - read_);
        if (count <= 0)
            return isFinished() ? -1 : 0;
        std::memcpy(out, canned_.body.constData() + read_, size_t(count));
        read_ += count;
        return count;
    }

private:
    void play()
    {
        if (isFinished())
            return;
        if (canned_.status) {
            setAttribute(QNetworkRequest::HttpStatusCodeAttribute, *canned_.status);
            setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QString::fromLatin1(canned_.reason));
        }
        for (const auto& [name, value] : std::as_const(canned_.headers))
            setRawHeader(name, value);
        emit metaDataChanged();
        const qint64 total = canned_.body.size();
        while (!isFinished() && arrived_ < total) {
            arrived_ = std::min<qint64>(total, arrived_ + canned_.piece);
            emit readyRead();
            if (!isFinished())
                emit downloadProgress(arrived_, total);
        }
        if (isFinished())
            return;
        switch (canned_.ending) {
        case Ending::Whole:
            break;
        case Ending::Dropped:
            setError(RemoteHostClosedError, QStringLiteral("Connection closed"));
            break;
        case Ending::NotFound:
            setError(ContentNotFoundError, QStringLiteral("Not found"));
            break;
        case Ending::Silent:
            return; // the client's own time-out ends it
        }
        end();
    }

    void end()
    {
        setFinished(true);
        if (error() != NoError)
            emit errorOccurred(error());
        emit finished();
    }

    Canned canned_;
    qint64 arrived_ = 0;
    qint64 read_ = 0;
};

class CannedNetwork : public QNetworkAccessManager
{
public:
    Canned next;

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* outgoing) override
    {
        if (outgoing)
            (void)outgoing->readAll();
        return new CannedReply(operation, request, next, this);
    }
};

CannedNetwork* network = nullptr;

HttpClient& client()
{
    static HttpClient* instance = [] {
        network = new CannedNetwork;
        return new HttpClient(network, QCoreApplication::instance());
    }();
    return *instance;
}

// The status line, the header lines up to an empty one, and the body.
Canned cannedReply(const QByteArray& text)
{
    Canned canned;
    qsizetype at = 0;
    const auto nextLine = [&](QByteArray& line) {
        const qsizetype end = text.indexOf('\n', at);
        if (end < 0) {
            line = text.mid(at);
            at = text.size();
            return false;
        }
        line = text.mid(at, end - at);
        if (line.endsWith('\r'))
            line.chop(1);
        at = end + 1;
        return true;
    };
    QByteArray line;
    const bool more = nextLine(line);
    const QList<QByteArray> words = line.split(' ');
    bool number = false;
    const int status = words.value(0).toInt(&number);
    if (number)
        canned.status = status;
    canned.reason = words.mid(1).join(' ');
    if (!more)
        return canned;
    while (nextLine(line) && !line.isEmpty()) {
        const qsizetype colon = line.indexOf(':');
        canned.headers.append({line.left(colon < 0 ? line.size() : colon).trimmed(),
                               colon < 0 ? QByteArray() : line.mid(colon + 1).trimmed()});
    }
    canned.body = text.mid(at);
    return canned;
}

void readPrinterAnswer(const QByteArray& body)
{
    const Epos2Printer::Answer answer = Epos2Printer::readAnswer(body);
    // An answer that does not read is a failure, and says nothing of the printer.
    if (!answer.readable && (answer.code != Epos2Printer::CodeErrFailure || answer.status.getConnection() != 0))
        std::abort();
    if (answer.readable && answer.status.getConnection() != 1)
        std::abort();
}
}

BREVAN_FUZZ_TARGET
{
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    const QByteArray rest = fuzzing::bytes(data + 1, size - 1);
    if ((flags & 3) >= 2) {
        readPrinterAnswer(rest);
        return 0;
    }
    HttpClient& http = client();
    Canned canned = cannedReply(rest);
    canned.ending = static_cast<Ending>((flags >> 2) & 3);
    canned.piece = qsizetype(1) << ((flags >> 4) & 15);
    const Ending ending = canned.ending;
    network->next = std::move(canned);

    HttpRequest request;
    if (flags & 1) {
        request.method = QByteArrayLiteral("POST");
        request.body = QByteArrayLiteral("{}");
    }
    request.url = QByteArrayLiteral("http://backoffice.invalid/Ostrela/v4/Stores?$filter=x");
    // A reply is played back at once: only a silent one meets the time-outs, the silence's or
    // the whole exchange's (the piece size's lowest bit picks which comes first).
    const bool silent = ending == Ending::Silent;
    const bool deadlineFirst = (flags >> 4) & 1;
    request.timeout = std::chrono::milliseconds(silent ? (deadlineFirst ? 3 : 1) : 10000);
    request.deadline = std::chrono::milliseconds(silent ? (deadlineFirst ? 1 : 3) : 10000);
    request.maximumBodyBytes = bodyLimit;
    QEventLoop loop;
    bool done = false;
    http.send(request, [&](const HttpResponse& response) {
        // A reply arrives whole, within its limit, or not at all.
        if (response.arrived()) {
            if (ending != Ending::Whole && ending != Ending::NotFound)
                std::abort();
            if (response.body.size() > bodyLimit)
                std::abort();
            (void)response.header("Content-Type");
            (void)response.header("content-length");
        } else if (!response.body.isEmpty() || !response.headers.isEmpty() || response.error.isEmpty()) {
            std::abort();
        }
        // What reaches the console never carries the query.
        if (response.error.contains(QLatin1String("filter")))
            std::abort();
        done = true;
        loop.quit();
    });
    if (!done)
        loop.exec();
    return 0;
}
