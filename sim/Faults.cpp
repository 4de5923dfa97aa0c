#include "sim/Faults.h"

#include <QRegularExpression>
#include <array>
#include <utility>

namespace sim {
namespace {
constexpr std::array<std::pair<Fault::Kind, const char*>, 6> kindNames{{
    {Fault::Kind::ServerError, "500"},
    {Fault::Kind::Undecodable, "undecodable"},
    {Fault::Kind::NoAnswer, "no-answer"},
    {Fault::Kind::Slow, "slow"},
    {Fault::Kind::DropBefore, "drop-before"},
    {Fault::Kind::DropAfter, "drop-after"},
}};

bool matches(const QString& pattern, const QString& path)
{
    // "*" stands for any run of characters, "/" included; everything else is itself.
    QStringList parts = pattern.split(QLatin1Char('*'));
    for (QString& part : parts)
        part = QRegularExpression::escape(part);
    const QString expression = parts.join(QStringLiteral(".*"));
    return QRegularExpression(QRegularExpression::anchoredPattern(expression)).match(path).hasMatch();
}
}

std::optional<Fault> Fault::fromJson(const QJsonObject& object)
{
    Fault fault;
    fault.pattern = object.value(QLatin1String("path")).toString();
    if (fault.pattern.isEmpty())
        return std::nullopt;
    const QString kind = object.value(QLatin1String("fault")).toString();
    const auto named = std::find_if(kindNames.begin(), kindNames.end(),
                                    [&kind](const auto& entry) { return kind == QLatin1String(entry.second); });
    if (named == kindNames.end())
        return std::nullopt;
    fault.kind = named->first;
    const QString times = object.value(QLatin1String("times")).toString(QStringLiteral("once"));
    if (times != QLatin1String("once") && times != QLatin1String("always"))
        return std::nullopt;
    fault.once = times == QLatin1String("once");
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
    return {{QStringLiteral("path"), pattern},
            {QStringLiteral("fault"), QLatin1String(named->second)},
            {QStringLiteral("times"), once ? QStringLiteral("once") : QStringLiteral("always")},
            {QStringLiteral("delayMs"), qint64(delay.count())}};
}

std::optional<Fault> FaultScript::take(const QString& path)
{
    for (qsizetype i = 0; i < faults_.size(); ++i) {
        if (!matches(faults_[i].pattern, path))
            continue;
        const Fault fault = faults_[i];
        if (fault.once)
            faults_.removeAt(i);
        return fault;
    }
    return std::nullopt;
}

}
