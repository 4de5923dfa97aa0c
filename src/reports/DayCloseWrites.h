#pragma once
// The save of a register's day close on the write road (WriteRoad): one close of a register
// out at a time. The back office gives a close its id, so a close sent whose outcome is not
// known (no answer, or an answer without the close's id) is found among the user's closes of
// the register: over every day it could be filed under (the day it was counted, each send's
// day and the day after), a close that was not there before it was first sent and not filed
// before the day it was counted is this one. Until it is found or saved, the register keeps
// it pending in the profile (written before the close goes, so that it outlives a restart):
// the next login, the next Save and the next close screen of the register look it up before
// anything is sent again, and the close found has its Z report printed, once. A close that
// cannot be kept there (a full disk, a read-only folder) is not sent: it ends Unsent with the
// reason for the staff.
//
// A close accepted or found prints its Z report even when its screen has gone.

#include "backoffice/WriteRoad.h"

#include <QDate>
#include <QSet>
#include <QUuid>
#include <memory>
#include <optional>

class StoreDayClosesRequest;
class ViewController;

namespace dayclosewrites {

// "StoreDayClose/<store>-<register>" of the device's register.
QString key();
// Whether the register has a close sent whose outcome is not known.
bool isPending(const QString& key);
// Forgets the register's close (tests start from none).
void forget(const QString& key);

// The save of the close counted on `madeOn`. `known`: the user's closes of the register on that
// day as the screen read them when the close loaded (none: read before the first send).
WriteRoad::Write save(std::shared_ptr<StoreDayClosesRequest> request, const QDate& madeOn,
                      std::optional<QSet<QUuid>> known, ViewController* screen);
// The look-up of the register's pending close: found, it is Done (WriteOutcome::filedId).
WriteRoad::Write lookUpPending(ViewController* screen);
// After a login: the register's pending close is looked up, so that one the back office kept
// has its Z report printed even when no close screen opens again. One not found, or not known,
// stays pending for the next close screen; nothing is told.
void lookUpAfterLogin();

}
