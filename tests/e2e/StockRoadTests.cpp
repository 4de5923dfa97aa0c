// The stock side of a store day through the app's screens against the simulated store: a new
// container filled by typed (wedge) barcodes, one counted up and one stepped, saved and read
// back as the back office keeps it; then a supplier's delivery counted row by row and posted,
// its totals in money, and the counts the back office kept. A container whose count the store
// cannot keep is refused: the store keeps nothing, and the screen keeps its rows.
#include "StoreOnLoopback.h"
#include "TestRegistry.h"

#include "catalog/containers/ProductContainerDetailCell.h"
#include "catalog/containers/ProductContainerDetailsViewController.h"
#include "catalog/containers/ProductContainersViewController.h"
#include "catalog/entrance/EntranceGoodsDetailViewController.h"
#include "catalog/entrance/EntranceGoodsViewController.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/Stepper.h"
#include "records/ContainerRecords.h"
#include "records/Formatting.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace e2e_testing;

namespace {
// An unknown code gives an empty object instead of failing here, so the tests check isEmpty() on
// the products they are built around before using their barcodes.
QJsonObject stockProduct(const sim::StoreData& data, const QString& code)
{
    return data.productByCode(code).value_or(QJsonObject());
}

// The money of `quantity` pieces at the product's price, as the screen writes it.
double stockValue(const QJsonObject& product, qint64 quantity)
{
    return product.value(QLatin1String("SalePrice")).toDouble() * double(quantity);
}

// Plays a barcode scanner that works as a keyboard: the code goes into the barcode field key by
// key and Return ends it. The settle() at the end lets the row arrive before the next code is
// typed, so several calls in a row keep their order.
void wedge(ProductContainerDetailsViewController* details, const QString& code)
{
    details->tfBarcode->setFocus();
    QTest::keyClicks(details->tfBarcode, code);
    QTest::keyClick(details->tfBarcode, Qt::Key_Return);
    settle();
}
}

// Each test builds its own store and app window and signs in afresh, so no container or count
// passes from one to the other. The alert recorder is shared by the whole process, which is why
// both tests clear it before signing in.
class StockRoadTests : public QObject
{
    Q_OBJECT

    QTemporaryDir journal_;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(journal_.isValid());
        // The folder must exist before the app is installed on it, hence the check above.
        installApp(journal_.path());
        // The tests tap "Apply" and compare whole labels such as "Rows: 2 - Quantity: 4", so the
        // language has to be fixed.
        Localization::setLanguage(QStringLiteral("en"));
    }
    // The journal's directory is set through a static call and would outlive this object, while
    // journal_ deletes its folder when it is destroyed.
    void cleanupTestCase() { PendingSalesJournal::setDirectory({}); }

    void aContainerIsFilledAndADeliveryCounted()
    {
        // Declared before the window so that it is destroyed after it: the app never outlives the
        // store it talks to.
        StoreOnLoopback store;
        store.configure();
        AppWindow app;
        AlertRecorder::instance().clear();
        app.showLogin();
        app.signIn(demoUser, demoPassword);
        const sim::StoreData& data = store.office->data();
        const QJsonObject frame = stockProduct(data, QStringLiteral("MON0003"));
        const QJsonObject sunglasses = stockProduct(data, QStringLiteral("SOL0002"));
        QVERIFY(!frame.isEmpty() && !sunglasses.isEmpty());

        // ---- A new container, filled by the wedge and saved ----
        auto* containers = Storyboard::instantiate<ProductContainersViewController>(
            QStringLiteral("Main"), QStringLiteral("productContainersViewController"));
        app.mainNavigation()->pushViewController(containers, false);
        settle();
        QVERIFY(containers->productContainers.isEmpty());
        containers->addItem();
        // Adding a container first asks for its name. The details screen is reached only once the
        // prompt is filled and applied.
        QVERIFY(AlertRecorder::instance().fillTextField(0, QStringLiteral("Vetrina marzo")));
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("Apply")));
        settle();
        // The cast gives null when another screen is on top, so the check below also proves that
        // the prompt led to the new container.
        auto* details = qobject_cast<ProductContainerDetailsViewController*>(app.mainNavigation()->topViewController());
        QVERIFY(details);
        QVERIFY(details->isEditing());
        const QString frameCode = frame.value(QLatin1String("Barcode")).toString();
        const QString sunglassesCode = sunglasses.value(QLatin1String("Barcode")).toString();
        // The order matters. The frame makes a first row, the sunglasses come in above it, and the
        // second frame code raises the frame's own row to 2 without moving it. That leaves two
        // rows: sunglasses 1, then frame 2.
        wedge(details, frameCode);
        wedge(details, sunglassesCode);
        wedge(details, frameCode);
        QCOMPARE(details->productContainer->productContainerDetails.size(), 2);
        QCOMPARE(details->cellForRow(0)->lfTitle->text(), sunglassesCode);
        QCOMPARE(details->cellForRow(1)->lfSubtitle->text(),
                 frame.value(QLatin1String("Name")).toString() + QStringLiteral(" - MON0003"));
        // Steps the frame from 2 to 3, so the label reads 1 + 3 = 4 pieces over two rows.
        details->cellForRow(1)->stQuantity->increment();
        QCOMPARE(details->lfDetailsCount->text(), QStringLiteral("Rows: 2 - Quantity: 4"));
        // Ending the edit is what saves: the container goes to the store and the screen gives way
        // to the list, which already shows it.
        details->setEditing(false, false);
        settle();
        QCOMPARE(app.mainNavigation()->topViewController(), containers);
        QCOMPARE(containers->productContainers.size(), 1);
        QCOMPARE(containers->productContainers.first()->productContainerName, QStringLiteral("Vetrina marzo"));

        // What the back office kept: the store's container, its rows by style, numbered.
        const QJsonArray saved = store.office->savedContainers();
        QCOMPARE(saved.size(), 1);
        const QJsonObject kept = saved.first().toObject();
        QCOMPARE(kept.value(QLatin1String("StoreId")).toInteger(), 1);
        const QJsonArray rows = kept.value(QLatin1String("Details")).toArray();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).toObject().value(QLatin1String("StyleId")), sunglasses.value(QLatin1String("StyleId")));
        QCOMPARE(rows.at(0).toObject().value(QLatin1String("Quantity")).toInteger(), 1);
        // RowId counts from 0 in the order the screen shows, so the sunglasses scanned second are
        // row 0 and the frame is row 1.
        QCOMPARE(rows.at(0).toObject().value(QLatin1String("RowId")).toInteger(), 0);
        QCOMPARE(rows.at(1).toObject().value(QLatin1String("StyleId")), frame.value(QLatin1String("StyleId")));
        QCOMPARE(rows.at(1).toObject().value(QLatin1String("Quantity")).toInteger(), 3);
        QCOMPARE(rows.at(1).toObject().value(QLatin1String("RowId")).toInteger(), 1);

        // Opened again: the rows come back from the back office with their quantities.
        containers->didSelectRow(0);
        settle();
        // The earlier pointer belonged to the screen that was left, so it is taken again from the
        // top of the navigation.
        details = qobject_cast<ProductContainerDetailsViewController*>(app.mainNavigation()->topViewController());
        QVERIFY(details);
        // A saved container opens for reading, whereas a new one opens in editing.
        QVERIFY(!details->isEditing());
        QCOMPARE(details->lfDetailsCount->text(), QStringLiteral("Rows: 2 - Quantity: 4"));
        QCOMPARE(details->cellForRow(1)->tfQuantity->text(), QStringLiteral("3"));
        details->backButtonPressed();
        settle();

        // ---- A supplier's delivery counted and posted ----
        auto* entrances = Storyboard::instantiate<EntranceGoodsViewController>(QStringLiteral("Main"),
                                                                               QStringLiteral("entranceGoodsViewController"));
        app.mainNavigation()->pushViewController(entrances, false);
        settle();
        // Stays at -1 when the delivery is not listed, and the check after the loop stops the test
        // before that value is used as a row.
        int row = -1;
        for (int i = 0; i < entrances->entranceGoods.size(); ++i) {
            if (entrances->entranceGoods.at(i)->documentNumber == QLatin1String("DDT 118/2026"))
                row = i;
        }
        QVERIFY(row >= 0);
        // Before anything is posted, the list must hold no delivery that already has a certify
        // time.
        for (const auto& entrance : std::as_const(entrances->entranceGoods))
            QVERIFY(!entrance->certifyTime);
        entrances->didSelectRow(row);
        settle();
        auto* delivery = qobject_cast<EntranceGoodsDetailViewController*>(app.mainNavigation()->topViewController());
        QVERIFY(delivery);
        // A copy of the list, so the row order used for the expected values stays fixed through
        // the counting and the posting.
        const auto lines = delivery->entranceGoods->entranceGoodsOrderDetails;
        QCOMPARE(lines.size(), 3);
        delivery->setEditing(true, false);
        // The first row: typing from 0 starts at the declared quantity, kept as typed.
        auto* first = delivery->cellForRow(0);
        first->tfProductQuantity->setFocus();
        // Focus arrives through the event loop, so it is waited for. Taking it is what fills an
        // uncounted row with its declared quantity.
        QTRY_VERIFY(first->tfProductQuantity->hasFocus());
        QCOMPARE(first->tfProductQuantity->text(), QString::number(lines.at(0)->productDocumentQuantity));
        first->tfProductQuantity->clearFocus();
        // The stepper, unlike the text field, starts from 0: one step counts 1 piece, not the
        // declared quantity plus one.
        delivery->cellForRow(1)->stProductQuantity->increment();
        auto* third = delivery->cellForRow(2);
        third->tfProductQuantity->setFocus();
        // Focus has just filled in the declared quantity. Without clearing it the 5 would join
        // those digits instead of replacing them.
        third->tfProductQuantity->clear();
        QTest::keyClicks(third->tfProductQuantity, QStringLiteral("5"));
        third->tfProductQuantity->clearFocus();

        qint64 declared = 0;
        double declaredValue = 0;
        double countedValue = 0;
        // The expected counts in row order: the first as declared, the second stepped once, the
        // third typed.
        const QList<qint64> counted{lines.at(0)->productDocumentQuantity, 1, 5};
        QList<QJsonObject> products;
        for (int i = 0; i < 3; ++i) {
            const QJsonObject product = stockProduct(data, lines.at(i)->productCode);
            declared += lines.at(i)->productDocumentQuantity;
            declaredValue += stockValue(product, lines.at(i)->productDocumentQuantity);
            countedValue += stockValue(product, counted.at(i));
        }
        const qint64 revealed = counted.at(0) + counted.at(1) + counted.at(2);
        QCOMPARE(delivery->lfDocQty->text(), QString::number(declared));
        QCOMPARE(delivery->lfRevQty->text(), QString::number(revealed));
        // Counted minus declared, so a short delivery shows a negative number. Had each row
        // declared 4, the count would be 4 + 1 + 5 = 10 against 12, and the label would read -2.
        QCOMPARE(delivery->lfDifQty->text(), QString::number(revealed - declared));
        QCOMPARE(delivery->lfDocQtyPrice->text(), formatAmount(declaredValue) + QStringLiteral(" €"));
        QCOMPARE(delivery->lfRevQtyPrice->text(), formatAmount(countedValue) + QStringLiteral(" €"));
        QCOMPARE(delivery->lfDifQtyPrice->text(), formatAmount(countedValue - declaredValue) + QStringLiteral(" €"));
        // Leaving the editing posts the counts. No alert may be open afterwards, neither a
        // question nor an error.
        delivery->setEditing(false, false);
        settle();
        QCOMPARE(AlertRecorder::instance().openAlert(), nullptr);

        // What the back office kept: every row posted with its count, and the new totals.
        const QJsonArray posted = store.office->postedEntranceRows();
        QCOMPARE(posted.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(posted.at(i).toObject().value(QLatin1String("ProductRevealedQuantity")).toInteger(), counted.at(i));
            QCOMPARE(posted.at(i).toObject().value(QLatin1String("ProductCode")).toString(), lines.at(i)->productCode);
        }
        testing_support::pop(app.mainNavigation());
        entrances->btUncertified_Click();
        settle();
        // Looked up again by its document number, because the row index found earlier belongs to
        // the list as it was before posting.
        const auto again = std::find_if(entrances->entranceGoods.begin(), entrances->entranceGoods.end(),
                                        [](const auto& entrance) { return entrance->documentNumber == QLatin1String("DDT 118/2026"); });
        QVERIFY(again != entrances->entranceGoods.end());
        // Compared as optionals, so a quantity that was never set fails instead of passing for 0.
        QCOMPARE((*again)->revealedQuantity, std::optional<qint64>(revealed));
        QCOMPARE((*again)->documentQuantity, std::optional<qint64>(declared));
    }

    void aContainerTheStoreRefusesIsNotKeptAndStays()
    {
        StoreOnLoopback store;
        store.configure();
        AppWindow app;
        AlertRecorder& alerts = AlertRecorder::instance();
        alerts.clear();
        app.showLogin();
        app.signIn(demoUser, demoPassword);
        const QJsonObject frame = stockProduct(store.office->data(), QStringLiteral("MON0003"));
        QVERIFY(!frame.isEmpty());

        auto* containers = Storyboard::instantiate<ProductContainersViewController>(
            QStringLiteral("Main"), QStringLiteral("productContainersViewController"));
        app.mainNavigation()->pushViewController(containers, false);
        settle();
        containers->addItem();
        QVERIFY(alerts.fillTextField(0, QStringLiteral("Magazzino")));
        QVERIFY(alerts.tap(QStringLiteral("Apply")));
        settle();
        // A QPointer turns null if the screen is deleted, so the test can ask after Done whether
        // it is still there without touching freed memory.
        QPointer<ProductContainerDetailsViewController> details =
            qobject_cast<ProductContainerDetailsViewController*>(app.mainNavigation()->topViewController());
        QVERIFY(details);
        wedge(details, frame.value(QLatin1String("Barcode")).toString());

        // A count past what the store keeps exactly (2^53), typed over the row's 1 and left.
        const QString huge = QStringLiteral("9999999999999999");
        // The typed number fits a 64-bit integer, so the app can hold it exactly. It lies above
        // 2^53 = 9007199254740992, where a double no longer holds every whole number:
        // 9999999999999999 would become 10000000000000000.
        ProductContainerDetailCell* cell = details->cellForRow(0);
        QVERIFY(cell);
        QTest::mouseClick(cell->tfQuantity, Qt::LeftButton);
        QTRY_VERIFY(cell->tfQuantity->hasFocus());
        // Selects the row's 1 so that typing replaces it. The click on the barcode field then
        // takes the focus away, which puts the typed count into the row.
        cell->tfQuantity->selectAll();
        QTest::keyClicks(cell->tfQuantity, huge);
        QTest::mouseClick(details->tfBarcode, Qt::LeftButton);
        QTRY_VERIFY(!cell->tfQuantity->hasFocus());
        QCOMPARE(details->productContainer->productContainerDetails.first()->quantity, huge.toLongLong());
        QCOMPARE(details->lfDetailsCount->text(), QStringLiteral("Rows: 1 - Quantity: ") + huge);

        // Done: the store refuses the row and keeps nothing.
        alerts.clear();
        // Drops what was recorded while the container was being named, so the single alert
        // expected at the end can only come from this save.
        details->editButtonItem()->trigger();
        settle();
        QVERIFY(store.office->savedContainers().isEmpty());
        QByteArray sent;
        // Keeps the body of the last save request. Spaces are stripped so the search below does
        // not depend on how the JSON is laid out.
        for (const auto& request : store.server.requests()) {
            if (request.path.endsWith("SaveProductContainerAndDetails"))
                sent = QByteArray(request.body).replace(' ', "");
        }
        // The number must have left the app with all its digits, which shows that the refusal
        // answers the real count and not a rounded one. With no save request the body is empty and
        // this fails too.
        QVERIFY2(sent.contains("\"Quantity\":" + huge.toLatin1()), sent.constData());

        // The screen stays with its row and tells the refusal.
        QVERIFY(details && app.mainNavigation()->topViewController() == details);
        QCOMPARE(details->productContainer->productContainerDetails.size(), 1);
        QCOMPARE(details->productContainer->productContainerDetails.first()->quantity, huge.toLongLong());
        QCOMPARE(details->lfDetailsCount->text(), QStringLiteral("Rows: 1 - Quantity: ") + huge);
        // Exactly one alert: the refusal is told, and told once.
        QCOMPARE(alerts.count(), 1);
    }
};

BREVAN_TEST(StockRoadTests)
#include "StockRoadTests.moc"
