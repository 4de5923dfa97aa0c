#pragma once
#include <QString>
#include <functional>

class ViewController;

// What follows a login (the sign-in screen's or the automatic one at start), run on the main
// screen just shown. The libraries above the shell fill it at start-up, each with its own named
// step, run in the order they were first set: the sale library offers the sales that were paid
// but not saved, the reports library prints the Z reports still owed.
class AfterLogin
{
public:
    using Step = std::function<void(ViewController* mainScreen)>;

    // Sets the step of that name (a null step removes it).
    static void setStep(const QString& name, Step step);
    static void run(ViewController* mainScreen);
};
