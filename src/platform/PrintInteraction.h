#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

// The print dialog of the platform: a job of PDF documents handed to a sheet printer. The
// printing library installs the dialog at start-up; tests install their own. Without one,
// nothing is printed and the completion gets false.
class PrintInteraction
{
public:
    struct Job
    {
        QString jobName;
        // Each item is a whole PDF document.
        QList<QByteArray> documents;
    };
    // Shows the dialog for `job` and calls `completion` once, on the main thread: true when the
    // job was handed to the printer, false when the user cancelled or printing failed.
    using Presenter = std::function<void(const Job& job, std::function<void(bool printed)> completion)>;

    // A null presenter takes the installation away.
    static void setPresenter(Presenter presenter);
    static void present(const Job& job, std::function<void(bool printed)> completion);
};
