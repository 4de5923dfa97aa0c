/*
 * Drives the window with synthetic clicks and key presses, one menu visit after another, and calls
 * back for a picture on the way. openMenuEntry() finds a screen with a menu button and taps the
 * entry, arrivedScreen() waits for the new screen, its requests and its slide, and tapIndex()
 * opens a row there. Nothing is kept between visits but the window itself, so each starts from the
 * screen the last one left. The first step that does not come ends the walk with a text naming it.
 */
#include "DemoMenuPictures.h"

#include "backoffice/ProgressOverlay.h"
#include "customers/CustomerDashboardViewController.h"
#include "customers/MasterViewController.h"
#include "optical/workorders/WorkOrderDetailViewContoller.h"
#include "optical/workorders/WorkOrderViewContoller.h"
#include "platform/Localization.h"
#include "platform/Window.h"
#include "reports/ReportChartsViewController.h"
#include "reports/ReportViewController.h"
#include "sale/ShoppingCartViewController.h"
#include "shell/LeftViewController.h"

#include <QAbstractButton>
#include <QChartView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

// The slide of a screen (250 ms) and a little more; the charts draw their series in 2 s.
constexpr int kSlideMs = ViewController::kTransitionMs + 150;
constexpr int kChartsDrawnMs = 2500;

template <class T>
T* shownScreen(const QWidget& window)
{
    for (T* candidate : window.findChildren<T*>()) {
        if (candidate->isVisible())
            return candidate;
    }
    return nullptr;
}

// Waits for a visible T (that `ready` accepts), then until no request is out and the slide has
// ended; none when one of them did not come.
template <class T>
T* arrivedScreen(const QWidget& window, const std::function<bool(T&)>& ready = {})
{
    T* screen = nullptr;
    // The predicate leaves what it found in `screen`, so `ready` sees the screen just looked up.
    // This wait and the next have 15 s each.
    if (!QTest::qWaitFor([&] { return (screen = shownScreen<T>(window)) != nullptr && (!ready || ready(*screen)); }, 15000))
        return nullptr;
    if (!QTest::qWaitFor([] { return ProgressOverlay::current().count() == 0; }, 15000))
        return nullptr;
    QTest::qWait(kSlideMs);
    // Looked up afresh: the event loop ran during the waits, and the screen found first may have
    // gone since.
    return shownScreen<T>(window);
}

template <class List>
void tapIndex(List& list, const QModelIndex& index)
{
    // Scrolled to first: visualRect() is in the viewport's coordinates, and the centre of a row
    // out of view would lie outside what a click can reach.
    list.scrollTo(index);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(index).center());
}

// The visible, enabled button of that name; none when there is none.
template <class Button>
Button* shownButton(const QWidget& window, const QString& name)
{
    for (Button* candidate : window.findChildren<Button*>(name)) {
        if (candidate->isVisible() && candidate->isEnabled())
            return candidate;
    }
    return nullptr;
}

// The menu button (back first to the screen that has it), then the menu's entry titled with
// the text of `titleKey`.
bool openMenuEntry(const QWidget& window, const QString& titleKey)
{
    QToolButton* button = shownButton<QToolButton>(window, QStringLiteral("leftMenuButton"));
    // One back tap and one slide a round, four at most; a round that finds no usable back button
    // gives up.
    for (int back = 0; !button && back < 4; ++back) {
        QAbstractButton* previous = shownButton<QAbstractButton>(window, QStringLiteral("backButton"));
        if (!previous)
            return false;
        QTest::mouseClick(previous, Qt::LeftButton);
        QTest::qWait(kSlideMs);
        button = shownButton<QToolButton>(window, QStringLiteral("leftMenuButton"));
    }
    if (!button)
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    LeftViewController* menu = arrivedScreen<LeftViewController>(window);
    if (!menu)
        return false;
    const QString title = localized(titleKey);
    for (int row = 0; row < menu->tableView->count(); ++row) {
        auto* cell = qobject_cast<LeftViewCustomCell*>(menu->tableView->itemWidget(menu->tableView->item(row)));
        // A prefix is enough, so a label with more text after the title still matches; the first
        // such row is taken. Rows without this kind of cell give null and are passed over.
        if (cell && cell->lfText->text().startsWith(title)) {
            tapIndex(*menu->tableView, menu->tableView->model()->index(row, 0));
            // True means that the entry was tapped, not that its screen is there: callers wait for
            // that with arrivedScreen().
            return true;
        }
    }
    return false;
}

}

namespace demopictures {

// The texts returned are noun phrases because demo_bench puts " did not come" after them. `take`
// runs before the next tap, so the picture shows the screen just waited for.
QString walkTheMenu(Window& window, const QString& customerName, const std::function<void(const QString&)>& take)
{
    // From the screen after the sale (no menu button there) back to the empty sale.
    for (QPushButton* skip : window.findChildren<QPushButton*>(QStringLiteral("skipButton"))) {
        // Without a visible skip button the walk goes on from the screen it finds.
        if (skip->isVisible()) {
            QTest::mouseClick(skip, Qt::LeftButton);
            if (!arrivedScreen<ShoppingCartViewController>(window))
                return QStringLiteral("the sale screen after the sale");
            break;
        }
    }
    // The customer list, and her row: by the search when she is not on its first page.
    if (!openMenuEntry(window, QStringLiteral("Contacts")))
        return QStringLiteral("the menu's customer entry");
    const auto listed = [&customerName](MasterViewController& list) {
        return !list.tableView->findItems(customerName, Qt::MatchExactly).isEmpty();
    };
    // Rows are waited for, not just the screen: `listed` asked of a list still empty would start a
    // search that may not be needed.
    MasterViewController* customers = arrivedScreen<MasterViewController>(window, [](MasterViewController& list) {
        return list.tableView->count() > 0;
    });
    if (!customers)
        return QStringLiteral("the customer list");
    if (!listed(*customers)) {
        // Only the text up to the first blank is typed: "Surname Name" searches for "Surname".
        // Others may match that, so the row is still chosen by the whole name.
        QTest::keyClicks(customers->searchBar, customerName.section(QLatin1Char(' '), 0, 0));
        customers = arrivedScreen<MasterViewController>(window, listed);
        if (!customers)
            return QStringLiteral("%1 in the customer list").arg(customerName);
    }
    QListWidgetItem* row = customers->tableView->findItems(customerName, Qt::MatchExactly).constFirst();
    tapIndex(*customers->tableView, customers->tableView->indexFromItem(row));
    if (!arrivedScreen<CustomerDashboardViewController>(window))
        return QStringLiteral("the dashboard of %1").arg(customerName);
    take(QStringLiteral("customer-dashboard"));

    // The reports menu's charts, once their series are drawn.
    if (!openMenuEntry(window, QStringLiteral("Reports")))
        return QStringLiteral("the menu's reports entry");
    ReportViewController* reports = arrivedScreen<ReportViewController>(window, [](ReportViewController& menu) {
        return menu.tableView->rowCount() > 0;
    });
    if (!reports)
        return QStringLiteral("the reports menu");
    const QList<QTableWidgetItem*> charts = reports->tableView->findItems(localized(QStringLiteral("Charts")), Qt::MatchExactly);
    if (charts.isEmpty())
        return QStringLiteral("the reports menu's charts");
    tapIndex(*reports->tableView, reports->tableView->indexFromItem(charts.constFirst()));
    if (!arrivedScreen<ReportChartsViewController>(window, [](ReportChartsViewController& screen) { return screen.lineChart != nullptr; }))
        return QStringLiteral("the charts");
    // The waits above look at requests and the slide, not at the drawing of the series, so a fixed
    // time is added before the picture.
    QTest::qWait(kChartsDrawnMs);
    take(QStringLiteral("charts"));

    // The work orders, and the first.
    if (!openMenuEntry(window, QStringLiteral("Work Orders")))
        return QStringLiteral("the menu's work-order entry");
    // An order must be listed before the wait accepts the screen, since row 0 is tapped below.
    WorkOrderViewContoller* orders = arrivedScreen<WorkOrderViewContoller>(window, [](WorkOrderViewContoller& list) {
        return list.tableView->rowCount() > 0;
    });
    if (!orders)
        return QStringLiteral("the work-order list");
    take(QStringLiteral("work-orders"));
    tapIndex(*orders->tableView, orders->tableView->model()->index(0, 0));
    if (!arrivedScreen<WorkOrderDetailViewContoller>(window))
        return QStringLiteral("the first work order");
    take(QStringLiteral("work-order"));
    return {};
}

}
