#pragma once
#include <QHash>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUdpSocket>
#include <functional>

class QTimer;
namespace dns {
struct Message;
}

// One service instance found on the local network.
struct DnsService
{
    QString instanceName;
    QString serviceType;
    QString hostName;
    quint16 port = 0;
    QHostAddress address;
    QMap<QString, QString> txt;
};

// Browses one DNS-SD service type over multicast DNS (RFC 6762/6763): asks for the type's
// instances, then for the host and address of each, and reports an instance once it has
// both. An instance is reported removed when its announcement is withdrawn (a time to live
// of 0). Queries repeat at 1, 2, 4 … seconds, up to once a minute, while the browse runs.
//
// The questions go out from a port of our own with the "QU" bit set, so that responders
// answer by unicast to that port. Where they go is a process-wide setting: the mDNS group
// 224.0.0.251:5353 by default; tests point it at a responder on 127.0.0.1.
//
// Answers count only from a sender on the local link (RFC 6762, section 11): its address is
// within the subnet of one of this machine's interfaces. Anything else (an answer routed in
// from another network) is dropped unread.
class DnsServiceBrowser : public QObject
{
    Q_OBJECT
public:
    explicit DnsServiceBrowser(const QString& serviceType, QObject* parent = nullptr);
    ~DnsServiceBrowser() override;

    // False when no socket could be opened (then nothing is found).
    bool start();
    void stop();
    bool isRunning() const { return socket_ != nullptr; }

    static void setQueryEndpoint(const QHostAddress& address, quint16 port);
    static void resetQueryEndpoint();
    static QHostAddress queryAddress();
    static quint16 queryPort();

    // A subnet of a local interface: an address in it and the prefix length.
    struct LocalSubnet
    {
        QHostAddress address;
        int prefixLength = -1;
    };
    // Where the local subnets come from: by default those of the interfaces that are up (the
    // loopback one included); null puts the default back.
    static void setLocalSubnetSource(std::function<QList<LocalSubnet>()> source);
    // Whether an answer from `sender` may be read.
    static bool isOnLocalLink(const QHostAddress& sender);

    // The most instances a browse keeps track of; answers beyond are ignored.
    static constexpr int kMaxInstances = 256;

Q_SIGNALS:
    void serviceFound(const DnsService& service);
    void serviceRemoved(const DnsService& service);

private:
    struct Pending
    {
        DnsService service;
        QStringList hostLabels;
        bool hasService = false;
        bool reported = false;
        int askedTimes = 0;
    };

    void sendBrowseQuery();
    void sendQuestions(const QList<QPair<QStringList, quint16>>& questions);
    void readAnswers();
    void handle(const dns::Message& message);

    QStringList type_;
    QPointer<QUdpSocket> socket_;
    QTimer* timer_ = nullptr;
    int interval_ = 1000;
    // Keyed by the instance's full name in lower case.
    QHash<QString, Pending> instances_;
};
