/*
 * Runs one browse as a cycle of questions and answers. start() opens a socket and asks for the
 * instances of the type, a timer repeats that question at growing intervals, and readAnswers()
 * passes each response from a local sender to handle(). There the records are merged into
 * instances_, missing details are asked for, and an instance is signalled once its host and
 * address are known. The query endpoint and the subnet source are statics shared by every browser
 * in the process. Signals leave from the event loop, so a listener may stop or delete the browser.
 */
#include "platform/DnsServiceBrowser.h"

#include "platform/DnsMessage.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTimer>
#include <QUdpSocket>

namespace {

struct Endpoint
{
    QHostAddress address{QStringLiteral("224.0.0.251")};
    quint16 port = 5353;
};

Endpoint& endpoint()
{
    static Endpoint value;
    return value;
}

// An empty function stands for the default, the machine's own interfaces; localSubnets() makes
// that choice at each call.
std::function<QList<DnsServiceBrowser::LocalSubnet>()>& subnetSource()
{
    static std::function<QList<DnsServiceBrowser::LocalSubnet>()> source;
    return source;
}

QList<DnsServiceBrowser::LocalSubnet> interfaceSubnets()
{
    QList<DnsServiceBrowser::LocalSubnet> subnets;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& networkInterface : interfaces) {
        if (!networkInterface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        const QList<QNetworkAddressEntry> entries = networkInterface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries)
            subnets.append({entry.ip(), entry.prefixLength()});
    }
    return subnets;
}

// An IPv4 address that came as IPv6 (::ffff:a.b.c.d) as the IPv4 address it is.
QHostAddress plain(const QHostAddress& address)
{
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    return isIPv4 ? QHostAddress(ipv4) : address;
}

constexpr int kFirstInterval = 1000;
constexpr int kLongestInterval = 60000;
// Questions about one instance's host and address before it is given up on until the next
// announcement.
constexpr int kMaxFollowUps = 3;

QString key(const QStringList& name)
{
    return dns::text(name).toLower();
}

// Keys are lower-cased and the first of a repeated key wins. Only the first equals sign splits, so
// "TY=a=b" is stored as ty with the value a=b. A string without one gives its key a null value,
// and a string that starts with one is dropped for want of a key.
QMap<QString, QString> txtOf(const dns::Record& record)
{
    QMap<QString, QString> values;
    for (const QByteArray& text : record.texts) {
        const qsizetype equals = text.indexOf('=');
        const QString name = QString::fromUtf8(equals < 0 ? text : text.left(equals)).toLower();
        if (!name.isEmpty() && !values.contains(name))
            values.insert(name, equals < 0 ? QString() : QString::fromUtf8(text.mid(equals + 1)));
    }
    return values;
}

}

DnsServiceBrowser::DnsServiceBrowser(const QString& serviceType, QObject* parent)
    : QObject(parent), type_(dns::labels(serviceType))
{
}

DnsServiceBrowser::~DnsServiceBrowser()
{
    stop();
}

void DnsServiceBrowser::setQueryEndpoint(const QHostAddress& address, quint16 port)
{
    endpoint() = Endpoint{address, port};
}

void DnsServiceBrowser::resetQueryEndpoint()
{
    endpoint() = Endpoint{};
}

QHostAddress DnsServiceBrowser::queryAddress()
{
    return endpoint().address;
}

quint16 DnsServiceBrowser::queryPort()
{
    return endpoint().port;
}

void DnsServiceBrowser::setLocalSubnetSource(std::function<QList<LocalSubnet>()> source)
{
    subnetSource() = std::move(source);
}

namespace {
QList<DnsServiceBrowser::LocalSubnet> localSubnets()
{
    return subnetSource() ? subnetSource()() : interfaceSubnets();
}

bool withinAny(const QHostAddress& sender, const QList<DnsServiceBrowser::LocalSubnet>& subnets)
{
    const QHostAddress address = plain(sender);
    if (address.isNull())
        return false;
    for (const DnsServiceBrowser::LocalSubnet& subnet : subnets) {
        const QHostAddress network = plain(subnet.address);
        if (!network.isNull() && subnet.prefixLength >= 0 && network.protocol() == address.protocol()
            && address.isInSubnet(network, subnet.prefixLength))
            return true;
    }
    return false;
}
}

bool DnsServiceBrowser::isOnLocalLink(const QHostAddress& sender)
{
    return withinAny(sender, localSubnets());
}

bool DnsServiceBrowser::start()
{
    // Calling start() again is a restart: the old socket, timer and instances go first, so
    // instances are reported anew.
    stop();
    auto* socket = new QUdpSocket(this);
    const bool loopback = endpoint().address.isLoopback();
    if (!socket->bind(loopback ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(QHostAddress::AnyIPv4), 0)) {
        delete socket;
        return false;
    }
    // Set after bind(), as the option has no effect on a socket that is not open yet. Multicast
    // DNS sends with a time to live of 255.
    socket->setSocketOption(QAbstractSocket::MulticastTtlOption, 255);
    socket_ = socket;
    connect(socket, &QUdpSocket::readyRead, this, &DnsServiceBrowser::readAnswers);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] {
        // Doubled before the question goes out, because sendBrowseQuery() starts the timer with
        // the new value. After 32000 the next would be 64000, which is held at 60000.
        interval_ = qMin(interval_ * 2, kLongestInterval);
        sendBrowseQuery();
    });
    interval_ = kFirstInterval;
    sendBrowseQuery();
    return true;
}

void DnsServiceBrowser::stop()
{
    delete timer_;
    timer_ = nullptr;
    // Disconnected so that no late readyRead comes back here, and deleted from the event loop in
    // case the socket is still signalling. The null pointer is also what ends the loop in
    // readAnswers() and the signalling queued by handle().
    if (socket_) {
        socket_->disconnect(this);
        socket_->close();
        socket_->deleteLater();
        socket_ = nullptr;
    }
    // Forgotten without a serviceRemoved signal: a listener has to drop what it was told about on
    // its own.
    instances_.clear();
}

void DnsServiceBrowser::sendBrowseQuery()
{
    sendQuestions({{type_, dns::PTR}});
    if (timer_)
        timer_->start(interval_);
}

void DnsServiceBrowser::sendQuestions(const QList<QPair<QStringList, quint16>>& questions)
{
    if (!socket_)
        return;
    dns::Message message;
    for (const auto& [name, type] : questions)
        message.questions.append(dns::Question{name, type, true});
    socket_->writeDatagram(dns::encode(message), endpoint().address, endpoint().port);
}

void DnsServiceBrowser::readAnswers()
{
    // The interfaces are looked at once for the datagrams waiting now.
    std::optional<QList<LocalSubnet>> subnets;
    while (socket_ && socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram(9000);
        if (!subnets)
            subnets = localSubnets();
        if (!withinAny(datagram.senderAddress(), *subnets))
            continue;
        const std::optional<dns::Message> message = dns::decode(datagram.data());
        if (message && message->response)
            handle(*message);
    }
}

void DnsServiceBrowser::handle(const dns::Message& message)
{
    QList<dns::Record> records = message.answers;
    records += message.additionals;

    // Instances first, then what describes them, whatever the order of the records.
    QList<Pending> removed;
    for (const dns::Record& record : std::as_const(records)) {
        if (record.type != dns::PTR || !dns::sameName(record.name, type_) || record.target.isEmpty())
            continue;
        const QString id = key(record.target);
        // A withdrawn instance leaves the table at once and frees its place. If the same message
        // announces it again further on, it starts afresh and can be signalled as removed and then
        // found.
        if (record.ttl == 0) {
            if (instances_.contains(id))
                removed.append(instances_.take(id));
            continue;
        }
        if (instances_.contains(id) || instances_.size() >= kMaxInstances)
            continue;
        Pending pending;
        pending.service.instanceName = record.target.first();
        pending.service.serviceType = dns::text(type_);
        instances_.insert(id, pending);
    }
    for (const dns::Record& record : std::as_const(records)) {
        if (record.ttl == 0)
            continue;
        const QString id = key(record.name);
        if (record.type == dns::SRV && instances_.contains(id)) {
            Pending& pending = instances_[id];
            pending.hostLabels = record.target;
            pending.service.hostName = dns::text(record.target);
            pending.service.port = record.port;
            pending.hasService = true;
        } else if (record.type == dns::TXT && instances_.contains(id)) {
            instances_[id].service.txt = txtOf(record);
        }
    }
    // A separate pass, because the host to match comes from the SRV records read above. An IPv4
    // address replaces whatever is there, an IPv6 one only fills a gap: with both in one message,
    // IPv4 wins in either order. All instances on the same host take the address.
    for (const dns::Record& record : std::as_const(records)) {
        if ((record.type != dns::A && record.type != dns::AAAA) || record.address.isNull() || record.ttl == 0)
            continue;
        for (Pending& pending : instances_) {
            if (pending.hasService && dns::sameName(pending.hostLabels, record.name)
                && (pending.service.address.isNull() || record.type == dns::A))
                pending.service.address = record.address;
        }
    }

    QList<QPair<QStringList, quint16>> followUps;
    QList<DnsService> found;
    // Each response handled, even one about another instance, costs an incomplete instance one of
    // its three rounds of questions. After that no follow-up is sent for it, but it stays in the
    // table, so records in a later message can still complete it.
    for (auto it = instances_.begin(); it != instances_.end(); ++it) {
        Pending& pending = it.value();
        if (pending.reported)
            continue;
        if (pending.hasService && !pending.service.address.isNull()) {
            pending.reported = true;
            found.append(pending.service);
        } else if (pending.askedTimes < kMaxFollowUps) {
            ++pending.askedTimes;
            if (!pending.hasService) {
                const QStringList instance = QStringList{pending.service.instanceName} + type_;
                followUps.append({instance, dns::SRV});
                followUps.append({instance, dns::TXT});
            } else {
                // Only an IPv4 address is asked for; an IPv6 one is used when it comes along
                // unasked.
                followUps.append({pending.hostLabels, dns::A});
            }
        }
    }
    if (!followUps.isEmpty())
        sendQuestions(followUps);

    // Told from the event loop: a listener may stop or delete the browse, which must not pull
    // the socket away while it is still signalling.
    if (removed.isEmpty() && found.isEmpty())
        return;
    QTimer::singleShot(0, this, [this, removed, found] {
        // A slot may end the browse, so both are checked before each signal, the guard first,
        // since socket_ cannot be read once the browser is gone.
        QPointer<DnsServiceBrowser> alive(this);
        for (const Pending& pending : removed) {
            if (!alive || !socket_)
                return;
            if (pending.reported)
                Q_EMIT serviceRemoved(pending.service);
        }
        for (const DnsService& service : found) {
            if (!alive || !socket_)
                return;
            Q_EMIT serviceFound(service);
        }
    });
}
