/*
 * Hands a filled-in message to the desktop's mail client, as a mailto: link or as a MIME file that
 * the desktop opens. present() passes the composer's message to the current client, and
 * DesktopMailClient::send() tries the link first when it can carry the message, falling back to
 * the file. The helpers clean and encode header values, file names and bodies before they enter
 * either form. The outcome goes back to the delegate through a zero timer, after present() has
 * returned. Recipients, subject, body and attachments must be set before present(), which works
 * once per composer.
 */
#include "platform/MailComposer.h"

#include "platform/PrivateFiles.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QWidget>

namespace {

// The one slot shared by current() and setCurrent(). It starts out null, meaning the desktop
// client has yet to be made.
std::unique_ptr<MailClient>& installedClient()
{
    static std::unique_ptr<MailClient> client;
    return client;
}

// Header values never carry line breaks or other control characters: they would start new headers.
QString headerSafe(const QString& text)
{
    // Each control character becomes one space, so "Hi\r\nBcc: x" comes out as "Hi  Bcc: x" and
    // stays a single header line.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        out += (c.unicode() < 0x20 || c.unicode() == 0x7f) ? QChar(' ') : c;
    return out.trimmed();
}

// Printable ASCII only, 0x20 to 0x7e. Empty text passes, so an empty subject gives an empty value
// and not an encoded word.
bool isPlainAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// RFC 2047 encoded words of at most 75 characters, folded onto continuation lines.
QByteArray encodedWords(const QString& text)
{
    QByteArray out;
    QString chunk;
    const auto flush = [&] {
        if (chunk.isEmpty())
            return;
        // Readers drop the white space between neighbouring encoded words, so the fold adds no
        // space to the decoded text.
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toUtf8().toBase64() + "?=";
        chunk.clear();
    };
    for (int i = 0; i < text.size(); ++i) {
        QString next = text.at(i);
        // A surrogate pair stays in one chunk: split, neither half would be valid UTF-8, and each
        // encoded word has to decode on its own.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            next += text.at(++i);
        // 45 bytes make 60 base64 characters, and the 12 around them bring the word to 72. The
        // next full step, 48 bytes, would give 76 and break the limit of 75.
        if ((chunk + next).toUtf8().size() > 45)
            flush();
        chunk += next;
    }
    flush();
    return out;
}

QByteArray headerText(const QString& text)
{
    const QString safe = headerSafe(text);
    return isPlainAscii(safe) ? safe.toLatin1() : encodedWords(safe);
}

QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    // MIME allows 76 characters on an encoded line. 100 bytes become 136 characters, written as
    // lines of 76 and 60; empty data gives no line.
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        out += encoded.mid(at, 76) + "\r\n";
    return out;
}

QByteArray mimeTypeOf(const QString& type)
{
    // Only a bare type/subtype pair is let through. A value with parameters, such as "text/plain;
    // charset=x", or an empty one falls back to the general binary type.
    static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9!#$&^_.+-]+/[A-Za-z0-9!#$&^_.+-]+$"));
    return token.match(type).hasMatch() ? type.toLatin1() : QByteArray("application/octet-stream");
}

// A bare file name: no folders, no control characters, never empty.
QString bareFileName(const QString& name)
{
    QString out = headerSafe(name);
    // Separators of both kinds are replaced, so "a/b.pdf" becomes "a_b.pdf" on whichever system
    // the attachment is later saved.
    out.replace(QChar('/'), QChar('_')).replace(QChar('\\'), QChar('_'));
    if (out.isEmpty() || out == QStringLiteral(".") || out == QStringLiteral(".."))
        out = QStringLiteral("attachment");
    return out;
}

// `parameter`="name" for ASCII names, RFC 2231 `parameter`*=UTF-8''… otherwise.
QByteArray nameParameter(const char* parameter, const QString& name)
{
    if (isPlainAscii(name)) {
        QByteArray quoted = name.toLatin1();
        // Backslashes are doubled first; the other order would double the ones just added in front
        // of the quotes.
        quoted.replace("\\", "\\\\").replace("\"", "\\\"");
        return QByteArray(parameter) + "=\"" + quoted + "\"";
    }
    // Percent-encodes the UTF-8 bytes: "é.pdf" as a filename gives filename*=UTF-8''%C3%A9.pdf.
    return QByteArray(parameter) + "*=UTF-8''" + name.toUtf8().toPercentEncoding();
}

// Begins with the part's own headers and ends them with the blank line, so messageFile() can
// append it either to the message's headers or after a boundary line.
QByteArray bodyPart(const MailMessage& message)
{
    QByteArray part;
    part += QByteArray("Content-Type: ") + (message.isHtml ? "text/html" : "text/plain") + "; charset=utf-8\r\n";
    part += "Content-Transfer-Encoding: base64\r\n\r\n";
    QString body = message.body;
    // Existing CR LF pairs are reduced to LF first; otherwise their LF would be expanded again and
    // leave CR CR LF.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\n'), QStringLiteral("\r\n"));
    part += base64Lines(body.toUtf8());
    return part;
}

// Lists candidate paths without checking that they exist. mimeinfo.cache records what installed
// applications declare, so a client can be found there without having been chosen as the default.
QStringList mailClientConfigFiles()
{
    QStringList files;
    QStringList configDirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    for (const QString& dir : configDirs)
        files << dir + QStringLiteral("/mimeapps.list");
    const QStringList dataDirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString& dir : dataDirs) {
        files << dir + QStringLiteral("/applications/mimeapps.list")
              << dir + QStringLiteral("/applications/defaults.list")
              << dir + QStringLiteral("/applications/mimeinfo.cache");
    }
    return files;
}

}

MailClient& MailClient::current()
{
    auto& client = installedClient();
    if (!client)
        client = std::make_unique<DesktopMailClient>();
    return *client;
}

void MailClient::setCurrent(std::unique_ptr<MailClient> client)
{
    // Destroys the previous client, so a reference obtained from current() must not be held across
    // this call.
    installedClient() = std::move(client);
}

bool DesktopMailClient::canSendMail() const
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true;
#else
    // A configured handler for mailto: links, as the desktop's MIME associations list it.
    static const QRegularExpression handler(QStringLiteral("^x-scheme-handler/mailto=\\s*\\S"),
                                            QRegularExpression::MultilineOption);
    // Files that do not open are passed over, and the first match settles the answer, so the order
    // of the list does not affect the result.
    for (const QString& path : mailClientConfigFiles()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly | QIODevice::Text) && handler.match(QString::fromUtf8(file.readAll())).hasMatch())
            return true;
    }
    return false;
#endif
}

QByteArray DesktopMailClient::mailtoLink(const MailMessage& message)
{
    QByteArrayList recipients;
    for (const QString& recipient : message.recipients) {
        // Recipients that are blank after cleaning are dropped. Encoding spares "@" but turns a
        // comma inside a recipient into %2C, so it cannot be mistaken for the separator in the
        // link.
        const QString safe = headerSafe(recipient);
        if (!safe.isEmpty())
            recipients << safe.toUtf8().toPercentEncoding("@");
    }
    QString body = message.body;
    // Line breaks travel as %0D%0A in a mailto: body. They belong to the text, so the body does
    // not go through headerSafe().
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\n'), QStringLiteral("\r\n"));
    QByteArrayList fields;
    if (!message.subject.isEmpty())
        fields << "subject=" + headerSafe(message.subject).toUtf8().toPercentEncoding();
    if (!body.isEmpty())
        fields << "body=" + body.toUtf8().toPercentEncoding();
    QByteArray link = "mailto:" + recipients.join(',');
    if (!fields.isEmpty())
        link += '?' + fields.join('&');
    return link;
}

QByteArray DesktopMailClient::messageFile(const MailMessage& message, const QByteArray& boundary)
{
    QByteArray out;
    QStringList recipients;
    for (const QString& recipient : message.recipients) {
        const QString safe = headerSafe(recipient);
        if (!safe.isEmpty())
            recipients << safe;
    }
    out += "MIME-Version: 1.0\r\n";
    out += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    // Opens as a draft for the user to review and send.
    out += "X-Unsent: 1\r\n";
    if (!recipients.isEmpty())
        out += "To: " + recipients.join(QStringLiteral(", ")).toUtf8() + "\r\n";
    out += "Subject: " + headerText(message.subject) + "\r\n";
    // Without attachments the boundary goes unused, and the body's headers simply continue the
    // message's own.
    if (message.attachments.isEmpty())
        return out + bodyPart(message);

    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "This is a multi-part message in MIME format.\r\n";
    // A boundary counts only at the start of a line. bodyPart() and base64Lines() end what they
    // write with CR LF, or add nothing when the data is empty, so the next delimiter lands there.
    out += "--" + boundary + "\r\n" + bodyPart(message);
    for (const MailAttachmentData& attachment : message.attachments) {
        const QString name = bareFileName(attachment.fileName);
        out += "--" + boundary + "\r\n";
        out += "Content-Type: " + mimeTypeOf(attachment.mimeType) + "; " + nameParameter("name", name) + "\r\n";
        out += "Content-Transfer-Encoding: base64\r\n";
        out += "Content-Disposition: attachment; " + nameParameter("filename", name) + "\r\n\r\n";
        out += base64Lines(attachment.data);
    }
    // The two trailing dashes mark the end of the last part.
    out += "--" + boundary + "--\r\n";
    return out;
}

QString DesktopMailClient::writeMessageFile(const MailMessage& message, const QString& tempRoot, QString* error)
{
    const QString root = tempRoot.isEmpty() ? QDir::tempPath() : tempRoot;
    // A fresh folder of the user's alone (QTemporaryDir makes it 0700); it stays for the mail
    // client, which reads the file after we return.
    QTemporaryDir folder(root + QStringLiteral("/brevan-mail-XXXXXX"));
    if (!folder.isValid()) {
        if (error)
            *error = folder.errorString();
        return {};
    }
    // Turned off only once the folder exists; from here on, a failure has to remove the folder
    // explicitly, as the branch below does.
    folder.setAutoRemove(false);
    // Part contents are base64, which has no underscore, so this boundary cannot turn up inside
    // them. With the 32 digits of the UUID it is 41 characters long, within MIME's 70.
    const QByteArray boundary = "=_brevan_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    const QString path = folder.filePath(QStringLiteral("message.eml"));
    if (!privatefiles::save(path, messageFile(message, boundary), error)) {
        folder.remove();
        return {};
    }
    return path;
}

bool DesktopMailClient::send(const MailMessage& message, QString* error)
{
    // A link cannot hold attachments or HTML. If the link is invalid or the desktop refuses it,
    // control falls through to the message file.
    if (message.attachments.isEmpty() && !message.isHtml) {
        const QUrl link = QUrl::fromEncoded(mailtoLink(message), QUrl::StrictMode);
        if (link.isValid() && QDesktopServices::openUrl(link))
            return true;
    }
    // On failure the reason has already been put in `error`, so it is not overwritten here.
    const QString path = writeMessageFile(message, {}, error);
    if (path.isEmpty())
        return false;
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return true;
    if (error)
        *error = QStringLiteral("The mail client could not be opened.");
    return false;
}

MailComposer::MailComposer(QObject* parent) : QObject(parent) { }

bool MailComposer::canSendMail()
{
    return MailClient::current().canSendMail();
}

void MailComposer::setMessageBody(const QString& body, bool isHtml)
{
    message_.body = body;
    message_.isHtml = isHtml;
}

void MailComposer::addAttachmentData(const QByteArray& data, const QString& mimeType, const QString& fileName)
{
    message_.attachments.append({data, mimeType, fileName});
}

void MailComposer::present(QWidget* from)
{
    if (presented_)
        return;
    presented_ = true;
    // The new parent deletes the composer if it is destroyed first. With no widget given, the
    // parent from the constructor stays.
    if (from)
        setParent(from);
    // The delegate interface is not a QObject, but the object behind it may be one. Only then can
    // its deletion be noticed.
    delegateObject_ = dynamic_cast<QObject*>(delegate_);
    // Remembered now because a null delegateObject_ in the callback could otherwise mean either a
    // deleted delegate or one that was never a QObject.
    const bool weakDelegate = delegateObject_ != nullptr;
    QString error;
    const bool sent = MailClient::current().send(message_, &error);
    const auto result = sent ? MailComposeDelegate::Result::Sent : MailComposeDelegate::Result::Failed;
    // With `this` as context the call is dropped if the composer is destroyed first. Result and
    // error are captured by value, since present() has returned by then.
    QTimer::singleShot(0, this, [this, result, error, weakDelegate] {
        if (delegate_ && (!weakDelegate || delegateObject_))
            delegate_->mailComposeController(this, result, error);
        else
            dismiss();
    });
}

void MailComposer::dismiss()
{
    // Deferred deletion lets the delegate call this from inside its callback while the composer is
    // still on the call stack.
    deleteLater();
}
