#pragma once

class ViewController;

// After a login, the cart sales left in the pending-sales journal (paid, never confirmed saved)
// are offered on `screen`, one after the other. A sale whose receipt numbers were recorded is
// only sent, through the same look-up for an earlier arrival as a save's Retry; one without
// them may not have printed, so the user checks the printer's last receipt first and may have
// it printed from the cart its entry kept ("Print and send") before it is sent. A print that
// does not come out sends nothing and leaves the sale for the next login.
void offerPendingSales(ViewController* screen);
