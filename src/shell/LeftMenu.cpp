/*
 * Keeps the title key and image name of each menu entry in one table, indexed by the enum's value.
 * A new entry needs its row at that same index and a larger array size.
 */
#include "shell/LeftMenu.h"

#include <array>

namespace {
struct EntryText
{
    const char* titleKey;
    const char* imageName;
};

// Indexed by raw value.
constexpr std::array<EntryText, 15> entries{{
    {"Contacts", "newcontact.png"},
    {"Clinical Status", "clinicalStatus.png"},
    {"Work Orders", "workOrders.png"},
    {"Products", "defaultProduct.png"},
    {"Shopping Cart", "shoppingCart.png"},
    {"Reports", "report.png"},
    {"Appointments", "calendar.png"},
    {"Fiscal Day Closes", "key.png"},
    {"Barcode Scanner", "barcodeScanner.png"},
    {"Prospect", "newcontact.png"},
    {"Product Containers", "container.png"},
    {"Entrance Goods", "shoppingCart.png"},
    {"Authorizations", "signatures.png"},
    {"Settings", "services.png"},
    {"Help", "help.png"},
}};
}

namespace leftmenu {

// Raw 14 gives help; -1 and 15 give none, so the cast only sees values that have a row.
std::optional<LeftMenu> fromRaw(int raw)
{
    if (raw < 0 || raw >= int(entries.size()))
        return std::nullopt;
    return static_cast<LeftMenu>(raw);
}

QString titleKey(LeftMenu entry)
{
    // at() throws for a value outside the table, such as one cast without fromRaw.
    return QString::fromLatin1(entries.at(static_cast<int>(entry)).titleKey);
}

QString imageName(LeftMenu entry)
{
    return QString::fromLatin1(entries.at(static_cast<int>(entry)).imageName);
}

}
