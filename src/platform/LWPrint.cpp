#include "platform/LWPrint.h"

#include "platform/DnsServiceBrowser.h"
#include "platform/MachineCode.h"

#include <QDebug>
#include <QFont>
#include <QFontMetrics>
#include <QMutexLocker>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>

namespace {

// The most pages one print may ask for.
constexpr int kMaxPages = 100;

// Every found printer answers ready, on a 12 mm tape; a print is done at once.
class ReadyLabelDevice : public LabelDevice
{
public:
    std::optional<QVariantMap> status(const QVariantMap& printerInformation) override
    {
        if (printerInformation.value(QStringLiteral("BonjourName")).toString().isEmpty())
            return std::nullopt;
        return QVariantMap{{LWPrint::kStatusErrorStatus, 0}, {LWPrint::kStatusDeviceStatus, 0},
                           {LWPrint::kStatusTapeWidth, 4}};
    }
    Outcome print(const QVariantMap&, const QImage&, const QVariantMap&) override { return {}; }
    Outcome resume() override { return {}; }
};

QMutex deviceMutex;

std::shared_ptr<LabelDevice>& installedDevice()
{
    static std::shared_ptr<LabelDevice> device;
    return device;
}

QRectF frameOf(const QVariant& value)
{
    static const QRegularExpression numbers(QStringLiteral("-?\\d+(?:\\.\\d+)?"));
    QList<double> found;
    auto it = numbers.globalMatch(value.toString());
    while (it.hasNext() && found.size() < 4)
        found.append(it.next().captured().toDouble());
    if (found.size() < 4)
        return {};
    return QRectF(found[0], found[1], found[2], found[3]);
}

QString parameterText(const QVariantMap& parameters)
{
    QStringList parts;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        const QVariant& value = it.value();
        parts.append(it.key() + QLatin1Char('=')
                     + (value.typeId() == QMetaType::Bool ? QString::fromLatin1(value.toBool() ? "true" : "false")
                                                          : value.toString()));
    }
    return parts.join(QLatin1Char(' '));
}

}

LWPrint::LWPrint(QObject* parent) : QObject(parent)
{
}

LWPrint::~LWPrint() = default;

void LWPrint::setDevice(std::shared_ptr<LabelDevice> device)
{
    QMutexLocker lock(&deviceMutex);
    installedDevice() = std::move(device);
}

std::shared_ptr<LabelDevice> LWPrint::device()
{
    QMutexLocker lock(&deviceMutex);
    if (!installedDevice())
        installedDevice() = std::make_shared<ReadyLabelDevice>();
    return installedDevice();
}

void LWPrint::log(const QString& line)
{
    QMutexLocker lock(&mutex_);
    journal_.append(line);
}

QStringList LWPrint::journal() const
{
    QMutexLocker lock(&mutex_);
    return journal_;
}

QImage LWPrint::lastLabel() const
{
    return lastLabel_;
}

void LWPrint::setPrinterInformation(const QVariantMap& printerInformation)
{
    log(QStringLiteral("setPrinterInformation %1").arg(printerInformation.value(QStringLiteral("BonjourName")).toString()));
    QMutexLocker lock(&mutex_);
    printerInformation_ = printerInformation;
}

std::optional<QVariantMap> LWPrint::fetchPrinterStatus()
{
    log(QStringLiteral("fetchPrinterStatus"));
    QVariantMap information;
    {
        QMutexLocker lock(&mutex_);
        information = printerInformation_;
    }
    return device()->status(information);
}

int LWPrint::tapeWidthFromStatus(const QVariantMap& status) const
{
    return status.value(kStatusTapeWidth).toInt();
}

void LWPrint::setDelegate(std::weak_ptr<LWPrintDelegate> delegate)
{
    delegate_ = std::move(delegate);
}

void LWPrint::doPrint(std::shared_ptr<LWPrintDataProvider> dataProvider, const QVariantMap& parameters)
{
    log(QStringLiteral("doPrint %1").arg(parameterText(parameters)));
    if (provider_) {
        // One print at a time: a second one while the first runs is not started.
        log(QStringLiteral("doPrint refused: a print is running"));
        return;
    }
    provider_ = std::move(dataProvider);
    parameters_ = parameters;
    suspended_ = false;
    QTimer::singleShot(0, this, [this] { runPrint(); });
}

void LWPrint::runPrint()
{
    QPointer<LWPrint> alive(this);
    const auto phase = [&](int value) {
        if (const std::shared_ptr<LWPrintDelegate> delegate = delegate_.lock())
            delegate->didChangePrintOperationPhase(this, value);
        return bool(alive);
    };
    if (!phase(kPhasePrepare) || !provider_)
        return;

    const std::shared_ptr<LWPrintDataProvider> provider = provider_;
    provider->startOfPrint();
    const int pages = qBound(0, provider->numberOfPages(), kMaxPages);
    QImage label;
    for (int page = 0; page < pages; ++page) {
        provider->startPage();
        const std::optional<QVariantMap> form = provider->formDataForPage(page);
        QMap<QString, QString> texts;
        const QVariantList objects = form ? form->value(QStringLiteral("Objects")).toList() : QVariantList();
        for (const QVariant& object : objects) {
            const QVariant name = object.toMap().value(QStringLiteral("ContentName"));
            const std::optional<QString> contentName =
                name.typeId() == QMetaType::QString ? std::optional<QString>(name.toString()) : std::nullopt;
            const std::optional<QString> content = provider->contentData(contentName, page);
            if (contentName && content)
                texts.insert(*contentName, *content);
        }
        label = renderLabel(form.value_or(QVariantMap()), texts);
        provider->endPage();
    }
    provider->endOfPrint();
    if (!alive)
        return;
    lastLabel_ = label;

    QVariantMap information;
    {
        QMutexLocker lock(&mutex_);
        information = printerInformation_;
    }
    if (!phase(kPhaseProcessing))
        return;
    const LabelDevice::Outcome outcome = device()->print(information, label, parameters_);
    if (!phase(kPhaseWaitingForPrint))
        return;
    finish(outcome);
}

void LWPrint::finish(const LabelDevice::Outcome& outcome)
{
    const std::shared_ptr<LWPrintDelegate> delegate = delegate_.lock();
    switch (outcome.kind) {
    case LabelDevice::Outcome::Kind::Complete:
        provider_.reset();
        if (delegate)
            delegate->didChangePrintOperationPhase(this, kPhaseComplete);
        break;
    case LabelDevice::Outcome::Kind::Abort:
        provider_.reset();
        if (delegate)
            delegate->didAbortPrintOperation(this, outcome.errorStatus, outcome.deviceStatus);
        break;
    case LabelDevice::Outcome::Kind::Suspend:
        suspended_ = true;
        if (delegate)
            delegate->didSuspendPrintOperation(this, outcome.errorStatus, outcome.deviceStatus);
        break;
    }
}

void LWPrint::resumeOfPrint()
{
    log(QStringLiteral("resumeOfPrint"));
    if (!suspended_)
        return;
    suspended_ = false;
    const LabelDevice::Outcome outcome = device()->resume();
    QTimer::singleShot(0, this, [this, outcome] { finish(outcome); });
}

void LWPrint::cancelPrint()
{
    log(QStringLiteral("cancelPrint"));
    suspended_ = false;
    provider_.reset();
}

QImage LWPrint::renderLabel(const QVariantMap& form, const QMap<QString, QString>& texts)
{
    QImage label(kLabelSize, QImage::Format_ARGB32);
    label.fill(Qt::white);
    QPainter painter(&label);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QVariantList objects = form.value(QStringLiteral("Objects")).toList();
    for (const QVariant& value : objects) {
        const QVariantMap object = value.toMap();
        const QString text = texts.value(object.value(QStringLiteral("ContentName")).toString());
        const QRectF frame = frameOf(object.value(QStringLiteral("Frame"))).intersected(QRectF(QPointF(0, 0), kLabelSize));
        if (text.isEmpty() || frame.isEmpty())
            continue;
        if (object.value(QStringLiteral("Type")).toString() == u"Barcode") {
            // Whole pixels per module with the quiet zone inside the frame, or no code at all:
            // a squeezed one scans as another code.
            const QRect area = frame.toRect().intersected(QRect(QPoint(0, 0), kLabelSize));
            const QImage code = MachineCodes::drawFitted(text, CodeType::Code128, area.size());
            if (code.isNull())
                qInfo().noquote() << "Label: the code does not fit its frame and is left out";
            else
                painter.drawImage(area.topLeft(), code);
            continue;
        }
        QFont font;
        font.setPixelSize(qBound(4, object.value(QStringLiteral("FontSize")).toInt(), 64));
        font.setBold(object.value(QStringLiteral("Bold")).toBool());
        painter.setFont(font);
        painter.setPen(Qt::black);
        const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, int(frame.width()));
        painter.drawText(frame, Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
    painter.end();
    return label;
}

LWPrintDiscoverPrinter::LWPrintDiscoverPrinter(const QStringList& models, int connectionType, QObject* parent)
    : QObject(parent), models_(models), connectionType_(connectionType)
{
}

LWPrintDiscoverPrinter::~LWPrintDiscoverPrinter()
{
    stopDiscover();
}

bool LWPrintDiscoverPrinter::isDiscovering() const
{
    return browser_ && browser_->isRunning();
}

void LWPrintDiscoverPrinter::startDiscover()
{
    stopDiscover();
    browser_ = new DnsServiceBrowser(kServiceType, this);
    const auto describe = [this](const DnsService& service) {
        const QString model = service.txt.value(QStringLiteral("ty"), service.txt.value(QStringLiteral("product")));
        return QVariantMap{{QStringLiteral("BonjourName"), service.instanceName},
                           {QStringLiteral("type"), model.isEmpty() ? service.serviceType : model},
                           {QStringLiteral("host"), service.hostName},
                           {QStringLiteral("address"), service.address.toString()},
                           {QStringLiteral("port"), int(service.port)},
                           {QStringLiteral("connectionType"), connectionType_}};
    };
    connect(browser_, &DnsServiceBrowser::serviceFound, this, [this, describe](const DnsService& service) {
        const QVariantMap printer = describe(service);
        if (!models_.isEmpty() && !models_.contains(printer.value(QStringLiteral("type")).toString()))
            return;
        if (delegate_)
            delegate_->didFindPrinter(this, printer);
    });
    connect(browser_, &DnsServiceBrowser::serviceRemoved, this, [this, describe](const DnsService& service) {
        if (delegate_)
            delegate_->didRemovePrinter(this, describe(service));
    });
    browser_->start();
}

void LWPrintDiscoverPrinter::stopDiscover()
{
    if (browser_) {
        browser_->stop();
        browser_->deleteLater();
        browser_ = nullptr;
    }
}
