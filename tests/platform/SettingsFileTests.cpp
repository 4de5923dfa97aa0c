// The settings file: what it holds comes back as written, a file Qt wrote reads the same, and a
// damaged or hostile file is read as text, never decoded into objects.
#include "TestRegistry.h"

#include "platform/SettingsFile.h"
#include "platform/UserDefaults.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>

namespace {
// Parses text through an in-memory device. A failed read adds the key "<unread>", so a test can
// tell a refused file from one that is merely empty.
QSettings::SettingsMap readSettingsText(const QByteArray& text)
{
    // QBuffer wants a pointer to an array it may change, hence the copy.
    QByteArray bytes = text;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QSettings::SettingsMap map;
    if (!settingsfile::read(buffer, map))
        map.insert(QStringLiteral("<unread>"), true);
    return map;
}
}

class SettingsFileTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void valuesComeBackAsWritten_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("plain") << "ST_STOREID" << QVariant(QStringLiteral("12"));
        // If the writer dropped this key, value() would give an invalid QVariant, which does not
        // equal an empty string, so the row does check that the key survives.
        QTest::newRow("empty") << "ST_EMPTY" << QVariant(QString());
        QTest::newRow("commas and quotes") << "ST_NAME" << QVariant(QStringLiteral("Ottica \"Sole\", Roma; =#"));
        QTest::newRow("blanks around") << "ST_PAD" << QVariant(QStringLiteral("  a b  "));
        QTest::newRow("at sign") << "ST_AT" << QVariant(QStringLiteral("@Variant(\\0\\0)"));
        // The literal is split so that the compiler ends the \x01 escape there instead of taking
        // "1F" as more hex digits. The value is a control character followed by the letters "1F",
        // which a hex escape in the file could run together in the same way.
        QTest::newRow("backslashes and controls")
            << "ST_CTRL" << QVariant(QStringLiteral("a\\b\n\t\r\x01" "1F end"));
        QTest::newRow("unicode") << "ST_TEXT" << QVariant(QStringLiteral("Niccol\u00f2 \u20ac 5"));
        QTest::newRow("key with blanks and slash") << "a group/key x" << QVariant(QStringLiteral("v"));
        // One element holds the separator itself and one starts with an at sign, so both need
        // protection within the list.
        QTest::newRow("list") << "ST_LIST" << QVariant(QStringList{"a", "b, c", "@d"});
        // A list of one must come back as a list; the plain string "only" would not compare equal.
        QTest::newRow("list of one") << "ST_ONE" << QVariant(QStringList{"only"});
    }
    void valuesComeBackAsWritten()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // In Qt's INI format the [General] section holds keys without a group, so a key or a group
        // really named General is easily confused with it. Both go along with every row.
        QSettings::SettingsMap written{{key, value}, {QStringLiteral("General"), QStringLiteral("top")},
                                       {QStringLiteral("General/inner"), QStringLiteral("grouped")}};
        QVERIFY(settingsfile::write(buffer, written));
        const QSettings::SettingsMap read = readSettingsText(bytes);
        QCOMPARE(read.value(key), value);
        QCOMPARE(read.value(QStringLiteral("General")), QVariant(QStringLiteral("top")));
        QCOMPARE(read.value(QStringLiteral("General/inner")), QVariant(QStringLiteral("grouped")));
        // Equal sizes show that no key was lost, merged with another or invented.
        QCOMPARE(read.size(), written.size());
    }

    // What Qt's own INI writer left (an older Brevan) reads the same.
    void aFileQtWroteReadsTheSame()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qt.ini"));
        {
            // The inner block destroys the QSettings object, which writes its file, before
            // UserDefaults opens the same path.
            QSettings qt(path, QSettings::IniFormat);
            qt.setValue(QStringLiteral("ST_STOREID"), 12);
            qt.setValue(QStringLiteral("ST_RATE"), 0.22);
            qt.setValue(QStringLiteral("ST_ENABLEPRINTER"), true);
            qt.setValue(QStringLiteral("ST_NAME"), QStringLiteral("Ottica \"Sole\", Roma"));
            // Qt doubles a leading at sign when it writes a string, so the file holds "@@home" and
            // the reader has to take one off.
            qt.setValue(QStringLiteral("ST_AT"), QStringLiteral("@home"));
            qt.setValue(QStringLiteral("ST_ACCENT"), QStringLiteral("Niccol\u00f2"));
        }
        // This changes what standard() works on, so the reference is taken afterwards.
        UserDefaults::useFile(path);
        const UserDefaults& settings = UserDefaults::standard();
        QCOMPARE(settings.integer(QStringLiteral("ST_STOREID")), std::optional<qint64>(12));
        QCOMPARE(settings.number(QStringLiteral("ST_RATE")), std::optional<double>(0.22));
        QVERIFY(settings.flag(QStringLiteral("ST_ENABLEPRINTER")));
        QCOMPARE(settings.string(QStringLiteral("ST_NAME")), std::optional<QString>(QStringLiteral("Ottica \"Sole\", Roma")));
        QCOMPARE(settings.string(QStringLiteral("ST_AT")), std::optional<QString>(QStringLiteral("@home")));
        QCOMPARE(settings.string(QStringLiteral("ST_ACCENT")), std::optional<QString>(QStringLiteral("Niccol\u00f2")));
    }

    // A serialized object claiming billions of elements, escaped or not, stays text; broken
    // lines hold nothing and do not stop the lines after them.
    void damagedFilesReadAsText()
    {
        // The doubled backslashes are C++ escapes: the file holds a backslash and a zero as two
        // characters. In ST_B the at sign itself is escaped as \x40, so the text looks like a
        // serialized object only after unescaping, and must not be decoded then either.
        const QSettings::SettingsMap map = readSettingsText(
            "[General]\n"
            "ST_A=@Variant(\\0\\0\\0\\x7f\\xff\\xff\\xff)\n"
            "ST_B=\\x40Variant(\\0\\0\\0\\x7f\\xff\\xff\\xff\\xff)\n"
            "no equals sign here\n"
            "[broken section\n"
            "ST_C=\"unterminated\n"
            "ST_D=last\\\n"
            "  continued\n"
            "=no key\n"
            "ST_E=@Invalid()\n");
        QCOMPARE(map.value(QStringLiteral("ST_A")).metaType().id(), QMetaType::QString);
        QVERIFY(map.value(QStringLiteral("ST_A")).toString().startsWith(QLatin1String("@Variant(")));
        QCOMPARE(map.value(QStringLiteral("ST_B")).metaType().id(), QMetaType::QString);
        // An open quote ends with its line and does not swallow ST_D below it.
        QCOMPARE(map.value(QStringLiteral("ST_C")), QVariant(QStringLiteral("unterminated")));
        // A backslash at the end of a line joins the next one, whose leading blanks are dropped:
        // "last" and "  continued" give "lastcontinued".
        QCOMPARE(map.value(QStringLiteral("ST_D")), QVariant(QStringLiteral("lastcontinued")));
        // value() gives an invalid QVariant for a missing key too, so contains() is what proves
        // that the @Invalid() entry was kept.
        QVERIFY(map.contains(QStringLiteral("ST_E")));
        QVERIFY(!map.value(QStringLiteral("ST_E")).isValid());
        // Only ST_A to ST_E count. The line without an equals sign, the unclosed section and the
        // line without a key add nothing, and the later keys get no group prefix from that
        // section.
        QCOMPARE(map.size(), 5);
        // Far larger than any settings file: not read.
        QVERIFY(readSettingsText(QByteArray(5 * 1024 * 1024, 'a')).contains(QStringLiteral("<unread>")));
    }

    // Read in pieces up to the limit, whether the device tells its size or not: a file longer
    // than a piece reads whole, one past the limit not at all.
    void readUpToTheLimit_data()
    {
        QTest::addColumn<qsizetype>("padding");
        QTest::addColumn<bool>("sequential");
        QTest::addColumn<bool>("reads");
        QTest::newRow("longer than a piece") << qsizetype(100 * 1024) << false << true;
        QTest::newRow("longer than a piece, size unknown") << qsizetype(100 * 1024) << true << true;
        // The text around the padding takes 17 bytes, so this row is 3 bytes short of 4 MiB and
        // the next one 17 bytes over it.
        QTest::newRow("at the limit, size unknown") << qsizetype(4 * 1024 * 1024 - 20) << true << true;
        QTest::newRow("past the limit, size unknown") << qsizetype(4 * 1024 * 1024) << true << false;
    }
    void readUpToTheLimit()
    {
        QFETCH(qsizetype, padding);
        QFETCH(bool, sequential);
        QFETCH(bool, reads);
        // A device that cannot tell its size, as a pipe: it hands its bytes over in the
        // amounts asked for.
        class Stream : public QIODevice
        {
        public:
            explicit Stream(const QByteArray& bytes)
                : bytes_(bytes)
            {
            }
            bool isSequential() const override { return true; }

        protected:
            // Copies the smaller of what is asked for and what is left, then moves on by that
            // amount. At the end it returns -1, since 0 from a sequential device means only that
            // no data is there yet.
            qint64 readData(char* out, qint64 maxSize) override
            {
                const qint64 count = std::min<qint64>(maxSize, bytes_.size() - at_);
                if (count <= 0)
                    return -1;
                std::memcpy(out, bytes_.constData() + at_, size_t(count));
                at_ += count;
                return count;
            }
            qint64 writeData(const char*, qint64) override { return -1; }

        private:
            QByteArray bytes_;
            qint64 at_ = 0;
        };
        // The semicolon makes the padding one long comment. The only key comes after it, so it is
        // found only when the text was read to its end.
        QByteArray bytes = "; " + QByteArray(padding, 'x') + "\nST_STOREID=12\n";
        // Checks the row itself: the size built here must agree with the result it expects.
        QCOMPARE(bytes.size() <= 4 * 1024 * 1024, reads);
        Stream stream(bytes);
        QBuffer buffer(&bytes);
        // Both devices are built but only the chosen one is opened. The cast gives the two
        // branches a common type.
        QIODevice& device = sequential ? static_cast<QIODevice&>(stream) : buffer;
        QVERIFY(device.open(QIODevice::ReadOnly));
        QSettings::SettingsMap map;
        QCOMPARE(settingsfile::read(device, map), reads);
        // A refused file must leave no key behind, and the lookup then gives an invalid QVariant.
        QCOMPARE(map.value(QStringLiteral("ST_STOREID")), reads ? QVariant(QStringLiteral("12")) : QVariant());
    }

    // The file the fuzzer found: Qt's reader tried to set aside gigabytes for it.
    void theFuzzedVariantFileStartsNothing()
    {
        const QByteArray found = QByteArray::fromHex(
            "5b47656e6572616c5d0a53545f53544f524549443d40496e76616c6964282940"
            "0a53545f4341534852454749535445523d222c32220a53545f4c414e414e4755"
            "4147453d4056617269616e74285c305c305c305c7847554147453d4056617269"
            "616e74285c305c305c305c78379da3cfa330290a");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("found.ini"));
        QFile copy(path);
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(found);
        // Closing flushes the bytes to disk before UserDefaults reads them by path.
        copy.close();
        UserDefaults::useFile(path);
        // A value that is no number has to give no integer at all, not zero.
        QVERIFY(!UserDefaults::standard().integer(QStringLiteral("ST_STOREID")).has_value());
        QVERIFY(UserDefaults::standard().string(QStringLiteral("ST_LANANGUAGE")).has_value());
    }
};

BREVAN_TEST(SettingsFileTests)
#include "SettingsFileTests.moc"
