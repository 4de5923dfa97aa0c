// What the till keeps on the device stays its owner's, through the app's screens against the
// simulated store: a fresh profile after a sale by card whose save answer was lost and a day
// close whose answer was lost holds only folders and files no other account can read, at the
// usual umask and at one that takes nothing away; and a terminal that hands on the card's
// whole number leaves it masked in the pending-sales journal and the saved sale.
#include "StoreOnLoopback.h"
#include "TestRegistry.h"

#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/NavigationItem.h"
#include "platform/Profile.h"
#include "reports/FiscalDayClosesDetailViewController.h"
#include "reports/FiscalDayClosesViewController.h"
#include "reports/ReportsScreens.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace e2e_testing;

namespace {

const QString couldNotSave = QStringLiteral("Could not save the transaction, check your connection and try again later.");
const QString wholeCardNumber = QStringLiteral("4242424242424242");

// Every folder and file under `root` (itself included) with its mode, as "path 0600" with the
// journal's ids as "<id>"; folders end in "/".
QStringList modesUnder(const QString& root)
{
    static const QRegularExpression id(QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));
    QStringList paths{root};
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    QStringList modes;
    for (const QString& path : std::as_const(paths)) {
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            continue; // gone in between
        QString name = QDir(root).relativeFilePath(path);
        name.replace(id, QStringLiteral("<id>"));
        if (S_ISDIR(info.st_mode))
            name += QLatin1Char('/');
        modes << QStringLiteral("%1 %2").arg(name).arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    }
    return modes;
}

// The app run on a profile folder of its own, made afresh under `mask`, as "--profile" runs it:
// the settings, the journal and the caches in it, the user's folders and the test runner's
// private ones out of the way. Everything is put back when it goes, the settings to
// `settingsAfter`.
class FreshProfile
{
public:
    FreshProfile(int mask, const QString& settingsAfter)
        : settingsAfter_(settingsAfter)
        , testMode_(QStandardPaths::isTestModeEnabled())
        , mask_(::umask(mode_t(mask)))
    {
        for (const char* name : variables)
            saved_.insert(name, qgetenv(name));
        QStandardPaths::setTestModeEnabled(false);
        qputenv("HOME", QFile::encodeName(scratch_.filePath(QStringLiteral("home"))));
        path_ = scratch_.filePath(QStringLiteral("profile"));
        made_ = Profile::use(path_);
        PendingSalesJournal::setDirectory({});
    }
    ~FreshProfile()
    {
        ::umask(mask_);
        for (const char* name : variables) {
            if (saved_.value(name).isNull())
                qunsetenv(name);
            else
                qputenv(name, saved_.value(name));
        }
        QStandardPaths::setTestModeEnabled(testMode_);
        UserDefaults::useFile(settingsAfter_);
    }

    bool made() const { return made_; }
    QString path() const { return path_; }

private:
    static constexpr const char* variables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"};
    QTemporaryDir scratch_;
    QString settingsAfter_;
    bool testMode_;
    mode_t mask_;
    QHash<QByteArray, QByteArray> saved_;
    QString path_;
    bool made_ = false;
};

}

class KeptPrivateRoadTests : public QObject
{
    Q_OBJECT

    QTemporaryDir journal_;

    AlertRecorder& alerts() { return AlertRecorder::instance(); }

    // A frame paid on the card terminal, whose service hands on the card's whole number; the
    // save reaches the back office and its answer is lost. Returns with the user asked to
    // retry: the paid sale is in the journal.
    void sellByCardWithTheAnswerLost(StoreOnLoopback& store, AppWindow& app)
    {
        QVERIFY(app.openCart());
        app.typeCode(QStringLiteral("MON0003"));
        const auto cart = [] { return StateController::shared()._shoppingCart; };
        QTRY_VERIFY_WITH_TIMEOUT(cart()->cartItems.size() == 1 && cart()->isRecalculated, 10000);
        const double total = cart()->netValue;

        sim::Fault wholeNumber;
        wholeNumber.device = sim::Fault::paymentTerminal;
        wholeNumber.kind = sim::Fault::Kind::WholeCardNumber;
        store.office->faults().add(wholeNumber);
        sim::Fault lost;
        lost.pattern = QStringLiteral("*/Transaction/SaveShoppingCart");
        lost.kind = sim::Fault::Kind::DropAfter;
        store.office->faults().add(lost);

        NewPaymentViewController* entry = app.openPayment();
        QVERIFY(entry);
        QVERIFY(AppWindow::pay(entry, QStringLiteral("EP1"), total));
        QVERIFY(store.server.waitForRequestTo(sim::BackOffice::terminalBase.toUtf8() + "WSExchangeAmount", 10000));
        settle();
        if (auto* payments = qobject_cast<PaymentViewController*>(app.top()))
            QTest::mouseClick(payments->btPrintTicket, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(alerts().openAlert() && alerts().last().message == couldNotSave, 20000);
        QCOMPARE(store.office->savedSales().size(), 1);
        QCOMPARE(PendingSalesJournal::entries().size(), 1);
    }

    // Retry finds the sale the back office kept: the sale is done and leaves the journal.
    void retryTheSave(StoreOnLoopback& store, AppWindow& app)
    {
        QVERIFY(alerts().tap(QStringLiteral("Retry")));
        QTRY_VERIFY_WITH_TIMEOUT(app.top() && QByteArray(app.top()->metaObject()->className()) == "TransactionStatusViewController",
                                 15000);
        settle();
        QCOMPARE(store.office->savedSales().size(), 1);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // The day closed from the day-close list; the first save's answer is lost, the second
    // finds the close the back office kept. `lost` is called while the user is told.
    void closeTheDayWithTheAnswerLost(StoreOnLoopback& store, AppWindow& app, const std::function<void()>& lost)
    {
        auto* list = Storyboard::instantiate<FiscalDayClosesViewController>(QStringLiteral("Second"),
                                                                            QStringLiteral("fiscalDayClosesViewController"));
        QVERIFY(list);
        NavigationController* navigation = SlideMenu::replaceMainScreen(app.navigation()->topViewController(), list);
        QVERIFY(navigation);
        settle();
        BarButtonItem* add = list->navigationItem()->rightBarButtonItem();
        QVERIFY(add);
        add->trigger();
        settle();
        auto* close = qobject_cast<FiscalDayClosesDetailViewController*>(navigation->topViewController());
        QVERIFY(close);
        QTRY_VERIFY_WITH_TIMEOUT(close->countersRead() && close->save && close->save->isEnabled(), 10000);
        // A drawer five short, with its reason.
        close->btCashDrawerValue->click();
        QVERIFY(alerts().fillTextField(0, QString::number(close->PCTotal - 5, 'f', 2)));
        QVERIFY(alerts().tap(QStringLiteral("Apply")));
        close->tvNotes->setPlainText(QStringLiteral("Change given twice"));

        sim::Fault dropped;
        dropped.pattern = QStringLiteral("*/StoreDayCloses");
        dropped.kind = sim::Fault::Kind::DropAfter;
        store.office->faults().add(dropped);
        close->save->trigger();
        QVERIFY(alerts().tap(QStringLiteral("Yes")));
        QTRY_VERIFY_WITH_TIMEOUT(!close->isSaving(), 15000);
        settle();
        QVERIFY(!close->fiscalDayCloseId);
        lost();

        close->save->trigger();
        QVERIFY(alerts().tap(QStringLiteral("Yes")));
        QTRY_VERIFY_WITH_TIMEOUT(close->fiscalDayCloseId.has_value(), 15000);
        settle();
        QCOMPARE(store.office->savedDayCloses().size(), 1);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(journal_.isValid());
        installApp(journal_.path());
        registerReportScreens();
        Localization::setLanguage(QStringLiteral("en"));
    }

    void cleanupTestCase() { PendingSalesJournal::setDirectory({}); }

    void init() { alerts().clear(); }
    void cleanup() { PendingSalesJournal::setDirectory(journal_.path()); }

    // Each folder of the profile is 0700 and each file 0600, whichever wrote it and whatever
    // the umask; the settings and the paid sale's journal entry are among them.
    void whatTheTillKeepsIsItsOwnersAlone_data()
    {
        QTest::addColumn<int>("mask");
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 000") << 0;
    }
    void whatTheTillKeepsIsItsOwnersAlone()
    {
        QFETCH(int, mask);
        FreshProfile profile(mask, journal_.filePath(QStringLiteral("settings.ini")));
        QVERIFY(profile.made());
        StoreOnLoopback store;
        store.configure();
        AppWindow app;
        app.showLogin();
        app.signIn(demoUser, demoPassword);

        // What was there at each step: the journal's entry lives only while the sale is open.
        QSet<QString> seen;
        const auto look = [&seen, &profile] {
            const QStringList now = modesUnder(profile.path());
            seen.unite(QSet<QString>(now.cbegin(), now.cend()));
        };
        sellByCardWithTheAnswerLost(store, app);
        QVERIFY(!QTest::currentTestFailed());
        look();
        retryTheSave(store, app);
        QVERIFY(!QTest::currentTestFailed());
        look();
        closeTheDayWithTheAnswerLost(store, app, look);
        QVERIFY(!QTest::currentTestFailed());
        look();
        app.close();
        UserDefaults::standard().sync();
        look();

        QStringList table(seen.cbegin(), seen.cend());
        table.sort();
        qInfo().noquote() << QStringLiteral("What the profile held (umask %1):\n  ").arg(mask, 3, 8, QLatin1Char('0'))
                                 + table.join(QStringLiteral("\n  "));
        QStringList open;
        QStringList files;
        for (const QString& line : std::as_const(table)) {
            const bool folder = line.section(QLatin1Char(' '), 0, -2).endsWith(QLatin1Char('/'));
            if (!line.endsWith(folder ? QLatin1String(" 0700") : QLatin1String(" 0600")))
                open << line;
            if (!folder)
                files << line.section(QLatin1Char(' '), 0, -2);
        }
        open.sort();
        QCOMPARE(open, QStringList());
        QVERIFY2(files.contains(QStringLiteral("config/Brevan/Brevan.ini")), qPrintable(files.join(u'\n')));
        QVERIFY2(std::any_of(files.cbegin(), files.cend(),
                             [](const QString& file) { return file.endsWith(QLatin1String("/pending-sales/<id>.json")); }),
                 qPrintable(files.join(u'\n')));
    }

    // The terminal's service sends the card's whole number: the journal, the sale record and
    // what the back office saved hold it as the slip prints it.
    void aWholeCardNumberIsKeptMasked()
    {
        StoreOnLoopback store;
        store.configure();
        AppWindow app;
        app.showLogin();
        app.signIn(demoUser, demoPassword);
        sellByCardWithTheAnswerLost(store, app);
        QVERIFY(!QTest::currentTestFailed());

        const QList<PendingSalesJournal::Entry> entries = PendingSalesJournal::entries();
        QCOMPARE(entries.size(), 1);
        QFile kept(QDir(PendingSalesJournal::directory()).filePath(entries.first().id + QStringLiteral(".json")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        const QByteArray journal = kept.readAll();
        QVERIFY(!journal.contains(wholeCardNumber.toLatin1()));
        QStringList journalPans;
        for (const QJsonValue& payment : entries.first().record.value("Payments").toArray())
            journalPans << payment.toObject().value("PAN").toString();
        QCOMPARE(journalPans, QStringList{QStringLiteral("************4242")});
        // The sale the back office saved (its answer lost on the way back).
        const QJsonObject saved = store.office->savedSales().first().toObject();
        QVERIFY(!QJsonDocument(saved).toJson().contains(wholeCardNumber.toLatin1()));
        QStringList savedPans;
        for (const QJsonValue& payment : saved.value("Payments").toArray())
            savedPans << payment.toObject().value("PAN").toString();
        QCOMPARE(savedPans, QStringList{QStringLiteral("************4242")});
        retryTheSave(store, app);
    }
};

BREVAN_TEST(KeptPrivateRoadTests)
#include "KeptPrivateRoadTests.moc"
