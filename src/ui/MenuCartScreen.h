#pragma once
#include <functional>

class ViewController;

// The cart screen that the current main menu keeps, for the screens of this library that hand
// a product to it (the scanner's product detail). The shell, which owns the menu, installs the
// source at start-up; without a source, or when the menu keeps no cart screen, there is none.
class MenuCartScreen
{
public:
    using Source = std::function<ViewController*()>;
    static void setSource(Source source);
    static ViewController* current();
};
