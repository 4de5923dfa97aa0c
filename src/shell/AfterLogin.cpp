/*
 * Keeps a process-wide ordered list of named steps and calls each of them with the main screen
 * after a login.
 */
#include "shell/AfterLogin.h"

#include <QList>
#include <QPair>

namespace {

QList<QPair<QString, AfterLogin::Step>>& installedSteps()
{
    static QList<QPair<QString, AfterLogin::Step>> steps;
    return steps;
}

}

void AfterLogin::setStep(const QString& name, Step step)
{
    QList<QPair<QString, Step>>& steps = installedSteps();
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (steps.at(i).first != name)
            continue;
        // A known name keeps its place in the order when its step is replaced; once removed and
        // set again, it goes to the end.
        if (step)
            steps[i].second = std::move(step);
        else
            steps.removeAt(i);
        return;
    }
    if (step)
        steps.append({name, std::move(step)});
}

void AfterLogin::run(ViewController* mainScreen)
{
    if (!mainScreen)
        return;
    // A copy: a step may set steps.
    const QList<QPair<QString, Step>> steps = installedSteps();
    for (const auto& [name, step] : steps)
        step(mainScreen);
}
