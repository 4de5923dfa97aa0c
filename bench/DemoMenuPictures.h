#pragma once
// The demo's pictures beyond the sale: from the screen after it, the screens a store's staff
// open from the menu, as they open them (the menu button, an entry, a row), one picture each:
// the dashboard of the sale's customer with her best sales, the sales charts, the work-order
// list and its first order.

#include <QString>
#include <functional>

class Window;

namespace demopictures {

// `take` saves a picture of the window under a name. `customerName` is the customer's row in
// the customer list ("Surname Name"). Empty when every step came; else what did not.
QString walkTheMenu(Window& window, const QString& customerName, const std::function<void(const QString&)>& take);

}
