#pragma once
#include <QString>
#include <optional>

// The entries of the main menu. Raw values are stable: they are what the table rows carry.
enum class LeftMenu : int {
    contacts = 0,
    clinicalStatus = 1,
    workOrders = 2,
    products = 3,
    shoppingCart = 4,
    receipt = 5, // titled "Reports": opens the reports menu
    appointments = 6,
    fiscalDayCloses = 7,
    barcodeScanner = 8,
    prospects = 9,
    productContainers = 10,
    entranceGoods = 11,
    authorization = 12,
    settings = 13,
    help = 14,
};

namespace leftmenu {
// The entry of a raw value; none outside 0...14.
std::optional<LeftMenu> fromRaw(int raw);
// The localisation key of the entry's title ("Contacts", "Reports", ...).
QString titleKey(LeftMenu entry);
// The bundle image of the entry ("newcontact.png", ...).
QString imageName(LeftMenu entry);
}

// One row of the menu: its entry and its title; either may be missing.
class Menu
{
public:
    Menu() = default;
    Menu(std::optional<LeftMenu> key, std::optional<QString> value)
        : key(key)
        , value(std::move(value))
    {
    }
    std::optional<LeftMenu> key;
    std::optional<QString> value;
};
