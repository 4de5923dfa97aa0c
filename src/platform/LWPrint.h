#pragma once
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>

// The tape-label printer kit: status, printing with a data provider, the print delegate's
// phases, abort and suspend, and the discovery of label printers (DNS-SD over multicast DNS).
//
// A printer is reached through a LabelDevice. The one in place by default answers every
// found printer as ready and prints at once: the label itself, drawn from the form and the
// provider's texts, is kept as lastLabel(). Tests put a scripted device in its place.

class LWPrint;

// What the kit asks while it prints. The texts of a form's objects come from contentData by
// the object's "ContentName".
class LWPrintDataProvider
{
public:
    virtual ~LWPrintDataProvider() = default;
    virtual void startOfPrint() = 0;
    virtual void endOfPrint() = 0;
    virtual void startPage() = 0;
    virtual void endPage() = 0;
    virtual int numberOfPages() = 0;
    virtual std::optional<QVariantMap> formDataForPage(int pageIndex) = 0;
    virtual std::optional<QString> contentData(const std::optional<QString>& contentName, int pageIndex) = 0;
};

// Told on the main thread how a print goes.
class LWPrintDelegate
{
public:
    virtual ~LWPrintDelegate() = default;
    virtual void didChangePrintOperationPhase(LWPrint* lwPrint, int phase) = 0;
    virtual void didAbortPrintOperation(LWPrint* lwPrint, int errorStatus, int deviceStatus) = 0;
    virtual void didSuspendPrintOperation(LWPrint* lwPrint, int errorStatus, int deviceStatus) = 0;
};

// One label printer as the kit talks to it. status() may run on any thread.
class LabelDevice
{
public:
    struct Outcome
    {
        enum class Kind { Complete, Abort, Suspend };
        Kind kind = Kind::Complete;
        int errorStatus = 0;
        int deviceStatus = 0;
    };
    virtual ~LabelDevice() = default;
    virtual std::optional<QVariantMap> status(const QVariantMap& printerInformation) = 0;
    virtual Outcome print(const QVariantMap& printerInformation, const QImage& label, const QVariantMap& parameters) = 0;
    // After a suspend: the print goes on.
    virtual Outcome resume() = 0;
};

class LWPrint : public QObject
{
    Q_OBJECT
public:
    // Phases of a print.
    static constexpr int kPhasePrepare = 1;
    static constexpr int kPhaseProcessing = 2;
    static constexpr int kPhaseWaitingForPrint = 3;
    static constexpr int kPhaseComplete = 4;

    // Keys of a status and of the print parameters.
    static inline const QString kStatusErrorStatus = QStringLiteral("ErrorStatus");
    static inline const QString kStatusDeviceStatus = QStringLiteral("DeviceStatus");
    static inline const QString kStatusTapeWidth = QStringLiteral("TapeWidth");
    static inline const QString ParameterKeyCopies = QStringLiteral("ParameterKeyCopies");
    static inline const QString ParameterKeyTapeCut = QStringLiteral("ParameterKeyTapeCut");
    static inline const QString ParameterKeyHalfCut = QStringLiteral("ParameterKeyHalfCut");
    static inline const QString ParameterKeyPrintSpeed = QStringLiteral("ParameterKeyPrintSpeed");
    static inline const QString ParameterKeyDensity = QStringLiteral("ParameterKeyDensity");
    static inline const QString ParameterKeyTapeWidth = QStringLiteral("ParameterKeyTapeWidth");

    // The size of a label, in pixels.
    static constexpr QSize kLabelSize{200, 30};

    explicit LWPrint(QObject* parent = nullptr);
    ~LWPrint() override;

    // These two may be called from any thread; they touch nothing else.
    void setPrinterInformation(const QVariantMap& printerInformation);
    std::optional<QVariantMap> fetchPrinterStatus();

    // The rest on the main thread.
    int tapeWidthFromStatus(const QVariantMap& status) const;
    void setDelegate(std::weak_ptr<LWPrintDelegate> delegate);
    // The provider is kept until the print ends. Callbacks follow on the event loop.
    void doPrint(std::shared_ptr<LWPrintDataProvider> dataProvider, const QVariantMap& parameters);
    void resumeOfPrint();
    void cancelPrint();

    // What the kit was asked, one line per call (for the console and tests).
    QStringList journal() const;
    // The last label drawn by doPrint.
    QImage lastLabel() const;

    // The device every kit talks to; null puts the default back.
    static void setDevice(std::shared_ptr<LabelDevice> device);
    static std::shared_ptr<LabelDevice> device();

    // A label drawn from a form (its "Objects": "Type" "Text" or "Barcode", "ContentName",
    // "Frame" "{{x, y}, {w, h}}", "FontSize", "Bold") and the texts found for it.
    static QImage renderLabel(const QVariantMap& form, const QMap<QString, QString>& texts);

private:
    void log(const QString& line);
    void runPrint();
    void finish(const LabelDevice::Outcome& outcome);

    mutable QMutex mutex_;
    QVariantMap printerInformation_;
    QStringList journal_;
    std::weak_ptr<LWPrintDelegate> delegate_;
    std::shared_ptr<LWPrintDataProvider> provider_;
    QVariantMap parameters_;
    QImage lastLabel_;
    bool suspended_ = false;
};

// Finds label printers. Its delegate hears of printers as maps with "BonjourName", "type"
// (the printer's model, or the service type), "host", "address" and "port".
class LWPrintDiscoverPrinter;
class LWPrintDiscoverPrinterDelegate
{
public:
    virtual ~LWPrintDiscoverPrinterDelegate() = default;
    virtual void didFindPrinter(LWPrintDiscoverPrinter* discover, const QVariantMap& printer) = 0;
    virtual void didRemovePrinter(LWPrintDiscoverPrinter* discover, const QVariantMap& printer) = 0;
};

class DnsServiceBrowser;

class LWPrintDiscoverPrinter : public QObject
{
    Q_OBJECT
public:
    static inline const QString kServiceType = QStringLiteral("_pdl-datastream._tcp.local");

    // `models` empty: every model. The connection type is kept in the descriptions.
    LWPrintDiscoverPrinter(const QStringList& models, int connectionType, QObject* parent = nullptr);
    ~LWPrintDiscoverPrinter() override;

    // The delegate must outlive the discovery or stop it first.
    void setDelegate(LWPrintDiscoverPrinterDelegate* delegate) { delegate_ = delegate; }
    void startDiscover();
    void stopDiscover();
    bool isDiscovering() const;
    int connectionType() const { return connectionType_; }

private:
    QStringList models_;
    int connectionType_;
    LWPrintDiscoverPrinterDelegate* delegate_ = nullptr;
    QPointer<DnsServiceBrowser> browser_;
};
