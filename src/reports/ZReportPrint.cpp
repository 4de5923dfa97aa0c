#include "reports/ZReportPrint.h"

#include "backoffice/SettingsController.h"
#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "platform/PrivateFiles.h"
#include "ui/ScreenHelpers.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStandardPaths>

namespace {

const QString noteExtension = QStringLiteral(".json");
const QString owedState = QStringLiteral("owed");
const QString sentState = QStringLiteral("sent");

QSet<QUuid>& zReportCloses()
{
    static QSet<QUuid> closes;
    return closes;
}

QString& directoryOverride()
{
    static QString path;
    return path;
}

QString closeText(const QUuid& closeId)
{
    return closeId.toString(QUuid::WithoutBraces);
}

QString notePath(const QUuid& closeId)
{
    return QDir(zreport::directory()).filePath(closeText(closeId) + noteExtension);
}

// Notes the close's Z report as owed, or as sent; written whole and synced before it returns.
// False when it could not be.
bool writeNote(const QUuid& closeId, bool sent)
{
    const QJsonObject note{{QStringLiteral("closeId"), closeText(closeId)},
                           {QStringLiteral("state"), sent ? sentState : owedState}};
    QString error;
    if (privatefiles::save(notePath(closeId), QJsonDocument(note).toJson(QJsonDocument::Compact), &error))
        return true;
    qWarning().noquote() << "The Z report owed could not be noted:" << closeText(closeId) << error;
    return false;
}

void dropNote(const QUuid& closeId)
{
    if (QFile::remove(notePath(closeId)))
        privatefiles::syncFolder(zreport::directory());
}

void printed(const QUuid& closeId, PrintResult result, QPointer<QWidget> from);
void tellNotNoted(const QUuid& closeId, QPointer<QWidget> from);

QWidget* hostFor(const QPointer<QWidget>& from)
{
    return from ? from.data() : static_cast<QWidget*>(Util::topMostScreen());
}

// Sends the Z report to the current driver, noted as sent first; printing switched on without a
// driver fails at once, switched off owes nothing. One that cannot be noted is not sent (a
// crash while it prints would leave nothing to say whether it came out): the staff are told.
void send(const QUuid& closeId, QPointer<QWidget> from)
{
    SettingsController& settings = SettingsController::shared();
    if (const std::shared_ptr<IPrinter> printer = settings.printer()) {
        if (!writeNote(closeId, true)) {
            tellNotNoted(closeId, from);
            return;
        }
        printer->printZReport([closeId, from](PrintResult result) { printed(closeId, result, from); });
        return;
    }
    if (settings.flag(SettingsController::Keys::enablePrinter)) {
        printed(closeId, PrintResult::NotPrinted, from);
        return;
    }
    dropNote(closeId);
}

// Sent, and its answer never came: the staff say whether it came out; "No" prints it again.
void askWhetherItCameOut(const QUuid& closeId, QPointer<QWidget> from)
{
    QWidget* over = hostFor(from);
    if (!over)
        return;
    auto* alert = new AlertController(Util::kAppTitle, localized(QStringLiteral("ZReportCameOutQuestion")));
    alert->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default, [closeId] { dropNote(closeId); });
    alert->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default, [closeId, from] { send(closeId, from); });
    AlertController::show(alert, over);
}

// Not noted, so not sent: Retry notes it and sends it once the profile takes it again.
void tellNotNoted(const QUuid& closeId, QPointer<QWidget> from)
{
    QWidget* over = hostFor(from);
    if (!over)
        return;
    auto* alert = new AlertController(Util::kAppTitle, localized(QStringLiteral("ZReportNotNoted")));
    alert->addAction(localized(QStringLiteral("Retry")), AlertAction::Style::Default, [closeId, from] { send(closeId, from); });
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive);
    AlertController::show(alert, over);
}

void printed(const QUuid& closeId, PrintResult result, QPointer<QWidget> from)
{
    switch (result) {
    case PrintResult::Printed:
        dropNote(closeId);
        return;
    case PrintResult::NoReply:
        askWhetherItCameOut(closeId, from);
        return;
    case PrintResult::NotPrinted:
        break;
    }
    // Refused: nothing came out, it is owed until printed (Cancel leaves it for the next login).
    writeNote(closeId, false);
    QWidget* over = hostFor(from);
    if (!over)
        return;
    auto* alert = new AlertController(Util::kAppTitle, QStringLiteral("Error printing Z Report"));
    alert->addAction(localized(QStringLiteral("Retry")), AlertAction::Style::Default, [closeId, from] { send(closeId, from); });
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive);
    AlertController::show(alert, over);
}

}

QString zreport::directory()
{
    if (!directoryOverride().isEmpty())
        return directoryOverride();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("z-reports"));
}

void zreport::setDirectory(const QString& path)
{
    directoryOverride() = path;
}

QList<zreport::Owed> zreport::owed()
{
    QList<Owed> found;
    const QStringList names = QDir(directory()).entryList({QStringLiteral("*") + noteExtension}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        QFile file(QDir(directory()).filePath(name));
        if (file.size() > 4096 || !file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject note = QJsonDocument::fromJson(file.readAll()).object();
        const QUuid closeId = QUuid::fromString(note.value(QLatin1String("closeId")).toString());
        // Only a note of ours: its name is its close.
        if (closeId.isNull() || closeText(closeId) + noteExtension != name)
            continue;
        // A state that does not read may have been sent: the staff are asked.
        found.append({closeId, note.value(QLatin1String("state")).toString() != owedState});
    }
    return found;
}

bool zreport::printOnce(const QUuid& closeId, QWidget* from)
{
    if (closeId.isNull() || zReportCloses().contains(closeId))
        return false;
    zReportCloses().insert(closeId);
    writeNote(closeId, false);
    send(closeId, from);
    return true;
}

void zreport::settleOwed(QWidget* from)
{
    for (const Owed& note : owed()) {
        // In this run already: its own road settles it.
        if (zReportCloses().contains(note.closeId))
            continue;
        zReportCloses().insert(note.closeId);
        qInfo().noquote() << "A Z report owed since the last run:" << closeText(note.closeId)
                          << (note.sent ? "(sent, unanswered)" : "(never sent)");
        if (note.sent)
            askWhetherItCameOut(note.closeId, from);
        else
            send(note.closeId, from);
    }
}

void zreport::resetForTesting(bool keepNotes)
{
    zReportCloses().clear();
    if (keepNotes)
        return;
    for (const Owed& note : owed())
        dropNote(note.closeId);
}
