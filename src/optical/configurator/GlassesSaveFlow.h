#pragma once
// Saving a pair of glasses from the configurator: the checks against the kit, the questions
// (the missing default service, an existing delivery action), the required features and the
// chain's rule, then the working copy in place of the shared work order. Held by the
// configurator screen, whose alerts it shows; the glasses are saved once, and the screen is
// closed once, however the questions were answered.

#include "optical/configurator/GlassesConfiguration.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class AlertController;
class ViewController;

class GlassesSaveFlow : public QObject
{
    Q_OBJECT
public:
    GlassesSaveFlow(std::shared_ptr<GlassesConfiguration> configuration, ViewController* screen);

    // Closes the configurator and tells its delegate; run once, after the shared order changed.
    std::function<void()> saved;
    // Redraws the configurator after the default service was added.
    std::function<void()> redraw;

    // The "Apply" button.
    void saveConfigurator();
    bool isSaved() const { return saved_; }

private:
    void askForDefaultService();
    void addMissingDefaultService();
    void continueSave(bool checkReversal);
    void askToRemoveReversal();
    void removeReversalAndSave(const QString& actionId);
    void finishSave();
    // Alerts that must outlive the configurator are shown from what holds it.
    QWidget* lastingAlertParent() const;

    std::shared_ptr<GlassesConfiguration> configuration_;
    QPointer<ViewController> screen_;
    bool saved_ = false;
};

// The shared work order's totals and rows as lines for the console, a developer's trace.
QStringList workOrderTotalsTrace(const WorkOrder& order);
void printWorkOrderTotals(const WorkOrder& order);
