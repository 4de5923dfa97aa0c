/*
 * Reads faults from JSON, writes them back, and picks the one that applies to a request or a
 * device. fromJson() checks the kind against its target, so a fault it returns can be armed as it
 * is. FaultScript keeps faults in the order they were added and searches from the front, so the
 * earliest match wins. Taking a fault armed once removes it, while peeking changes nothing.
 */
#include "sim/Faults.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <utility>

namespace sim {
namespace {
// Read both ways: fromJson() looks up the text, toJson() the kind. toJson() uses the entry it
// finds without testing for the end, so every kind needs its entry here.
constexpr std::array<std::pair<Fault::Kind, const char*>, 17> kindNames{{
    {Fault::Kind::ServerError, "500"},
    {Fault::Kind::Undecodable, "undecodable"},
    {Fault::Kind::NoAnswer, "no-answer"},
    {Fault::Kind::Slow, "slow"},
    {Fault::Kind::DropBefore, "drop-before"},
    {Fault::Kind::DropAfter, "drop-after"},
    {Fault::Kind::RefusedByCode, "refuse-code"},
    {Fault::Kind::RefusedByStatus, "refuse-status"},
    {Fault::Kind::RefusedAfter, "refuse-after"},
    {Fault::Kind::GatewayPage, "gateway-502"},
    {Fault::Kind::GatewayTimeout, "gateway-504"},
    {Fault::Kind::Offline, "offline"},
    {Fault::Kind::PaperEnd, "paper-end"},
    {Fault::Kind::CoverOpen, "cover-open"},
    {Fault::Kind::Refused, "refused"},
    {Fault::Kind::ProtocolError, "protocol-error"},
    {Fault::Kind::WholeCardNumber, "whole-pan"},
}};

// Which faults a device, or the back office (no device), can show.
bool fits(const QString& device, Fault::Kind kind)
{
    using Kind = Fault::Kind;
    // Relies on the order of the enum: the back office's kinds come first and end at
    // GatewayTimeout, so a new one must go above it.
    if (device.isEmpty())
        return kind <= Kind::GatewayTimeout;
    if (device == Fault::paymentTerminal)
        return kind == Kind::Refused || kind == Kind::ProtocolError || kind == Kind::WholeCardNumber
            || kind == Kind::DropAfter;
    if (device == Fault::fiscalPrinter || device == Fault::webEcr || device == Fault::receiptPrinter)
        return kind == Kind::Offline || kind == Kind::PaperEnd || kind == Kind::CoverOpen;
    // An unknown device name ends here, which makes fromJson() refuse the fault.
    return false;
}

bool pathMatches(const QString& pattern, const QString& path)
{
    // "*" stands for any run of characters, "/" included; everything else is itself.
    QStringList parts = pattern.split(QLatin1Char('*'));
    for (QString& part : parts)
        part = QRegularExpression::escape(part);
    const QString expression = parts.join(QStringLiteral(".*"));
    // Anchored, the expression has to cover the whole path: "/a" does not match "/a/b".
    return QRegularExpression(QRegularExpression::anchoredPattern(expression)).match(path).hasMatch();
}
}

std::optional<Fault> Fault::fromJson(const QJsonObject& object)
{
    Fault fault;
    fault.device = object.value(QLatin1String("device")).toString();
    fault.pattern = object.value(QLatin1String("path")).toString();
    // A fault is for a path or for a device, never both.
    if (fault.pattern.isEmpty() == fault.device.isEmpty())
        return std::nullopt;
    const QJsonValue method = object.value(QLatin1String("method"));
    if (!method.isUndefined()) {
        static const QStringList methods{QStringLiteral("GET"), QStringLiteral("POST"), QStringLiteral("PATCH"),
                                         QStringLiteral("PUT"), QStringLiteral("DELETE")};
        // A method goes only with a path and must be in capitals, as listed. A value that is not a
        // string reads as empty and is refused too.
        if (!fault.device.isEmpty() || !methods.contains(method.toString()))
            return std::nullopt;
        fault.method = method.toString();
    }
    const QString kind = object.value(QLatin1String("fault")).toString();
    const auto named = std::find_if(kindNames.begin(), kindNames.end(),
                                    [&kind](const auto& entry) { return kind == QLatin1String(entry.second); });
    if (named == kindNames.end())
        return std::nullopt;
    fault.kind = named->first;
    if (!fits(fault.device, fault.kind))
        return std::nullopt;
    const QString times = object.value(QLatin1String("times")).toString(QStringLiteral("once"));
    if (times != QLatin1String("once") && times != QLatin1String("always"))
        return std::nullopt;
    fault.once = times == QLatin1String("once");
    // Without "delayMs" the delay stays unset, so that answerDelay() can choose 3000 ms for Slow
    // and 0 for the rest. A fraction is cut off: 1500.7 becomes 1500.
    const QJsonValue delay = object.value(QLatin1String("delayMs"));
    if (!delay.isUndefined()) {
        // A minute at most: a slower answer is no answer for every client we serve.
        if (!delay.isDouble() || delay.toDouble() < 0 || delay.toDouble() > 60000)
            return std::nullopt;
        fault.delay = std::chrono::milliseconds(qint64(delay.toDouble()));
    }
    return fault;
}

QJsonObject Fault::toJson() const
{
    const auto named = std::find_if(kindNames.begin(), kindNames.end(),
                                    [this](const auto& entry) { return entry.first == kind; });
    QJsonObject object{{QStringLiteral("fault"), QLatin1String(named->second)},
                       {QStringLiteral("times"), once ? QStringLiteral("once") : QStringLiteral("always")}};
    if (device.isEmpty()) {
        object.insert(QStringLiteral("path"), pattern);
        if (!method.isEmpty())
            object.insert(QStringLiteral("method"), method);
        // The delay in effect is written, not the stored one: a Slow fault armed without a delay
        // shows 3000.
        object.insert(QStringLiteral("delayMs"), qint64(answerDelay().count()));
    } else {
        object.insert(QStringLiteral("device"), device);
    }
    return object;
}

std::optional<Fault> FaultScript::takeFirst(const std::function<bool(const Fault&)>& wanted)
{
    const auto found = std::find_if(faults_.cbegin(), faults_.cend(), wanted);
    if (found == faults_.cend())
        return std::nullopt;
    // Copied before the erase, which would leave a reference or iterator to it dangling.
    const Fault fault = *found;
    if (fault.once)
        faults_.erase(found);
    return fault;
}

std::optional<Fault> FaultScript::take(const QString& path, const QString& method)
{
    // A call that gives no method matches only the faults armed for any method.
    return takeFirst([&path, &method](const Fault& fault) {
        return fault.device.isEmpty() && (fault.method.isEmpty() || fault.method == method) && pathMatches(fault.pattern, path);
    });
}

std::optional<Fault> FaultScript::peekDevice(const QString& device) const
{
    for (const Fault& fault : faults_) {
        if (fault.device == device)
            return fault;
    }
    return std::nullopt;
}

std::optional<Fault> FaultScript::takeDevice(const QString& device)
{
    return takeFirst([&device](const Fault& fault) { return fault.device == device; });
}

}
