#pragma once
// What the simulated printers' tests share: the app's own XML fiscal driver printing one sale
// on whatever printer the settings point at.
#include "../printing/PrintingTestSupport.h"

namespace sim_printing {

using namespace printing_testing;

// 129.00 in department 1 and 2 x 8.50 in department 2: 146.00, paid 100.00 in cash and 46.00
// by card.
inline std::shared_ptr<ShoppingCart> sale()
{
    return cartOf({row(product("Montatura Aurelia", 1), 1, 129), row(product("Liquido lenti", 2), 2, 8.5)},
                  {payment("Contanti", 100, "CASH", "CASH"), payment("Carta", 46, "EP1", "EFT")});
}

// Runs one job of the driver and waits for its result (-1 when none came).
template <class Job>
PrintResult run(Job job)
{
    auto done = outcome<PrintResult>();
    job(done->completion());
    return done->wait() ? done->value : PrintResult(-1);
}

inline PrintResult printSale()
{
    return run([](auto done) { std::make_shared<EpsonFiscalPrinter>()->printShoppingCartReceipt(sale(), done); });
}

}
