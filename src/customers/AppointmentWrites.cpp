#include "customers/AppointmentWrites.h"

#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/ViewController.h"
#include "records/DocumentRecords.h"

#include <QHash>
#include <QUuid>
#include <algorithm>

namespace {

using Found = WriteRoad::Found;

// What each create of an appointment sent, while none of them is known to be filed: the
// look-up finds the appointment by any of them.
QHash<QString, QList<std::shared_ptr<Appointment>>>& sentCreates()
{
    static QHash<QString, QList<std::shared_ptr<Appointment>>> sent;
    return sent;
}

bool sameCustomer(const std::optional<QString>& a, const std::optional<QString>& b)
{
    const QUuid first = QUuid::fromString(a.value_or(QString()));
    const QUuid second = QUuid::fromString(b.value_or(QString()));
    return first == second;
}

// The same time to the second, as a body carries it.
bool sameTime(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b)
{
    if (!a || !b)
        return !a && !b;
    return a->toSecsSinceEpoch() == b->toSecsSinceEpoch();
}

// A filed appointment is the one sent: its customer, subject, start and end.
bool isAsSent(const Appointment& filed, const Appointment& sent)
{
    return sameCustomer(filed.ContactId, sent.ContactId) && filed.Subject.value_or(QString()) == sent.Subject.value_or(QString())
        && sameTime(filed.StartDate, sent.StartDate) && sameTime(filed.EndDate, sent.EndDate);
}

// The days an appointment spans, the first and the last.
std::pair<QDate, QDate> daysOf(const QList<std::shared_ptr<Appointment>>& appointments)
{
    QDate from;
    QDate to;
    for (const auto& appointment : appointments) {
        const QDate start = appointment->StartDate ? appointment->StartDate->date() : Clock::now().date();
        const QDate end = appointment->EndDate ? appointment->EndDate->date() : start;
        from = from.isValid() ? std::min(from, start) : start;
        to = to.isValid() ? std::max(to, end) : end;
    }
    return {from, to};
}

WriteRoad::Write appointmentWrite(const std::shared_ptr<Appointment>& appointment, ViewController* screen,
                                  const QString& noticeKey)
{
    WriteRoad::Write write;
    write.key = appointmentwrites::key(*appointment);
    write.madeOn = Clock::now().date();
    write.screen = screen;
    write.failureNotice = localized(noticeKey).arg(appointment->Subject.value_or(QString()));
    return write;
}

// The completion of a create's send: once one is done, what was sent of it is no longer kept.
WriteRoad::Completion forgettingSentOnDone(const QString& key, WriteRoad::Completion sent)
{
    return [key, sent = std::move(sent)](const WriteOutcome& outcome) {
        if (outcome.isDone())
            sentCreates().remove(key);
        sent(outcome);
    };
}

}

namespace appointmentwrites {

QString key(const Appointment& appointment)
{
    if (appointment.EventID && !appointment.EventID->isEmpty())
        return WriteRoad::key(QStringLiteral("Appointment"), *appointment.EventID);
    return WriteRoad::key(QStringLiteral("Appointment"), QStringLiteral("#%1").arg(appointment.UniqueId.value_or(0)));
}

WriteRoad::Write create(std::shared_ptr<Appointment> appointment, ViewController* screen)
{
    WriteRoad::Write write = appointmentWrite(appointment, screen, QStringLiteral("AppointmentNotSaved"));
    write.mode = WriteRoad::Mode::Create;
    // The number of the appointment a look-up found filed.
    auto filed = std::make_shared<std::optional<qint64>>();
    write.send = [appointment, filed, key = write.key](const WriteRoad::Attempt& attempt, WriteRoad::Completion sent) {
        if (attempt.mode == WriteRoad::Mode::Update && *filed) {
            appointment->UniqueId = **filed;
            StateController::shared().updateAppointment(appointment, forgettingSentOnDone(key, std::move(sent)));
            return;
        }
        sentCreates()[key].append(appointment->copy());
        StateController::shared().createAppointment(appointment, forgettingSentOnDone(key, std::move(sent)));
    };
    write.lookUp = [filed, key = write.key](const QList<QDate>&, std::function<void(Found)> found) {
        const QList<std::shared_ptr<Appointment>> sent = sentCreates().value(key);
        if (sent.isEmpty()) {
            found({.state = Found::State::Absent, .id = {}, .message = {}});
            return;
        }
        const auto [from, to] = daysOf(sent);
        StateController::shared().findAppointments(
            from, to, sent.last()->ContactId,
            [filed, sent, found](std::optional<QList<std::shared_ptr<Appointment>>> listed) {
                if (!listed) {
                    found({.state = Found::State::Unknown, .id = {}, .message = {}});
                    return;
                }
                for (const auto& candidate : std::as_const(*listed)) {
                    if (!candidate || !candidate->UniqueId)
                        continue;
                    const bool asSent = std::any_of(sent.cbegin(), sent.cend(),
                                                    [&candidate](const auto& one) { return isAsSent(*candidate, *one); });
                    if (asSent) {
                        *filed = candidate->UniqueId;
                        found({.state = Found::State::Present, .id = QString::number(*candidate->UniqueId), .message = {}});
                        return;
                    }
                }
                found({.state = Found::State::Absent, .id = {}, .message = {}});
            });
    };
    return write;
}

WriteRoad::Write update(std::shared_ptr<Appointment> appointment, ViewController* screen)
{
    WriteRoad::Write write = appointmentWrite(appointment, screen, QStringLiteral("AppointmentNotSaved"));
    write.mode = WriteRoad::Mode::Update;
    // Sent again as it is: an update by the appointment's number changes nothing twice.
    write.send = [appointment](const WriteRoad::Attempt&, WriteRoad::Completion sent) {
        StateController::shared().updateAppointment(appointment, std::move(sent));
    };
    return write;
}

WriteRoad::Write remove(std::shared_ptr<Appointment> appointment, ViewController* screen)
{
    WriteRoad::Write write = appointmentWrite(appointment, screen, QStringLiteral("AppointmentNotDeleted"));
    write.mode = WriteRoad::Mode::Update;
    write.send = [appointment](const WriteRoad::Attempt&, WriteRoad::Completion sent) {
        StateController::shared().deleteAppointment(appointment, std::move(sent));
    };
    // An appointment no longer listed on its days was deleted by the send whose answer was lost.
    write.lookUp = [appointment](const QList<QDate>&, std::function<void(Found)> found) {
        const auto [from, to] = daysOf({appointment});
        StateController::shared().findAppointments(
            from, to, std::nullopt, [number = appointment->UniqueId, found](std::optional<QList<std::shared_ptr<Appointment>>> listed) {
                if (!listed) {
                    found({.state = Found::State::Unknown, .id = {}, .message = {}});
                    return;
                }
                const bool kept = std::any_of(listed->cbegin(), listed->cend(), [&number](const auto& candidate) {
                    return candidate && candidate->UniqueId == number;
                });
                found({.state = kept ? Found::State::Absent : Found::State::Done, .id = {}, .message = {}});
            });
    };
    return write;
}

}
