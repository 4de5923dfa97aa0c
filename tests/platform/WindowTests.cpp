#include "GuiTestHelpers.h"
#include "RecordingScreen.h"
#include "TestRegistry.h"

#include "platform/Window.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QPointer>
#include <QTest>

using namespace testing_support;

class WindowTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void theWindowIsTheTabletsSizeAndStyled()
    {
        Window window;
        QCOMPARE(window.size(), QSize(1180, 820));
        QCOMPARE(window.windowTitle(), QStringLiteral("Brevan"));
        QVERIFY(qApp->styleSheet().contains(QLatin1String("#navigationBar")));
    }

    // A name, code or message from outside may look like markup; a label shows it as it is,
    // whether the label was made with its screen or later (a table's cell), unless its code
    // asked for rich text.
    void labelsShowTheirTextAsText()
    {
        QStringList log;
        Window window;
        auto* screen = new RecordingScreen(QStringLiteral("Screen"), &log);
        window.setRootViewController(screen);
        const QString hostile = QStringLiteral("<b>Anna</b><img src=\"http://127.0.0.1:1/x.png\">");
        auto* early = new QLabel(hostile, screen);
        auto* rich = new QLabel(QStringLiteral("<b>Brevan</b>"), screen);
        rich->setTextFormat(Qt::RichText);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* later = new QLabel(screen);
        later->setText(hostile);
        later->show();
        QCOMPARE(early->textFormat(), Qt::PlainText);
        QCOMPARE(later->textFormat(), Qt::PlainText);
        QCOMPARE(rich->textFormat(), Qt::RichText);
        // Shown as its characters: as wide as the text itself, not as the one bold word.
        QVERIFY(early->sizeHint().width() >= early->fontMetrics().horizontalAdvance(hostile));
    }

    // The stylesheet styles what its rules name: a widget's own font and colour stay, and every
    // shared colour name has been replaced.
    void theStylesheetLeavesWhatAWidgetSetsAlone()
    {
        QStringList log;
        Window window;
        auto* screen = new RecordingScreen(QStringLiteral("Screen"), &log);
        window.setRootViewController(screen);
        auto* label = new QLabel(QStringLiteral("Please wait..."), screen);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(9);
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor(80, 80, 80));
        label->setPalette(palette);
        window.show();
        flushEvents();
        QCOMPARE(label->font().pixelSize(), 9);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(80, 80, 80));
        QVERIFY(!qApp->styleSheet().contains(QLatin1Char('@')));
    }

    void clearButtonsSitCentredInTheirFields_data()
    {
        QTest::addColumn<int>("height"); // 0: the field's own
        QTest::newRow("a touch-sized field") << 0;
        QTest::newRow("a taller field") << 60;
    }
    void clearButtonsSitCentredInTheirFields()
    {
        QFETCH(int, height);
        QStringList log;
        Window window;
        auto* screen = new RecordingScreen(QStringLiteral("Screen"), &log);
        window.setRootViewController(screen);
        auto* field = new QLineEdit(QStringLiteral("anna@ottica.it"), screen);
        field->setClearButtonEnabled(true);
        window.show();
        flushEvents();
        if (height == 0)
            height = field->sizeHint().height();
        field->setGeometry(40, 40, 360, height);
        flushEvents();
        QCOMPARE(field->height(), height);
        auto* clear = field->findChild<QToolButton*>();
        QVERIFY(clear);
        QVERIFY(clear->isVisible());
        QVERIFY2(clear->height() < height, qPrintable(QString::number(clear->height())));
        QVERIFY2(qAbs(clear->geometry().center().y() - field->rect().center().y()) <= 1,
                 qPrintable(QStringLiteral("clear button at %1, field centre %2")
                                .arg(clear->geometry().center().y())
                                .arg(field->rect().center().y())));
    }

    void theRootAppearsWithTheWindowAndAReplacedRootGoes()
    {
        QStringList log;
        Window window;
        auto* splash = new RecordingScreen(QStringLiteral("Splash"), &log);
        window.setRootViewController(splash);
        QCOMPARE(log, (QStringList{"Splash didLoad"})); // no appearance before the window shows
        window.show();
        QCOMPARE(log, (QStringList{"Splash didLoad", "Splash willAppear", "Splash didAppear"}));
        QCOMPARE(splash->geometry(), window.rect());

        log.clear();
        QPointer<ViewController> old(splash);
        auto* login = new RecordingScreen(QStringLiteral("Login"), &log);
        window.setRootViewController(login);
        QCOMPARE(log, (QStringList{"Login didLoad", "Splash willDisappear", "Login willAppear", "Splash didDisappear",
                                   "Login didAppear"}));
        QCOMPARE(window.rootViewController(), login);
        flushEvents();
        QVERIFY(old.isNull());

        log.clear();
        window.hide();
        QCOMPARE(log, (QStringList{"Login willDisappear", "Login didDisappear"}));
    }

    // A screen whose style fills its background with a colour without transparency paints it
    // itself and is opaque to Qt, so that what lies beneath it is not painted first only to be
    // covered; a screen whose background lets its container show through is painted over it.
    void aScreenWithAPlainBackgroundHidesWhatIsBeneath_data()
    {
        QTest::addColumn<QString>("style");   // the screen's own rule; empty: the stylesheet's screens
        QTest::addColumn<bool>("opaque");
        QTest::addColumn<QString>("centre");  // the colour seen in the screen's middle
        QTest::newRow("the stylesheet's screen colour") << "" << true << "#eceef1";
        QTest::newRow("a plain colour of its own") << "background: white;" << true << "#ffffff";
        QTest::newRow("transparent: the container shows") << "background: transparent;" << false << "#ff0000";
        QTest::newRow("translucent: the container shows through")
            << "background-color: rgba(0, 0, 255, 128);" << false << "#7f0080";
        QTest::newRow("rounded corners") << "background: white; border: 1px solid black; border-radius: 24px;" << false << "#ffffff";
    }
    void aScreenWithAPlainBackgroundHidesWhatIsBeneath()
    {
        QFETCH(QString, style);
        QFETCH(bool, opaque);
        QFETCH(QString, centre);
        QStringList log;
        Window window;
        auto* container = new RecordingScreen(QStringLiteral("Container"), &log);
        container->setStyleSheet(QStringLiteral("#Container { background: red; }"));
        window.setRootViewController(container);
        auto* screen = new ViewController(container);
        screen->setObjectName(QStringLiteral("screen"));
        if (!style.isEmpty())
            screen->setStyleSheet(QStringLiteral("#screen { %1 }").arg(style));
        screen->setGeometry(100, 100, 400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        flushEvents();
        QCOMPARE(screen->testAttribute(Qt::WA_OpaquePaintEvent), opaque);
        const QImage picture = window.grab().toImage();
        const QColor seen = colourIn(picture, &window, screen, screen->rect().center());
        QVERIFY2(isNear(seen, QColor(centre), 2), qPrintable(seen.name()));
        QVERIFY(isNear(colourIn(picture, &window, container, QPoint(50, 50)), Qt::red, 0));
        // A rounded corner shows the container.
        if (style.contains(QLatin1String("radius")))
            QVERIFY(isNear(colourIn(picture, &window, screen, QPoint(0, 0)), Qt::red, 0));
    }

    // A screen's stylesheet set again later decides anew.
    void aScreenRestyledDecidesItsBackgroundAnew()
    {
        ViewController screen;
        screen.setObjectName(QStringLiteral("screen"));
        screen.setStyleSheet(QStringLiteral("#screen { background: white; }"));
        screen.ensurePolished();
        QVERIFY(screen.testAttribute(Qt::WA_OpaquePaintEvent));
        screen.setStyleSheet(QStringLiteral("#screen { background: transparent; }"));
        QVERIFY(!screen.testAttribute(Qt::WA_OpaquePaintEvent));
        screen.setStyleSheet(QStringLiteral("#screen { background: #123456; }"));
        QVERIFY(screen.testAttribute(Qt::WA_OpaquePaintEvent));
    }

    void aScreenShownOnItsOwnAppearsToo()
    {
        QStringList log;
        RecordingScreen screen(QStringLiteral("Alone"), &log);
        screen.show();
        QCOMPARE(log, (QStringList{"Alone didLoad", "Alone willAppear", "Alone didAppear"}));
    }
};

BREVAN_TEST(WindowTests)
#include "WindowTests.moc"
