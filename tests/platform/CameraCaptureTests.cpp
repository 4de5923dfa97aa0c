// The camera capture: codes read from camera-sized frames of pictures that other generators
// drew, and from the library's own writer; a session's frames reaching its reader and preview
// only while it runs, one read at a time.
#include "CameraFrames.h"
#include "FakeCamera.h"
#include "GuiTestHelpers.h"
#include "TestRegistry.h"

#include "platform/CapturePreviewView.h"
#include "platform/CaptureSession.h"
#include "platform/CodeReaderProcess.h"
#include "platform/FrameConversion.h"
#include "platform/MachineCode.h"
#include "platform/MetadataOutput.h"

#include <QMutex>
#include <QPainter>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace testing_support;

using namespace camera_frames;

namespace {
// A 1280×720 camera frame of the picture `file` of the generators' set, the code scaled
// smoothly (as a lens blurs it) to `share` of the frame's width, then the whole frame turned
// by `degrees`, as a camera held sideways or upside down sees it.
QImage cameraFrameOf(const QString& file, double share, int degrees)
{
    const QImage code(QStringLiteral(CODE_PICTURES_DIR "/") + file);
    if (code.isNull())
        return {};
    const QImage scaled = code.convertToFormat(QImage::Format_RGB32)
                              .scaledToWidth(qRound(1280 * share), Qt::SmoothTransformation);
    return frameShowing(scaled, QSize(1280, 720)).transformed(QTransform().rotate(degrees));
}
}

class MachineCodeTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void eachTypeIsReadBackWithItsText_data()
    {
        QTest::addColumn<CodeType>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("read"); // the writer adds the check digit of EAN-8
        QTest::newRow("EAN-8") << CodeType::EAN8 << "9638507" << "EAN-8:96385074";
        QTest::newRow("EAN-13") << CodeType::EAN13 << "5901234123457" << "EAN-13:5901234123457";
        QTest::newRow("PDF417") << CodeType::PDF417 << "RSSMRA80A01H501U" << "PDF417:RSSMRA80A01H501U";
        QTest::newRow("Code 39") << CodeType::Code39 << "WO-2024-17" << "Code 39:WO-2024-17";
        QTest::newRow("Code 128") << CodeType::Code128 << "Rcpt 0042/7" << "Code 128:Rcpt 0042/7";
        QTest::newRow("UPC-E") << CodeType::UPCE << "01234565" << "UPC-E:01234565";
        QTest::newRow("Code 93") << CodeType::Code93 << "CARD93" << "Code 93:CARD93";
        QTest::newRow("QR, accented text") << CodeType::QR << "Caffè ✓" << "QR:Caffè ✓";
    }
    void eachTypeIsReadBackWithItsText()
    {
        QFETCH(CodeType, type);
        QFETCH(QString, text);
        QFETCH(QString, read);
        const QImage code = MachineCodes::draw(text, type, QSize(320, 160));
        QVERIFY(!code.isNull());
        QCOMPARE(describe(MachineCodes::read(frameShowing(code), kEveryType)), read);
    }

    // Pictures from other generators, at the sizes a code has in a camera's frame. A 1D code
    // that fills a third of the frame or more is seen on many scan lines; looking for more
    // than one code made the reader abort the process while merging those lines.
    void codesOfOtherGeneratorsAreReadAtEverySizeAndTurn_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<double>("share"); // of the frame's width
        QTest::addColumn<int>("degrees");
        QTest::addColumn<QString>("read");
        const QList<std::pair<const char*, const char*>> pictures{
            {"ean13.png", "EAN-13:5901234123457"}, {"ean8.png", "EAN-8:96385074"},
            {"upce.png", "UPC-E:01234565"},         {"code39.png", "Code 39:WO-17"},
            {"code93.png", "Code 93:CARD93"},       {"code128.png", "Code 128:Rcpt 0042/7"},
            {"pdf417.png", "PDF417:RSSMRA80A01H501U"},
            // UTF-8 text with no ECI to say so.
            {"qr-utf8.png", "QR:Caff\u00e8 \u2713"},
        };
        const QList<std::tuple<const char*, double, int>> views{
            {"a third", 1 / 3.0, 0}, {"two thirds", 2 / 3.0, 0}, {"half, turned 90°", 0.5, 90},
            {"half, upside down", 0.5, 180}};
        for (const auto& [file, read] : pictures) {
            for (const auto& [view, share, degrees] : views)
                QTest::addRow("%s, %s", file, view) << QString::fromLatin1(file) << share << degrees << QString::fromUtf8(read);
        }
    }
    void codesOfOtherGeneratorsAreReadAtEverySizeAndTurn()
    {
        QFETCH(QString, file);
        QFETCH(double, share);
        QFETCH(int, degrees);
        QFETCH(QString, read);
        const QImage frame = cameraFrameOf(file, share, degrees);
        QVERIFY(!frame.isNull());
        QCOMPARE(describe(MachineCodes::read(frame, kEveryType)), read);
    }

    void whatIsNotAskedForOrNotThereReadsAsNothing()
    {
        const QImage qr = frameShowing(MachineCodes::draw(QStringLiteral("x"), CodeType::QR, QSize(200, 200)));
        QCOMPARE(describe(MachineCodes::read(qr, {CodeType::EAN13, CodeType::Code128})), QString());
        QCOMPARE(describe(MachineCodes::read(qr, {})), QString());
        QCOMPARE(describe(MachineCodes::read(QImage(), kEveryType)), QString());
        QImage blank(320, 240, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QCOMPARE(describe(MachineCodes::read(blank, kEveryType)), QString());
        // Letters have no EAN code.
        QVERIFY(MachineCodes::draw(QStringLiteral("ABC"), CodeType::EAN13, QSize(200, 100)).isNull());
    }

    // A code fitted to a strip (labels, receipts) is drawn at the widest whole number of
    // pixels per module that keeps ten modules of quiet zone on each side inside the strip;
    // one that cannot have a pixel per module is not drawn at all.
    void fittedCodesKeepWholeModulesAndTheirQuietZones_data()
    {
        QTest::addColumn<CodeType>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("pixelsPerModule"); // 0: not drawn
        // "WO000057" is 101 modules in Code 128, 121 with its quiet zones.
        QTest::newRow("one pixel per module") << CodeType::Code128 << "WO000057" << 200 << 1;
        QTest::newRow("just room for one") << CodeType::Code128 << "WO000057" << 121 << 1;
        QTest::newRow("no room for the quiet zones") << CodeType::Code128 << "WO000057" << 120 << 0;
        QTest::newRow("two pixels per module") << CodeType::Code128 << "WO000057" << 242 << 2;
        QTest::newRow("EAN-13") << CodeType::EAN13 << "5901234123457" << 400 << 3;
        QTest::newRow("a two-dimensional code is not fitted") << CodeType::QR << "WO000057" << 400 << 0;
        QTest::newRow("letters have no EAN code") << CodeType::EAN13 << "ABC" << 400 << 0;
    }
    void fittedCodesKeepWholeModulesAndTheirQuietZones()
    {
        QFETCH(CodeType, type);
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, pixelsPerModule);
        const QImage code = MachineCodes::drawFitted(text, type, QSize(width, 30));
        QCOMPARE(code.isNull(), pixelsPerModule == 0);
        if (code.isNull())
            return;
        QCOMPARE(code.size(), QSize(width, 30));
        // Along a row: every bar and space a whole number of modules, the outer ones white.
        QList<int> runs;
        int first = -1;
        int last = -1;
        for (int x = 0, run = 0; x < width; ++x) {
            const bool dark = qGray(code.pixel(x, 15)) < 128;
            if (dark && first < 0)
                first = x;
            if (dark)
                last = x;
            ++run;
            if (x + 1 == width || (qGray(code.pixel(x + 1, 15)) < 128) != dark) {
                runs << run;
                run = 0;
            }
        }
        QVERIFY(first >= 10 * pixelsPerModule);
        QVERIFY(width - 1 - last >= 10 * pixelsPerModule);
        for (qsizetype i = 1; i + 1 < runs.size(); ++i)
            QCOMPARE(runs.at(i) % pixelsPerModule, 0);
        QVERIFY(std::any_of(runs.cbegin() + 1, runs.cend() - 1, [&](int run) { return run == pixelsPerModule; }));
        const QString read = describe(MachineCodes::read(code, kEveryType));
        QCOMPARE(read.section(':', 1), text);
    }

    void rawBytesReadAsACodeWithoutText()
    {
        QByteArray bytes;
        for (int i = 0; i < 32; ++i)
            bytes.append(char((i * 37 + 128) & 0xff));
        const QImage code = MachineCodes::drawBytes(bytes, QSize(200, 200));
        QCOMPARE(describe(MachineCodes::read(frameShowing(code), kEveryType)), QStringLiteral("QR:<no text>"));
    }
};

class CaptureSessionTests : public QObject
{
    Q_OBJECT

    QImage ean_ = frameShowing(MachineCodes::draw(QStringLiteral("5901234123457"), CodeType::EAN13, QSize(320, 160)));

    struct Rig
    {
        FakeCamera* camera = new FakeCamera;
        CaptureSession session{std::unique_ptr<CaptureDevice>(camera)};
        MetadataOutput* output = new MetadataOutput(&session);
        QSignalSpy detected{output, &MetadataOutput::metadataObjectsDetected};
    };

private Q_SLOTS:
    void initTestCase() { installUiTestSeams(); }

    void theDefaultDeviceComesFromTheInstalledFactory()
    {
        QString reason;
        QVERIFY(!CaptureDevice::defaultVideoDevice(&reason));
        QCOMPARE(reason, QStringLiteral("no video input device"));
        FakeCamera::install();
        const std::unique_ptr<CaptureDevice> device = CaptureDevice::defaultVideoDevice();
        QVERIFY(device);
        QCOMPARE(FakeCamera::made(), device.get());
        CaptureDevice::setFactory(CaptureDevice::noCamera());
    }

    void framesAreReadOnlyWhileTheSessionRuns()
    {
        Rig rig;
        rig.output->setMetadataObjectTypes(kEveryType);
        rig.camera->feed(ean_);
        QVERIFY(!rig.output->isReading());
        QVERIFY(rig.session.lastFrame().isNull());

        rig.session.startRunning();
        QVERIFY(rig.camera->active);
        rig.camera->feed(ean_);
        QTRY_COMPARE(rig.detected.size(), 1);
        const auto codes = rig.detected.first().first().value<QList<MachineReadableCode>>();
        QCOMPARE(describe(codes), QStringLiteral("EAN-13:5901234123457"));
        QCOMPARE(rig.session.lastFrame(), ean_);

        rig.session.stopRunning();
        QVERIFY(!rig.camera->active);
        rig.camera->feed(ean_);
        QTest::qWait(50);
        QCOMPARE(rig.detected.size(), 1);
    }

    void oneFrameIsReadAtATime()
    {
        Rig rig;
        rig.output->setMetadataObjectTypes(kEveryType);
        rig.session.startRunning();
        // The frames that come while one is being read are skipped, not queued.
        rig.camera->feed(ean_);
        QVERIFY(rig.output->isReading());
        rig.camera->feed(ean_);
        rig.camera->feed(ean_);
        QTRY_VERIFY(!rig.output->isReading());
        QTest::qWait(50);
        QCOMPARE(rig.detected.size(), 1);
    }

    void aReadFinishingAfterItsRunEndedReportsNothing()
    {
        Rig rig;
        rig.output->setMetadataObjectTypes(kEveryType);
        rig.session.startRunning();
        rig.camera->feed(ean_);
        // Paused and resumed before the read ends: that read belongs to the earlier run.
        rig.session.stopRunning();
        rig.session.startRunning();
        QTRY_VERIFY(!rig.output->isReading());
        QTest::qWait(50);
        QCOMPARE(rig.detected.size(), 0);
        rig.camera->feed(ean_);
        QTRY_COMPARE(rig.detected.size(), 1);
    }

    void thePreviewFillsItselfWithTheLatestFrame()
    {
        Rig rig;
        CapturePreviewView preview(&rig.session);
        preview.resize(300, 100);
        rig.session.startRunning();
        QImage wide(400, 100, QImage::Format_RGB32);
        wide.fill(Qt::red);
        rig.camera->feed(wide);
        QCOMPARE(preview.shownFrame(), wide);
        const QImage shown = preview.grab().toImage();
        // Aspect kept and cropped: no black bands on any side.
        QCOMPARE(QColor(shown.pixel(0, 0)), QColor(Qt::red));
        QCOMPARE(QColor(shown.pixel(shown.width() - 1, shown.height() - 1)), QColor(Qt::red));
    }

    // Last, for it leaves the app's code reader backing off: the frame on which the code
    // library crashes gives no code, the app goes on, and later frames are read.
    void aFrameThatCrashesTheCodeLibraryIsSkipped()
    {
        QVERIFY2(CodeReaderProcess::shared(), "ctest names the code reader process in BREVAN_CODE_READER");
        Rig rig;
        rig.output->setMetadataObjectTypes(kEveryType);
        rig.session.startRunning();
        rig.camera->feed(pdf417CrashFrame());
        QVERIFY(rig.output->isReading());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.output->isReading(), 20000);
        QCOMPARE(rig.detected.size(), 0);
        // Frames keep coming, as from a camera, until one is read.
        QTRY_VERIFY_WITH_TIMEOUT((rig.camera->feed(ean_), !rig.detected.isEmpty()), 20000);
        QCOMPARE(describe(rig.detected.first().first().value<QList<MachineReadableCode>>()),
                 QStringLiteral("EAN-13:5901234123457"));
    }
};

// A camera's frames become pictures away from the main thread, and only those that will be used.
class FrameConversionTests : public QObject
{
    Q_OBJECT

    // A frame of the camera's own kind, numbered by its start time.
    static QVideoFrame videoFrame(qint64 number, const QColor& colour = Qt::red)
    {
        QVideoFrame frame(QVideoFrameFormat(QSize(64, 48), QVideoFrameFormat::Format_BGRX8888));
        if (frame.map(QVideoFrame::WriteOnly)) {
            for (int y = 0; y < frame.height(); ++y) {
                auto* line = reinterpret_cast<quint32*>(frame.bits(0) + y * frame.bytesPerLine(0));
                std::fill(line, line + frame.width(), colour.rgb());
            }
            frame.unmap();
        }
        frame.setStartTime(number);
        return frame;
    }

private Q_SLOTS:
    void framesThatComeWhileOneIsConvertedAreSkippedButTheLast()
    {
        QMutex mutex;
        QList<qint64> converted;
        bool onMainThread = false;
        QSemaphore release;
        FrameConversion conversion([&](const QVideoFrame& frame) {
            release.acquire();
            QMutexLocker lock(&mutex);
            converted.append(frame.startTime());
            onMainThread = onMainThread || QThread::currentThread() == qApp->thread();
            QImage picture(1, 1, QImage::Format_RGB32);
            picture.setText(QStringLiteral("frame"), QString::number(frame.startTime()));
            return picture;
        });
        QSignalSpy pictures(&conversion, &FrameConversion::converted);
        for (qint64 number = 1; number <= 10; ++number)
            conversion.take(videoFrame(number));
        release.release(10);
        QTRY_COMPARE(pictures.size(), 2);
        QTest::qWait(20);
        QCOMPARE(pictures.size(), 2);
        QMutexLocker lock(&mutex);
        // The first, and the last of those that waited; the eight between were never converted.
        QCOMPARE(converted, (QList<qint64>{1, 10}));
        QVERIFY(!onMainThread);
        QCOMPARE(pictures.at(1).first().value<QImage>().text(QStringLiteral("frame")), QStringLiteral("10"));
    }

    void aClearedConversionHandsOutNothingOfEarlierFrames()
    {
        QSemaphore release;
        FrameConversion conversion([&](const QVideoFrame&) {
            release.acquire();
            return QImage(1, 1, QImage::Format_RGB32);
        });
        QSignalSpy pictures(&conversion, &FrameConversion::converted);
        conversion.take(videoFrame(1));
        conversion.take(videoFrame(2));
        conversion.clear();
        release.release(2);
        QTest::qWait(50);
        QCOMPARE(pictures.size(), 0);
        conversion.take(videoFrame(3));
        release.release(1);
        QTRY_COMPARE(pictures.size(), 1);
    }

    void theCamerasFramesBecomeTheirPictures()
    {
        FrameConversion conversion;
        QSignalSpy pictures(&conversion, &FrameConversion::converted);
        conversion.take(videoFrame(1, QColor(0, 128, 255)));
        QTRY_COMPARE(pictures.size(), 1);
        const QImage picture = pictures.first().first().value<QImage>();
        QCOMPARE(picture.size(), QSize(64, 48));
        QCOMPARE(QColor(picture.pixel(10, 10)), QColor(0, 128, 255));
    }
};

BREVAN_TEST(MachineCodeTests)
BREVAN_TEST(FrameConversionTests)
BREVAN_TEST(CaptureSessionTests)
#include "CameraCaptureTests.moc"
