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
