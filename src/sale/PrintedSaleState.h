#pragma once
#include "backoffice/IPrinter.h"
#include "backoffice/StateController.h"

#include <QString>
#include <optional>
#include <utility>

// What the drivers read of the sale being printed from the shared state rather than from the
// cart. The sale's own stand in while its document prints; the run's come back after it.
//
// Every road that prints a document of a sale numbered earlier (a till's retry, a sale taken on
// from the journal after a login) puts its own in: the shared state holds the number the run
// handed out last, which may be another sale's.
struct PrintedSaleState
{
    qint64 transactionNumber = 0;
    qint64 creditNoteNumber = 0;
    std::optional<QString> fiscalCode;
    std::optional<QString> lotteryCode;

    static PrintedSaleState of(const StateController& state)
    {
        return {state.newTransactionNumber, state.nextCreditNoteNumber, state.contactFiscalCodeForTransaction,
                state.lotteryCode};
    }
    void putInto(StateController& state) const
    {
        state.newTransactionNumber = transactionNumber;
        state.nextCreditNoteNumber = creditNoteNumber;
        state.contactFiscalCodeForTransaction = fiscalCode;
        state.lotteryCode = lotteryCode;
    }
    // Puts this sale's in for the document that goes to the printer now; the completion handed
    // to the printer puts the run's back once it answers, before `done` hears of it.
    IPrinter::PrintCompletion standIn(IPrinter::PrintCompletion done) const
    {
        StateController& state = StateController::shared();
        const PrintedSaleState own = of(state);
        putInto(state);
        return [own, done = std::move(done)](PrintResult result) {
            own.putInto(StateController::shared());
            if (done)
                done(result);
        };
    }
};
