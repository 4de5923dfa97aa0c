// A pair of glasses made ready through the app's screens against the simulated store: an order
// being prepared is opened from the list, its pair selected and Assemble tapped; on the
// preparation screen Prepare assembles the kit at the back office, the store's declaration of
// conformity of that pair comes as a PDF of the order and goes to the sheet printer, and the road
// goes on to its last step (this store prints no work-order labels: back to the order) without
// an error on the way.
#include "StoreOnLoopback.h"
#include "WorkOrderList.h"
#include "TestRegistry.h"

#include "optical/OpticalScreens.h"
#include "optical/workorders/PrepareViewController.h"
#include "optical/workorders/WorkOrderDetailViewContoller.h"
#include "platform/Localization.h"
#include "platform/PrintInteraction.h"
#include "records/WorkOrder.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace e2e_testing;

class WorkOrderPreparationRoadTests : public QObject
{
    Q_OBJECT

    QTemporaryDir journal_;
    QList<PrintInteraction::Job> printed_;

    static QString pdfText(const QByteArray& bytes)
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument pdf;
        pdf.load(&buffer);
        if (pdf.status() != QPdfDocument::Status::Ready)
            return QStringLiteral("(not a PDF)");
        QString text;
        for (int page = 0; page < pdf.pageCount(); ++page)
            text += pdf.getAllText(page).text() + u'\n';
        return text;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(journal_.isValid());
        installApp(journal_.path());
        registerOpticalScreens();
        Localization::setLanguage(QStringLiteral("en"));
        PrintInteraction::setPresenter([this](const PrintInteraction::Job& job, std::function<void(bool)> done) {
            printed_.append(job);
            done(true);
        });
    }

    void cleanupTestCase()
    {
        PrintInteraction::setPresenter({});
        PendingSalesJournal::setDirectory({});
    }

    void aPairIsAssembledItsDeclarationPrinted()
    {
        StoreOnLoopback store;
        AppWindow app;
        store.configure();
        AlertRecorder::instance().clear();
        app.showLogin();
        app.signIn(demoUser, demoPassword);
        const sim::StoreData& data = store.office->data();

        auto* detail = openWorkOrderFromList(app, [](const WorkOrder& order) { return order.SaleState == 2; });
        QVERIFY(detail);
        NavigationController* navigation = detail->navigationController();
        const std::shared_ptr<WorkOrder> order = StateController::shared()._workOrder;
        QVERIFY(order);

        // The pair (its first row), being prepared with its frame and lenses.
        QTest::mouseClick(detail->tableView->viewport(), Qt::LeftButton, {},
                          detail->tableView->visualRect(detail->tableView->model()->index(0, 0)).center());
        QVERIFY(detail->selectedOrderDetail);
        QCOMPARE(detail->selectedOrderDetail->RowType, QStringLiteral("GL"));
        QStringList components;
        for (const auto& row : std::as_const(order->OrderDetail)) {
            if (row && row->ParentOrderDetailId == detail->selectedOrderDetail->OrderDetailId)
                components << row->ProductName.value_or(QString());
        }
        QCOMPARE(components.size(), 3);
        QVERIFY(detail->assembleButton->isEnabled());
        QTest::mouseClick(detail->assembleButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<PrepareViewController*>(navigation->topViewController()), 10000);
        settle();
        auto* preparation = qobject_cast<PrepareViewController*>(navigation->topViewController());

        QTest::mouseClick(preparation->btAssemble, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return navigation->topViewController() == detail; }, 15000)) {
            for (const auto& alert : AlertRecorder::instance().alerts())
                qWarning().noquote() << "alert:" << alert.title << alert.message;
            QFAIL("the preparation did not come to its end");
        }
        settle();
        QCOMPARE(AlertRecorder::instance().count(), 0);

        // One job: the declaration of this pair of this order, for its customer.
        QCOMPARE(printed_.size(), 1);
        QCOMPARE(printed_.first().jobName, QStringLiteral("Conformity"));
        QCOMPARE(printed_.first().documents.size(), 1);
        const QString declaration = pdfText(printed_.first().documents.first());
        const QJsonObject customer = data.customerById(order->CreateContactId.value_or(QString())).value();
        QStringList expected{QStringLiteral("Ordine n. %1").arg(order->OrderNumber),
                             customer.value(QLatin1String("FirstName")).toString() + QLatin1Char(' ')
                                 + customer.value(QLatin1String("LastName")).toString()};
        expected += components;
        for (const QString& part : std::as_const(expected))
            QVERIFY2(declaration.contains(part), qPrintable(part + QStringLiteral(" in:\n") + declaration));
    }
};

BREVAN_TEST(WorkOrderPreparationRoadTests)
#include "WorkOrderPreparationRoadTests.moc"
