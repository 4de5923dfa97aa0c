/*
 * Runs CustomCheckBoxViewController through taps, typed codes, searches, applying and cancelling,
 * with ContactClusters records behind its rows. Each record is wrapped in a ContactClustersItem,
 * and what the picker changes through the wrapper is read back from the record. A finished choice
 * leaves in two ways, by the itemsSelected signal and by the delegate, and both must carry the
 * same list. Window, picker and records are made anew for each case.
 */
#include "AlertRecorder.h"
#include "GuiTestHelpers.h"
#include "TestRegistry.h"

#include "platform/NavigationController.h"
#include "platform/ViewController.h"
#include "platform/Window.h"
#include "records/CustomerCompanionRecords.h"
#include "ui/CustomCheckBoxViewController.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

using namespace testing_support;

namespace {
// Builds an unchecked record; its code follows from the id, so id 2 gives "C2".
std::shared_ptr<ContactClusters> cluster(qint64 id, const QString& name)
{
    auto record = std::make_shared<ContactClusters>();
    record->contactClusterId = id;
    record->code = QStringLiteral("C%1").arg(id);
    record->name = name;
    return record;
}

// Stores each call as a list of its own, so the size of chosen is the number of calls, even when a
// list is empty.
struct Presenter : CustomCheckBoxViewControllerDelegate
{
    void checkBoxItemsSelected(const ItemList& items) override { chosen.append(items); }
    QList<ItemList> chosen;
};

// Names in list order, so that one comparison covers both content and order.
QStringList names(const ItemList& items)
{
    QStringList result;
    for (const auto& item : items)
        result.append(item->itemName());
    return result;
}
}

class CustomCheckBoxViewControllerTests : public QObject
{
    Q_OBJECT
private:
    ViewController* host_ = nullptr;
    CustomCheckBoxViewController* picker_ = nullptr;
    std::unique_ptr<Window> window_;
    // The records behind the wrapped items; the cases check marks and codes here and not on the
    // wrappers.
    QList<std::shared_ptr<ContactClusters>> clusters_;

    // Counts rows as the table shows them now, so the same number means another record while a
    // search is on.
    void tapRow(int row)
    {
        QListWidget* table = picker_->tableView();
        // The rectangle is relative to the viewport, which is therefore the widget to click.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(row)).topLeft() + QPoint(40, 10));
    }
    QString title(int row) { return picker_->cellAt(row)->lfTitle()->text(); }

private Q_SLOTS:
    void initTestCase() { installUiTestSeams(); }
    void init()
    {
        clusters_ = {cluster(1, QStringLiteral("Sport")), cluster(2, QStringLiteral("Seniors")),
                     cluster(3, QStringLiteral("Students"))};
        // Set before the picker is built, so its first filling of the table already has one
        // checked row with a code.
        clusters_[1]->_isChecked = true;
        clusters_[1]->_externalCode = QStringLiteral("S-22");
        ItemList items;
        // as_const keeps the loop from detaching the list. Each wrapper shares its record with
        // clusters_, so changes made by the picker are visible there.
        for (const auto& record : std::as_const(clusters_))
            items.append(std::make_shared<ContactClustersItem>(record));
        host_ = new ViewController;
        window_ = showInWindow(host_);
        picker_ = new CustomCheckBoxViewController(items);
        picker_->setTitle(QStringLiteral("Clusters"));
        // The picker needs a navigation controller around it, as the check mark and cancel buttons
        // are looked for there.
        host_->present(new NavigationController(picker_), true);
        flushEvents();
    }
    void cleanup()
    {
        // Ends the use of host_ and picker_, which init sets again for the next case.
        window_.reset();
        flushEvents();
    }

    void rowsShowMarksAndTheCodeOfCheckedItems()
    {
        QCOMPARE(picker_->tableView()->count(), 3);
        QCOMPARE(title(0), QStringLiteral("\u25A1 Sport"));
        QCOMPARE(title(1), QStringLiteral("\u25A0 Seniors"));
        QVERIFY(picker_->cellAt(1)->tfCode()->isVisible());
        QCOMPARE(picker_->cellAt(1)->tfCode()->text(), QStringLiteral("S-22"));
        QVERIFY(!picker_->cellAt(0)->tfCode()->isVisible());
        QCOMPARE(picker_->cellAt(0)->tfCode()->placeholderText(), QStringLiteral("External Code"));
        grabToPng(window_.get(), QStringLiteral("check_box_picker"));
    }

    // Unchecking hides the code field but leaves _externalCode alone, so a second tap brings the
    // same code back.
    void uncheckingKeepsTheCodeAndCheckingAgainShowsIt()
    {
        tapRow(1);
        QVERIFY(!clusters_[1]->_isChecked);
        QCOMPARE(title(1), QStringLiteral("\u25A1 Seniors"));
        QVERIFY(!picker_->cellAt(1)->tfCode()->isVisible());
        QCOMPARE(clusters_[1]->_externalCode, QStringLiteral("S-22"));
        tapRow(1);
        QVERIFY(clusters_[1]->_isChecked);
        QVERIFY(picker_->cellAt(1)->tfCode()->isVisible());
        QCOMPARE(picker_->cellAt(1)->tfCode()->text(), QStringLiteral("S-22"));
    }

    // Matching respects case: "St" leaves Students alone, "sport" leaves nothing. The check made
    // under the filter has to outlast the cancelled search.
    void searchIsCaseSensitiveAndChecksSurviveCancelling()
    {
        picker_->searchBar()->setText(QStringLiteral("sport"));
        picker_->searchBar()->setText(QStringLiteral("St"));
        // Retries until the list reflects the second text, as filtering need not be done when
        // setText returns.
        QTRY_COMPARE(names(picker_->filteredItems()), QStringList{QStringLiteral("Students")});
        // The only row left is Students, so this tap checks the third record.
        tapRow(0);
        QVERIFY(clusters_[2]->_isChecked);
        picker_->filterDataSourceWithSearchText(QStringLiteral("sport"));
        QVERIFY(picker_->filteredItems().isEmpty());
        picker_->filterDataSourceWithSearchText(QString());
        QCOMPARE(picker_->filteredItems().size(), 3);
        // The cancel button of the search appears once the search field has the focus, so the
        // focus comes first and the click after.
        picker_->searchBar()->setFocus();
        QTRY_VERIFY(picker_->searchCancelButton()->isVisible());
        picker_->searchBar()->setText(QStringLiteral("Stu"));
        QVERIFY(clickButton(picker_, QStringLiteral("searchCancelButton")));
        flushEvents();
        // Cancelling hides the button again, empties the field and brings all rows back, with the
        // mark and selection of Students intact.
        QVERIFY(!picker_->searchCancelButton()->isVisible());
        QCOMPARE(picker_->searchBar()->text(), QString());
        QCOMPARE(picker_->tableView()->count(), 3);
        QCOMPARE(title(2), QStringLiteral("\u25A0 Students"));
        QVERIFY(picker_->tableView()->item(2)->isSelected());
    }

    // The code is typed but never confirmed with a key; pressing the check mark has to commit it.
    // Sport precedes Seniors in the result although it was checked last, since list order counts.
    void applyCommitsATypedCodeAndHandsBackCheckedItemsInOrder()
    {
        QSignalSpy selected(picker_, &CustomCheckBoxViewController::itemsSelected);
        Presenter presenter;
        picker_->delegate = &presenter;
        tapRow(0);
        QLineEdit* code = picker_->cellAt(0)->tfCode();
        code->setFocus();
        QTRY_VERIFY(code->hasFocus());
        QTest::keyClicks(code, QStringLiteral("SP-1"));
        QVERIFY(clickButton(picker_->navigationController(), QStringLiteral("checkMarkButton")));
        flushEvents();
        QCOMPARE(selected.size(), 1);
        const ItemList chosen = selected[0][0].value<ItemList>();
        QCOMPARE(names(chosen), (QStringList{QStringLiteral("Sport"), QStringLiteral("Seniors")}));
        QCOMPARE(presenter.chosen.size(), 1);
        // The lists hold shared pointers, so equality means the very same items went to the signal
        // and to the delegate.
        QCOMPARE(presenter.chosen[0], chosen);
        QCOMPARE(clusters_[0]->_externalCode, QStringLiteral("SP-1"));
        QCOMPARE(host_->presentedViewController(), nullptr);
    }

    // Taps change the records straight away. Cancelling closes the picker and sends nothing, but
    // the mark set before stays.
    void cancelCallsNobodyButKeepsTheChanges()
    {
        QSignalSpy selected(picker_, &CustomCheckBoxViewController::itemsSelected);
        tapRow(0);
        QVERIFY(clickButton(picker_->navigationController(), QStringLiteral("cancelButton")));
        flushEvents();
        QCOMPARE(selected.size(), 0);
        QVERIFY(clusters_[0]->_isChecked);
        QCOMPARE(host_->presentedViewController(), nullptr);
    }

    // Unchecks the one record that was checked at the start. Applying then still reports once,
    // with an empty list, which sets it apart from cancelling.
    void nothingCheckedHandsBackAnEmptyList()
    {
        QSignalSpy selected(picker_, &CustomCheckBoxViewController::itemsSelected);
        tapRow(1);
        picker_->applyFilters();
        flushEvents();
        QCOMPARE(selected.size(), 1);
        QVERIFY(selected[0][0].value<ItemList>().isEmpty());
    }
};

// Included after the class because moc's code needs its full definition.
BREVAN_TEST(CustomCheckBoxViewControllerTests)
#include "CustomCheckBoxViewControllerTests.moc"
