/*
 * Turns a DNS message into bytes and back. encode() writes the header, whose counts come from the
 * message's lists, then the questions and records, with names in full and no pointers. decode()
 * runs one Reader over the bytes; its failure mark is never cleared, so several fields can be read
 * before one check of ok(). A name or record that cannot be read makes the whole message nullopt.
 * Names are lists of labels throughout, and labels() and text() convert from and to the dotted
 * form.
 */
#include "platform/DnsMessage.h"

#include <QtEndian>

namespace dns {

namespace {

// A length byte with both top bits set is a pointer, so six bits are left for a label's length.
constexpr int kMaxLabel = 63;
// Ends a name whose pointers lead round in a circle.
constexpr int kMaxPointers = 32;

void put16(QByteArray& out, quint16 value)
{
    out.append(char(value >> 8)).append(char(value & 0xFF));
}

void put32(QByteArray& out, quint32 value)
{
    put16(out, quint16(value >> 16));
    put16(out, quint16(value & 0xFFFF));
}

void putName(QByteArray& out, const QStringList& name)
{
    for (const QString& label : name) {
        const QByteArray bytes = label.toUtf8().left(kMaxLabel);
        out.append(char(bytes.size())).append(bytes);
    }
    out.append('\0');
}

void putRecord(QByteArray& out, const Record& record)
{
    putName(out, record.name);
    put16(out, record.type);
    put16(out, kClassIn);
    put32(out, record.ttl);
    // Built apart, because its length goes in front of it.
    QByteArray data;
    switch (record.type) {
    case PTR:
        putName(data, record.target);
        break;
    case SRV:
        // Priority and weight, written as zero here and passed over by readRecord().
        put16(data, 0);
        put16(data, 0);
        put16(data, record.port);
        putName(data, record.target);
        break;
    case TXT:
        for (const QByteArray& text : record.texts)
            data.append(char(qMin<qsizetype>(text.size(), 255))).append(text.left(255));
        // A TXT record holds at least one string, so no texts become a single empty one, which
        // readRecord() drops again.
        if (record.texts.isEmpty())
            data.append('\0');
        break;
    case A:
        put32(data, record.address.toIPv4Address());
        break;
    case AAAA: {
        const Q_IPV6ADDR six = record.address.toIPv6Address();
        data.append(reinterpret_cast<const char*>(six.c), 16);
        break;
    }
    default:
        break;
    }
    put16(out, quint16(data.size()));
    out.append(data);
}

class Reader
{
public:
    explicit Reader(const QByteArray& data) : data_(data) {}

    bool ok() const { return ok_; }
    qsizetype at() const { return at_; }
    void seek(qsizetype at) { at_ = at; }

    quint8 byte()
    {
        if (at_ + 1 > data_.size()) {
            ok_ = false;
            return 0;
        }
        return quint8(data_[at_++]);
    }
    quint16 u16()
    {
        // Read in a statement of its own, as C++ does not fix which operand of | is evaluated
        // first.
        const quint16 high = byte();
        return quint16(high << 8 | byte());
    }
    quint32 u32()
    {
        const quint32 high = u16();
        return high << 16 | u16();
    }
    QByteArray bytes(qsizetype count)
    {
        if (count < 0 || at_ + count > data_.size()) {
            ok_ = false;
            return {};
        }
        const QByteArray part = data_.mid(at_, count);
        at_ += count;
        return part;
    }
    QStringList name()
    {
        QStringList labels;
        // Where reading goes on after the name: just past the first pointer met, or -1 while there
        // was none, when it goes on after the closing zero.
        qsizetype resume = -1;
        int pointers = 0;
        for (;;) {
            const quint8 length = byte();
            if (!ok_)
                return {};
            if (length == 0)
                break;
            if ((length & 0xC0) == 0xC0) {
                // The low 14 bits are an offset from the message's start: 0xC0 0x0C leads to byte
                // 12, right behind the header.
                const qsizetype target = qsizetype(length & 0x3F) << 8 | byte();
                if (!ok_ || ++pointers > kMaxPointers || target >= data_.size()) {
                    ok_ = false;
                    return {};
                }
                if (resume < 0)
                    resume = at_;
                at_ = target;
                continue;
            }
            if (length > kMaxLabel) {
                ok_ = false;
                return {};
            }
            labels.append(QString::fromUtf8(bytes(length)));
        }
        if (resume >= 0)
            at_ = resume;
        return labels;
    }

private:
    // Only a reference: the bytes must outlive the reader.
    const QByteArray& data_;
    qsizetype at_ = 0;
    bool ok_ = true;
};

std::optional<Record> readRecord(Reader& in)
{
    Record record;
    record.name = in.name();
    record.type = in.u16();
    in.u16(); // class, with the cache-flush bit
    record.ttl = in.u32();
    const quint16 length = in.u16();
    if (!in.ok())
        return std::nullopt;
    const qsizetype end = in.at() + length;
    switch (record.type) {
    case PTR:
        record.target = in.name();
        break;
    case SRV:
        in.u16();
        in.u16();
        record.port = in.u16();
        record.target = in.name();
        break;
    case TXT: {
        while (in.ok() && in.at() < end) {
            const QByteArray text = in.bytes(in.byte());
            if (!text.isEmpty())
                record.texts.append(text);
        }
        break;
    }
    case A:
        if (length == 4)
            record.address = QHostAddress(in.u32());
        break;
    case AAAA:
        if (length == 16) {
            const QByteArray six = in.bytes(16);
            if (in.ok())
                record.address = QHostAddress(reinterpret_cast<const quint8*>(six.constData()));
        }
        break;
    default:
        break;
    }
    // A name or text that ran on into the next record makes this one invalid.
    if (!in.ok() || in.at() > end)
        return std::nullopt;
    // Skips data not read above: that of other types, or of an A record not 4 bytes long, which is
    // kept without its address.
    in.seek(end);
    return record;
}

}

QStringList labels(const QString& name)
{
    // "printer.local." and "printer.local" both give two labels; "." and an empty name give none,
    // where split() would give one empty label.
    QString trimmed = name;
    if (trimmed.endsWith(QLatin1Char('.')))
        trimmed.chop(1);
    return trimmed.isEmpty() ? QStringList() : trimmed.split(QLatin1Char('.'));
}

QString text(const QStringList& name)
{
    return name.join(QLatin1Char('.'));
}

bool sameName(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

QByteArray encode(const Message& message)
{
    QByteArray out;
    put16(out, message.id);
    // Response and authoritative answer bits; a query has no flag set.
    put16(out, message.response ? 0x8400 : 0);
    put16(out, quint16(message.questions.size()));
    put16(out, quint16(message.answers.size()));
    put16(out, 0);
    put16(out, quint16(message.additionals.size()));
    for (const Question& question : message.questions) {
        putName(out, question.name);
        put16(out, question.type);
        // The top bit of the class asks for the answer by unicast.
        put16(out, quint16(kClassIn | (question.unicastResponse ? 0x8000 : 0)));
    }
    for (const Record& record : message.answers)
        putRecord(out, record);
    for (const Record& record : message.additionals)
        putRecord(out, record);
    return out;
}

std::optional<Message> decode(const QByteArray& data)
{
    Reader in(data);
    Message message;
    message.id = in.u16();
    message.response = (in.u16() & 0x8000) != 0;
    const quint16 questions = in.u16();
    const quint16 answers = in.u16();
    const quint16 authorities = in.u16();
    const quint16 additionals = in.u16();
    if (!in.ok())
        return std::nullopt;
    for (quint16 i = 0; i < questions; ++i) {
        Question question;
        question.name = in.name();
        question.type = in.u16();
        question.unicastResponse = (in.u16() & 0x8000) != 0;
        if (!in.ok())
            return std::nullopt;
        message.questions.append(question);
    }
    // Three 16-bit counts add up to at most 196605, which fits an int.
    const int records = answers + authorities + additionals;
    for (int i = 0; i < records; ++i) {
        std::optional<Record> record = readRecord(in);
        if (!record)
            return std::nullopt;
        // Authority records are read only to get past them: with 2 answers, 1 authority and 3
        // additional records, i = 2 is dropped and 3 to 5 are additionals.
        if (i < answers)
            message.answers.append(*record);
        else if (i >= answers + authorities)
            message.additionals.append(*record);
    }
    return message;
}

}
