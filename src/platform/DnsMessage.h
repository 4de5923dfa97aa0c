#pragma once
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QStringList>
#include <optional>

// DNS messages as multicast DNS and DNS service discovery exchange them (RFC 1035, 6762, 6763):
// the questions and the PTR, SRV, TXT, A and AAAA records of a browse. Names are lists of
// labels, so that an instance name may hold dots. Other record types are kept with no data.
namespace dns {

enum Type : quint16 { A = 1, PTR = 12, TXT = 16, AAAA = 28, SRV = 33, ANY = 255 };
inline constexpr quint16 kClassIn = 1;

struct Question
{
    QStringList name;
    quint16 type = PTR;
    // The "QU" bit: answer by unicast to the asker (RFC 6762, 5.4).
    bool unicastResponse = false;
};

struct Record
{
    QStringList name;
    quint16 type = PTR;
    quint32 ttl = 120;
    // PTR: the instance; SRV: the host.
    QStringList target;
    quint16 port = 0;
    QHostAddress address;
    // TXT: the strings, each "key=value" or "key".
    QList<QByteArray> texts;
};

struct Message
{
    quint16 id = 0;
    bool response = false;
    QList<Question> questions;
    QList<Record> answers;
    QList<Record> additionals;
};

// "_pdl-datastream._tcp.local" → its labels; a trailing dot is ignored.
QStringList labels(const QString& name);
QString text(const QStringList& name);
// Case-insensitive as DNS names are (ASCII letters only).
bool sameName(const QStringList& a, const QStringList& b);

QByteArray encode(const Message& message);
// Nothing for a message that is cut short, loops in its name pointers or runs past its end.
std::optional<Message> decode(const QByteArray& data);

}
