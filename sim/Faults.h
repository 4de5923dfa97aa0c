#pragma once
#include <QJsonObject>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

namespace sim {

// Faults on demand: what a peer does wrong, for requests whose path matches a pattern.
// Tests arm them in-process; brevan-store takes them from its control interface.
struct Fault
{
    enum class Kind {
        ServerError,      // HTTP 500 with a short text, the request not carried out
        Undecodable,      // 200 with a body that is no JSON, the request carried out
        NoAnswer,         // the connection stays open and silent
        Slow,             // the right answer, after `delay`
        DropBefore,       // the connection closes before the request is carried out
        DropAfter,        // the request is carried out, then the connection closes unanswered
    };

    // A path or a wildcard pattern over the request's path ("*" any run of characters), such
    // as "*/Transaction/SaveShoppingCart" or "*/GetNext*".
    QString pattern;
    Kind kind = Kind::ServerError;
    // Once: only the next matching request; otherwise every one until cleared.
    bool once = true;
    std::chrono::milliseconds delay{3000};

    // Whether the request is carried out (its effect kept) before the fault shows.
    bool carriesOut() const { return kind == Kind::Undecodable || kind == Kind::Slow || kind == Kind::DropAfter; }

    // {"path": "...", "fault": "500" | "undecodable" | "no-answer" | "slow" | "drop-before" |
    //  "drop-after", "times": "once" | "always", "delayMs": n}; none when it does not read.
    static std::optional<Fault> fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
};

class FaultScript
{
public:
    void add(const Fault& fault) { faults_.append(fault); }
    void clear() { faults_.clear(); }
    QList<Fault> faults() const { return faults_; }

    // The fault for a request to `path`: the earliest armed one that matches; a fault armed
    // once is used up by it.
    std::optional<Fault> take(const QString& path);

private:
    QList<Fault> faults_;
};

}
