#pragma once
// What the report screen tests share: the documents tests' fake back office (store 12, cash
// register 3, a login in euros, 13 December 2026 16:45), a logged-in user, the report screens
// registered, a printer driver whose answers the test gives, and day-close replies.

#include "../documents/DocumentsTestSupport.h"

#include "backoffice/IPrinter.h"
#include "backoffice/PrinterRegistry.h"
#include "records/DayCloseRecords.h"
#include "sale/GivenUpSales.h"
#include "sale/PendingSalesJournal.h"
#include "reports/DayCloseWrites.h"
#include "reports/FiscalDayClosesDetailViewController.h"
#include "reports/ReportsScreens.h"
#include "reports/ZReportPrint.h"

#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <QTimer>

namespace reports_testing {

using namespace documents_testing;

inline const QString userGuid = QStringLiteral("0B7E1C52-35F0-4F43-9D0A-6E5C4B1A2F11");
inline const QString savedCloseGuid = QStringLiteral("9A0D7B2E-4C11-4E5A-8F3B-2D6C1E0F4A21");
inline const QByteArray storeDayClosesPath = enginePath + "StoreDayCloses";
inline const QByteArray dayClosesListPath = odataPath + "FiscalDayClosesViewer";

inline QJsonObject movementJson(const QString& cause, double amount, const QString& payment = {},
                                const QString& notes = {})
{
    QJsonObject movement{{"CauseCode", cause}, {"Amount", amount}};
    if (!payment.isEmpty())
        movement.insert("PosPaymentTypeCode", payment);
    if (!notes.isEmpty())
        movement.insert("Notes", notes);
    return movement;
}

inline QJsonObject vatJson(const QString& code, const QString& description, double value, double cashValue,
                           std::optional<double> printerValue = std::nullopt)
{
    QJsonObject vat{{"Code", code}, {"Description", description}, {"ValueVatIncluded", value},
                    {"PCValueVatIncluded", cashValue}};
    if (printerValue)
        vat.insert("FPValueVatIncluded", *printerValue);
    return vat;
}

inline QByteArray dayCloseReply(const QJsonArray& movements, const QJsonArray& vats, const QString& closeId = {})
{
    QJsonObject reply{{"moneyMovements", movements}, {"vats", vats}, {"notes", QJsonValue::Null}};
    if (!closeId.isEmpty())
        reply.insert("storeDayCloseId", closeId);
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

inline QByteArray dayClosesList(const QStringList& ids)
{
    QJsonArray rows;
    for (const QString& id : ids)
        rows.append(QJsonObject{{"FiscalDayCloseId", id}, {"Day", "2026-12-13T18:30:00"}, {"User", "demo"}});
    return listReply(rows);
}

// A printer driver whose Z reports wait for the test to answer them. Its takings counters
// answer `counters` (0 for a group not there) on the next pass of the event loop, as drivers
// do; with `holdCounters` the reads wait for the test too.
class DayClosePrinter : public IPrinter
{
public:
    QHash<int, double> counters;
    bool holdCounters = false;
    // Every group whose counter was asked for, in order.
    QList<int> groupsRead;
    QList<QPair<int, CounterCompletion>> counterReads;
    QList<PrintCompletion> zReports;
    int zReportCount = 0;

    void printZReport(PrintCompletion completion) override
    {
        ++zReportCount;
        zReports.append(std::move(completion));
    }
    void readPrinterCounter(int index, CounterCompletion completion) override
    {
        groupsRead.append(index);
        if (holdCounters) {
            counterReads.append({index, std::move(completion)});
            return;
        }
        QTimer::singleShot(0, [completion = std::move(completion), value = counters.value(index, 0.0)] { completion(value); });
    }
    // Answers the read of `group` (later, on the main thread, as drivers do).
    // No value: the read went unanswered.
    bool answerCounter(int group, std::optional<double> value)
    {
        for (qsizetype i = 0; i < counterReads.size(); ++i) {
            if (counterReads.at(i).first == group) {
                CounterCompletion completion = counterReads.takeAt(i).second;
                completion(value);
                return true;
            }
        }
        return false;
    }
    bool answerZReport(PrintResult result)
    {
        if (zReports.isEmpty())
            return false;
        zReports.takeFirst()(result);
        return true;
    }

    void printWorkOrderSaleReceipt(std::shared_ptr<WorkOrder>, std::optional<QString>, PrintCompletion) override {}
    void printShoppingCartReceipt(std::shared_ptr<ShoppingCart>, PrintCompletion) override {}
    void printRefundReceipt(std::shared_ptr<ShoppingCart>, PrintCompletion) override {}
    void printLoyaltyPointsSlip(std::shared_ptr<ShoppingCart>, PrintCompletion) override {}
    void printAdvancePaymentSlip(std::shared_ptr<WorkOrder>, PrintCompletion) override {}
    void printGiftReceipt(std::shared_ptr<Receipt>, QList<std::shared_ptr<Movement>>, QList<std::shared_ptr<ReceiptPayment>>,
                          PrintCompletion) override
    {
    }
    void printSignatureCopies(std::shared_ptr<PTTransactionResult>, PrintCompletion) override {}
    void printCardPaymentSlip(std::shared_ptr<PTTransactionResult>, double, PrintCompletion) override {}
    void printNonFiscalText(const QString&, PrintCompletion) override {}
    void readPrinterSerialNumber(TextCompletion) override {}
    void reprintReceipt(const QString&, const QString&, PrintCompletion) override {}
    void queryPrinterStatus(TextCompletion) override {}
};

class ReportsTestBase : public DocumentsTestBase
{
    Q_OBJECT
protected:
    std::shared_ptr<DayClosePrinter> printer_;
    // The profile's folder of what must outlive a run (a close sent whose answer was lost).
    QTemporaryDir profile_;

    static void registerReportTestScreens()
    {
        registerDocumentTestScreens();
        registerReportScreens();
    }

    void setUpReports()
    {
        setUpDocuments();
        UserDefaults::standard().setString(SettingsController::Keys::loggedInUserName, QStringLiteral("demo"));
        UserDefaults::standard().setString(SettingsController::Keys::loggedInUserId, userGuid);
        static QTemporaryDir zReportNotes;
        zreport::setDirectory(zReportNotes.path());
        zreport::resetForTesting();
        PendingSalesJournal::setDirectory(profile_.path());
        // No sale pending, or given up, from an earlier test.
        for (const PendingSalesJournal::Entry& entry : PendingSalesJournal::entries())
            PendingSalesJournal::remove(entry.id);
        QDir(givenupsales::directory()).removeRecursively();
        printer_.reset();
        // The user's closes of today: none until a test adds them.
        server_->on("GET", dayClosesListPath, Reply::json(200, dayClosesList({})));
    }

    void tearDownReports()
    {
        // Each test's register starts with no close sent.
        dayclosewrites::forget(dayclosewrites::key());
        PendingSalesJournal::setDirectory({});
        tearDownDocuments();
        PrinterRegistry::registerPrinter(PrinterKind::EpsonNonFiscal, nullptr);
        UserDefaults::standard().setFlag(SettingsController::Keys::enablePrinter, false);
        SettingsController::shared().setupPrinter();
        printer_.reset();
    }

    // Makes a printer whose answers the test gives the current driver.
    void usePrinter()
    {
        printer_ = std::make_shared<DayClosePrinter>();
        PrinterRegistry::registerPrinter(PrinterKind::EpsonNonFiscal, [printer = printer_] { return printer; });
        UserDefaults::standard().setFlag(SettingsController::Keys::enablePrinter, true);
        UserDefaults::standard().setInteger(SettingsController::Keys::printerType, 1);
        SettingsController::shared().setupPrinter();
    }

    // The day-close screen of `closeId` (a new close when empty), pushed and loaded.
    FiscalDayClosesDetailViewController* showDayClose(const std::optional<QUuid>& closeId = std::nullopt)
    {
        auto* detail = Storyboard::instantiate<FiscalDayClosesDetailViewController>(
            QStringLiteral("Second"), QStringLiteral("fiscalDayClosesDetailViewController"));
        if (!detail)
            return nullptr;
        detail->fiscalDayCloseId = closeId;
        showScreen(detail);
        return detail;
    }

    template <class T = QLabel>
    static T* child(QWidget* screen, const QString& name)
    {
        return screen ? screen->findChild<T*>(name) : nullptr;
    }
    static QString textOf(QWidget* screen, const QString& name)
    {
        auto* label = child<QLabel>(screen, name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    static bool isRed(QWidget* screen, const QString& name)
    {
        auto* label = child<QLabel>(screen, name);
        return label && label->palette().color(QPalette::WindowText) == QColor(Qt::red);
    }
};

}
