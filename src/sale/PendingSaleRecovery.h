#pragma once
#include <QString>
#include <functional>

class ViewController;

// After a login, the cart sales left in the pending-sales journal (paid, never confirmed saved)
// are offered on `screen`, one after the other in the order they were paid, each taken on by
// the closing of a sale (SaleClosing) from where it stopped:
// - a sale without its transaction number goes through the whole closing (numbers, print,
//   save);
// - one whose receipt may not have come out: the user checks the printer's last receipt first
//   and may have it printed ("Print and send") before it is sent, or have it sent only;
// - one whose receipt came out (or that needs none) is sent.
// Each is told in the words of its kind: a gift voucher sold alone prints its voucher and no
// fiscal receipt, a multi-use voucher a receipt and its voucher.
// Every send first looks whether an earlier one arrived. A sale the user leaves (Cancel) is
// offered again at the next login; one the back office refuses or that cannot be sent may be
// given up. Files of the journal that cannot be read are set aside, and the user is told.
// Before them, a journal folder that cannot be written is told: a sale interrupted now would
// be lost.
void offerPendingSales(ViewController* screen);

// A sale whose journal entry could not be written runs without its guard against a crash: the
// user is told, once per entry, on `screen` (the topmost screen when it is null).
void tellJournalNotWritten(ViewController* screen, const QString& entryId);

// The sales of the journal that other libraries close (a work order's): the library that closes
// a kind takes its entries on, each in turn, through the taker it sets here at start-up. The
// taker gets the entry's id and calls `next` once it is done with it (saved, given up or left
// for the next login), so that the next pending sale is offered. An entry of a kind without a
// taker is set aside and the user told, as one that cannot be read. A null taker removes it.
using PendingSaleTaker = std::function<void(ViewController* screen, const QString& entryId, std::function<void()> next)>;
void setPendingSaleTaker(const QString& kind, PendingSaleTaker taker);
