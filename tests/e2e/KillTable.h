#pragma once
// The kill table's two sides, one binary in two roles:
// - the store (a test class of this folder): the simulated back office, fiscal printer and
//   card terminal on loopback, which stops the till at a chosen point (sim::TripWire) with
//   SIGKILL and then compares what it kept, printed and charged with what was paid;
// - the till (this binary started with `--role till`): the app's own start-up on a profile
//   folder, as the program's main does it, and a member of staff who works it through its
//   screens and answers what it asks.
//
// The till's arguments:
//   --role till --profile DIR --staff WORK [--store HOST:PORT --printer HOST:PORT]
//   [--order ID] [--came-out receipt,slip,slip:customer,slip:store,z] [--found CODE,...] [--silence-ms N]
//   [--product CODE] [--ok-first] [--was WORK] [--print-silence-ms N] [--without-printer]
// --store and --printer set the till up on its first start (store 1, register 1; with
// --without-printer, its printer left off). WORK is what
// the staff do after signing in:
//   sale:cash, sale:card, sale:card+cash, sale:cash+card   a sale of one product, paid so
//   sale:satispay                                           the same, paid by the customer's Satispay
//                                                           payment waiting at the register
//   delivery                                                the order's first pair delivered, the rest in cash
//   delivery:voucher                                        the same, for an order that carries a voucher
//   advance:cash, advance:card                              an advance of 50.00 on the order
//   advance:cancelled                                       the same in cash, its step failing (the store's
//                                                           doing): Cancel, then signed out and in again,
//                                                           the kept advance taken on
//   advance:again, delivery:again                           the advance, or the delivery's rest, by card
//                                                           whose charge has no answer (the store's doing):
//                                                           Back, paid again by card, charged again when
//                                                           asked; after a restart, the sale left while it
//                                                           was paid left at the login and paid again so
//   dayclose                                                a cash sale, then the day closed
//   voucher:sold                                            a gift voucher of 50.00 sold, paid in cash
//   repaid:number, repaid:print                             a cash sale whose number or receipt fails (the
//                                                           store's doing): Cancel, then paid by card instead
//   repaid:changed                                          the same receipt refused: Cancel, back to the cart,
//                                                           a lens solution and the customer's loyalty card
//                                                           added, then paid by card
//   delivery:cancelled                                      a delivery whose step fails: Cancel, then signed
//                                                           out and in again, the kept delivery taken on
//   held:printed                                            a sale paid by card and in cash, its receipt out
//                                                           and its save failed (the store's doing): Cancel,
//                                                           then Back to change it; the hold told (never a
//                                                           give-up), "Finish later": the till clear, the sale
//                                                           sent at the sign-in after a sign-out
//   held:unanswered, held:unprinted                         a card sale whose receipt the printer never answers
//                                                           (the printer's doing): Cancel, Back, and the hold
//                                                           answered with what --came-out shows; not printed,
//                                                           a lens solution added on the freed cart and paid,
//                                                           the card kept and the rest in cash
//   held:save                                               a card sale whose save's answer is lost (the store's
//                                                           doing): Cancel, Back, the sale looked up
//   dayclose:pending                                        a cash sale whose save fails: Cancel; the day
//                                                           closed anyway, then the sale finished on its screen
//   recover                                                 what the till offers after the login, taken on;
//                                                           with --was dayclose, the day then closed unless
//                                                           its close is listed
//                                                           with --was sale:satispay, the rest accepted by
//                                                           Satispay when the customer's payment still waits
//   look                                                    the sign-in only
//   scanner                                                 the menu's scanner opened
//   start                                                   what the start shows, then a sign-in tried
// A payment left short (a card refused or lost) is paid in cash. The staff never give a sale up,
// but one left while its card was paid that cannot go back into a sale (a work order's): that
// they give up, reversing at the terminal the charges it names ("step reverses at the terminal ..."),
// unless they pay the order's sale again (…:again);
// they retry a failed step three times, then cancel; with --ok-first they tap OK wherever it is
// offered.
// --came-out tells the staff what they see at the printer when asked: the sale's receipt, the
// advance's slip (and which of its copies: slip:customer, slip:store), the Z report. --found: the vouchers they find made at the back office when the
// till asks whether a sale's voucher was created.
//
// What the till writes on its standard output, a line per event, fields split by tabs:
//   told    TITLE  MESSAGE  ACTIONS (joined by "|")
//   tapped  ACTION
//   step    WHAT
//   pending N          the pending-sales journal's entries at the end
//   kept CODE AMOUNT STAN  a payment on the cart of a sale the journal holds at the end (or a
//                      charge noted while it was paid), a line each
//   done               the work was done; or: failed REASON

#include <QString>
#include <QStringList>
#include <cmath>

namespace killtable {

inline const QString tillRole = QStringLiteral("till");

// A payment a sale left in the till's journal holds: its type's code, amount in cents, STAN.
struct KeptPayment
{
    QString code;
    qint64 cents = 0;
    QString stan;
};

struct ToldLine
{
    QString title;
    QString message;
    QStringList actions;
};

// What one start of the till reported.
struct TillRun
{
    QList<ToldLine> told;
    QStringList tapped;
    QStringList steps;
    int pending = -1;
    QList<KeptPayment> kept;
    bool done = false;
    bool killed = false;
    QString failure;
    QString output;

    // Whether something the till told holds `text` (its title or message).
    bool wasTold(const QString& text) const
    {
        for (const ToldLine& line : told) {
            if (line.title.contains(text) || line.message.contains(text))
                return true;
        }
        return false;
    }
    int timesTold(const QString& text) const
    {
        int count = 0;
        for (const ToldLine& line : told)
            count += line.title.contains(text) || line.message.contains(text) ? 1 : 0;
        return count;
    }
    QString toldText() const
    {
        QStringList lines;
        for (const ToldLine& line : told)
            lines << line.title + QStringLiteral(": ") + line.message + QStringLiteral(" [") + line.actions.join(QLatin1Char('|'))
                         + QLatin1Char(']');
        return lines.join(QStringLiteral(" / "));
    }

    static TillRun read(const QString& output)
    {
        TillRun run;
        run.output = output;
        for (const QString& line : output.split(QLatin1Char('\n'))) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            const QString kind = fields.value(0);
            if (kind == QLatin1String("told"))
                run.told.append({fields.value(1), fields.value(2),
                                 fields.value(3).isEmpty() ? QStringList() : fields.value(3).split(QLatin1Char('|'))});
            else if (kind == QLatin1String("tapped"))
                run.tapped << fields.value(1);
            else if (kind == QLatin1String("step"))
                run.steps << fields.value(1);
            else if (kind == QLatin1String("pending"))
                run.pending = fields.value(1).toInt();
            else if (kind == QLatin1String("kept"))
                run.kept.append({fields.value(1), std::llround(fields.value(2).toDouble() * 100), fields.value(3)});
            else if (kind == QLatin1String("done"))
                run.done = true;
            else if (kind == QLatin1String("failed"))
                run.failure = fields.value(1);
        }
        return run;
    }
};

}
