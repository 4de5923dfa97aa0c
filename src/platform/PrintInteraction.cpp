/*
 * Keeps one presenter for the whole process and hands print jobs to it.
 */
#include "platform/PrintInteraction.h"

namespace {

PrintInteraction::Presenter& installed()
{
    static PrintInteraction::Presenter presenter;
    return presenter;
}

}

void PrintInteraction::setPresenter(Presenter presenter)
{
    installed() = std::move(presenter);
}

void PrintInteraction::present(const Job& job, std::function<void(bool printed)> completion)
{
    // An empty function stands in for a null completion, so it can be called without a check.
    if (!completion)
        completion = [](bool) {};
    if (!installed()) {
        completion(false);
        return;
    }
    installed()(job, std::move(completion));
}
