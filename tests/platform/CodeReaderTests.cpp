// The camera's code reader process: its messages read strictly, whatever the other side sends,
// and the client that keeps the app reading codes while the helper crashes, hangs or is missing.
#include "CameraFrames.h"
#include "FakeCamera.h"
#include "TestRegistry.h"

#include "platform/CaptureSession.h"
#include "platform/CodeReaderMessages.h"
#include "platform/CodeReaderProcess.h"
#include "platform/MetadataOutput.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

using namespace camera_frames;
using namespace testing_support;

namespace {

QByteArray bigEndian32(quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    return QByteArray(bytes, 4);
}

// A message's body: what follows its length.
QByteArray bodyOf(const QByteArray& message)
{
    return message.mid(4);
}

// A small grey frame's message body, its fields then overwritten at `at` by `bytes`.
QByteArray damagedFrame(qsizetype at, const QByteArray& bytes)
{
    QImage frame(5, 3, QImage::Format_Grayscale8); // 8 bytes per line
    frame.fill(128);
    QByteArray body = bodyOf(CodeReaderMessages::writeFrame(frame, {CodeType::QR}));
    body.replace(at, bytes.size(), bytes);
    return body;
}

QByteArray codesBody(const QByteArray& afterHeader)
{
    return QByteArray("\x43\x01", 2) + afterHeader;
}

// "refused" or the frame read back as text: its size, format and the types asked for.
QString frameOutcome(const QByteArray& body)
{
    QString error;
    const auto request = CodeReaderMessages::readFrame(body, &error);
    if (!request)
        return error.isEmpty() ? QStringLiteral("refused without a reason") : QStringLiteral("refused");
    QStringList types;
    for (CodeType type : request->types)
        types.append(MachineCodes::typeName(type));
    return QStringLiteral("%1x%2 %3 %4")
        .arg(request->frame.width())
        .arg(request->frame.height())
        .arg(int(request->frame.format()))
        .arg(types.join(QLatin1Char(',')));
}

QString codesOutcome(const QByteArray& body)
{
    QString error;
    const auto codes = CodeReaderMessages::readCodes(body, &error);
    if (!codes)
        return error.isEmpty() ? QStringLiteral("refused without a reason") : QStringLiteral("refused");
    return describe(*codes);
}

const QImage& eanFrame()
{
    static const QImage frame =
        frameShowing(MachineCodes::draw(QStringLiteral("5901234123457"), CodeType::EAN13, QSize(320, 160)));
    return frame;
}

const QImage& qrFrame()
{
    static const QImage frame =
        frameShowing(MachineCodes::draw(QStringLiteral("WO-000057 Caff\u00e8"), CodeType::QR, QSize(240, 240)));
    return frame;
}

// One read through `reader`, waited for: its codes as text, or "(not completed)".
QString readThrough(CodeReaderProcess& reader, const QImage& frame, const QList<CodeType>& types = kEveryType)
{
    std::optional<QString> read;
    reader.read(frame, types, [&](const QList<MachineReadableCode>& codes) { read = describe(codes); });
    if (!QTest::qWaitFor([&] { return read.has_value(); }, 20000))
        return QStringLiteral("(not completed)");
    return *read;
}

// Reads `frame` again and again until it gives its codes (a reader recovering), for at most 30 s.
QString readUntilFound(CodeReaderProcess& reader, const QImage& frame)
{
    QString read;
    QElapsedTimer clock;
    clock.start();
    while (read.isEmpty() && clock.elapsed() < 30000) {
        read = readThrough(reader, frame);
        if (read.isEmpty())
            QTest::qWait(20);
    }
    return read;
}

// The helper the build made, as ctest names it.
QString builtHelper()
{
    return qEnvironmentVariable("BREVAN_CODE_READER");
}

// A stand-in helper: a script that hangs, dies at once or hands over to the real helper, as
// its mode file says at the time it starts.
class StandInHelper
{
public:
    StandInHelper()
    {
        path_ = folder_.filePath(QStringLiteral("codereader.sh"));
        QFile script(path_);
        if (!script.open(QIODevice::WriteOnly))
            return;
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "case \"$(cat '%1')\" in\n"
                                    "  hang) exec sleep 600 ;;\n"
                                    "  die) exit 3 ;;\n"
                                    "esac\n"
                                    "exec '%2'\n")
                         .arg(folder_.filePath(QStringLiteral("mode")), builtHelper())
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setMode("real");
    }
    QString path() const { return path_; }
    void setMode(const char* mode)
    {
        QFile file(folder_.filePath(QStringLiteral("mode")));
        if (file.open(QIODevice::WriteOnly))
            file.write(mode);
    }

private:
    QTemporaryDir folder_;
    QString path_;
};

// Sets an environment variable for the life of a test, then puts back what was there.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

}

class CodeReaderMessageTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A frame arrives as it was sent, rows and all; a format that does not travel arrives grey.
    void framesTravelWhole_data()
    {
        QTest::addColumn<QImage>("frame");
        QTest::addColumn<QImage>("arrives");
        QImage rgb(33, 7, QImage::Format_RGB888); // 99 bytes a row, padded to 100
        for (int y = 0; y < rgb.height(); ++y) {
            for (int x = 0; x < rgb.width(); ++x)
                rgb.setPixelColor(x, y, QColor(x * 7, y * 30, (x * y) % 256));
        }
        QTest::newRow("rows with padding") << rgb << rgb;
        QTest::newRow("a camera's frame") << eanFrame() << eanFrame();
        const QImage indexed = eanFrame().convertToFormat(QImage::Format_Indexed8);
        QTest::newRow("indexed goes grey") << indexed << indexed.convertToFormat(QImage::Format_Grayscale8);
        const QImage mono = eanFrame().convertToFormat(QImage::Format_Mono);
        QTest::newRow("mono goes grey") << mono << mono.convertToFormat(QImage::Format_Grayscale8);
        // Qt's own conversion would read past the end of the table.
        QImage shortTable(3, 1, QImage::Format_Indexed8);
        shortTable.setColorTable({qRgb(255, 255, 255)});
        shortTable.scanLine(0)[0] = 0;
        shortTable.scanLine(0)[1] = 7;
        shortTable.scanLine(0)[2] = 255;
        QImage blackPastTheTable(3, 1, QImage::Format_Grayscale8);
        blackPastTheTable.scanLine(0)[0] = 255;
        blackPastTheTable.scanLine(0)[1] = 0;
        blackPastTheTable.scanLine(0)[2] = 0;
        QTest::newRow("indices past the colour table go black") << shortTable << blackPastTheTable;
    }
    void framesTravelWhole()
    {
        QFETCH(QImage, frame);
        QFETCH(QImage, arrives);
        const QList<CodeType> types{CodeType::EAN13, CodeType::QR};
        QString error;
        const auto request = CodeReaderMessages::readFrame(bodyOf(CodeReaderMessages::writeFrame(frame, types)), &error);
        QVERIFY2(request, qPrintable(error));
        QCOMPARE(request->frame, arrives);
        QCOMPARE(request->types, types);
    }

    // Nothing to read, or more than a message may carry: no message at all.
    void framesOverTheLimitsAreNotSent()
    {
        QVERIFY(CodeReaderMessages::writeFrame(QImage(), kEveryType).isEmpty());
        QVERIFY(CodeReaderMessages::writeFrame(eanFrame(), {}).isEmpty());
        QVERIFY(CodeReaderMessages::writeFrame(QImage(8193, 1, QImage::Format_Grayscale8), kEveryType).isEmpty());
        // 5000 × 5000 at 4 bytes a pixel is over the 64 MB of pixels.
        QVERIFY(CodeReaderMessages::writeFrame(QImage(5000, 5000, QImage::Format_RGB32), kEveryType).isEmpty());
        QVERIFY(!CodeReaderMessages::writeFrame(QImage(5000, 5000, QImage::Format_Grayscale8), kEveryType).isEmpty());
    }

    void codesTravelWhole()
    {
        QList<MachineReadableCode> codes{{CodeType::EAN13, QStringLiteral("5901234123457")},
                                         {CodeType::QR, std::nullopt},
                                         {CodeType::QR, QString()},
                                         {CodeType::PDF417, QStringLiteral("Caff\u00e8 \u2713")}};
        const auto read = CodeReaderMessages::readCodes(bodyOf(CodeReaderMessages::writeCodes(codes)));
        QVERIFY(read);
        QCOMPARE(read->size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(read->at(i).type, codes.at(i).type);
            QCOMPARE(read->at(i).text, codes.at(i).text);
        }
        // A text over the limit is left out rather than cut into another code; past the
        // count's limit the rest are left out.
        codes = {{CodeType::QR, QString(CodeReaderMessages::kMaxTextBytes + 1, QLatin1Char('x'))},
                 {CodeType::EAN8, QStringLiteral("96385074")}};
        QCOMPARE(codesOutcome(bodyOf(CodeReaderMessages::writeCodes(codes))), QStringLiteral("EAN-8:96385074"));
        codes = QList<MachineReadableCode>(CodeReaderMessages::kMaxCodes + 3, {CodeType::EAN8, QStringLiteral("1")});
        QCOMPARE(CodeReaderMessages::readCodes(bodyOf(CodeReaderMessages::writeCodes(codes)))->size(),
                 CodeReaderMessages::kMaxCodes);
    }

    // Offsets in a frame's body: kind 0, version 1, width 2, height 6, format 10, bytes per
    // line 11, types 15, pixels from 16 (5 × 3 grey, 8 bytes a line: 24 bytes).
    void damagedFramesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        const QByteArray whole = damagedFrame(0, {});
        QTest::newRow("the frame untouched") << whole << "5x3 24 QR";
        QTest::newRow("nothing") << QByteArray() << "refused";
        QTest::newRow("kind alone") << whole.left(1) << "refused";
        QTest::newRow("header without pixels") << whole.left(16) << "refused";
        QTest::newRow("one pixel byte short") << whole.chopped(1) << "refused";
        QTest::newRow("one byte too many") << whole + 'x' << "refused";
        QTest::newRow("codes instead of a frame") << damagedFrame(0, "\x43") << "refused";
        QTest::newRow("another version") << damagedFrame(1, "\x02") << "refused";
        QTest::newRow("no width") << damagedFrame(2, bigEndian32(0)) << "refused";
        QTest::newRow("wider than the limit") << damagedFrame(2, bigEndian32(8193)) << "refused";
        QTest::newRow("height of 2^32 - 1") << damagedFrame(6, bigEndian32(0xFFFFFFFF)) << "refused";
        QTest::newRow("taller than the pixels") << damagedFrame(6, bigEndian32(4)) << "refused";
        QTest::newRow("indexed pixels, no colours") << damagedFrame(10, "\x03") << "refused";
        QTest::newRow("no such format") << damagedFrame(10, "\xC8") << "refused";
        QTest::newRow("lines shorter than a row") << damagedFrame(11, bigEndian32(4)) << "refused";
        QTest::newRow("lines of 2^32 - 1 bytes") << damagedFrame(11, bigEndian32(0xFFFFFFFF)) << "refused";
        QTest::newRow("RGB32 rows in grey bytes") << damagedFrame(10, QByteArray(1, char(QImage::Format_RGB32))) << "refused";
        QTest::newRow("no code type") << damagedFrame(15, QByteArray(1, '\0')) << "refused";
        QTest::newRow("every code type") << damagedFrame(15, "\xFF")
                                         << "5x3 24 EAN-8,EAN-13,PDF417,Code 39,Code 128,UPC-E,Code 93,QR";
    }
    void damagedFramesAreRefused()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        QCOMPARE(frameOutcome(body), outcome);
    }

    // After kind and version: the count, then each code's type, text flag, length and text.
    void damagedCodesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        const QByteArray ean("\x01\x01\x01\x00\x00\x00\x02" "42", 9); // EAN-13 "42"
        QTest::newRow("one code") << codesBody(ean) << "EAN-13:42";
        QTest::newRow("no codes") << codesBody(QByteArray(1, '\0')) << "";
        QTest::newRow("nothing") << QByteArray() << "refused";
        QTest::newRow("no count") << codesBody({}) << "refused";
        QTest::newRow("a frame instead") << QByteArray("\x46\x01\x00", 3) << "refused";
        QTest::newRow("another version") << QByteArray("\x43\x00\x00", 3) << "refused";
        QTest::newRow("more codes than allowed") << codesBody(QByteArray(1, char(CodeReaderMessages::kMaxCodes + 1))) << "refused";
        QTest::newRow("fewer codes than counted") << codesBody(QByteArray("\x02", 1) + ean.mid(1)) << "refused";
        QTest::newRow("text cut short") << codesBody(ean.chopped(1)) << "refused";
        QTest::newRow("a byte after the last code") << codesBody(ean + 'x') << "refused";
        QTest::newRow("no such type") << codesBody(QByteArray("\x01\x08\x00\x00\x00\x00\x00", 7)) << "refused";
        QTest::newRow("text flag 2") << codesBody(QByteArray("\x01\x01\x02\x00\x00\x00\x00", 7)) << "refused";
        QTest::newRow("no text with a length") << codesBody(QByteArray("\x01\x01\x00\x00\x00\x00\x02" "42", 9)) << "refused";
        QTest::newRow("length of 2^32 - 1") << codesBody(QByteArray("\x01\x01\x01\xFF\xFF\xFF\xFF" "42", 9)) << "refused";
        QTest::newRow("broken UTF-8") << codesBody(QByteArray("\x01\x01\x01\x00\x00\x00\x02\xC3\x28", 9)) << "refused";
        QTest::newRow("a code without text") << codesBody(QByteArray("\x01\x07\x00\x00\x00\x00\x00", 7)) << "QR:<no text>";
    }
    void damagedCodesAreRefused()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        QCOMPARE(codesOutcome(body), outcome);
    }

    // A stream of messages: a length decides nothing until it is checked against the limit.
    void messagesAreTakenOffTheStreamWhole_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QString>("outcome"); // what was taken, then what is left
        QTest::newRow("three bytes") << QByteArray("\0\0\0", 3) << "incomplete, 3 left";
        QTest::newRow("a body still coming") << bigEndian32(4) + "abc" << "incomplete, 7 left";
        QTest::newRow("one whole") << bigEndian32(3) + "abc" << "abc, 0 left";
        QTest::newRow("two in a row") << bigEndian32(1) + "a" + bigEndian32(1) + "b" << "a, 5 left";
        QTest::newRow("length zero") << bigEndian32(0) + "abc" << "broken";
        QTest::newRow("one over the limit") << bigEndian32(17) + "abc" << "broken";
        QTest::newRow("length of 2^32 - 1") << bigEndian32(0xFFFFFFFF) + "abc" << "broken";
    }
    void messagesAreTakenOffTheStreamWhole()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QString, outcome);
        QByteArray body;
        const auto taken = CodeReaderMessages::takeMessage(stream, 16, body);
        const QString left = QStringLiteral(", %1 left").arg(stream.size());
        QCOMPARE(taken == CodeReaderMessages::Take::Broken       ? QStringLiteral("broken")
                 : taken == CodeReaderMessages::Take::Incomplete ? QStringLiteral("incomplete") + left
                                                                 : QString::fromLatin1(body) + left,
                 outcome);
    }
};

class CodeReaderProcessTests : public QObject
{
    Q_OBJECT

    static constexpr CodeReaderProcess::Timing kQuick{1000, 100, 800};

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!CodeReaderProcess::locate().isEmpty(),
                 "BREVAN_CODE_READER names no helper: ctest sets it to the brevan-codereader just built");
    }

    void codesAreReadThroughTheHelperOnTheMainThread()
    {
        CodeReaderProcess reader(builtHelper());
        bool onMainThread = false;
        std::optional<QString> read;
        reader.read(eanFrame(), kEveryType, [&](const QList<MachineReadableCode>& codes) {
            onMainThread = QThread::currentThread() == qApp->thread();
            read = describe(codes);
        });
        // Never from within read().
        QVERIFY(!read);
        QTRY_VERIFY_WITH_TIMEOUT(read, 20000);
        QCOMPARE(*read, QStringLiteral("EAN-13:5901234123457"));
        QVERIFY(onMainThread);
        QCOMPARE(readThrough(reader, qrFrame()), QStringLiteral("QR:WO-000057 Caff\u00e8"));
        // What is not asked for is not found.
        QCOMPARE(readThrough(reader, qrFrame(), {CodeType::EAN13}), QString());
    }

    // One frame in flight; of those that come meanwhile, the newest waits and the others give
    // no code.
    void theNewestFrameWaitsWhileOneIsRead()
    {
        CodeReaderProcess reader(builtHelper());
        QStringList read(3);
        int completed = 0;
        const QImage frames[] = {eanFrame(), eanFrame(), qrFrame()};
        QList<int> order;
        for (int i = 0; i < 3; ++i) {
            reader.read(frames[i], kEveryType, [&, i](const QList<MachineReadableCode>& codes) {
                read[i] = describe(codes);
                order.append(i);
                ++completed;
            });
        }
        QTRY_COMPARE_WITH_TIMEOUT(completed, 3, 20000);
        QCOMPARE(order, (QList<int>{1, 0, 2}));
        QCOMPARE(read, (QStringList{QStringLiteral("EAN-13:5901234123457"), QString(), QStringLiteral("QR:WO-000057 Caff\u00e8")}));
    }

    // The frame on which the code library crashes: the helper may die of it, the app does not,
    // the frame gives no code and a later frame is read.
    void aFrameThatCrashesTheCodeLibraryGivesNoCode()
    {
        const QImage crash = pdf417CrashFrame();
        QCOMPARE(crash.size(), QSize(248, 50));
        CodeReaderProcess reader(builtHelper(), kQuick);
        QCOMPARE(readThrough(reader, crash, {CodeType::PDF417}), QString());
        QCOMPARE(readThrough(reader, crash, kEveryType), QString());
        QCOMPARE(readUntilFound(reader, eanFrame()), QStringLiteral("EAN-13:5901234123457"));
    }

    // A helper that hangs is killed after the time-out; frames give no code during the
    // back-off, which doubles with each failure up to its limit and starts over once a frame
    // is read.
    void aHelperThatHangsOrDiesIsRestartedAfterABackOff()
    {
        StandInHelper helper;
        CodeReaderProcess reader(helper.path(), kQuick);
        helper.setMode("hang");
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(readThrough(reader, eanFrame()), QString());
        QVERIFY(clock.elapsed() >= kQuick.timeoutMs);
        QVERIFY(reader.isBackingOff());
        QCOMPARE(reader.backOffMs(), 100);

        helper.setMode("die");
        QList<int> backOffs;
        for (int failure = 0; failure < 4; ++failure) {
            QTRY_VERIFY_WITH_TIMEOUT(!reader.isBackingOff(), 10000);
            QCOMPARE(readThrough(reader, eanFrame()), QString());
            backOffs.append(reader.backOffMs());
        }
        QCOMPARE(backOffs, (QList<int>{200, 400, 800, 800}));
        // While backing off, a frame gives no code at once, and no helper is started.
        helper.setMode("real");
        QVERIFY(reader.isBackingOff());
        QCOMPARE(readThrough(reader, eanFrame()), QString());

        QCOMPARE(readUntilFound(reader, eanFrame()), QStringLiteral("EAN-13:5901234123457"));
        helper.setMode("die");
        QCOMPARE(readUntilFound(reader, qrFrame()), QStringLiteral("QR:WO-000057 Caff\u00e8"));
        // The helper that reads stays; killed now, it is restarted after the first back-off.
        for (QProcess* child : reader.findChildren<QProcess*>()) {
            if (child->state() != QProcess::NotRunning)
                child->kill();
        }
        QTRY_VERIFY_WITH_TIMEOUT(reader.isBackingOff(), 10000);
        QCOMPARE(reader.backOffMs(), 100);
    }

    // With no helper where it is looked for, codes are read in this process, as before.
    void aMissingHelperLeavesTheReadingInProcess()
    {
        QTemporaryDir folder;
        const QString missing = folder.filePath(QStringLiteral("brevan-codereader"));
        {
            ScopedEnvironment named("BREVAN_CODE_READER", missing.toUtf8());
            QString why;
            QCOMPARE(CodeReaderProcess::locate(&why), QString());
            QCOMPARE(why, missing + QStringLiteral(" is no executable file"));
        }
        {
            // Unset, it is looked for beside the app: here the test binary, which has none.
            ScopedEnvironment named("BREVAN_CODE_READER", QByteArray());
            QString why;
            QCOMPARE(CodeReaderProcess::locate(&why), QString());
            QVERIFY(why.startsWith(QCoreApplication::applicationDirPath()));
        }

        auto* camera = new FakeCamera;
        CaptureSession session{std::unique_ptr<CaptureDevice>(camera)};
        auto* output = new MetadataOutput(&session, nullptr);
        QSignalSpy detected{output, &MetadataOutput::metadataObjectsDetected};
        output->setMetadataObjectTypes(kEveryType);
        session.startRunning();
        camera->feed(eanFrame());
        QTRY_COMPARE_WITH_TIMEOUT(detected.size(), 1, 20000);
        QCOMPARE(describe(detected.first().first().value<QList<MachineReadableCode>>()),
                 QStringLiteral("EAN-13:5901234123457"));
    }
};

BREVAN_TEST(CodeReaderMessageTests)
BREVAN_TEST(CodeReaderProcessTests)
#include "CodeReaderTests.moc"
