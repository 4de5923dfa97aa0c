#pragma once
#include <QJsonObject>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace sim {

// Faults on demand: what a peer does wrong, for the back office's requests whose path matches
// a pattern, or for one of the store's devices. Tests arm them in-process; brevan-store takes
// them from its control interface.
struct Fault
{
    enum class Kind {
        ServerError,      // HTTP 500 with a short text, the request not carried out
        Undecodable,      // 200 with a body that is no JSON, the request carried out
        NoAnswer,         // the connection stays open and silent
        Slow,             // the right answer, after `delay`
        DropBefore,       // the connection closes before the request is carried out
        DropAfter,        // the request is carried out, then the connection closes unanswered
                          // (the payment terminal's too: the card charged, the answer lost)
        RefusedByCode,    // 200 with {"ResultCode": 1, "ResultMessage": …}, the request not carried out
        RefusedByStatus,  // 400 with {"Message": …, "ResultCode": 1} and no "ErrorMessage", not carried out
        RefusedAfter,     // the request carried out, then refused as RefusedByStatus refuses it
        GatewayPage,      // the request carried out, then a proxy in front of the service answers
                          // 502 with its own HTML page
        GatewayTimeout,   // the request carried out, then the proxy gives up waiting: 504 and its page
        // A printer's (fiscalPrinter, webEcr, receiptPrinter):
        Offline,          // the printer takes the connection and never answers
        PaperEnd,         // the next print job refused for the paper roll's end
        CoverOpen,        // the next print job refused with the cover open
        // The payment terminal's, in the answer of its amount exchange:
        Refused,          // the card refused by the terminal
        ProtocolError,    // the terminal's "IAE_PROTOCOL_ERROR"
        WholeCardNumber,  // the card accepted, its whole number (PAN) in the answer, unmasked
    };

    // The devices a fault may name instead of a path.
    static inline const QString fiscalPrinter = QStringLiteral("fiscal-printer");
    static inline const QString webEcr = QStringLiteral("web-ecr");
    static inline const QString receiptPrinter = QStringLiteral("receipt-printer");
    static inline const QString paymentTerminal = QStringLiteral("payment-terminal");

    // A path or a wildcard pattern over the request's path ("*" any run of characters), such
    // as "*/Transaction/SaveShoppingCart" or "*/GetNext*".
    QString pattern;
    // The request's method it applies to ("POST"); empty for any. A read and a write of the
    // same path ("ClinicalStatus": the highest number read, the prescription created) are told
    // apart by it.
    QString method;
    // The device it belongs to; empty for a back-office path fault.
    QString device;
    Kind kind = Kind::ServerError;
    // Once: only the next matching request; otherwise every one until cleared.
    bool once = true;
    // How long the answer waits: a slow answer 3 s unless given; a refusal (500 and the two
    // refused kinds) only when given, so that it can come after its screen has gone.
    std::optional<std::chrono::milliseconds> delay;

    std::chrono::milliseconds answerDelay() const
    {
        return delay.value_or(kind == Kind::Slow ? std::chrono::milliseconds(3000) : std::chrono::milliseconds(0));
    }

    // Whether the request is carried out (its effect kept) before the fault shows.
    bool carriesOut() const
    {
        return kind == Kind::Undecodable || kind == Kind::Slow || kind == Kind::DropAfter || kind == Kind::RefusedAfter
            || kind == Kind::GatewayPage || kind == Kind::GatewayTimeout;
    }

    // {"path": "...", "method": "POST" (optional), "fault": "500" | "undecodable" | "no-answer" |
    //  "slow" | "drop-before" | "drop-after" | "refuse-code" | "refuse-status" | "refuse-after" | "gateway-502" |
    //  "gateway-504", "times": "once" |
    //  "always", "delayMs": n},
    //  or for a device
    // {"device": "fiscal-printer" | "web-ecr" | "receipt-printer", "fault": "offline" |
    //  "paper-end" | "cover-open", "times": …} and {"device": "payment-terminal", "fault":
    //  "refused" | "protocol-error" | "whole-pan" | "drop-after", "times": …}; none when it does
    //  not read.
    static std::optional<Fault> fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
};

class FaultScript
{
public:
    void add(const Fault& fault) { faults_.append(fault); }
    void clear() { faults_.clear(); }
    QList<Fault> faults() const { return faults_; }

    // The fault for a request of `method` to `path`: the earliest armed one that matches; a
    // fault armed once is used up by it.
    std::optional<Fault> take(const QString& path, const QString& method = {});
    // The earliest fault armed for `device`, left armed; and the same, used up when armed once.
    std::optional<Fault> peekDevice(const QString& device) const;
    std::optional<Fault> takeDevice(const QString& device);

private:
    // The earliest armed fault that is wanted, used up when armed once.
    std::optional<Fault> takeFirst(const std::function<bool(const Fault&)>& wanted);

    QList<Fault> faults_;
};

}
