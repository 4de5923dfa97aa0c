/*
 * Drives CheckBoxPicker as a user would, presented in a navigation controller over a host screen,
 * by tapping rows, typing codes, searching and pressing the bar buttons. Each case gets a new
 * window, picker and set of three clusters. The picker works directly on the items it was given,
 * so the cases read its effect from clusters_, and an itemsSelected signal tells whether a choice
 * was handed back.
 */
#include "AlertRecorder.h"
#include "GuiTestHelpers.h"
#include "TestRegistry.h"

#include "platform/NavigationController.h"
#include "platform/ViewController.h"
#include "platform/Window.h"
#include "ui/CheckBoxPicker.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

using namespace testing_support;

namespace {
// A minimal item in memory. Its fields are public, so a case can set up or check the state without
// going through the picker.
struct Cluster : IItem
{
    Cluster(qint64 id, QString name) : id(id), name(std::move(name)) {}
    std::optional<qint64> itemId() const override { return id; }
    QString itemCode() const override { return QStringLiteral("C%1").arg(id); }
    QString itemName() const override { return name; }
    QString externalCode() const override { return code; }
    void setExternalCode(const QString& text) override { code = text; }
    bool isChecked() const override { return checked; }
    void setChecked(bool on) override { checked = on; }

    qint64 id;
    QString name;
    QString code;
    bool checked = false;
};

// Keeps the order of the list, so comparing names also checks the order.
QStringList names(const ItemList& items)
{
    QStringList result;
    for (const auto& item : items)
        result.append(item->itemName());
    return result;
}
}

class CheckBoxPickerTests : public QObject
{
    Q_OBJECT
private:
    ViewController* host_ = nullptr;
    CheckBoxPicker* picker_ = nullptr;
    std::unique_ptr<Window> window_;
    // Holds the same objects as the picker, so a tap shows here at once.
    QList<std::shared_ptr<Cluster>> clusters_;

    // The row is a position in the table as it stands: under a search, row 0 is the first match
    // and not the first cluster. The row must be in view for the click to land on it.
    void tapRow(int row)
    {
        QListWidget* table = picker_->tableView();
        // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to
        // the list widget.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(row)).topLeft() + QPoint(40, 10));
    }
    QString title(int row) { return picker_->cellAt(row)->lfTitle()->text(); }

private Q_SLOTS:
    void initTestCase() { installUiTestSeams(); }
    void init()
    {
        clusters_ = {std::make_shared<Cluster>(1, QStringLiteral("Sport")),
                     std::make_shared<Cluster>(2, QStringLiteral("Seniors")),
                     std::make_shared<Cluster>(3, QStringLiteral("Students"))};
        // Seniors starts checked and with a code, the one row where a code is visible from the
        // beginning.
        clusters_[1]->checked = true;
        clusters_[1]->code = QStringLiteral("S-22");
        // Copies the shared pointers, not the clusters.
        ItemList items(clusters_.begin(), clusters_.end());
        host_ = new ViewController;
        window_ = showInWindow(host_);
        picker_ = new CheckBoxPicker(items);
        picker_->setTitle(QStringLiteral("Clusters"));
        host_->present(new NavigationController(picker_), true);
        flushEvents();
    }
    void cleanup()
    {
        // The case's screens go with their window; events then run so that nothing pending reaches
        // the next case.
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

    // The mark decides only whether the code field is visible. The text stays in the item, so
    // unchecking by mistake loses nothing.
    void uncheckingKeepsTheCodeAndCheckingAgainShowsIt()
    {
        tapRow(1);
        QVERIFY(!clusters_[1]->checked);
        QCOMPARE(title(1), QStringLiteral("\u25A1 Seniors"));
        QVERIFY(!picker_->cellAt(1)->tfCode()->isVisible());
        QCOMPARE(clusters_[1]->code, QStringLiteral("S-22"));
        tapRow(1);
        QVERIFY(clusters_[1]->checked);
        QVERIFY(picker_->cellAt(1)->tfCode()->isVisible());
        QCOMPARE(picker_->cellAt(1)->tfCode()->text(), QStringLiteral("S-22"));
    }

    // "St" finds Students but not Sport, and the lower-case "sport" finds nothing. An empty search
    // text brings all three rows back.
    void searchIsCaseSensitiveAndChecksSurviveCancelling()
    {
        picker_->searchBar()->setText(QStringLiteral("sport"));
        picker_->searchBar()->setText(QStringLiteral("St"));
        // The filter may settle after the text changes, so this waits for the result of the second
        // text.
        QTRY_COMPARE(names(picker_->filteredItems()), QStringList{QStringLiteral("Students")});
        // Row 0 of the filtered table is Students, the third cluster, and the check must land on
        // that item.
        tapRow(0);
        QVERIFY(clusters_[2]->checked);
        picker_->filterDataSourceWithSearchText(QStringLiteral("sport"));
        QVERIFY(picker_->filteredItems().isEmpty());
        picker_->filterDataSourceWithSearchText(QString());
        QCOMPARE(picker_->filteredItems().size(), 3);
        picker_->filterDataSourceWithSearchText(QStringLiteral("Stu"));
        picker_->cancelSearch();
        QCOMPARE(picker_->searchBar()->text(), QString());
        QCOMPARE(picker_->tableView()->count(), 3);
        QCOMPARE(title(2), QStringLiteral("\u25A0 Students"));
        // A checked row is also a selected row, and this has to be restored when the table is
        // filled again.
        QVERIFY(picker_->tableView()->item(2)->isSelected());
    }

    // The code field still has the focus when the check mark is pressed, so applying has to store
    // the typed text itself. Sport was checked after Seniors but comes first: the result follows
    // the list, not the order of taps.
    void applyCommitsATypedCodeAndHandsBackCheckedItemsInOrder()
    {
        QSignalSpy selected(picker_, &CheckBoxPicker::itemsSelected);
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
        QCOMPARE(clusters_[0]->code, QStringLiteral("SP-1"));
        QCOMPARE(host_->presentedViewController(), nullptr);
    }

    // Checks are written to the items as they are tapped, and cancelling does not undo them; it
    // only closes the picker without a signal.
    void cancelCallsNobodyButKeepsTheChanges()
    {
        QSignalSpy selected(picker_, &CheckBoxPicker::itemsSelected);
        tapRow(0);
        QVERIFY(clickButton(picker_->navigationController(), QStringLiteral("cancelButton")));
        flushEvents();
        QCOMPARE(selected.size(), 0);
        QVERIFY(clusters_[0]->checked);
        QCOMPARE(host_->presentedViewController(), nullptr);
    }

    // An empty choice is still a choice: the signal comes once with an empty list, whereas
    // cancelling sends none.
    void nothingCheckedHandsBackAnEmptyList()
    {
        QSignalSpy selected(picker_, &CheckBoxPicker::itemsSelected);
        tapRow(1);
        picker_->applyFilters();
        flushEvents();
        QCOMPARE(selected.size(), 1);
        QVERIFY(selected[0][0].value<ItemList>().isEmpty());
    }
};

// The moc output has to follow the complete class, as Q_OBJECT stands in a .cpp.
BREVAN_TEST(CheckBoxPickerTests)
#include "CheckBoxPickerTests.moc"
