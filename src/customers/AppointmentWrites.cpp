/*
 * Builds the writes that create, change and delete an appointment, each a key with closures for
 * WriteRoad to run. The send closure passes the record to StateController; create and remove also
 * carry a look-up that lists the appointment's days to learn whether an earlier send took effect.
 * The closures share the appointment by pointer and read its fields when they run, whereas the key
 * and the failure notice are fixed when the write is built.
 */
#include "customers/AppointmentWrites.h"

#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/ViewController.h"
#include "records/DocumentRecords.h"

#include <QUuid>
#include <algorithm>

namespace {

using Found = WriteRoad::Found;

// Compared as UUIDs, so letter case and surrounding braces make no difference. Missing or
// unreadable text becomes the null UUID, so two appointments without a customer count as having
// the same one.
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
    // Fractions are dropped: 09:00:00.250 and 09:00:00.900 are the same time here.
    return a->toSecsSinceEpoch() == b->toSecsSinceEpoch();
}

// A filed appointment is the one to create: its customer, subject, start and end.
bool isAsSent(const Appointment& filed, const Appointment& sent)
{
    // Place and notes are left out, so a filed appointment that differs only there is still found.
    // A missing subject equals an empty one.
    return sameCustomer(filed.ContactId, sent.ContactId) && filed.Subject.value_or(QString()) == sent.Subject.value_or(QString())
        && sameTime(filed.StartDate, sent.StartDate) && sameTime(filed.EndDate, sent.EndDate);
}

// The bounds of the days an appointment spans: the start of its first day and the start of
// the day after its last (an appointment ends by that midnight).
std::pair<QDate, QDate> daysOf(const Appointment& appointment)
{
    const QDate start = appointment.StartDate ? appointment.StartDate->date() : Clock::now().date();
    // An end before the start is raised to the start's day, so the range never turns round. From
    // 22:00 on the 3rd to 01:00 on the 4th the result is the 3rd and the 5th.
    const QDate end = appointment.EndDate ? std::max(appointment.EndDate->date(), start) : start;
    return {start, end.addDays(1)};
}

WriteRoad::Write appointmentWrite(const std::shared_ptr<Appointment>& appointment, ViewController* screen,
                                  const QString& noticeKey)
{
    WriteRoad::Write write;
    write.key = appointmentwrites::key(*appointment);
    write.screen = screen;
    write.failureNotice = localized(noticeKey).arg(appointment->Subject.value_or(QString()));
    return write;
}

}

namespace appointmentwrites {

QString key(const Appointment& appointment)
{
    if (appointment.UniqueId)
        return WriteRoad::key(QStringLiteral("Appointment"), QString::number(*appointment.UniqueId));
    const auto time = [](const std::optional<QDateTime>& moment) {
        return moment ? QString::number(moment->toSecsSinceEpoch()) : QString();
    };
    const QUuid customer = QUuid::fromString(appointment.ContactId.value_or(QString()));
    // The four texts go in with one call of arg, so a "%1" typed in a subject stays as it is. The
    // UUID is written in one form, so two spellings of a customer's id give the same key.
    return WriteRoad::key(QStringLiteral("Appointment"),
                          QStringLiteral("new:%1|%2|%3|%4")
                              .arg(customer.toString(QUuid::WithoutBraces).toUpper(), time(appointment.StartDate),
                                   time(appointment.EndDate), appointment.Subject.value_or(QString())));
}

WriteRoad::Write create(std::shared_ptr<Appointment> appointment, ViewController* screen)
{
    WriteRoad::Write write = appointmentWrite(appointment, screen, QStringLiteral("AppointmentNotSaved"));
    write.mode = WriteRoad::Mode::Create;
    // The number of the appointment a look-up found filed.
    auto filed = std::make_shared<std::optional<qint64>>();
    // The number is shared between the closures: the look-up below writes it and this one reads it
    // on a later attempt.
    write.send = [appointment, filed](const WriteRoad::Attempt& attempt, WriteRoad::Completion sent) {
        // A number found by the look-up turns an attempt in Update mode into a change of that
        // appointment; without one, even an Update attempt creates.
        if (attempt.mode == WriteRoad::Mode::Update && *filed) {
            appointment->UniqueId = **filed;
            StateController::shared().updateAppointment(appointment, std::move(sent));
            return;
        }
        StateController::shared().createAppointment(appointment, std::move(sent));
    };
    write.lookUp = [appointment, filed](const QList<QDate>&, std::function<void(Found)> found) {
        const auto [from, to] = daysOf(*appointment);
        StateController::shared().findAppointments(
            from, to, appointment->ContactId,
            [appointment, filed, found](std::optional<QList<std::shared_ptr<Appointment>>> listed) {
                // No list means the question was not answered. It must not pass for Absent, which
                // says that the appointment is not filed.
                if (!listed) {
                    found({.state = Found::State::Unknown, .id = {}, .message = {}});
                    return;
                }
                for (const auto& candidate : std::as_const(*listed)) {
                    if (candidate && candidate->UniqueId && isAsSent(*candidate, *appointment)) {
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
        const auto [from, to] = daysOf(*appointment);
        // Asked without a customer, since the number alone identifies the appointment.
        StateController::shared().findAppointments(
            from, to, std::nullopt, [number = appointment->UniqueId, found](std::optional<QList<std::shared_ptr<Appointment>>> listed) {
                if (!listed) {
                    found({.state = Found::State::Unknown, .id = {}, .message = {}});
                    return;
                }
                const bool kept = std::any_of(listed->cbegin(), listed->cend(), [&number](const auto& candidate) {
                    return candidate && candidate->UniqueId == number;
                });
                // The states speak of the delete, not of the appointment: still listed means the
                // delete has not happened, no longer listed means it is done.
                found({.state = kept ? Found::State::Absent : Found::State::Done, .id = {}, .message = {}});
            });
    };
    return write;
}

}
