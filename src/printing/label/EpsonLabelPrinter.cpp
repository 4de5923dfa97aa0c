/*
 * Prints a label in two steps: fetchPrinterStatus reads the printer's status on a worker thread,
 * then print() takes the tape width from that status and starts the kit's job with dataProvider.
 * The kit reports back through the phase, abort and suspend methods, which close the screen or
 * raise an alert. Work that outlasts a call holds its own shared reference to the kit, so
 * replacing lwPrint does not destroy a kit still in use. The object itself must be owned by a
 * shared_ptr, because print() registers it through weak_from_this().
 */
#include "printing/label/EpsonLabelPrinter.h"

#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/ViewController.h"
#include "printing/PrintingLog.h"
#include "printing/label/LWWorkOrderDataProvider.h"
#include "ui/ScreenHelpers.h"

#include <QFutureWatcher>
#include <QThread>
#include <QtConcurrent>

namespace {

QString hex2(int value, bool upper)
{
    // Pads to two digits but never shortens: 5 gives "05" and 26 gives "1a". A negative value is
    // read as unsigned, so -1 gives "ffffffff".
    const QString digits = QString::number(uint(value), 16).rightJustified(2, QLatin1Char('0'));
    return upper ? digits.toUpper() : digits;
}

// The kit may be let go on the worker thread that read the status; it is deleted on its own.
std::shared_ptr<LWPrint> makeKit()
{
    return std::shared_ptr<LWPrint>(new LWPrint, [](LWPrint* kit) {
        if (kit->thread() == QThread::currentThread())
            delete kit;
        else
            kit->deleteLater();
    });
}

}

EpsonLabelPrinter::EpsonLabelPrinter() : lwPrint(makeKit())
{
}

EpsonLabelPrinter::~EpsonLabelPrinter() = default;

QString EpsonLabelPrinter::statusText(int errorStatus, int deviceStatus)
{
    // The placeholders are replaced as plain text, so a translation must keep "%d" and "%02X"
    // spelled exactly like this. Codes 0 and 26 give "Error Status : 0" and "Device Status : 1A".
    QString text = localized(QStringLiteral("Error Status : %d\nDevice Status : %02X"));
    text.replace(QStringLiteral("%d"), QString::number(errorStatus));
    text.replace(QStringLiteral("%02X"), hex2(deviceStatus, true));
    return text;
}

QString EpsonLabelPrinter::phaseName(int phase)
{
    switch (phase) {
    case LWPrint::kPhasePrepare:
        return QStringLiteral("PrintingPhasePrepare");
    case LWPrint::kPhaseProcessing:
        return QStringLiteral("PrintingPhaseProcessing");
    case LWPrint::kPhaseWaitingForPrint:
        return QStringLiteral("PrintingPhaseWaitingForPrint");
    case LWPrint::kPhaseComplete:
        return QStringLiteral("PrintingPhaseComplete");
    default:
        return {};
    }
}

QVariantMap EpsonLabelPrinter::printParameters(int tapeWidth)
{
    // Only the tape width varies with the loaded tape; the other settings are the same for each
    // label, with one copy per job.
    return QVariantMap{
        {LWPrint::ParameterKeyCopies, 1},      {LWPrint::ParameterKeyTapeCut, 0},
        {LWPrint::ParameterKeyHalfCut, true},  {LWPrint::ParameterKeyPrintSpeed, false},
        {LWPrint::ParameterKeyDensity, 0},     {LWPrint::ParameterKeyTapeWidth, tapeWidth},
    };
}

ViewController* EpsonLabelPrinter::alertScreen() const
{
    if (viewController && viewController->isOnScreen())
        return viewController;
    if (ViewController* top = Util::topMostScreen())
        return top;
    // This last choice can be null or a screen that is not showing, so a caller that needs an
    // answer has to check it.
    return viewController;
}

void EpsonLabelPrinter::fetchPrinterStatus()
{
    if (!printerInfo)
        return;
    // The worker gets copies of the kit pointer and the printer information and never touches this
    // object, which may change or be destroyed during the read.
    const std::shared_ptr<LWPrint> kit = lwPrint;
    const QVariantMap information = *printerInfo;
    auto* watcher = new QFutureWatcher<std::optional<QVariantMap>>(this);
    // Connected before setFuture, so a read that ends quickly is not missed. With this object as
    // context and as the watcher's parent, the handler does not run once the object is gone.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, kit] {
        watcher->deleteLater();
        const std::optional<QVariantMap> status = watcher->result();
        // If lwPrint was replaced during the read, the status belongs to the old kit and is
        // dropped without print or alert; statusHandled is still emitted.
        if (status && kit == lwPrint) {
            print(*status);
        } else if (!status) {
            Util::showAlert(alertScreen(), localized(QStringLiteral("Can't get printer status.")), Util::kAppTitle);
        }
        Q_EMIT statusHandled();
    });
    watcher->setFuture(QtConcurrent::run([kit, information] {
        kit->setPrinterInformation(information);
        return kit->fetchPrinterStatus();
    }));
}

void EpsonLabelPrinter::print(const QVariantMap& status)
{
    if (!dataProvider) {
        qCWarning(lcPrinting) << "Label not printed: no label data";
        return;
    }
    const int tapeWidth = lwPrint->tapeWidthFromStatus(status);
    // A weak pointer, so the kit does not keep this object alive. It would be empty if no
    // shared_ptr owned the object, and no callbacks would arrive.
    lwPrint->setDelegate(weak_from_this());
    lwPrint->doPrint(dataProvider, printParameters(tapeWidth));
}

void EpsonLabelPrinter::didChangePrintOperationPhase(LWPrint*, int phase)
{
    // Only the complete phase leaves the screen; the others are just logged. viewController reads
    // null if the screen was destroyed while printing.
    if (phase == LWPrint::kPhaseComplete && viewController) {
        if (NavigationController* navigation = viewController->navigationController())
            navigation->popViewController(false);
    }
    qCInfo(lcPrinting).noquote() << QStringLiteral("<lwPrint(_:didChangePrintOperationPhase:)>phase=") + phaseName(phase);
}

void EpsonLabelPrinter::didAbortPrintOperation(LWPrint*, int errorStatus, int deviceStatus)
{
    // Two zero codes are logged as a finished print. The alert below appears in both cases and
    // shows the codes.
    if (errorStatus == 0 && deviceStatus == 0)
        qCInfo(lcPrinting).noquote() << "Print Complete.";
    else
        qCInfo(lcPrinting).noquote() << QStringLiteral("Print Error [%1].").arg(hex2(deviceStatus, false));
    Util::showAlert(alertScreen(), statusText(errorStatus, deviceStatus), Util::kAppTitle);
}

void EpsonLabelPrinter::didSuspendPrintOperation(LWPrint*, int errorStatus, int deviceStatus)
{
    if (errorStatus == 0 && deviceStatus == 0)
        qCInfo(lcPrinting).noquote() << "Print Complete.";
    else
        qCInfo(lcPrinting).noquote() << QStringLiteral("Print Error Re-Print [%1].").arg(hex2(deviceStatus, false));
    auto* alert = new AlertController(localized(QStringLiteral("Print failed")), statusText(errorStatus, deviceStatus));
    const std::shared_ptr<LWPrint> kit = lwPrint;
    // The actions hold the kit that was suspended, so the answer reaches that job even if lwPrint
    // has changed or this object has gone.
    alert->addAction(QStringLiteral("Retry"), AlertAction::Style::Default, [kit] { kit->resumeOfPrint(); });
    alert->addAction(QStringLiteral("Cancel"), AlertAction::Style::Destructive, [kit] { kit->cancelPrint(); });
    // The kit waits for the answer: with no screen to ask on, the print is cancelled.
    ViewController* screen = alertScreen();
    if (!screen) {
        // The alert was never presented, so it has to be deleted here.
        delete alert;
        kit->cancelPrint();
        return;
    }
    screen->present(alert, true);
}
