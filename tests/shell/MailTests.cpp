/*
 * Follows an outgoing mail from the fields set on a Mail, through its composer, to the mail
 * client, and checks the message file and the mailto link built for the desktop. The tests that
 * present a composer share one screen in one window, and init() gives them a fresh recording
 * client and an empty result list. The recorder shows what was handed over, while the screen's
 * delegate method notes the outcome and dismisses the composer, so those tests flush events before
 * they look at either effect. The format tests call DesktopMailClient directly, and the last test
 * listens to Qt's message output while the card payment service is set up.
 */
#include "AlertRecorder.h"
#include "GuiTestHelpers.h"
#include "RecordingMailClient.h"
#include "TestRegistry.h"

#include "platform/CardPaymentService.h"
#include "platform/MailComposer.h"
#include "platform/ViewController.h"
#include "platform/Window.h"
#include "ui/Mail.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace testing_support;

namespace {

// A screen that presents composers and closes them when told, as the help screen does.
class ComposingScreen : public ViewController, public MailComposeDelegate
{
public:
    // The screen outlives the single test, so init() empties this list; a list of exactly one
    // entry afterwards means that the delegate was called once during that test.
    QList<Result> results;
    void mailComposeController(MailComposer* composer, Result result, const QString&) override
    {
        results.append(result);
        // The tests don't close a composer themselves. This call is what makes their QPointer turn
        // null after events are flushed.
        composer->dismiss();
    }
};

// A Qt message handler is a plain function and can't carry captures, so the lines it collects live
// at namespace scope. They are kept as UTF-8 bytes to be searched for a byte string.
QList<QByteArray> capturedConsole;
void captureConsole(QtMsgType, const QMessageLogContext&, const QString& text)
{
    capturedConsole.append(text.toUtf8());
}

// The header block and the body of a message (or MIME part), split at the first blank line.
QPair<QByteArray, QByteArray> splitHeaders(const QByteArray& entity)
{
    // The header part keeps the CR LF of its last line, and the empty line is dropped. For "A:
    // 1\r\n\r\nx" the index is 4: left(6) gives "A: 1\r\n" and mid(8) gives "x". The entity must
    // contain a blank line.
    const qsizetype blank = entity.indexOf("\r\n\r\n");
    return {entity.left(blank + 2), entity.mid(blank + 4)};
}

}

class MailTests : public QObject
{
    Q_OBJECT
private:
    // Not owned here: the recorder belongs to MailClient once install() has handed it over. init()
    // installs a new one and must reassign this pointer, which also resets the accepts flag that a
    // test may have cleared.
    RecordingMailClient* client = nullptr;
    ComposingScreen* screen = nullptr;
    std::unique_ptr<Window> window;

private Q_SLOTS:
    void initTestCase()
    {
        installUiTestSeams();
        screen = new ComposingScreen;
        window = showInWindow(screen);
    }
    void init() { client = &RecordingMailClient::install(); screen->results.clear(); }
    void cleanupTestCase()
    {
        window.reset();
        MailClient::setCurrent(nullptr);
    }

    void composerCarriesTheFieldsThatAreSet_data()
    {
        QTest::addColumn<bool>("withEmail");
        QTest::addColumn<bool>("withSubject");
        QTest::addColumn<int>("html"); // -1 never set, 0 false, 1 true
        QTest::addColumn<int>("attachments");
        QTest::newRow("everything, HTML") << true << true << 1 << 2;
        QTest::newRow("plain text") << true << true << 0 << 0;
        // The third state is needed because 0 sets the flag to false, while -1 leaves it as a new
        // Mail has it. Both rows expect a plain text message.
        QTest::newRow("kind never set is plain text") << true << true << -1 << 1;
        QTest::newRow("no recipient, no subject") << false << false << 0 << 0;
    }
    void composerCarriesTheFieldsThatAreSet()
    {
        QFETCH(bool, withEmail);
        QFETCH(bool, withSubject);
        QFETCH(int, html);
        QFETCH(int, attachments);
        // A QPointer doesn't keep its object alive and turns null when it is deleted. The Mail
        // ends with the inner block, so the check after that block shows that a presented composer
        // outlives the Mail it came from.
        QPointer<MailComposer> composer;
        {
            Mail mail;
            composer = mail.mailComposeVC;
            mail.viewController = screen;
            if (withEmail)
                mail.email = QStringLiteral("store@example.com");
            if (withSubject)
                mail.subject = QStringLiteral("Receipt 12");
            mail.message = QStringLiteral("<p>Thanks</p>");
            if (html >= 0)
                mail.isHTMLMessage = html == 1;
            for (int i = 0; i < attachments; ++i)
                mail.mailAttachments.append({QByteArray("%PDF-") + QByteArray::number(i), QStringLiteral("application/pdf"),
                                             QStringLiteral("doc%1.pdf").arg(i)});
            mail.presentComposer();
        }
        QVERIFY(composer); // presented: the screen holds it until it is dismissed
        // Checked before events are flushed: the message has reached the client by the time
        // presentComposer() returns. The result for the delegate is looked at after the flush
        // further down.
        QCOMPARE(client->sent.size(), 1);
        const MailMessage& sent = client->sent.first();
        // Without an address the expected list is empty, not a list holding one empty address.
        QCOMPARE(sent.recipients, withEmail ? QStringList{QStringLiteral("store@example.com")} : QStringList());
        QCOMPARE(sent.subject, withSubject ? QStringLiteral("Receipt 12") : QString());
        QCOMPARE(sent.body, QStringLiteral("<p>Thanks</p>"));
        QCOMPARE(sent.isHtml, html == 1);
        QCOMPARE(sent.attachments.size(), attachments);
        for (int i = 0; i < attachments; ++i) {
            QCOMPARE(sent.attachments.at(i).data, QByteArray("%PDF-") + QByteArray::number(i));
            QCOMPARE(sent.attachments.at(i).mimeType, QStringLiteral("application/pdf"));
            QCOMPARE(sent.attachments.at(i).fileName, QStringLiteral("doc%1.pdf").arg(i));
        }
        QCOMPARE(composer->navigationDelegate(), static_cast<QObject*>(screen));
        flushEvents();
        QCOMPARE(screen->results, QList<MailComposeDelegate::Result>{MailComposeDelegate::Result::Sent});
        QVERIFY(!composer); // the delegate dismissed it
    }

    void aFailedHandOverIsReportedAndStillClosesTheComposer()
    {
        // The recorder still notes the message but its send() returns false, which must reach the
        // delegate as Failed. No address, subject or text is set, so the hand-over is tried with
        // an empty Mail too.
        client->accepts = false;
        QPointer<MailComposer> composer;
        {
            Mail mail;
            composer = mail.mailComposeVC;
            mail.viewController = screen;
            mail.presentComposer();
        }
        flushEvents();
        QCOMPARE(screen->results, QList<MailComposeDelegate::Result>{MailComposeDelegate::Result::Failed});
        QVERIFY(!composer);
    }

    void withoutAScreenNothingIsShown()
    {
        QPointer<MailComposer> composer;
        {
            Mail mail;
            composer = mail.mailComposeVC;
            // The address is set so that the missing screen is the one thing in the way. Nobody
            // takes over the composer here, so it goes together with the Mail at the end of the
            // block.
            mail.email = QStringLiteral("store@example.com");
            mail.presentComposer();
        }
        QVERIFY(client->sent.isEmpty());
        QVERIFY(!composer);
    }

    void mailUnavailableAlert()
    {
        auto& alerts = AlertRecorder::install();
        showMailUnavailableAlert(screen);
        QCOMPARE(alerts.count(), 1);
        QCOMPARE(alerts.last().title, QStringLiteral("Could Not Send Email"));
        // The comparison is exact, down to the two spaces after the first full stop.
        QCOMPARE(alerts.last().message,
                 QStringLiteral("Your device could not send e-mail.  Please check e-mail configuration and try again."));
        QCOMPARE(alerts.last().actionTitles, QStringList{QStringLiteral("OK")});
        QVERIFY(alerts.tap(QStringLiteral("OK")));
        QVERIFY(!alerts.openAlert());
    }

    void messageFileIsWellFormedMime()
    {
        // The values are picked to need treatment: a subject and a body with non-ASCII letters, a
        // bare LF in the body, a quote in one file name, a path in the other, a line break in a
        // MIME type, and 200 bytes whose base64 form (268 characters) doesn't fit on one line.
        MailMessage message;
        message.recipients = {QStringLiteral("a@example.com"), QStringLiteral("b@example.com")};
        message.subject = QStringLiteral("Ordine n° 5");
        message.body = QStringLiteral("<b>Riepilogo</b>\nàè");
        message.isHtml = true;
        message.attachments = {{QByteArray(200, '\x01'), QStringLiteral("application/pdf"), QStringLiteral("r\"1.pdf")},
                               {QByteArray("x"), QStringLiteral("bad type\r\nX-Evil: 1"), QStringLiteral("../../etc/passwd")}};
        const QByteArray file = DesktopMailClient::messageFile(message, "BOUNDARY");

        const auto [headers, body] = splitHeaders(file);
        QVERIFY(headers.startsWith("MIME-Version: 1.0\r\n"));
        QVERIFY(headers.contains("\r\nTo: a@example.com, b@example.com\r\n"));
        QVERIFY(headers.contains("\r\nSubject: =?UTF-8?B?" + QStringLiteral("Ordine n° 5").toUtf8().toBase64() + "?=\r\n"));
        QVERIFY(headers.contains("\r\nContent-Type: multipart/mixed; boundary=\"BOUNDARY\"\r\n"));
        QVERIFY(!file.contains("X-Evil"));
        QVERIFY(!QByteArray(file).replace("\r\n", "").contains('\n')); // every line ends in CR LF

        QVERIFY(body.endsWith("\r\n--BOUNDARY--\r\n"));
        QByteArrayList pieces;
        {
            // Cuts off the closing delimiter, then splits at the opening ones. "--BOUNDARY\r\n" is
            // 12 characters long, hence at + 12. The last piece has no successor and runs to the
            // end of the text. A piece keeps the CR LF before the next delimiter, which
            // fromBase64() skips.
            QByteArray rest = body.left(body.size() - qsizetype(strlen("--BOUNDARY--\r\n")));
            qsizetype at = rest.indexOf("--BOUNDARY\r\n");
            while (at >= 0) {
                const qsizetype next = rest.indexOf("--BOUNDARY\r\n", at + 12);
                pieces << rest.mid(at + 12, (next < 0 ? rest.size() : next) - at - 12);
                at = next;
            }
        }
        QCOMPARE(pieces.size(), 3);
        const auto [textHeaders, textBody] = splitHeaders(pieces.at(0));
        QCOMPARE(textHeaders, QByteArray("Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n"));
        // The body was given with a bare LF; the decoded part must have CR LF, so the line ends
        // are converted before the text is encoded.
        QCOMPARE(QByteArray::fromBase64(textBody), QStringLiteral("<b>Riepilogo</b>\r\nàè").toUtf8());

        const auto [pdfHeaders, pdfBody] = splitHeaders(pieces.at(1));
        QCOMPARE(pdfHeaders, QByteArray("Content-Type: application/pdf; name=\"r\\\"1.pdf\"\r\n"
                                        "Content-Transfer-Encoding: base64\r\n"
                                        "Content-Disposition: attachment; filename=\"r\\\"1.pdf\"\r\n"));
        // Splitting at LF leaves the CR on the line, so 77 stands for 76 base64 characters and a
        // CR. The 268 characters make three full lines and one of 40.
        for (const QByteArray& line : pdfBody.split('\n'))
            QVERIFY(line.size() <= 77);
        QCOMPARE(QByteArray::fromBase64(pdfBody), QByteArray(200, '\x01'));

        const auto [oddHeaders, oddBody] = splitHeaders(pieces.at(2));
        // The type with a line break in it gives way to application/octet-stream, and the slashes
        // of the path become underscores. Two spellings of the resulting name pass.
        QVERIFY(oddHeaders.startsWith("Content-Type: application/octet-stream; name=\"..\\_.._etc_passwd\"")
                || oddHeaders.startsWith("Content-Type: application/octet-stream; name=\".._.._etc_passwd\""));
        QCOMPARE(QByteArray::fromBase64(oddBody), QByteArray("x"));
    }

    void headerInjectionIsDefused()
    {
        MailMessage message;
        message.recipients = {QStringLiteral("a@example.com\r\nBcc: spy@example.net")};
        message.subject = QStringLiteral("Hi\r\nBcc: spy@example.net");
        const QByteArray file = DesktopMailClient::messageFile(message, "B");
        const auto [headers, body] = splitHeaders(file);
        for (const QByteArray& line : headers.split('\n'))
            QVERIFY2(!line.startsWith("Bcc"), line.constData());
        // The full list of names is compared, in order, so an extra header fails the test whatever
        // it is called. Splitting leaves an empty piece after the last LF, which is left out.
        QByteArrayList names;
        for (const QByteArray& line : headers.split('\n')) {
            if (!line.trimmed().isEmpty())
                names << line.left(line.indexOf(':'));
        }
        QCOMPARE(names, (QByteArrayList{"MIME-Version", "Date", "X-Unsent", "To", "Subject", "Content-Type",
                                        "Content-Transfer-Encoding"}));
        // CR and LF become one space each, which gives the two spaces after "Hi".
        QVERIFY(headers.contains("\r\nSubject: Hi  Bcc: spy@example.net\r\n"));
    }

    void mailtoLinkKeepsQueryCharactersInsideTheirValues()
    {
        MailMessage message;
        message.recipients = {QStringLiteral("support@example.com")};
        message.subject = QStringLiteral("A&B=C+D#E");
        message.body = QStringLiteral("line 1\nline 2");
        // Left as they are, "&" would start another field and "#" would end the query. The body's
        // LF is written as %0D%0A and a space as %20, not as "+".
        QCOMPARE(DesktopMailClient::mailtoLink(message),
                 QByteArray("mailto:support@example.com?subject=A%26B%3DC%2BD%23E&body=line%201%0D%0Aline%202"));
        QVERIFY(QUrl::fromEncoded(DesktopMailClient::mailtoLink(message), QUrl::StrictMode).isValid());
    }

    void messageFileIsPrivate()
    {
        QTemporaryDir root;
        MailMessage message;
        message.subject = QStringLiteral("Report");
        message.attachments = {{QByteArray("data"), QStringLiteral("text/plain"), QStringLiteral("log.txt")}};
        QString error;
        const QString path = DesktopMailClient::writeMessageFile(message, root.path(), &error);
        QVERIFY2(!path.isEmpty(), qPrintable(error));
        QVERIFY(path.startsWith(root.path() + QStringLiteral("/brevan-mail-")));
        const QFileInfo file(path);
        // Qt reports the current user's rights in separate User flags beside the Owner ones, so
        // these are masked out first. What is left must be exactly the owner's read and write: a
        // single group or other bit fails the comparison.
        QCOMPARE(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QFileInfo folder(file.absolutePath());
        QCOMPARE(folder.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains("Subject: Report\r\n"));
    }

    void cardPaymentKeyNeverReachesTheConsole()
    {
        const QByteArray secret = "sup_sk_9QmZ7Lr2VhTt";
        qputenv("BREVAN_API_KEY_SUMUP", secret);
        capturedConsole.clear();
        // The handler is in place just for the setup call, so the captured lines are those of the
        // setup, and the test's own output goes its normal way again afterwards.
        const QtMessageHandler previous = qInstallMessageHandler(captureConsole);
        CardPaymentService::setupFromBundle();
        qInstallMessageHandler(previous);
        qunsetenv("BREVAN_API_KEY_SUMUP");
        QVERIFY(CardPaymentService::isSetUp());
        QCOMPARE(CardPaymentService::apiKey(), QString::fromLatin1(secret));
        // Without at least one captured line the loop below would pass without having checked
        // anything.
        QVERIFY(!capturedConsole.isEmpty());
        // The first eight characters are looked for as well, so that a shortened form of the key
        // in a log line is caught too.
        for (const QByteArray& line : capturedConsole)
            QVERIFY2(!line.contains(secret) && !line.contains(secret.left(8)), line.constData());

        CardPaymentService::setupFromBundle(); // the bundle's own value is empty
        QVERIFY(!CardPaymentService::isSetUp());
        CardPaymentService::reset();
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included below
// for its slots to be known.
BREVAN_TEST(MailTests)
#include "MailTests.moc"
