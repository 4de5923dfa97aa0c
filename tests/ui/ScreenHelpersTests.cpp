/*
 * Checks the helpers that screens share: standard alerts, prompt fields with a label, the search
 * for a screen in the stack, resuming a scanner, blinking text, analytics events and configuration
 * values. Alerts go to AlertRecorder, where a test reads the last one and taps its button in place
 * of a user; one test switches to the standard presenter because it measures the real layout.
 * Analytics events are caught by a sink that appends to events_. init() empties the recorder, the
 * events and the saved settings, so each data row starts from nothing.
 */
#include "AlertRecorder.h"
#include "GuiTestHelpers.h"
#include "TestRegistry.h"

#include "platform/AlertController.h"
#include "platform/AlertPresenter.h"
#include "platform/AlertTextField.h"
#include "platform/Analytics.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/UserDefaults.h"
#include "platform/ViewController.h"
#include "platform/Window.h"
#include "ui/ScreenHelpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QVariantAnimation>
#include <algorithm>

using namespace testing_support;

namespace {
class SampleScreen : public ViewController
{
    Q_OBJECT
};
// Lets the stack search be tested with a subclass: it counts as a match for SampleScreen, while a
// plain SampleScreen does not count as one of these.
class DerivedSampleScreen : public SampleScreen
{
    Q_OBJECT
};

struct LoggedEvent
{
    QString name;
    Analytics::Parameters parameters;
};
}

class ScreenHelpersTests : public QObject
{
    Q_OBJECT
private:
    // Filled by the sink set in init(), in the order in which the events are logged.
    QList<LoggedEvent> events_;

private Q_SLOTS:
    void initTestCase() { installUiTestSeams(); }
    void init()
    {
        AlertRecorder::instance().clear();
        events_.clear();
        Analytics::setSink([this](const QString& name, const Analytics::Parameters& parameters) {
            events_.append({name, parameters});
        });
        // The "defaults" row of the analytics test needs a store and a register that were never
        // saved.
        UserDefaults::standard().removeAll();
    }
    // The sink's lambda captures this object, so it is taken out before the object goes.
    void cleanupTestCase() { Analytics::setSink({}); }

    // The number in kind picks the call in the test's switch. Kinds 0 and 1 are two forms of
    // showAlert with their arguments in a different order, and both must give the same alert.
    void commonAlertsHaveTheirTitleAndOneOkButton_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("plain") << 0 << "Brevan" << "Connection succeeded!";
        QTest::newRow("plain, title first") << 1 << "Brevan" << "Connection succeeded!";
        QTest::newRow("error") << 2 << "Oops, something went wrong" << "Timeout";
        QTest::newRow("not allowed") << 3 << "Not allowed" << "No rights";
        QTest::newRow("warning") << 4 << "Warning" << "Careful";
        // With an empty name the message is only the fixed ending, leading space included.
        QTest::newRow("required, empty name") << 5 << "Warning" << " is required!";
    }
    void commonAlertsHaveTheirTitleAndOneOkButton()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, message);
        auto* screen = new ViewController; // the window owns it
        auto window = showInWindow(screen);
        switch (kind) {
        case 0: Util::showAlert(screen, message, title); break;
        case 1: Util::showAlert(title, message, screen); break;
        case 2: Util::showErrorAlert(screen, message); break;
        case 3: Util::showNotAllowedAlert(screen, message); break;
        // An empty action is passed here, and the tap on OK further down must cope with it.
        case 4: Util::showWarningAlert(screen, message, {}); break;
        case 5: Util::showRequiredFieldAlert(QString(), screen); break;
        }
        const auto entry = AlertRecorder::instance().last();
        QCOMPARE(entry.title, title);
        QCOMPARE(entry.message, message);
        QCOMPARE(entry.actionTitles, QStringList{QStringLiteral("OK")});
        QCOMPARE(entry.style, AlertController::Style::Alert);
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("OK")));
    }

    void okRunsTheWarningActionAndFocusesTheRequiredField()
    {
        auto* screen = new ViewController; // the window owns it
        auto* field = new QLineEdit(screen);
        auto window = showInWindow(screen);
        // A widget has the focus only while its window is active, so hasFocus() below depends on
        // this.
        window->activateWindow();
        int runs = 0;
        Util::showWarningAlert(screen, QStringLiteral("Careful"), [&] { ++runs; });
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("OK")));
        QCOMPARE(runs, 1);

        Util::showRequiredFieldAlertAndFocus(field, QStringLiteral("Name"), screen);
        QCOMPARE(AlertRecorder::instance().last().message, QStringLiteral("Name is required!"));
        // The focus waits for the OK, and does not move while the alert is still up.
        QVERIFY(!field->hasFocus());
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("OK")));
        // Waited for, because the focus may arrive only after further events have been handled.
        QTRY_VERIFY(field->hasFocus());
    }

    void autoDismissNoticeClosesOnTheNextPass()
    {
        auto* screen = new ViewController; // the window owns it
        auto window = showInWindow(screen);
        // Even with a delay of 0 the notice is not closed inside this call: the first check still
        // finds it open, and it closes once events run.
        Util::showAutoDismissAlert(screen, QStringLiteral("The stock is very high!"), 0);
        const auto shown = AlertRecorder::instance().last();
        QCOMPARE(shown.title, QStringLiteral("Brevan"));
        QVERIFY(shown.isNotice());
        // Read afresh from the recorder, since shown is a copy and would not learn of the closing.
        QVERIFY(!AlertRecorder::instance().alerts().last().closed);
        QTRY_VERIFY(AlertRecorder::instance().alerts().last().closed);
    }

    void readFirstAlertTextFieldGivesTextOrNothing()
    {
        // A starting value the helper would never give, so that "no text" can be told from a
        // callback that was not called.
        std::optional<QString> got = QStringLiteral("unset");
        AlertController bare(QStringLiteral("t"), QStringLiteral("m"));
        Util::readFirstAlertTextField(&bare, [&](std::optional<QString> text) { got = text; });
        QVERIFY(!got.has_value());

        AlertController prompt(QStringLiteral("t"), QStringLiteral("m"));
        prompt.addTextField();
        // The second field has text and the first does not. The result must be nothing, which
        // shows that the helper does not go on to the next field and that an empty text counts as
        // none.
        prompt.addTextField([](AlertTextField* field) { field->setText(QStringLiteral("second")); });
        got = QStringLiteral("unset");
        Util::readFirstAlertTextField(&prompt, [&](std::optional<QString> text) { got = text; });
        QVERIFY(!got.has_value());
        prompt.textFields().first()->setText(QStringLiteral("12"));
        Util::readFirstAlertTextField(&prompt, [&](std::optional<QString> text) { got = text; });
        QCOMPARE(got, std::optional<QString>(QStringLiteral("12")));
    }

    void promptFieldGetsAnEmptyGreyLabelOnItsRight()
    {
        QLineEdit field;
        field.resize(300, 30);
        QLabel* label = Util::configurePromptTextField(&field);
        QCOMPARE(label->size(), QSize(100, 22));
        QVERIFY(label->text().isEmpty());
        QCOMPARE(label->alignment() & Qt::AlignRight, Qt::AlignRight);
        // Compared as 8-bit rgba() values, because a QColor keeps finer components that could
        // differ after rounding.
        QCOMPARE(label->palette().color(QPalette::WindowText).rgba(), QColor::fromRgbF(0.78f, 0.78f, 0.80f).rgba());
        field.resize(400, 30);
        field.show();
        // right() is the last pixel inside the label, so a gap of 4 in a field 400 wide gives 400
        // - 4 - 1 = 395. The label was made when the field was 300 wide, so it must have moved
        // with the resize.
        QCOMPARE(label->geometry().right(), 400 - 4 - 1);
        field.resize(500, 30);
        QCOMPARE(label->geometry().right(), 500 - 4 - 1);
    }

    // A box of two prompt fields as the activation of a gift card or voucher shows it, on the
    // standard alert card: each label shows its whole text, and the field's placeholder fits in
    // the room the label leaves, in both languages.
    void promptLabelsAndPlaceholdersShowWhole_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Italian") << "it";
    }
    void promptLabelsAndPlaceholdersShowWhole()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        // Runs on the way out even if a check fails and returns early; otherwise the tests after
        // this one would run in Italian and with the standard presenter.
        const auto back = qScopeGuard([] {
            Localization::setLanguage(QStringLiteral("en"));
            AlertPresenter::setCurrent(&AlertRecorder::instance());
        });
        // The recorder only notes alerts, whereas the widths and positions below need the alert
        // really laid out on screen.
        AlertPresenter::setCurrent(&AlertPresenter::standard());
        auto* screen = new ViewController;
        const std::unique_ptr<Window> window = showInWindow(new NavigationController(screen));
        window->resize(820, 1180);
        auto* alert = new AlertController(QStringLiteral("Gift card"), localized(QStringLiteral("ActivateVoucher")));
        alert->addTextField([](AlertTextField* field) {
            Util::configurePromptTextField(field)->setText(localized(QStringLiteral("Barcode")));
            field->setReadOnly(true);
            field->setPlaceholderText(localized(QStringLiteral("Autogenerated")));
        });
        alert->addTextField([](AlertTextField* field) {
            Util::configurePromptTextField(field)->setText(localized(QStringLiteral("Amount")));
            field->setText(QStringLiteral("1234567.89"));
        });
        alert->addAction(localized(QStringLiteral("Activate")));
        alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel);
        screen->present(alert, false);
        flushEvents();
        grabToPng(window.get(), QStringLiteral("prompt-fields-") + language);
        for (AlertTextField* field : alert->textFields()) {
            QVERIFY(field->isVisible());
            auto* label = field->findChild<QLabel*>(QStringLiteral("promptRightView"));
            QVERIFY(label && label->isVisible());
            const QString shown = label->text();
            // Compares the width of the text in the label's font with the room inside the label,
            // so a translation that is too long fails here by name.
            QVERIFY2(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width(),
                     qPrintable(shown + QStringLiteral(" is cut")));
            QVERIFY(label->geometry().right() < field->width());
            // Where the field draws its text: its contents less the margins the label keeps.
            QStyleOptionFrame option;
            option.initFrom(field);
            option.rect = field->rect();
            // initFrom() fills in only what is common to all widgets, so the frame width, which
            // the style needs to work out the contents, is set by hand.
            option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
            const QRect text = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field)
                                   .marginsRemoved(field->textMargins());
            // The label must begin where the room for the text ends, or typed text would run under
            // it.
            QVERIFY2(label->geometry().left() >= text.right(), qPrintable(shown + QStringLiteral(" covers the text")));
            // One of the two is empty in each field: the first has only a placeholder, the second
            // only an amount. An empty one has width 0 and passes.
            for (const QString& content : {field->placeholderText(), field->text()}) {
                QVERIFY2(field->fontMetrics().horizontalAdvance(content) <= text.width() - 4,
                         qPrintable(content + QStringLiteral(" is cut beside ") + shown));
            }
        }
        alert->dismiss();
        flushEvents();
    }

    // The screen passed in serves only as an example of the class to look for. The stack is a
    // plain screen, then a derived sample, then a sample, so a search for SampleScreen stops at
    // the derived one, which lies lower and counts as a match. Without a navigation controller, or
    // with an empty one, the result is null.
    void findsTheLowestMatchingScreenInTheStack()
    {
        SampleScreen sample;
        QCOMPARE(Util::findViewControllerInStack(nullptr, &sample), nullptr);
        NavigationController empty;
        QCOMPARE(Util::findViewControllerInStack(&empty, &sample), nullptr);

        auto* first = new DerivedSampleScreen;
        auto* second = new SampleScreen;
        NavigationController navigation(new ViewController);
        navigation.setViewControllers({navigation.topViewController(), first, second});
        QCOMPARE(Util::findViewControllerInStack(&navigation, &sample), first);
        QCOMPARE(Util::findViewControllerInStack<SampleScreen>(&navigation), first);
        DerivedSampleScreen derivedSample;
        QCOMPARE(Util::findViewControllerInStack(&navigation, &derivedSample), first);
        QCOMPARE(Util::findViewControllerInStack<DerivedSampleScreen>(&empty), nullptr);
    }

    void resumingScanningClosesOnlyTheAlert()
    {
        // A scanner presented over its caller, reporting a code with an alert whose "OK"
        // resumes scanning: the scanner stays.
        auto* host = new ViewController;
        const auto window = showInWindow(host);
        auto* scanner = new SampleScreen;
        host->present(new NavigationController(scanner), false);
        int restarts = 0;
        auto* alert = new AlertController(QStringLiteral("8001234567890"), QStringLiteral("Barcode not found!"));
        // The action calls the helper itself, as a scanner's own alert would, so the tap tests the
        // closing of the alert and the restart together.
        alert->addAction(Util::kOkTitle, AlertAction::Style::Default,
                         [&] { Util::dismissAndResumeScanning(scanner, [&] { ++restarts; }); });
        scanner->present(alert, false);
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("OK")));
        QCOMPARE(restarts, 1);
        // The host still presents the scanner's navigation controller, so the helper did not close
        // one level too many.
        QVERIFY(host->presentedViewController());

        // Called with the alert still open, it closes it.
        alert = new AlertController(QStringLiteral("x"), QString());
        alert->addAction(Util::kOkTitle, AlertAction::Style::Default);
        scanner->present(alert, false);
        // Here no button is tapped, so the helper is the one that has to close the alert before it
        // restarts the scanning.
        Util::dismissAndResumeScanning(scanner, [&] { ++restarts; });
        QVERIFY(!scanner->presentedAlert());
        QCOMPARE(restarts, 2);
        QVERIFY(host->presentedViewController());
    }

    // The blink fades the text's colour in, three times, drawn in the label itself: no effect
    // that renders the label offscreen at every frame (and after the blink) is installed; a new
    // blink takes the place of one still running.
    void labelHighlightAndReset()
    {
        QLabel label(QStringLiteral("Total"));
        // Held in a QPointer because the animation deletes itself when it is done; the pointer
        // then turns null, and that is what the waits below look for.
        QPointer<QAbstractAnimation> first = Util::blinkLabelRed(&label, 200);
        QVERIFY(first);
        QPointer<QAbstractAnimation> animation = Util::blinkLabelRed(&label, 200);
        QVERIFY(animation);
        // The first animation is stopped at once by the second call, though its object can still
        // be there to ask.
        QCOMPARE(first->state(), QAbstractAnimation::Stopped);
        QCOMPARE(animation->loopCount(), 3);
        QList<int> alphas;
        // The cast is needed because the helper returns the base class, which has no valueChanged
        // signal. Each step notes the alpha that the label's text has at that moment.
        QObject::connect(static_cast<QVariantAnimation*>(animation.data()), &QVariantAnimation::valueChanged, &label,
                         [&] { alphas.append(label.palette().color(QPalette::WindowText).alpha()); });
        QTRY_VERIFY_WITH_TIMEOUT(!animation, 5000);
        QVERIFY(!label.graphicsEffect());
        // More than three values, with the lowest below half of 255, show a real fade in steps and
        // not a colour switched on once per loop.
        QVERIFY2(alphas.size() > 3 && *std::min_element(alphas.begin(), alphas.end()) < 128,
                 qPrintable(QString::number(alphas.size())));
        // After the last loop the text stays fully red until resetLabelColour() is called.
        QCOMPARE(label.palette().color(QPalette::WindowText), QColor(Qt::red));
        Util::resetLabelColour(&label);
        QCOMPARE(label.palette().color(QPalette::WindowText), QColor(Qt::black));

        // A field's text blinks the same way.
        QLineEdit field(QStringLiteral("12"));
        QPointer<QAbstractAnimation> fieldBlink = Util::blinkLabel(&field, Qt::red, 10);
        QVERIFY(fieldBlink);
        QTRY_VERIFY_WITH_TIMEOUT(!fieldBlink, 5000);
        QVERIFY(!field.graphicsEffect());
        // For a field the colour is set through its style sheet and not its palette, and it too
        // ends fully opaque.
        QVERIFY2(field.styleSheet().contains(QStringLiteral("rgba(255, 0, 0, 255)")), qPrintable(field.styleSheet()));
    }

    // An invalid QVariant means the setting is not saved at all, and 1 is used in its place. A
    // setting saved as an empty string is kept as it is, so "" with register 3 gives [][3].
    void analyticsEventIsStampedWithStoreAndRegister_data()
    {
        QTest::addColumn<QVariant>("store");
        QTest::addColumn<QVariant>("cashRegister");
        QTest::addColumn<QString>("fullText");
        QTest::newRow("defaults") << QVariant() << QVariant() << "[1][1]Error print.Receipt not printed!";
        QTest::newRow("saved") << QVariant("12") << QVariant("3") << "[12][3]Error print.Receipt not printed!";
        QTest::newRow("saved empty") << QVariant("") << QVariant("3") << "[][3]Error print.Receipt not printed!";
    }
    void analyticsEventIsStampedWithStoreAndRegister()
    {
        QFETCH(QVariant, store);
        QFETCH(QVariant, cashRegister);
        QFETCH(QString, fullText);
        // Saves nothing for an invalid value, which keeps "never saved" apart from "saved empty".
        if (store.isValid())
            UserDefaults::standard().setString(QStringLiteral("ST_STOREID"), store.toString());
        if (cashRegister.isValid())
            UserDefaults::standard().setString(QStringLiteral("ST_CASHREGISTER"), cashRegister.toString());
        Util::logAnalyticsEvent(QStringLiteral("print_ticket"), QStringLiteral("Receipts"),
                                QStringLiteral("Error print.Receipt not printed!"));
        QCOMPARE(events_.size(), 1);
        QCOMPARE(events_[0].name, QStringLiteral("print_ticket"));
        const Analytics::Parameters expected{{QStringLiteral("name"), QStringLiteral("Receipts")},
                                             {QStringLiteral("full_text"), fullText}};
        QCOMPARE(events_[0].parameters, expected);
    }

    // The extra parameters repeat success and method with other values. The arguments of the call
    // must win, so success is 1 and not "0", and method is Login and not Other, while User and
    // StoreId pass through.
    void loginEventKeepsItsOwnMethodAndSuccess()
    {
        Util::logLoginEvent(QStringLiteral("Login"), 1,
                            {{QStringLiteral("User"), QStringLiteral("anna")},
                             {QStringLiteral("StoreId"), QStringLiteral("12")},
                             {QStringLiteral("success"), QStringLiteral("0")},
                             {QStringLiteral("method"), QStringLiteral("Other")}});
        QCOMPARE(events_.size(), 1);
        QCOMPARE(events_[0].name, QStringLiteral("login"));
        const Analytics::Parameters expected{{QStringLiteral("method"), QStringLiteral("Login")},
                                             {QStringLiteral("success"), 1},
                                             {QStringLiteral("User"), QStringLiteral("anna")},
                                             {QStringLiteral("StoreId"), QStringLiteral("12")}};
        QCOMPARE(events_[0].parameters, expected);
        // Two QVariants holding numbers of different types can compare equal, so the type is
        // checked on its own.
        QCOMPARE(events_[0].parameters.value(QStringLiteral("success")).typeId(), QMetaType::Int);
    }

    void bundleValueIsReadButNeverWrittenOut()
    {
        // A message handler is a plain function pointer, so the lambda cannot capture anything and
        // can reach only a static list. It outlives the call, hence the clear() that follows.
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { lines.append(message); });
        // The value comes from the environment variable whose name is the key with BREVAN_ in
        // front.
        qputenv("BREVAN_TEST_SECRET_KEY", "s3cr3t-value");
        const QString value = Util::infoPlistValue(QStringLiteral("TEST_SECRET_KEY"));
        qunsetenv("BREVAN_TEST_SECRET_KEY");
        // Copied before the list is cleared for the second lookup, so the messages of the two
        // calls stay apart.
        const QStringList found = lines;
        lines.clear();
        const QString missing = Util::infoPlistValue(QStringLiteral("NO_SUCH_KEY_AT_ALL"));
        const QStringList missingLines = lines;
        // Put back before the first check: a failing one returns at once and would leave this
        // handler in place for the tests that follow.
        qInstallMessageHandler(previous);

        QCOMPARE(value, QStringLiteral("s3cr3t-value"));
        QCOMPARE(found.size(), 1);
        // The one line written names the key that was read, and the next check makes sure the
        // value is not in it.
        QVERIFY(found[0].contains(QStringLiteral("KEY: TEST_SECRET_KEY")));
        QVERIFY(!found[0].contains(QStringLiteral("s3cr3t")));
        QCOMPARE(missing, QString());
        // A key that is not found gives an empty string and writes no line at all.
        QVERIFY(missingLines.isEmpty());
    }
};

BREVAN_TEST(ScreenHelpersTests)
#include "ScreenHelpersTests.moc"
