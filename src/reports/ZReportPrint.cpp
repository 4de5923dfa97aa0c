#include "reports/ZReportPrint.h"

#include "backoffice/SettingsController.h"
#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "ui/ScreenHelpers.h"

#include <QSet>

namespace {
QSet<QUuid>& zReportCloses()
{
    static QSet<QUuid> closes;
    return closes;
}

// Sends the Z report to the current driver; printing switched on without one fails at once.
void sendZReport(QPointer<QWidget> from)
{
    SettingsController& settings = SettingsController::shared();
    if (const std::shared_ptr<IPrinter> printer = settings.printer()) {
        printer->printZReport([from](PrintResult result) { zreport::zReportPrinted(result, from); });
        return;
    }
    if (settings.flag(SettingsController::Keys::enablePrinter))
        zreport::zReportPrinted(PrintResult::NotPrinted, from);
}
}

bool zreport::printOnce(const QUuid& closeId, QWidget* from)
{
    if (closeId.isNull() || zReportCloses().contains(closeId))
        return false;
    zReportCloses().insert(closeId);
    sendZReport(from);
    return true;
}

void zreport::zReportPrinted(PrintResult result, QPointer<QWidget> from)
{
    if (result == PrintResult::Printed)
        return;
    QWidget* over = from ? from.data() : static_cast<QWidget*>(Util::topMostScreen());
    if (!over)
        return;
    auto* alert = new AlertController(Util::kAppTitle, QStringLiteral("Error printing Z Report"));
    alert->addAction(localized(QStringLiteral("Retry")), AlertAction::Style::Default, [from] { retryZReport(from); });
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive);
    AlertController::show(alert, over);
}

void zreport::retryZReport(QPointer<QWidget> from)
{
    sendZReport(from);
}

void zreport::resetForTesting()
{
    zReportCloses().clear();
}
