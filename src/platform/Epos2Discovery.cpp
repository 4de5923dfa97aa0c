/*
 * Runs a single search for the whole process on one shared state. start() launches a
 * DnsServiceBrowser, queues the preset Bluetooth devices, or does both, and whatever is found
 * passes through deliver() to the delegate. Each search has a generation number by which late
 * results of an earlier one are told apart.
 */
#include "platform/Epos2Discovery.h"

#include "platform/DnsServiceBrowser.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace {

struct DiscoveryState
{
    QPointer<DnsServiceBrowser> browser;
    QPointer<QObject> delegate;
    // Bumped at every start and stop, so that devices of an old search are dropped.
    quint64 generation = 0;
    bool running = false;
    QList<Epos2DeviceInfo> bluetoothDevices;
    QList<int> stopAnswers;
    int stopCalls = 0;
};

DiscoveryState& state()
{
    static DiscoveryState value;
    return value;
}

// If a first search has generation 1, stop() makes it 2 and the next start() 3, so a device still
// queued for 1 is dropped although a search is running. A delegate deleted in the meantime reads
// as null here.
void deliver(quint64 generation, const Epos2DeviceInfo& device)
{
    DiscoveryState& s = state();
    if (!s.running || generation != s.generation || !s.delegate)
        return;
    if (auto* delegate = dynamic_cast<Epos2DiscoveryDelegate*>(s.delegate.data()))
        delegate->onDiscovery(device);
}

// Tries the TXT values product and ty, then the instance name. Outer parentheses are taken off:
// "(Model X)" gives Model X, while "()" ends up empty and moves on to the next choice.
QString deviceNameOf(const DnsService& service)
{
    for (const char* key : {"product", "ty"}) {
        QString name = service.txt.value(QString::fromLatin1(key)).trimmed();
        if (name.startsWith(QLatin1Char('(')) && name.endsWith(QLatin1Char(')')))
            name = name.mid(1, name.size() - 2).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return service.instanceName;
}

}

int Epos2Discovery::start(const Epos2FilterOption& filter, QObject* delegate)
{
    DiscoveryState& s = state();
    if (s.running)
        return kErrIllegal;
    if (!delegate || !dynamic_cast<Epos2DiscoveryDelegate*>(delegate) || filter.portType() < 0 || filter.portType() > 2)
        return kErrParam;
    s.running = true;
    s.delegate = delegate;
    const quint64 generation = ++s.generation;
    if (filter.portType() != 2) {
        s.browser = new DnsServiceBrowser(kServiceType, QCoreApplication::instance());
        QObject::connect(s.browser, &DnsServiceBrowser::serviceFound, s.browser, [generation](const DnsService& service) {
            const QString address = service.address.toString();
            deliver(generation, Epos2DeviceInfo(deviceNameOf(service), address, QString(), QStringLiteral("TCP:") + address));
        });
        s.browser->start();
    }
    if (filter.portType() != 1) {
        // Queued, so that the delegate hears of no device before start() has returned.
        for (const Epos2DeviceInfo& device : std::as_const(s.bluetoothDevices))
            QTimer::singleShot(0, QCoreApplication::instance(), [generation, device] { deliver(generation, device); });
    }
    return kSuccess;
}

int Epos2Discovery::stop()
{
    DiscoveryState& s = state();
    ++s.stopCalls;
    // Only kErrProcessing is handed out, and it leaves the search running; another answer is used
    // up and the call goes on as usual.
    if (!s.stopAnswers.isEmpty()) {
        const int answer = s.stopAnswers.takeFirst();
        if (answer == kErrProcessing)
            return answer;
    }
    if (!s.running)
        return kErrIllegal;
    s.running = false;
    ++s.generation;
    s.delegate = nullptr;
    if (s.browser) {
        // Deleted later because the delegate may call stop() from within the browser's own signal.
        s.browser->stop();
        s.browser->deleteLater();
    }
    return kSuccess;
}

bool Epos2Discovery::isRunning()
{
    return state().running;
}

void Epos2Discovery::setBluetoothDevices(const QList<Epos2DeviceInfo>& devices)
{
    state().bluetoothDevices = devices;
}

void Epos2Discovery::setStopAnswers(const QList<int>& answers)
{
    state().stopAnswers = answers;
}

int Epos2Discovery::stopCalls()
{
    return state().stopCalls;
}

void Epos2Discovery::resetForTests()
{
    if (state().running) {
        // Cleared first, or a scripted kErrProcessing would keep stop() from ending the search.
        state().stopAnswers.clear();
        stop();
    }
    state().bluetoothDevices.clear();
    state().stopAnswers.clear();
    state().stopCalls = 0;
}
