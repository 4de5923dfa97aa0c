/*
 * Moves the keyboard focus between two line edits and checks the panel that opens in the
 * keyboard's place for one of them. init() builds the window and registers buildPanel(), which
 * runs whenever editing of the colour field begins and hands a picker and a toolbar to InputViews.
 * InputViews shows both as one panel and announces it through KeyboardNotifications, whose signals
 * KeyboardLog turns into text. Picks made in the panel end up in the shared Colours object. Focus
 * decides everything here, so the window must be active and the focus must start on the other
 * field.
 */
#include "GuiTestHelpers.h"
#include "TestRegistry.h"

#include "platform/BarButtonItem.h"
#include "platform/InputViews.h"
#include "platform/KeyboardNotifications.h"
#include "platform/PickerView.h"
#include "platform/PickerWheel.h"
#include "platform/Toolbar.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace testing_support;

namespace {
// Two colours to choose from, in one component.
class Colours : public PickerViewDataSource, public PickerViewDelegate
{
public:
    int numberOfComponents(PickerView*) override { return 1; }
    int numberOfRows(PickerView*, int) override { return 2; }
    QString titleForRow(PickerView*, int row, int) override { return row == 0 ? "Red" : "Blue"; }
    // Keeps the picks in the order they came, repeats included, so a test can tell one
    // notification from two.
    void didSelectRow(PickerView*, int row, int) override { chosen.append(row); }
    QList<int> chosen;
};

// What the keyboard notifications told, as "show x,y wxh" / "hide x,y wxh".
class KeyboardLog : public QObject
{
public:
    // Hears just what is announced after its construction, so a test creates it right before the
    // events it wants to compare. As the context object of both connections it also ends them when
    // it goes.
    KeyboardLog()
    {
        connect(&KeyboardNotifications::shared(), &KeyboardNotifications::keyboardDidShow, this,
                [this](const QRect& frame) { events << describe("show", frame); });
        connect(&KeyboardNotifications::shared(), &KeyboardNotifications::keyboardWillHide, this,
                [this](const QRect& frame) { events << describe("hide", frame); });
    }
    // Static, so that a test can write its expected entry in the same format: "show" with QRect(0,
    // 576, 1180, 244) gives "show 0,576 1180x244".
    static QString describe(const char* what, const QRect& frame)
    {
        return QStringLiteral("%1 %2,%3 %4x%5")
            .arg(QLatin1String(what))
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height());
    }
    QStringList events;
};
}

class InputViewsTests : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> window_;
    // Both fields are children of window_ and are deleted with it; init() sets the pointers anew
    // for each test.
    QLineEdit* colour_ = nullptr;
    QLineEdit* name_ = nullptr;
    Colours colours_;
    // Each editing builds a new picker and the earlier one is deleted along with its container, so
    // this pointer clears itself when that happens.
    QPointer<PickerView> picker_;
    int beganEditing_ = 0;

    // The colour field's panel: the picker in a container 200 high, under Clear and Done.
    void buildPanel()
    {
        ++beganEditing_;
        auto* container = new QWidget;
        // The height of 200 enters the panel geometry that the first test expects.
        container->setFixedSize(1180, 200);
        auto* layout = new QVBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
        picker_ = new PickerView(container);
        picker_->setDataSource(&colours_);
        picker_->setDelegate(&colours_);
        // Loaded after both the data source and the delegate are set, since the rows come from the
        // one and their titles from the other.
        picker_->reloadAllComponents();
        layout->addWidget(picker_);
        InputViews::setInputView(colour_, container);
        auto* bar = new Toolbar;
        // Done merely takes the focus away from the field. Losing the focus is what ends the
        // editing and closes the panel.
        auto* done = new BarButtonItem(QStringLiteral("Done"), [this] { colour_->clearFocus(); });
        done->setObjectName(QStringLiteral("doneButton"));
        bar->setItems({new BarButtonItem(QStringLiteral("Clear")), nullptr, done});
        InputViews::setInputAccessoryView(colour_, bar);
    }

private Q_SLOTS:
    void init()
    {
        window_ = std::make_unique<QWidget>();
        window_->resize(1180, 820);
        auto* layout = new QVBoxLayout(window_.get());
        name_ = new QLineEdit(window_.get());
        colour_ = new QLineEdit(window_.get());
        layout->addWidget(name_);
        layout->addWidget(colour_);
        layout->addStretch(1);
        InputViews::onBeginEditing(colour_, this, [this] { buildPanel(); });
        window_->show();
        window_->activateWindow();
        // A widget gets the real keyboard focus only in an active window; without this wait the
        // focus changes in the tests might start no editing.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        // Parks the focus on the plain field, so that focusing the colour field later is a real
        // change and begins an editing.
        name_->setFocus(Qt::OtherFocusReason);
        QVERIFY(!InputViews::shownPanel());
        // Cleared last, so that nothing caused by showing the window or by the first focus counts
        // in the test.
        colours_.chosen.clear();
        beganEditing_ = 0;
    }

    void cleanup()
    {
        window_.reset();
        // Lets deletions and events queued by the teardown run here and not in the middle of the
        // next test.
        flushEvents();
    }

    void theFieldsPanelTakesTheKeyboardsPlaceWhileItIsEdited()
    {
        KeyboardLog log;
        colour_->setFocus(Qt::MouseFocusReason);
        QCOMPARE(beganEditing_, 1);
        QWidget* panel = InputViews::shownPanel();
        QVERIFY(panel);
        QVERIFY(InputViews::editedField() == colour_);
        // At the bottom of the window, as wide as it: the bar (44) over the container (200).
        QCOMPARE(panel->geometry(), QRect(0, 820 - 244, 1180, 244));
        // The notifications carry screen coordinates while geometry() is relative to the window,
        // hence the mapping. The frame is taken now because the panel is closed by the time the
        // hide entry is compared.
        const QRect frame(panel->mapToGlobal(QPoint(0, 0)), panel->size());
        QCOMPARE(log.events, QStringList{KeyboardLog::describe("show", frame)});

        // Turning the picker leaves the field in editing.
        picker_->wheel(0)->tapRow(1);
        // A real click on row 0, after tapRow(1) chose the other one, which gives the picks 1, 0.
        // It goes to the viewport because visualItemRect() answers in viewport coordinates.
        QTest::mouseClick(picker_->wheel(0)->viewport(), Qt::LeftButton, {},
                          picker_->wheel(0)->visualItemRect(picker_->wheel(0)->item(0)).center());
        QCOMPARE(colours_.chosen, (QList<int>{1, 0}));
        QVERIFY(colour_->hasFocus());
        QVERIFY(InputViews::shownPanel());

        QVERIFY(clickButton(panel, QStringLiteral("doneButton")));
        QCOMPARE(log.events, (QStringList{KeyboardLog::describe("show", frame), KeyboardLog::describe("hide", frame)}));
        QVERIFY(!InputViews::shownPanel());
        // The views went back to their field.
        QVERIFY(InputViews::inputView(colour_)->parentWidget() == colour_);
        // Back under its field the container must be hidden, or it would be drawn over the line
        // edit.
        QVERIFY(InputViews::inputView(colour_)->isHidden());
    }

    void anotherFieldEndsTheEditingAndItsPanel()
    {
        colour_->setFocus(Qt::MouseFocusReason);
        QVERIFY(InputViews::shownPanel());
        // Created after the panel opened, so the log holds one entry, the hide.
        KeyboardLog log;
        name_->setFocus(Qt::MouseFocusReason);
        QCOMPARE(log.events.size(), 1);
        QVERIFY(log.events.first().startsWith(QLatin1String("hide ")));
        QVERIFY(!InputViews::shownPanel());

        // Each editing builds the views again: the earlier ones are deleted.
        QPointer<QWidget> first = InputViews::inputView(colour_);
        colour_->setFocus(Qt::MouseFocusReason);
        QCOMPARE(beganEditing_, 2);
        // A replaced view may be deleted by the event loop, so the events run before the pointer
        // is checked.
        flushEvents();
        QVERIFY(first.isNull());
        QVERIFY(InputViews::shownPanel());
    }

    void aFieldThatGoesTakesItsPanelAlong()
    {
        colour_->setFocus(Qt::MouseFocusReason);
        QPointer<QWidget> view = InputViews::inputView(colour_);
        KeyboardLog log;
        delete colour_;
        // The destructor has already taken the field out of the window's children, so cleanup()
        // won't delete it twice; clearing the member keeps it from pointing at a deleted field.
        colour_ = nullptr;
        flushEvents();
        QVERIFY(!InputViews::shownPanel());
        QCOMPARE(log.events.size(), 1);
        QVERIFY(log.events.first().startsWith(QLatin1String("hide ")));
        // Although the view was on show in the panel, it goes with its field.
        QVERIFY(view.isNull());
    }
};

BREVAN_TEST(InputViewsTests)

#include "InputViewsTests.moc"
