// The edit row of a cart row and the typed barcode screen: what reaches their delegates.
// Pictures of both in English and Italian.
#include "AlertRecorder.h"
#include "GuiTestHelpers.h"
#include "SaleTestSupport.h"
#include "TestRegistry.h"

#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "platform/Window.h"
#include "sale/CartItemEditCustomCell.h"
#include "sale/SearchBarcodeViewController.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace sale_testing;
using namespace testing_support;

// Drives the edit row and the barcode screen with simulated clicks and key presses, then compares
// the text log kept by a recording delegate. One recorder belongs to the test class and is shared
// by the tests, so init() empties its log before each test and each data row. Expected calls can
// therefore be written as complete lists. The last test leaves the delegates aside: it checks
// sizes, order and texts on shown windows and saves one picture of each screen per language.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {
// Appends one string per delegate call in order of arrival, so a single list comparison checks
// which method ran, with what argument, how often and in what order. QObject has to stay the first
// base class, because moc requires it.
class RecordingOwner : public QObject, public CartItemEditCustomCellDelegate, public SearchBarcodeViewControllerDelegate
{
    Q_OBJECT
public:
    QStringList calls;
    // Keeps a missing number apart from a real one: 7 becomes "7", an empty optional becomes
    // "unset".
    static QString row(std::optional<int> rowNumber) { return rowNumber ? QString::number(*rowNumber) : "unset"; }
    void rowInfoTapped(std::optional<int> rowNumber) override { calls << "info " + row(rowNumber); }
    void rowQuantityDecreased(std::optional<int> rowNumber) override { calls << "minus " + row(rowNumber); }
    void rowQuantityIncreased(std::optional<int> rowNumber) override { calls << "plus " + row(rowNumber); }
    void rowDiscountTapped(std::optional<int> rowNumber) override { calls << "discount " + row(rowNumber); }
    // The brackets make blanks at either end visible: an untrimmed code would be logged as "code
    // [AB 12 ]".
    void barcodeEntered(const QString& code) override { calls << "code [" + code + "]"; }
};
}

class CartEditRowAndBarcodeTests : public QObject
{
    Q_OBJECT

    RecordingOwner owner_;

private Q_SLOTS:
    void initTestCase() { registerSaleScreens(); }
    void init()
    {
        owner_.calls.clear();
        // pictures() switches the language for the whole process, so each test starts again from
        // English.
        Localization::setLanguage(QStringLiteral("en"));
    }

    // ---- Edit row ----------------------------------------------------------------------------

    void eachButtonReportsTheCellsRowNumber_data()
    {
        QTest::addColumn<QString>("button");
        // A column of this type works only because std::optional<int> is declared as a metatype
        // above.
        QTest::addColumn<std::optional<int>>("rowNumber");
        QTest::addColumn<QString>("call");
        QTest::newRow("information") << "btInfo" << std::optional<int>(7) << "info 7";
        QTest::newRow("minus") << "btMinus" << std::optional<int>(3) << "minus 3";
        QTest::newRow("plus") << "btPlus" << std::optional<int>(3) << "plus 3";
        QTest::newRow("discount") << "btDiscount" << std::optional<int>(1) << "discount 1";
        // A cell without a row number still reports the click and passes the empty optional on,
        // rather than staying silent or sending 0.
        QTest::newRow("no row number given") << "btPlus" << std::optional<int>() << "plus unset";
    }
    void eachButtonReportsTheCellsRowNumber()
    {
        QFETCH(QString, button);
        QFETCH(std::optional<int>, rowNumber);
        QFETCH(QString, call);
        CartItemEditCustomCell cell;
        cell.rowNumber = rowNumber;
        cell.delegate = &owner_;
        cell.resize(600, CartItemEditCustomCell::rowHeight);
        cell.show();
        QVERIFY(clickButton(&cell, button));
        // The second click must give a second, identical call, so the cell may neither swallow
        // repeated clicks nor change its row number after the first.
        QVERIFY(clickButton(&cell, button));
        QCOMPARE(owner_.calls, (QStringList{call, call}));
    }

    void aCellWithoutDelegateIgnoresItsButtons()
    {
        CartItemEditCustomCell cell;
        cell.rowNumber = 3;
        cell.show();
        for (const char* name : {"btInfo", "btMinus", "btPlus", "btDiscount"})
            QVERIFY(clickButton(&cell, QString::fromLatin1(name)));
        auto gone = std::make_unique<RecordingOwner>();
        cell.delegate = gone.get();
        // Destroys the recorder while the cell still has it as delegate. The test does not reset
        // cell.delegate, so the next click has to find out by itself that nobody is listening.
        gone.reset();
        QVERIFY(clickButton(&cell, QStringLiteral("btPlus")));
        QCOMPARE(owner_.calls, QStringList());
    }

    void aRefilledCellReportsItsNewRow()
    {
        CartItemEditCustomCell cell;
        cell.show();
        cell.rowNumber = 1;
        cell.delegate = &owner_;
        QVERIFY(clickButton(&cell, QStringLiteral("btMinus")));
        // Only the number changes, the delegate stays. The cell must read rowNumber at the moment
        // of the click: a copy taken when the delegate was set would log "minus 1" twice.
        cell.rowNumber = 5;
        QVERIFY(clickButton(&cell, QStringLiteral("btMinus")));
        QCOMPARE(owner_.calls, (QStringList{"minus 1", "minus 5"}));
    }

    // ---- Barcode screen ----------------------------------------------------------------------

    void returnHandsOverTheCodeTrimmedAtBothEnds_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("calls");
        // Only the ends are trimmed: the two leading blanks and the line break go, the blank
        // between AB and 12 stays.
        QTest::newRow("blanks and a line break around") << "  AB 12\n" << QStringList{"code [AB 12]"};
        QTest::newRow("tab before") << "\t8001234567890" << QStringList{"code [8001234567890]"};
        // Nothing left after trimming means no call at all, not a call with an empty code. The row
        // with only blanks expects the same.
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("only blanks") << "   " << QStringList{};
    }
    void returnHandsOverTheCodeTrimmedAtBothEnds()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, calls);
        auto* root = new ViewController;
        auto* navigation = new NavigationController(root);
        auto window = showInWindow(navigation);
        auto* screen = Storyboard::instantiate<SearchBarcodeViewController>(QStringLiteral("Main"),
                                                                           QStringLiteral("searchBarcodeViewController"));
        QVERIFY(screen);
        screen->delegate = &owner_;
        push(navigation, screen);
        window->activateWindow();
        auto* field = findWidget<QLineEdit>(screen, QStringLiteral("tfBarcode"));
        QVERIFY(field);
        // The test never sets the focus itself, so the screen has to give it to the field when it
        // appears. Focus arrives through the event loop, hence the waiting form of the check.
        QTRY_VERIFY(field->hasFocus());

        field->setText(typed);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(owner_.calls, calls);
        // Handing over the code does not close the screen; it is still on top after Return.
        QCOMPARE(navigation->topViewController(), screen);
        // Comes after the comparison of the calls because it may report the code once more; here
        // only the return value counts.
        QVERIFY(screen->textFieldShouldReturn(field));
    }

    void theCodeGoesNowhereWithoutDelegate()
    {
        SearchBarcodeViewController screen;
        // This screen is never shown, so its view is loaded by hand before tfBarcode is used.
        screen.loadViewIfNeeded();
        screen.tfBarcode->setText(QStringLiteral("ABC"));
        QVERIFY(screen.textFieldShouldReturn(screen.tfBarcode));
        auto gone = std::make_unique<RecordingOwner>();
        screen.delegate = gone.get();
        gone.reset();
        QVERIFY(screen.textFieldShouldReturn(screen.tfBarcode));
        QCOMPARE(owner_.calls, QStringList());
    }

    // ---- Pictures ----------------------------------------------------------------------------

    void pictures_data() { addLanguageRows(); }
    void pictures()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);

        // The edit row as it opens under a cart row.
        auto* rowScreen = new ViewController;
        auto* strip = new CartItemEditCustomCell(rowScreen);
        auto* layout = new QVBoxLayout(rowScreen);
        layout->setContentsMargins(0, 80, 0, 0);
        layout->addWidget(strip);
        // The stretch takes the height left below the strip. Of the 200 pixels set below, 80 are
        // top margin, and the strip must keep its rowHeight instead of filling the other 120.
        layout->addStretch(1);
        auto window = showInWindow(rowScreen);
        window->resize(768, 200);
        // Layouts apply a new size through events, so these must run before any geometry is read.
        flushEvents();
        QCOMPARE(strip->height(), CartItemEditCustomCell::rowHeight);
        const QList<QToolButton*> buttons{strip->btInfo, strip->btMinus, strip->btPlus, strip->btDiscount};
        for (QToolButton* button : buttons) {
            QVERIFY(button->isVisible());
            QVERIFY(button->width() >= 44);
            QCOMPARE(button->height(), CartItemEditCustomCell::rowHeight);
            QVERIFY(!button->icon().isNull());
            QVERIFY(!button->toolTip().isEmpty());
        }
        // Fixes the order from left to right: information, minus, plus, discount.
        QVERIFY(strip->btInfo->x() < strip->btMinus->x());
        QVERIFY(strip->btMinus->x() < strip->btPlus->x());
        QVERIFY(strip->btPlus->x() < strip->btDiscount->x());
        grabToPng(window.get(), QStringLiteral("cart_edit_row_") + language);

        auto* barcode = new SearchBarcodeViewController;
        auto* navigation = new NavigationController(barcode);
        // Replaces the window of the edit row, so everything about the strip has to be checked and
        // saved before this point.
        window = showInWindow(navigation);
        flushEvents();
        // The expected text goes through the same lookup as the screen's language, so the check
        // holds for each language row.
        QCOMPARE(barcode->title(), localized(QStringLiteral("Barcode")));
        QVERIFY(barcode->tfBarcode->isVisible());
        QVERIFY(barcode->tfBarcode->width() > 400);
        QCOMPARE(barcode->tfBarcode->placeholderText(), localized(QStringLiteral("Barcode")));
        barcode->tfBarcode->setText(QStringLiteral("8001234567890"));
        grabToPng(window.get(), QStringLiteral("search_barcode_") + language);
    }
};

BREVAN_TEST(CartEditRowAndBarcodeTests)
#include "CartEditRowAndBarcodeTests.moc"
