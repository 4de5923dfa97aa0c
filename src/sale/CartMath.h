#pragma once
#include <cmath>

// Arithmetic of the cart's values and the price-change dialog. A value the server sends can be
// 0 where the formulas divide by it (a free item, a row of quantity 0): the result is then 0,
// never an infinity or not-a-number that would travel on into totals, texts and bodies.
namespace cartmath {

inline double quotient(double dividend, double divisor)
{
    if (divisor == 0)
        return 0;
    const double result = dividend / divisor;
    return std::isfinite(result) ? result : 0;
}

}
