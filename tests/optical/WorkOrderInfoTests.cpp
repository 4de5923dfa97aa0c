// The information and notes screens: the header, the actions oldest first (in the order's own
// list), read-only notes outside editing and the notes written back when leaving.
#include "TestRegistry.h"
#include "WorkOrderScreenSupport.h"

#include "AlertRecorder.h"
#include "GuiTestHelpers.h"

#include "optical/OpticalScreens.h"
#include "optical/workorders/WorkOrderInfoViewController.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "platform/Window.h"

#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>

using namespace workorder_testing;
using namespace testing_support;

namespace {
// The time must have the minute form "2026-12-03T09:45"; a text that does not match, one with
// seconds included, gives an invalid QDateTime without an error. Description is assigned even when
// the argument is left out, and is then set but empty.
std::shared_ptr<WorkOrderAction> infoAction(const QString& type, const QString& time, const QString& description = {})
{
    auto action = std::make_shared<WorkOrderAction>();
    action->ActionType = type;
    action->CreateTime = QDateTime::fromString(time, QStringLiteral("yyyy-MM-ddTHH:mm"));
    action->Description = description;
    return action;
}

// The actions are listed out of time order, and SMS and XYZ share 11:20, so a check can tell
// sorted from unsorted and whether equal times keep their order. The descriptions serve as labels
// for reading the order back.
std::shared_ptr<WorkOrder> infoOrder()
{
    auto order = std::make_shared<WorkOrder>();
    order->OrderNumber = 1042;
    order->CreateTime = QDateTime(QDate(2026, 12, 3), QTime(9, 30));
    order->Barcode = QStringLiteral("9800001042");
    order->SaleState = 1;
    // The contact is filled in without being created here, so a new WorkOrder must already bring
    // one.
    order->contact->FirstName = QStringLiteral("Anna");
    order->contact->LastName = QStringLiteral("Rossi");
    order->OrderAction = {infoAction("RVS", "2026-12-10T16:00", "delivery"), infoAction("RA1", "2026-12-03T09:45", "first"),
                          infoAction("SMS", "2026-12-09T11:20", "sms"), infoAction("XYZ", "2026-12-09T11:20", "unknown"),
                          infoAction("RAN", "2026-12-05T10:05", "second")};
    return order;
}
}

// Each test builds its own order, opens a screen on it through show() and compares the widgets
// with the order. Where leaving matters, the test pops the screen and reads the order again, so
// the order pointer has to be kept in the test.
class WorkOrderInfoTests : public QObject
{
    Q_OBJECT

    ScreenStage stage_;

    // The new screen goes through setUp before the stage shows it, so the order and the editing
    // flag are in place when it first appears. A screen the storyboard cannot supply gives null,
    // which callers check with QVERIFY before using it.
    template <class Screen>
    Screen* show(const QString& identifier, const std::function<void(Screen&)>& setUp = {})
    {
        auto* screen = Storyboard::instantiate<Screen>(QStringLiteral("Main"), identifier);
        if (!screen)
            return nullptr;
        if (setUp)
            setUp(*screen);
        stage_.show(screen);
        return screen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        installUiTestSeams();
        registerOpticalScreens();
    }
    void init()
    {
        opticalStore();
    }
    void cleanup()
    {
        stage_.close();
        Localization::setLanguage(QStringLiteral("en"));
        flushEvents();
    }

    void theHeaderAndTheActionsOldestFirst()
    {
        const auto order = infoOrder();
        auto* info = show<WorkOrderInfoViewController>(QStringLiteral("WorkOrderInfoViewController"),
                                                       [&order](WorkOrderInfoViewController& screen) { screen.workOrder = order; });
        QVERIFY(info);
        QCOMPARE(info->title(), localized("Info"));
        QCOMPARE(info->lbWONumber->text(), QStringLiteral("No. 1042"));
        QCOMPARE(info->lbWODate->text(), QStringLiteral("2026-12-03"));
        QCOMPARE(info->lbWOBarcode->text(), QStringLiteral("9800001042"));
        QCOMPARE(info->lbWOStatus->text(), order->saleStateText());
        QCOMPARE(info->lbClientInfo->text(), QStringLiteral("Anna Rossi"));
        QCOMPARE(info->lbNotes->text(), localized("Notes"));
        QCOMPARE(info->lbActions->text(), localized("Actions"));
        // Sorted in the order's own list; equal times keep their order.
        QStringList kept;
        // The test reads the order's own list without sorting it, so this passes only if showing
        // the screen has reordered that list itself, not a copy.
        for (const auto& action : order->OrderAction)
            kept << action->Description.value_or(QString());
        // Built as delivery, first, sms, unknown, second. By time, 3 December comes first and 10
        // December last; sms and unknown tie on 9 December at 11:20 and stay in the order they
        // were built.
        QCOMPARE(kept, QStringList({"first", "second", "sms", "unknown", "delivery"}));
        QCOMPARE(info->tvActions->rowCount(), 5);
        QStringList shown;
        for (int row = 0; row < 5; ++row) {
            auto* cell = qobject_cast<WorkOrderActionCell*>(info->tvActions->cellWidget(row, 0));
            QVERIFY(cell);
            shown << cell->lbActionName->text() + QLatin1Char('|') + cell->lbActionDate->text();
        }
        // Each row is joined as name, bar, time. RA1 reads as Advance, RAN as UlteriorAdvance and
        // RVS as Delivery; XYZ has no name, so its row still appears but starts with the bar.
        QCOMPARE(shown, QStringList({localized("Advance") + "|2026-12-03 09:45", localized("UlteriorAdvance") + "|2026-12-05 10:05",
                                     localized("SMS") + "|2026-12-09 11:20", "|2026-12-09 11:20",
                                     localized("Delivery") + "|2026-12-10 16:00"}));
    }

    void anOrderWithoutActions()
    {
        auto order = infoOrder();
        order->OrderAction.clear();
        auto* info = show<WorkOrderInfoViewController>(QStringLiteral("WorkOrderInfoViewController"),
                                                       [&order](WorkOrderInfoViewController& screen) { screen.workOrder = order; });
        QVERIFY(info);
        QCOMPARE(info->tvActions->rowCount(), 0);
    }

    void notesAreWrittenBackOnLeaving_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QString>("notes"); // "-": unset
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // The "-" leaves Notes without a value, yet the expected result is an empty text: leaving
        // the screen turns unset notes into set, empty ones.
        QTest::newRow("read-only, unset") << false << "-" << "" << "";
        QTest::newRow("read-only keeps its text") << false << "Call first" << "" << "Call first";
        QTest::newRow("editable") << true << "Call first" << " after 5" << "Call first after 5";
    }
    void notesAreWrittenBackOnLeaving()
    {
        QFETCH(bool, editable);
        QFETCH(QString, notes);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        auto order = infoOrder();
        if (notes != QLatin1String("-"))
            order->Notes = notes;
        auto* info = show<WorkOrderInfoViewController>(QStringLiteral("WorkOrderInfoViewController"),
                                                       [&](WorkOrderInfoViewController& screen) {
                                                           screen.workOrder = order;
                                                           screen.isNotesEditable = editable;
                                                       });
        QVERIFY(info);
        QCOMPARE(info->tvNotes->isReadOnly(), !editable);
        // The grey background goes with the read-only state, so the style must be there in the two
        // read-only rows and absent in the editable one.
        QCOMPARE(info->tvNotes->styleSheet().contains(QLatin1String("rgba(211, 211, 211, 128)")), !editable);
        if (!typed.isEmpty()) {
            // Keys go in at the cursor. With the cursor at the start the result would be " after
            // 5Call first" instead of "Call first after 5".
            info->tvNotes->moveCursor(QTextCursor::End);
            QTest::keyClicks(info->tvNotes, typed);
        }
        pop(stage_.navigation);
        // The comparison is with an optional that holds a value, so notes still unset after the
        // pop would fail even where the expected text is empty.
        QCOMPARE(order->Notes, std::optional<QString>(kept));
    }

    void theNotesScreenShowsTheCurrentOrdersNotes()
    {
        auto order = infoOrder();
        order->Notes = QStringLiteral("Thin frame");
        // This screen gets its order from the shared state instead of a property, so the order has
        // to be put there before show().
        StateController::shared()._workOrder = order;
        auto* notes = show<CustomNotesViewController>(QStringLiteral("customNotesViewController"));
        QVERIFY(notes);
        QCOMPARE(notes->title(), localized("Notes"));
        QCOMPARE(notes->tvNotes->toPlainText(), QStringLiteral("Thin frame"));
        QVERIFY(notes->tvNotes->isReadOnly());
        // Clearing the order's notes while the screen is open makes the write-back visible: "Thin
        // frame" can only return from the text the screen holds. Without this step the last check
        // would pass even if leaving wrote nothing.
        order->Notes.reset();
        pop(stage_.navigation);
        QCOMPARE(order->Notes, std::optional<QString>(QStringLiteral("Thin frame")));
    }
};

BREVAN_TEST(WorkOrderInfoTests)
#include "WorkOrderInfoTests.moc"
