#pragma once

class ViewController;

// After a login, the cart sales left in the pending-sales journal (paid, never confirmed saved)
// are offered on `screen`, one after the other in the order they were paid, each taken on by
// the closing of a sale (SaleClosing) from where it stopped:
// - a sale without its transaction number goes through the whole closing (numbers, print,
//   save);
// - one whose receipt may not have come out: the user checks the printer's last receipt first
//   and may have it printed ("Print and send") before it is sent, or have it sent only;
// - one whose receipt came out (or that needs none) is sent.
// Every send first looks whether an earlier one arrived. A sale the user leaves (Cancel) is
// offered again at the next login; one the back office refuses or that cannot be sent may be
// given up. Files of the journal that cannot be read are set aside, and the user is told.
void offerPendingSales(ViewController* screen);
