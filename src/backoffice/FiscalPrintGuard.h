#pragma once
#include <QString>

#include <functional>
#include <memory>

// One fiscal document at a time on a fiscal printer while a sale's print is unresolved.
//
// A print whose answer never came may still have printed. The closing of a sale tells by the
// printer's takings counters: read before the print and again after it, a counter that moved
// shows that the receipt came out. That holds only while nothing else prints fiscally on that
// printer between the two reads, so the sale holds the printer from the first read until its
// print is resolved; meanwhile the drivers refuse every other fiscal document (a receipt, a
// refund, a work-order receipt, a Z report) on it, completing it as not printed.
//
// Printers are told apart by the address they are reached at. Everything runs on the main
// thread.
class FiscalPrintGuard
{
public:
    // A sale's hold on one printer; the printer is free again once it is released or destroyed.
    class Hold
    {
    public:
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

        const QString& printer() const { return printer_; }
        void release();
        // Starts the holder's own document: a fiscal document started by `start` (synchronously)
        // passes the guard.
        void run(const std::function<void()>& start) const;

    private:
        friend class FiscalPrintGuard;
        explicit Hold(QString printer) : printer_(std::move(printer)) {}
        QString printer_;
        bool released_ = false;
    };

    // The printer the current settings reach.
    static QString currentPrinter();
    // A hold on `printer`; null while another hold on it is in place.
    static std::shared_ptr<Hold> hold(const QString& printer);
    // Whether a fiscal document may start on `printer` now: no hold is in place, or it is the
    // holder's own document.
    static bool admits(const QString& printer);
    // The localized text a refused document's caller is shown.
    static QString refusalText();
};
