#pragma once
#include <functional>

class ViewController;

// What follows a login (the sign-in screen's or the automatic one at start), run on the main
// screen just shown. The libraries above the shell fill it at start-up: the sale library offers
// the sales that were paid but not saved.
class AfterLogin
{
public:
    using Step = std::function<void(ViewController* mainScreen)>;

    // A null step removes it.
    static void setStep(Step step);
    static void run(ViewController* mainScreen);
};
