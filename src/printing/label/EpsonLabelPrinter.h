#pragma once
#include "platform/LWPrint.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <memory>
#include <optional>

class LWWorkOrderDataProvider;
class ViewController;

// The run's label printer: reads the chosen printer's status off the main thread, prints the
// work order's label with it and answers the kit's progress, abort and suspend. The last
// printer, screen and data set stay, so a second fetchPrinterStatus prints the same label
// again.
class EpsonLabelPrinter : public QObject, public LWPrintDelegate, public std::enable_shared_from_this<EpsonLabelPrinter>
{
    Q_OBJECT
public:
    EpsonLabelPrinter();
    ~EpsonLabelPrinter() override;

    std::optional<QVariantMap> printerInfo;
    std::shared_ptr<LWPrint> lwPrint;
    QPointer<ViewController> viewController;
    std::shared_ptr<LWWorkOrderDataProvider> dataProvider;

    // Nothing without printerInfo. Otherwise the status is read on a worker thread that
    // touches only lwPrint; the print (or the "Can't get printer status." alert) follows on
    // the main thread.
    void fetchPrinterStatus();

    void didChangePrintOperationPhase(LWPrint* kit, int phase) override;
    void didAbortPrintOperation(LWPrint* kit, int errorStatus, int deviceStatus) override;
    void didSuspendPrintOperation(LWPrint* kit, int errorStatus, int deviceStatus) override;

    // "Error Status : <error>\nDevice Status : <device, two upper-case hex digits>", localized.
    static QString statusText(int errorStatus, int deviceStatus);
    // The phase's name ("PrintingPhasePrepare" …), empty for an unknown one.
    static QString phaseName(int phase);

    // The print parameters of a label on a tape of that width.
    static QVariantMap printParameters(int tapeWidth);

Q_SIGNALS:
    // A status read has ended and its answer has been acted on (tests wait for it).
    void statusHandled();

private:
    void print(const QVariantMap& status);
    // The screen alerts go on: viewController while it is on screen, else the top-most one.
    ViewController* alertScreen() const;
};
