/*
 * Provides a screen for life-cycle tests: its overrides only append to a list the test owns, so
 * several screens given one list leave a single order of calls to compare.
 */
#pragma once
#include "platform/ViewController.h"

#include <QStringList>

// A screen that writes its life-cycle calls into a shared log as "<name> <call>".
class RecordingScreen : public ViewController
{
    Q_OBJECT
public:
    RecordingScreen(const QString& name, QStringList* log)
        : name_(name)
        , log_(log)
    {
        setTitle(name);
        setObjectName(name);
    }

protected:
    void viewDidLoad() override { write(QStringLiteral("didLoad")); }
    void viewWillAppear(bool) override { write(QStringLiteral("willAppear")); }
    void viewDidAppear(bool) override { write(QStringLiteral("didAppear")); }
    void viewWillDisappear(bool) override { write(QStringLiteral("willDisappear")); }
    void viewDidDisappear(bool) override { write(QStringLiteral("didDisappear")); }

private:
    void write(const QString& call) { log_->append(name_ + QLatin1Char(' ') + call); }

    QString name_;
    // Borrowed and never deleted here; the list must outlive the screen, whose late calls still
    // append to it.
    QStringList* log_;
};
