/*
 * Builds the write that stores an edited prescription. save() returns a WriteRoad::Write with two
 * closures: one sends a create or an update through StateController, the other finds out whether
 * the prescription is already stored. Both own what they capture, so they don't depend on the
 * editor staying open. The editor's record carries the number from one attempt to the next, while
 * the separate object holds the values sent.
 */
#include "optical/clinical/ClinicalStatusWrites.h"

#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/ViewController.h"
#include "records/ClinicalStatus.h"

namespace {

using Found = WriteRoad::Found;

// Creates the prescription under its number: the one the editor's record holds, else the
// store's highest plus one, kept on the record for every later send.
void createWithNumber(const std::shared_ptr<ClinicalStatus>& record, const std::shared_ptr<ClinicalStatus>& sent,
                      WriteRoad::Completion done)
{
    if (record->ClinicalStatusNumber > 0) {
        sent->ClinicalStatusNumber = record->ClinicalStatusNumber;
        StateController::shared().createClinicalStatus(sent, std::move(done));
        return;
    }
    StateController::shared().getLastClinicalStatusNumber([record, sent, done = std::move(done)](std::optional<qint64> last) {
        // Nothing is created under a number that was never read.
        if (!last) {
            done(WriteOutcome::unsent());
            return;
        }
        // With 41 as the highest number, 42 goes on the record before the create is sent, so a
        // repeated attempt takes the branch above and sends 42 again.
        record->ClinicalStatusNumber = *last + 1;
        sent->ClinicalStatusNumber = record->ClinicalStatusNumber;
        StateController::shared().createClinicalStatus(sent, done);
    });
}

}

namespace clinicalwrites {

QString key(const ClinicalStatus& status)
{
    // Ids that parse as a UUID are keyed by value, so differences in letter case or braces don't
    // matter; other ids are keyed by their text.
    const QUuid id = QUuid::fromString(status.ClinicalStatusId);
    return id.isNull() ? WriteRoad::key(QStringLiteral("ClinicalStatus"), status.ClinicalStatusId)
                       : WriteRoad::key(QStringLiteral("ClinicalStatus"), id);
}

WriteRoad::Write save(std::shared_ptr<ClinicalStatus> record, std::shared_ptr<ClinicalStatus> sent, bool isNew,
                      const QString& customerName, ViewController* screen)
{
    WriteRoad::Write write;
    write.key = key(*record);
    write.mode = isNew ? WriteRoad::Mode::Create : WriteRoad::Mode::Update;
    write.screen = screen;
    write.failureNotice = localized(QStringLiteral("PrescriptionNotSaved")).arg(customerName);
    write.send = [record, sent](const WriteRoad::Attempt& attempt, WriteRoad::Completion done) {
        // Reads the mode of this attempt, not isNew, because a write that began as a create may be
        // sent again as an update.
        if (attempt.mode == WriteRoad::Mode::Create) {
            createWithNumber(record, sent, std::move(done));
            return;
        }
        // An update, also of a create found filed: under the number it was created with.
        if (record->ClinicalStatusNumber > 0)
            sent->ClinicalStatusNumber = record->ClinicalStatusNumber;
        // Stamped at sending, so each repeated update carries its own time.
        sent->ModifyTime = Clock::now();
        StateController::shared().updateClinicalStatus(sent, std::move(done));
    };
    write.lookUp = [id = record->ClinicalStatusId](const QList<QDate>&, std::function<void(Found)> found) {
        StateController::shared().findClinicalStatus(id, [found](std::optional<bool> kept) {
            // No value means the lookup itself failed and must stay Unknown: reporting Absent
            // would claim that the prescription isn't stored.
            found({.state = !kept ? Found::State::Unknown : *kept ? Found::State::Present : Found::State::Absent,
                   .id = {}, .message = {}});
        });
    };
    return write;
}

}
