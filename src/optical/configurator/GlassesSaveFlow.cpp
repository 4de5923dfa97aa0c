/*
 * Takes the configurator's working copy through its checks and questions to a single commit.
 * saveConfigurator picks a branch from the result of saveCheck: some outcomes stop there, some go
 * straight to finishSave, and others ask first and rejoin through continueSave. finishSave is the
 * one place here that commits and sets saved_. Server replies arrive later, so their callbacks
 * hold a QPointer to the flow and check the screen and saved_ again before acting. The functions
 * at the end turn a work order into text lines for the debug output.
 */
#include "optical/configurator/GlassesSaveFlow.h"

#include "backoffice/NetworkController.h"
#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "optical/configurator/GlassesPricing.h"
#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "records/Formatting.h"
#include "records/NumberText.h"
#include "ui/ScreenHelpers.h"

#include <QDebug>

namespace {
// Falls back to "0.0" when decimalText has no text for the value, so a trace line is never left
// with a gap.
QString plainNumber(double value)
{
    return decimalText(value).value_or(QStringLiteral("0.0"));
}

// Has texts for the four checks that only remind; any other check gives an empty string, so a new
// reminder needs its case here as well as in saveConfigurator.
QString saveCheckMessage(GlassesConfiguration::SaveCheck check, const GlassesConfiguration& configuration)
{
    using Check = GlassesConfiguration::SaveCheck;
    switch (check) {
    case Check::MissingFrame:
        return localized(QStringLiteral("SelectFrame"));
    case Check::MissingLeftLens:
        return localized(QStringLiteral("SelectLeftLens"));
    case Check::MissingRightLens:
        return localized(QStringLiteral("SelectRightLens"));
    case Check::ServicesBelowMinimum:
        return localizedFormat(QStringLiteral("KitMinQtyRequired"),
                               glasses_pricing::kitQuantityText(configuration.kitMinRequiredQuantity));
    default:
        return {};
    }
}
}

// The screen is also the QObject parent, so the flow is destroyed with it. That is why callbacks
// that may run later hold the flow through a QPointer.
GlassesSaveFlow::GlassesSaveFlow(std::shared_ptr<GlassesConfiguration> configuration, ViewController* screen)
    : QObject(screen)
    , configuration_(std::move(configuration))
    , screen_(screen)
{
}

// Prefers the navigation controller, which stays when the configurator is popped; a screen outside
// any navigation controller is its own parent. Null once the screen is gone.
QWidget* GlassesSaveFlow::lastingAlertParent() const
{
    if (!screen_)
        return nullptr;
    if (NavigationController* navigation = screen_->navigationController())
        return navigation;
    return screen_;
}

void GlassesSaveFlow::saveConfigurator()
{
    // A further tap after the commit, or a call after the screen has gone, does nothing.
    if (saved_ || !screen_)
        return;
    using Check = GlassesConfiguration::SaveCheck;
    const Check check = configuration_->saveCheck();
    switch (check) {
    case Check::MissingFrame:
    case Check::MissingLeftLens:
    case Check::MissingRightLens:
    case Check::ServicesBelowMinimum:
        // A reminder: the glasses are saved all the same, and the reminder stays up after the
        // configurator has closed.
        Util::showAlert(lastingAlertParent(), saveCheckMessage(check, *configuration_), Util::kAppTitle);
        // Goes to finishSave directly and not through continueSave, so a changed order is not
        // asked about its delivery action here. The feature and chain checks in finishSave can
        // still stop the save.
        finishSave();
        return;
    case Check::FilterCategoryMissing:
        // Unlike the reminders above, this one blocks: nothing is saved and the configurator stays
        // open.
        Util::showNotAllowedAlert(screen_, localized(QStringLiteral("FilterCategoryIsMandatory")));
        return;
    case Check::DefaultServiceShort:
        askForDefaultService();
        return;
    case Check::Passed:
        continueSave(true);
        return;
    }
}

void GlassesSaveFlow::askForDefaultService()
{
    auto* alert = new AlertController(QString(), localizedFormat(QStringLiteral("KitSRDMinQtyRequired"),
                                                                 glasses_pricing::kitQuantityText(
                                                                     configuration_->kitDefaultServiceRequiredQuantity)));
    const QPointer<GlassesSaveFlow> self(this);
    alert->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default, [self] {
        if (self)
            self->addMissingDefaultService();
    });
    alert->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default, [self] {
        // False skips the delivery action question even when the order has changed, so "No" leads
        // straight to finishSave.
        if (self)
            self->continueSave(false);
    });
    screen_->present(alert, true);
}

void GlassesSaveFlow::addMissingDefaultService()
{
    const QPointer<GlassesSaveFlow> self(this);
    // The reply has three states: no value means no answer came, false means no such product, true
    // means the product is in _barcodeInfo.
    StateController::shared().loadStyleInfoByCode(configuration_->defaultServiceProductId, [self](std::optional<bool> found) {
        if (!self || !self->screen_ || self->saved_)
            return;
        if (!found) {
            NetworkController::showNoConnectionAlert(self->screen_);
            // Without a connection the service is left out and the save goes on, this time with
            // the delivery action question.
            self->continueSave(true);
            return;
        }
        const auto info = StateController::shared()._barcodeInfo;
        if (!*found || !info)
            return;
        GlassesConfiguration& configuration = *self->configuration_;
        // Works on a copy, so the record shared through StateController is not the one handed to
        // the glasses.
        auto service = info->copy();
        // Set before the product is added: addProductToGlasses receives only the product, so the
        // kind of row has to be in the configuration already.
        configuration.rowType = QStringLiteral("SRD");
        if (!configuration.addProductToGlasses(*service)) {
            Util::showAlert(self->screen_, localized(QStringLiteral("Article cannot be sold in work order.")),
                            Util::kAppTitle);
            return;
        }
        configuration.glasses->orderDetailGlasses = configuration.orderDetailGlasses;
        configuration.recalculate([self](bool recalculated) {
            if (!self || !self->screen_ || self->saved_)
                return;
            GlassesConfiguration& configuration = *self->configuration_;
            // Repricing and redrawing happen even when the recalculation failed, because the
            // service is already in the glasses and the screen must show it. The failure then ends
            // this round without saving.
            configuration.repriceGlasses();
            if (self->redraw)
                self->redraw();
            if (!recalculated) {
                NetworkController::showNoConnectionAlert(self->screen_);
                return;
            }
            const QString message = localized(QStringLiteral("DefaultServiceAdded"))
                                        .arg(configuration.defaultServiceName(),
                                             formatAmount(configuration.defaultServiceNetValue()),
                                             formatAmount(configuration.glasses->NetRowValueVatIncluded));
            // The save goes on from its first check once the message is read: the default
            // service now passes, and the changed order asks about a delivery action.
            auto* added = new AlertController(Util::kAppTitle, message);
            added->addAction(Util::kOkTitle, AlertAction::Style::Default, [self] {
                if (self)
                    self->saveConfigurator();
            });
            self->screen_->present(added, true);
        });
    });
}

// Asks only when both conditions hold: continueSave(true) on a changed order asks, while
// continueSave(false), or an unchanged order, saves at once.
void GlassesSaveFlow::continueSave(bool checkReversal)
{
    if (checkReversal && configuration_->isOrderChanged)
        askToRemoveReversal();
    else
        finishSave();
}

void GlassesSaveFlow::askToRemoveReversal()
{
    const QPointer<GlassesSaveFlow> self(this);
    StateController::shared().getDeliveryActionId([self](std::optional<QString> actionId) {
        if (!self || !self->screen_ || self->saved_)
            return;
        // Without an id there is no action to ask about, so the save goes on without a question.
        if (!actionId) {
            self->finishSave();
            return;
        }
        auto* alert = new AlertController(QString(), localized(QStringLiteral("RemoveExistingRVSAction")));
        // Copied out of the reply, since the answer to the alert comes after this callback has
        // returned.
        const QString id = *actionId;
        alert->addAction(localized(QStringLiteral("Confirm")), AlertAction::Style::Default, [self, id] {
            if (self)
                self->removeReversalAndSave(id);
        });
        // Has no handler: the glasses stay unsaved, saved_ stays false, and "Apply" can be used
        // again.
        alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive);
        self->screen_->present(alert, true);
    });
}

void GlassesSaveFlow::removeReversalAndSave(const QString& actionId)
{
    const QPointer<GlassesSaveFlow> self(this);
    StateController::shared().removeExistingRVSAction(actionId, [self](const WriteOutcome& outcome) {
        if (!self || !self->screen_ || self->saved_)
            return;
        // The glasses are saved only once the removal is reported done, so the two changes keep
        // this order.
        if (outcome.isDone()) {
            self->finishSave();
            return;
        }
        // Not removed: the glasses are not saved. A refusal tells its reasons (a generic text
        // when it gave none); no answer, the connection.
        Util::showAlert(self->screen_,
                        outcome.kind == WriteOutcome::Kind::Refused
                            ? outcome.message(localized(QStringLiteral("Something went wrong")))
                            : localized(QStringLiteral("No network connection!")),
                        Util::kAppTitle);
    });
}

void GlassesSaveFlow::finishSave()
{
    // Checked again here because alerts and server replies can lead to this point long after the
    // first check.
    if (saved_ || !screen_)
        return;
    // Both refusals return before anything is prepared or committed, so the user can correct the
    // glasses and apply again.
    if (configuration_->missingRequiredFeature()) {
        Util::showAlert(screen_, localized(QStringLiteral("CustomFeatureRequired")), Util::kAppTitle);
        return;
    }
    if (configuration_->chainRuleRefuses()) {
        Util::showAlert(screen_, localized(QStringLiteral("WorkOrderConfiguratorValidateVintorCustomization")),
                        Util::kAppTitle);
        return;
    }
    configuration_->prepareForSave();
    configuration_->commit();
    // Set before the callback runs, so a call back into this flow from there stops at the guard.
    saved_ = true;
    // The callback is optional, and calling an empty std::function would throw.
    if (saved)
        saved();
}

// The first three lines are the order's gross, discount and net values; one line per row follows.
// Null rows are skipped, and a missing discount counts as 0.
QStringList workOrderTotalsTrace(const WorkOrder& order)
{
    QStringList lines{plainNumber(order.GrossValueVatIncluded), plainNumber(order.DiscountValue.value_or(0)),
                      plainNumber(order.NetValueVatIncluded)};
    for (const auto& row : order.OrderDetail) {
        if (!row)
            continue;
        // The gross value is worked out from the unit, so 2 units at 50 are written as 100; the
        // discount and net values are written as the row holds them.
        lines << row->RowType.value_or(QString()) + QStringLiteral(" - Gross: ")
                + plainNumber(row->GrossUnitValueVatIncluded * row->OrderedQuantity) + QStringLiteral(" Discount: ")
                + plainNumber(row->DiscountValue.value_or(0)) + QStringLiteral(" Net:")
                + plainNumber(row->NetRowValueVatIncluded);
    }
    return lines;
}

void printWorkOrderTotals(const WorkOrder& order)
{
    // noquote keeps QDebug from putting quotation marks around each line and escaping its
    // characters.
    for (const QString& line : workOrderTotalsTrace(order))
        qDebug().noquote() << line;
}
