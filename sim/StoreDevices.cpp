/*
 * Ties three simulated printers to a scripted source of faults and, once a data folder is in use,
 * leaves a readable trace of what they handled. The constructor does the wiring: hooks ask the
 * fault script how a request should fail, and signals hand finished documents to the journal
 * methods. Those turn a document into lines of text, bring the running numbers up to date, save
 * them and then have the device's journal write a text file and a picture. Display texts take a
 * shorter path into one small rolling file. Amounts and quantities are whole hundredths
 * throughout, and text becomes a number or a number text just at the edges.
 */
#include "sim/StoreDevices.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QJsonDocument>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <cmath>

namespace sim {
namespace {
using Reply = FakeHttpServer::Reply;

constexpr int lineWidth = 42;   // characters on a line of the roll
constexpr int displayKept = 20; // lines the display's file keeps

QString rule()
{
    return QString(lineWidth, QLatin1Char('-'));
}

// A text on the left and an amount on the right of one line; the text is cut to make room.
QString columns(const QString& left, const QString& right)
{
    // One column is held back for the space between the two texts. With "12.50" on the right, room
    // is 42 - 5 - 1 = 36, so a text of 6 characters is followed by 31 spaces and the line comes to
    // 42. An amount too wide for the roll leaves no room: the left text goes, and the line is one
    // space and the amount.
    const qsizetype room = lineWidth - right.size() - 1;
    const QString text = left.left(std::max<qsizetype>(room, 0));
    return text + QString(std::max<qsizetype>(lineWidth - text.size() - right.size(), 1), QLatin1Char(' ')) + right;
}

// Hundredths from a decimal text with two places ("12.50"); 0 when it does not read.
qint64 hundredths(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Rounding matters because binary fractions fall short: 0.29 * 100 is slightly below 29, and
    // cutting it off would give 28. The bound of 1e12 keeps the product well inside qint64; "nan"
    // and "inf" also end as 0.
    return ok && std::isfinite(value) && std::abs(value) < 1e12 ? std::llround(value * 100) : 0;
}

QString money(qint64 cents)
{
    // The sign is split off first, because division would lose it for small amounts: -5 / 100 is
    // 0, yet -5 has to print as "-0.05".
    const qint64 whole = std::abs(cents);
    return QStringLiteral("%1%2.%3").arg(cents < 0 ? QStringLiteral("-") : QString()).arg(whole / 100).arg(whole % 100, 2, 10, QLatin1Char('0'));
}

QString documentNumber(qint64 zReportNumber, qint64 receiptNumber)
{
    // Four digits is a minimum width, not a limit: 1 and 42 give "0001-0042", and a number of five
    // digits is printed whole.
    return QStringLiteral("DOCUMENTO N. %1-%2").arg(zReportNumber, 4, 10, QLatin1Char('0')).arg(receiptNumber, 4, 10, QLatin1Char('0'));
}

QString printedAt()
{
    // Taken from the clock when the text is built, so the same document rendered later carries
    // another time.
    return QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy hh:mm"));
}

// The sale rows, discounts and payments of a receipt, with its total and change.
struct ReceiptLines
{
    QStringList lines;
    // In hundredths, like paid; negative adjustments bring it down.
    qint64 total = 0;
    qint64 paid = 0;
    bool totalShown = false;

    void row(const QString& description, qint64 quantity, qint64 unitPrice)
    {
        // Quantities are hundredths too, so 100 is a single piece and needs no line of its own. A
        // quantity of 200 at a price of 150 prints "  2.00 x 1.50" above the row.
        if (quantity != 100)
            lines << QStringLiteral("  %1 x %2").arg(money(quantity), money(unitPrice));
        const qint64 amount = FakeFiscalPrinter::rowAmount(quantity, unitPrice);
        lines << columns(description, money(amount));
        total += amount;
    }
    void adjustment(const QString& description, qint64 amount)
    {
        lines << columns(description.isEmpty() ? QStringLiteral("SCONTO") : description, money(amount));
        total += amount;
    }
    void payment(const QString& description, qint64 amount)
    {
        // The total goes above the first payment and is printed once, however many payments
        // follow. It shows the sum reached at that moment, so rows and adjustments have to be
        // added before any payment.
        if (!totalShown) {
            lines << rule() << columns(QStringLiteral("TOTALE COMPLESSIVO EUR"), money(total));
            totalShown = true;
        }
        lines << columns(description.isEmpty() ? QStringLiteral("PAGAMENTO") : description, money(amount));
        paid += amount;
    }
    void close()
    {
        // A receipt without payments still gets its total here. The flag is not set, so this is to
        // be called once, after the last row or payment.
        if (!totalShown)
            lines << rule() << columns(QStringLiteral("TOTALE COMPLESSIVO EUR"), money(total));
        // Change is due only above the total: 500 paid on 300 prints "RESTO" with 2.00, while an
        // exact payment prints nothing.
        if (paid > total)
            lines << columns(QStringLiteral("RESTO"), money(paid - total));
    }
};

QString fileName(const QString& kind, qint64 number)
{
    // Zero or less means there is no number to show, and the kind stands alone: "refund-42"
    // against "refund".
    return number > 0 ? QStringLiteral("%1-%2").arg(kind).arg(number) : kind;
}

// Turns a fault into a refusal with its error code. Whatever is not paper end becomes cover open,
// which holds because printFault() lets just those two kinds through.
std::optional<std::pair<FakeFiscalPrinter::Answer, QString>> fiscalAnswer(const std::optional<Fault>& fault)
{
    if (!fault)
        return std::nullopt;
    using Answer = FakeFiscalPrinter::Answer;
    if (fault->kind == Fault::Kind::PaperEnd)
        return std::pair{Answer::Refuse, QStringLiteral("EPTR_REC_EMPTY")};
    return std::pair{Answer::Refuse, QStringLiteral("EPTR_COVER_OPEN")};
}
}

// ---- DeviceJournal ----------------------------------------------------------------------------

bool DeviceJournal::open(const QString& folder)
{
    // The folder is remembered only once it exists, so a failed first call leaves isOpen() false
    // and the later writes are skipped.
    if (!QDir().mkpath(folder))
        return false;
    folder_ = folder;
    QFile file(QDir(folder).filePath(QStringLiteral("state.json")));
    // At most 64 KiB are read. A file that is absent, damaged or cut off by that limit gives an
    // empty object, and the numbers then start from their defaults.
    state_ = file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.read(64 * 1024)).object() : QJsonObject();
    return true;
}

// Replaces the whole state, not single keys. Callers begin with a copy from state() and change
// that, otherwise the "documents" count kept by write() would be lost.
void DeviceJournal::saveState(const QJsonObject& state)
{
    state_ = state;
    if (!isOpen())
        return;
    // QSaveFile puts the new content in place at commit(), so a failure part way leaves the
    // previous state.json as it was. The numbers in memory go on regardless.
    QSaveFile file(QDir(folder_).filePath(QStringLiteral("state.json")));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(state).toJson()) < 0 || !file.commit())
        qWarning("brevan-store: the numbers of %s could not be written", qPrintable(folder_));
}

QString DeviceJournal::write(const QString& name, const QStringList& lines)
{
    if (!isOpen())
        return {};
    // The running file number lives with the device's numbers, so that a restart goes on.
    const qint64 number = state_.value(QLatin1String("documents")).toInteger() + 1;
    state_.insert(QStringLiteral("documents"), number);
    // The number is saved before the document is written. If the document then fails, its number
    // is used up and leaves a gap, so the next document does not get the same one.
    saveState(state_);
    const QString base = QDir(folder_).filePath(QStringLiteral("%1-%2").arg(number, 4, 10, QLatin1Char('0')).arg(name));
    QSaveFile text(base + QStringLiteral(".txt"));
    if (!text.open(QIODevice::WriteOnly) || text.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n') < 0 || !text.commit()) {
        qWarning("brevan-store: %s could not be written", qPrintable(base));
        return {};
    }
    // The text file is what counts as written: without the picture there is a warning, but the
    // path is still returned.
    if (!picture(lines).save(base + QStringLiteral(".png"), "PNG"))
        qWarning("brevan-store: the picture of %s could not be written", qPrintable(base));
    return base + QStringLiteral(".txt");
}

// Works in two passes: the text is first broken to the width of the roll, then the font is fitted,
// and the number of broken lines sets the height. Qt's font classes need a QGuiApplication to be
// running.
QImage DeviceJournal::picture(const QStringList& printed)
{
    // A line longer than the roll goes on on the next one, as the printer carries it over.
    QStringList lines;
    for (const QString& line : printed) {
        // The test for from == 0 lets an empty line through once, so blank lines stay on the
        // picture. A line of 90 characters becomes 42, 42 and 6; one of exactly 42 stays whole.
        for (qsizetype from = 0; from == 0 || from < line.size(); from += lineWidth)
            lines << line.mid(from, lineWidth);
    }
    constexpr int width = 576;
    constexpr int margin = 24;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(20);
    // The widest line fits the roll.
    const QFontMetrics metrics(font);
    const int widest = metrics.horizontalAdvance(QString(lineWidth, QLatin1Char('M')));
    // The room is 576 - 48 = 528 pixels. Were 42 characters 546 wide at size 20, the new size
    // would be 20 * 528 / 546 = 19, rounded down so that the line does not run over. It does not
    // go below 8.
    if (widest > width - 2 * margin)
        font.setPixelSize(std::max(8, 20 * (width - 2 * margin) / widest));
    // Measured again because the size may have changed; the first metrics would give the wrong
    // line spacing and ascent.
    const QFontMetrics fitted(font);
    const int height = 2 * margin + fitted.lineSpacing() * int(std::max<qsizetype>(lines.size(), 1));
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // drawText() takes the baseline, not the top of the letters, so the first line is lowered by
    // the ascent to keep the margin clear.
    int y = margin + fitted.ascent();
    for (const QString& line : lines) {
        painter.drawText(margin, y, line);
        y += fitted.lineSpacing();
    }
    return image;
}

// ---- StoreDevices -----------------------------------------------------------------------------

StoreDevices::StoreDevices(FaultScript& faults, QObject* parent)
    : QObject(parent)
    , faults_(faults)
{
    for (FakeHttpServer* server : {&fiscal_.server(), &ecr_.server(), &receipt_.server()})
        server->setRecording(false);
    serveFaults(fiscal_.server(), Fault::fiscalPrinter);
    serveFaults(ecr_.server(), Fault::webEcr);
    serveFaults(receipt_.server(), Fault::receiptPrinter);

    // Asking this hook may spend a fault armed once, so it is not a mere query.
    fiscal_.injectedAnswer = [this] { return fiscalAnswer(printFault(Fault::fiscalPrinter)); };
    ecr_.injectedAnswer = [this](const QByteArray& path) -> std::optional<FakeWebEcr::Answer> {
        // Opening and closing the session still work; the printing itself fails.
        if (path != FakeWebEcr::batchPath && path != FakeWebEcr::commandPath)
            return std::nullopt;
        if (!printFault(Fault::webEcr))
            return std::nullopt;
        // Paper end and cover open look the same from this device; the kind is not passed on.
        return FakeWebEcr::Answer::OkWithError;
    };
    receipt_.injectedAnswer = [this]() -> std::optional<std::pair<FakeReceiptPrinter::Answer, QString>> {
        const auto fault = printFault(Fault::receiptPrinter);
        if (!fault)
            return std::nullopt;
        if (fault->kind == Fault::Kind::PaperEnd)
            return std::pair{FakeReceiptPrinter::Answer::Refuse, QStringLiteral("EPTR_REC_EMPTY")};
        return std::pair{FakeReceiptPrinter::Answer::CoverOpen, QString()};
    };

    connect(&fiscal_, &FakeFiscalPrinter::printed, this, &StoreDevices::journalFiscal);
    connect(&ecr_, &FakeWebEcr::accepted, this, &StoreDevices::journalWebEcr);
    connect(&receipt_, &FakeReceiptPrinter::printed, this, &StoreDevices::journalReceipt);
    // This signal brings the raw body, which has to be read into lines first; the fiscal printer's
    // signal below already delivers lines.
    connect(&receipt_, &FakeReceiptPrinter::displayed, this,
            [this](const QByteArray&, const QByteArray& body) { showOnDisplay(displayLines(body)); });
    connect(&fiscal_, &FakeFiscalPrinter::displayed, this, &StoreDevices::showOnDisplay);
}

bool StoreDevices::listen(const Ports& ports)
{
    bool ok = true;
    // A port of 0 leaves the server on the free port it already has. The call stands before "&&
    // ok" so that each chosen port is tried even after an earlier one failed.
    if (ports.fiscalPrinter != 0)
        ok = fiscal_.server().listenOn(ports.fiscalPrinter) && ok;
    if (ports.webEcr != 0)
        ok = ecr_.server().listenOn(ports.webEcr) && ok;
    if (ports.receiptPrinter != 0)
        ok = receipt_.server().listenOn(ports.receiptPrinter) && ok;
    return ok && fiscal_.server().isListening() && ecr_.server().isListening() && receipt_.server().isListening();
}

bool StoreDevices::useDataFolder(const QString& folder)
{
    const QDir printers(QDir(folder).filePath(QStringLiteral("printers")));
    // Stops at the first folder that cannot be made. Journals opened before it stay open, but
    // journalFolder_ is not set, so the display file is not written on their account.
    if (!fiscalJournal_.open(printers.filePath(QStringLiteral("fiscal-printer")))
        || !ecrJournal_.open(printers.filePath(QStringLiteral("web-ecr")))
        || !receiptJournal_.open(printers.filePath(QStringLiteral("receipt-printer")))
        || !printers.mkpath(QStringLiteral("display")))
        return false;
    journalFolder_ = printers.absolutePath();
    // A number that is missing, negative or not an integer is replaced by the fallback, so a
    // damaged state file does not stop the start.
    const auto number = [](const QJsonObject& state, const char* key, qint64 fallback) {
        const qint64 value = state.value(QLatin1String(key)).toInteger(-1);
        return value >= 0 ? value : fallback;
    };
    // Receipt numbers may be 0, meaning none printed yet, while the Z number is at least 1.
    fiscal_.setNumbers(number(fiscalJournal_.state(), "receiptNumber", 0),
                       std::max<qint64>(number(fiscalJournal_.state(), "zReportNumber", 1), 1));
    const QJsonObject counters = fiscalJournal_.state().value(QLatin1String("counters")).toObject();
    for (auto it = counters.begin(); it != counters.end(); ++it) {
        bool ok = false;
        const int group = it.key().toInt(&ok);
        // The keys are group numbers as text, as journalFiscal() writes them. Keys that are not
        // numbers, groups outside 0 to 4 and negative values are passed over one by one, and the
        // rest still count.
        if (ok && group >= 0 && group <= 4 && it.value().toInteger(-1) >= 0)
            fiscal_.setCounter(group, it.value().toInteger());
    }
    ecrReceiptNumber_ = number(ecrJournal_.state(), "receiptNumber", 0);
    ecrZReportNumber_ = std::max<qint64>(number(ecrJournal_.state(), "zReportNumber", 1), 1);
    return true;
}

void StoreDevices::serveFaults(FakeHttpServer& server, const QString& device)
{
    // An offline printer takes the connection and says nothing: its clients wait out their
    // time-out, as with a printer switched off on the store's network. It is back as such a
    // printer is once switched on: when the store's control clears the fault or, armed once,
    // after the first request it left unanswered (a till that finds a printer silent sends it
    // no print job, so a print job would never come to end it).
    server.onRequest(
        [this, device](const FakeHttpServer::Request&) {
            // Only looks: the fault must not be spent while deciding whether this request is
            // concerned.
            const auto fault = faults_.peekDevice(device);
            return fault && fault->kind == Fault::Kind::Offline;
        },
        [this, device](const FakeHttpServer::Request&) {
            faults_.takeDevice(device);
            return Reply::neverAnswer();
        });
}

std::optional<Fault> StoreDevices::printFault(const QString& device)
{
    // Looks before taking, so that an offline fault, which serveFaults() deals with, is left in
    // place here.
    const auto fault = faults_.peekDevice(device);
    if (!fault || (fault->kind != Fault::Kind::PaperEnd && fault->kind != Fault::Kind::CoverOpen))
        return std::nullopt;
    return faults_.takeDevice(device);
}

void StoreDevices::journalFiscal(const FakeFiscalPrinter::Document& document)
{
    using Kind = FakeFiscalPrinter::Document::Kind;
    QString name;
    switch (document.kind) {
    case Kind::FiscalReceipt: name = fileName(QStringLiteral("fiscal-receipt"), document.receiptNumber); break;
    case Kind::Refund: name = fileName(QStringLiteral("refund"), document.receiptNumber); break;
    case Kind::ZReport: name = fileName(QStringLiteral("z-report"), document.zReportNumber); break;
    case Kind::NonFiscal: name = QStringLiteral("slip"); break;
    case Kind::Command:
    // Commands and display lines leave before anything is saved, so they use no file number.
    case Kind::Display: return;
    }
    // A copy that still holds the "documents" count. It has to be saved before write() raises that
    // count; saved afterwards, it would put the old count back and the next document would reuse a
    // file number.
    QJsonObject state = fiscalJournal_.state();
    state.insert(QStringLiteral("receiptNumber"), fiscal_.receiptNumber());
    state.insert(QStringLiteral("zReportNumber"), fiscal_.zReportNumber());
    QJsonObject counters;
    const QMap<int, qint64> values = fiscal_.counters();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        counters.insert(QString::number(it.key()), it.value());
    state.insert(QStringLiteral("counters"), counters);
    fiscalJournal_.saveState(state);
    fiscalJournal_.write(name, fiscalText(document));
}

void StoreDevices::journalWebEcr(const FakeWebEcr::Document& document)
{
    bool receipt = false;
    bool zReport = false;
    bool slip = false;
    // One document can hold several commands, so the flags are gathered over all of them before a
    // kind is chosen. A sale or payment outranks a daily closing, and that outranks a slip.
    for (const FakeWebEcr::Command& command : document.commands) {
        receipt = receipt || command.keyword == QLatin1String("VEND") || command.keyword == QLatin1String("CHIUS");
        zReport = zReport || command.keyword == QLatin1String("AZZGIO");
        slip = slip || command.keyword == QLatin1String("NOFIS");
    }
    QString name = QStringLiteral("command");
    // Kept from before the closing raises the counter, as the text must show the number of the
    // report being printed.
    qint64 zReportNumber = ecrZReportNumber_;
    if (receipt) {
        name = fileName(QStringLiteral("fiscal-receipt"), ++ecrReceiptNumber_);
    } else if (zReport) {
        // With the counter at 3 the file is "z-report-3" and the text says 3, while 4 is saved.
        // Receipts start over, so the next one is numbered 0004-0001.
        name = fileName(QStringLiteral("z-report"), ecrZReportNumber_++);
        ecrReceiptNumber_ = 0;
    } else if (slip) {
        name = QStringLiteral("slip");
    }
    QJsonObject state = ecrJournal_.state();
    state.insert(QStringLiteral("receiptNumber"), ecrReceiptNumber_);
    state.insert(QStringLiteral("zReportNumber"), ecrZReportNumber_);
    ecrJournal_.saveState(state);
    // A receipt number of 0 tells webEcrText() to leave out the heading, the total and the
    // document number.
    ecrJournal_.write(name, webEcrText(document, receipt ? ecrReceiptNumber_ : 0, zReportNumber));
}

void StoreDevices::journalReceipt(const FakeReceiptPrinter::Document& document)
{
    // The document brings its own text, so there is nothing to lay out, and the file number is the
    // only number this journal keeps.
    receiptJournal_.write(QStringLiteral("receipt"), document.printedText().split(QLatin1Char('\n')));
}

void StoreDevices::showOnDisplay(const QStringList& lines)
{
    // Blank texts, such as those that clear a display, leave no entry, and without a data folder
    // there is nowhere to write.
    if (journalFolder_.isEmpty() || QString(lines.join(QString())).trimmed().isEmpty())
        return;
    const QString at = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
    for (const QString& line : lines)
        displayed_ << at + QStringLiteral("  ") + line;
    // The limit counts lines, not messages: with two lines each, the last ten messages remain. The
    // list lives in memory and is not read back, so after a restart the first message replaces the
    // old file.
    while (displayed_.size() > displayKept)
        displayed_.removeFirst();
    QSaveFile file(QDir(journalFolder_).filePath(QStringLiteral("display/display.txt")));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(displayed_.join(QLatin1Char('\n')).toUtf8() + '\n');
        file.commit();
    }
}

QStringList StoreDevices::fiscalText(const FakeFiscalPrinter::Document& document)
{
    using Kind = FakeFiscalPrinter::Document::Kind;
    ReceiptLines receipt;
    switch (document.kind) {
    case Kind::FiscalReceipt:
        receipt.lines << QStringLiteral("DOCUMENTO COMMERCIALE") << QStringLiteral("di vendita o prestazione") << rule();
        break;
    case Kind::Refund:
        receipt.lines << QStringLiteral("DOCUMENTO COMMERCIALE") << QStringLiteral("emesso per RESO MERCE") << rule();
        break;
    case Kind::ZReport:
        // A closing has a fixed text of its own and returns here; its elements are not looked at.
        return {QStringLiteral("CHIUSURA GIORNALIERA"), rule(), QStringLiteral("AZZERAMENTO N. %1").arg(document.zReportNumber),
                printedAt()};
    case Kind::NonFiscal:
    case Kind::Command:
    case Kind::Display:
        break;
    }
    // Elements are rendered in document order, which is also what puts the total line in front of
    // the first payment. Names not listed here add nothing.
    for (const FakeFiscalPrinter::Element& element : document.elements) {
        const QString& name = element.name;
        if (name == QLatin1String("printRecItem") || name == QLatin1String("printRecRefund")) {
            receipt.row(element.attribute("description"), FakeFiscalPrinter::hundredths(element.attribute("quantity")),
                        FakeFiscalPrinter::hundredths(element.attribute("unitPrice")));
        } else if (name == QLatin1String("printRecItemAdjustment") || name == QLatin1String("printRecSubtotalAdjustment")) {
            receipt.adjustment(element.attribute("description"), FakeFiscalPrinter::adjustment(element));
        } else if (name == QLatin1String("printRecTotal")) {
            receipt.payment(element.attribute("description"), FakeFiscalPrinter::hundredths(element.attribute("payment")));
        } else if (name == QLatin1String("printRecMessage")) {
            receipt.lines << element.attribute("message");
        } else if (name == QLatin1String("printNormal")) {
            receipt.lines << element.attribute("data");
        } else if (name == QLatin1String("printBarCode")) {
            receipt.lines << QStringLiteral("[barcode %1]").arg(element.attribute("code"));
        }
    }
    // Slips end with their last line; the total, time and document number belong to receipts and
    // refunds.
    if (document.kind == Kind::FiscalReceipt || document.kind == Kind::Refund) {
        receipt.close();
        receipt.lines << rule() << printedAt() << documentNumber(document.zReportNumber, document.receiptNumber);
    }
    return receipt.lines;
}

QStringList StoreDevices::webEcrText(const FakeWebEcr::Document& document, qint64 receiptNumber, qint64 zReportNumber)
{
    ReceiptLines receipt;
    if (receiptNumber > 0)
        receipt.lines << QStringLiteral("DOCUMENTO COMMERCIALE") << QStringLiteral("di vendita o prestazione") << rule();
    for (const FakeWebEcr::Command& command : document.commands) {
        const auto parameter = [&command](const char* name) { return command.parameter(QLatin1String(name)).value_or(QString()); };
        if (command.keyword == QLatin1String("VEND")) {
            // A missing quantity means one piece, hence 100. One that is present but does not read
            // counts as 0, and so differs from leaving it out: "2" gives 200.
            const qint64 quantity = command.parameter(QStringLiteral("QTY")) ? hundredths(parameter("QTY")) : 100;
            receipt.row(parameter("DES"), quantity, hundredths(parameter("PRE")));
        } else if (command.keyword == QLatin1String("SCONTO")) {
            // The discount arrives as a positive value and is turned negative, so "0.50" prints as
            // -0.50 and lowers the total.
            receipt.adjustment(QStringLiteral("SCONTO"), -hundredths(parameter("VAL")));
        } else if (command.keyword == QLatin1String("CHIUS")) {
            static const QHash<QString, QString> kinds = {{QStringLiteral("1"), QStringLiteral("CONTANTI")},
                                                          {QStringLiteral("3"), QStringLiteral("ASSEGNI")},
                                                          {QStringLiteral("4"), QStringLiteral("TICKET")},
                                                          {QStringLiteral("5"), QStringLiteral("PAGAMENTO ELETTRONICO")}};
            // A payment type not in the table gives an empty text, for which payment() prints
            // "PAGAMENTO".
            receipt.payment(kinds.value(parameter("T")), hundredths(parameter("IMP")));
        } else if (command.keyword == QLatin1String("AZZGIO")) {
            receipt.lines << QStringLiteral("CHIUSURA GIORNALIERA") << rule()
                          << QStringLiteral("AZZERAMENTO N. %1").arg(zReportNumber);
        } else if (const auto line = command.parameter(QStringLiteral("RIGA"))) {
            receipt.lines << (command.parameter(QStringLiteral("barcode")) ? QStringLiteral("[barcode %1]").arg(*line) : *line);
        }
    }
    if (receiptNumber > 0)
        receipt.close();
    receipt.lines << rule() << printedAt();
    if (receiptNumber > 0)
        receipt.lines << documentNumber(zReportNumber, receiptNumber);
    return receipt.lines;
}

// Accepts two formats, trying the fiscal one first. A body that reads as a fiscal document but is
// not a display one gives no lines, rather than being searched for text elements.
QStringList StoreDevices::displayLines(const QByteArray& body)
{
    // The fiscal printer's display: its data as two lines of 20.
    if (const auto document = FakeFiscalPrinter::parse(body, nullptr))
        return document->kind == FakeFiscalPrinter::Document::Kind::Display ? FakeFiscalPrinter::displayedLines(*document)
                                                                             : QStringList();
    // The receipt printer's display service: a line for each <text> element.
    QStringList lines;
    QXmlStreamReader reader(body.left(64 * 1024));
    while (!reader.atEnd()) {
        reader.readNext();
        // Child elements are included because the reader's default is to raise an error on them,
        // which would discard the entire text below. Each line is cut to the width of the roll.
        if (reader.isStartElement() && reader.name() == QLatin1String("text"))
            lines << reader.readElementText(QXmlStreamReader::IncludeChildElements).left(lineWidth);
    }
    // Lines found before an error are dropped as well, so a malformed body, or one cut off at 64
    // KiB, shows nothing instead of half a message.
    return reader.hasError() ? QStringList() : lines;
}

}
