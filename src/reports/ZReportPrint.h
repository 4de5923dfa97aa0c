#pragma once
#include "backoffice/IPrinter.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

// The printer's Z report (its fiscal close of the day) for a day close the back office has
// accepted. It goes out once per accepted close whatever taps or late replies follow; a
// refusal is shown with "Retry", which prints again and never saves again, and is shown also
// when the screen that asked has gone (over the screen on top then). A Z report whose answer
// never came may have printed: the staff are asked whether it came out, and only "No" prints
// it again.
//
// A Z report owed outlives the app: the profile's data folder notes it ("z-reports", one file
// per close) before it is sent, as sent just before it goes out, and drops the note once it is
// printed (or the staff say it came out). After the next login one never sent is printed, and
// one sent whose answer never came is printed again only once the staff say it did not come out.
// A Z report that cannot be noted (a full disk, a read-only folder) is not sent: the staff are
// told, and Retry notes and sends it.
namespace zreport {

// Prints the Z report of the close `closeId` unless one was already asked for it. Printing
// switched on ("ST_ENABLEPRINTER") without a driver is a failed Z report; printing switched
// off prints nothing and says nothing. Returns whether a print was started or failed now.
bool printOnce(const QUuid& closeId, QWidget* from);

// After a login: the Z reports the notes hold, settled on `from` (see above).
void settleOwed(QWidget* from);

// The notes' folder: "<app data folder>/z-reports" unless tests set another (empty restores it).
QString directory();
void setDirectory(const QString& path);

// What the notes hold: each close whose Z report is owed, and whether it was sent.
struct Owed
{
    QUuid closeId;
    bool sent = false;
};
QList<Owed> owed();

// Forgets the closes printed for in this run and, unless `keepNotes` (a restart), the notes
// (tests start from none).
void resetForTesting(bool keepNotes = false);

}
