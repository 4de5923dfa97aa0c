/*
 * Connects the report screens and the after-login work to the rest of the program, through one
 * function that registers screens by storyboard and identifier and one that installs a login step.
 */
#include "reports/ReportsScreens.h"

#include "reports/CommissionViewController.h"
#include "reports/DayCloseWrites.h"
#include "reports/FiscalDayClosesDetailViewController.h"
#include "reports/FiscalDayClosesViewController.h"
#include "reports/ReportChartsViewController.h"
#include "reports/ReportViewController.h"
#include "reports/ZReportPrint.h"

#include "platform/Storyboard.h"
#include "shell/AfterLogin.h"

void registerReportScreens()
{
    const QString main = QStringLiteral("Main");
    const QString second = QStringLiteral("Second");
    Storyboard::registerScreen<ReportViewController>(main, QStringLiteral("reportViewController"));
    // The menu finds this screen and the commissions by these exact strings in "Main", so a change
    // here must also be made in ReportViewController::rowIdentifiers.
    Storyboard::registerScreen<ReportChartsViewController>(main, QStringLiteral("reportChartsViewController"));
    Storyboard::registerScreen<CommissionViewController>(main, QStringLiteral("commissionViewController"));
    Storyboard::registerScreen<FiscalDayClosesViewController>(second, QStringLiteral("fiscalDayClosesViewController"));
    Storyboard::registerScreen<FiscalDayClosesDetailViewController>(second,
                                                                   QStringLiteral("fiscalDayClosesDetailViewController"));
}

void installReportServices()
{
    AfterLogin::setStep(QStringLiteral("Z reports owed"), [](ViewController* mainScreen) {
        // Gets the main screen to show its questions over. Closes already taken up in this run are
        // skipped, so a second login does not ask about them again.
        zreport::settleOwed(mainScreen);
        dayclosewrites::lookUpAfterLogin();
    });
}
