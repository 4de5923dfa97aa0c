#pragma once
#include <QString>

// The two-line pole display facing the customer. Neither operation reports anything: a
// display that does not answer keeps what it showed.
class ICustomerDiplay
{
public:
    virtual ~ICustomerDiplay() = default;

    virtual void clear() = 0;
    // Clears the display, then writes both lines once the clear has been answered.
    virtual void showLines(const QString& line1, const QString& line2) = 0;
};
