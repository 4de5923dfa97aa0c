#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

class QTcpSocket;
class Epos2Printer;

// What a receipt printer reported about itself: whether it is connected and whether it is in
// an error state (cover, paper and the kinds of printer error).
class Epos2PrinterStatusInfo
{
public:
    enum ErrorStatus { NoError = 0, MechanicalError = 1, AutoCutterError = 2, UnrecoverableError = 3,
                       AutoRecoverError = 4 };

    int getConnection() const { return connection; }
    int getOnline() const { return online; }
    int getCoverOpen() const { return coverOpen; }
    int getPaper() const { return paper; }
    int getErrorStatus() const { return errorStatus; }

    int connection = 0; // 1 connected
    int online = 0;
    int coverOpen = 0;
    int paper = 0; // 0 paper, 1 near its end, 2 empty
    int errorStatus = NoError;
};

// Told the result of a document handed over with Epos2Printer::sendData, on the main thread.
class Epos2PtrReceiveDelegate
{
public:
    virtual ~Epos2PtrReceiveDelegate() = default;
    virtual void onPtrReceive(Epos2Printer* printer, int code, const Epos2PrinterStatusInfo& status,
                              const QString& printJobId) = 0;
};

// A receipt printer on the store's network, driven through its ePOS-Print web service.
//
// The add* calls build an ePOS-Print document in a command buffer; sendData posts it (inside a
// SOAP 1.1 envelope) to http://<host>/cgi-bin/epos/service.cgi?devid=local_printer&timeout=<ms>
// and the printer's answer reaches the delegate afterwards as a result code. Every call
// returns a code: 0 (Success) or the reason it failed.
//
// connect, getStatus, sendData and disconnect return once done, as a caller of a printer kit
// expects, but never freeze the window: they wait in a local event loop that excludes user
// input, so painting, timers and other replies go on meanwhile.
//
// Targets are "TCP:" + host (an optional ":port" after it, 80 otherwise). "BT:" targets
// cannot be reached: there is no Bluetooth transport here, so they fail to connect.
class Epos2Printer : public QObject
{
    Q_OBJECT
public:
    enum Code {
        Success = 0,
        ErrParam = 1,
        ErrConnect = 2,
        ErrTimeout = 3,
        ErrMemory = 4,
        ErrIllegal = 5,
        ErrProcessing = 6,
        ErrNotFound = 7,
        ErrInUse = 8,
        ErrTypeInvalid = 9,
        ErrDisconnect = 10,
        ErrFailure = 255,
    };
    // The result codes given to onPtrReceive.
    enum CallbackCode {
        CodeSuccess = 0,
        CodeErrAutoRecover = 1,
        CodeErrCoverOpen = 2,
        CodeErrCutter = 3,
        CodeErrMechanical = 4,
        CodeErrEmpty = 5,
        CodeErrUnrecoverable = 6,
        CodeErrFailure = 7,
        CodeErrNotFound = 8,
        CodeErrSystem = 9,
        CodeErrPort = 10,
        CodeErrTimeout = 11,
        CodeErrJobNotFound = 12,
        CodeErrSpooler = 13,
        CodeErrBatteryLow = 14,
        CodeErrTooManyRequests = 15,
        CodeErrRequestEntityTooLarge = 16,
    };
    // The model series this transport accepts (the kit's series codes).
    static constexpr int lastSeries = 40;

    static inline const QString soapNamespace = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
    static inline const QString eposPrintNamespace = QStringLiteral("http://www.epson-pos.com/schemas/2011/03/epos-print");
    static inline const QString servicePath = QStringLiteral("/cgi-bin/epos/service.cgi");

    // A printer object for a model series and language, or none when the series is unknown.
    static std::unique_ptr<Epos2Printer> create(int series, int lang);
    ~Epos2Printer() override;

    // ---- Document ------------------------------------------------------------------------
    int addTextAlign(int align);                            // 0 left, 1 centre, 2 right
    int addTextSize(int width, int height);                 // 1 to 8 each
    int addTextFont(int font);                              // 0 font A … 4 font E
    int addTextStyle(int reverse, int ul, int em, int color); // 0 off, 1 on; colour 0 none, 1 to 4
    int addText(const QString& text);
    int addLogo(int key1, int key2);                        // 32 to 126 each
    int addBarcode(const QString& data, int type, int hri, int font, int width, int height);
    int addSymbol(const QString& data, int type, int level, int width, int height, int size);
    int addCut(int type);                                   // 0 feed, 1 no feed, 2 reserve
    int beginTransaction();
    int endTransaction();
    int clearCommandBuffer();
    // The ePOS-Print elements added so far.
    QString commandBuffer() const { return buffer_; }

    // ---- Printer -------------------------------------------------------------------------
    int connect(const QString& target, int timeoutMs);
    int disconnect();
    // The printer's status; not connected when it cannot be read.
    Epos2PrinterStatusInfo getStatus();
    int sendData(int timeoutMs);
    void setReceiveEventDelegate(Epos2PtrReceiveDelegate* delegate) { delegate_ = delegate; }

    // The whole document posted for a command buffer.
    static QString document(const QString& commands);
    // What a printer's answer (the body of its reply) says: whether it reads, the result code
    // handed to the delegate, and the status (not connected when the answer does not read).
    struct Answer
    {
        bool readable = false;
        int code = CodeErrFailure;
        Epos2PrinterStatusInfo status;
    };
    static Answer readAnswer(const QByteArray& body);
    // Every wait of every printer at most this long (tests); none restores the real ones.
    static void setWaitLimit(std::optional<std::chrono::milliseconds> limit);

private:
    Epos2Printer(int series, int lang);
    int add(const QString& element);
    // Posts a document to the service; the reply's body, or none without an answer.
    std::optional<QByteArray> post(const QString& document, int timeoutMs);
    static std::chrono::milliseconds limited(std::chrono::milliseconds wait);

    int series_ = 0;
    QString buffer_;
    QString host_; // "host" or "host:port", set by a successful connect
    QTcpSocket* socket_ = nullptr;
    bool inTransaction_ = false;
    bool busy_ = false;
    int jobNumber_ = 0;
    Epos2PtrReceiveDelegate* delegate_ = nullptr;
};
