#include "shell/AfterLogin.h"

namespace {

AfterLogin::Step& installedStep()
{
    static AfterLogin::Step step;
    return step;
}

}

void AfterLogin::setStep(Step step)
{
    installedStep() = std::move(step);
}

void AfterLogin::run(ViewController* mainScreen)
{
    if (installedStep() && mainScreen)
        installedStep()(mainScreen);
}
