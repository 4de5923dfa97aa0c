/*
 * Puts together the maker's details from localized text and bundle settings and shows them with
 * clickable contacts. aboutText joins the filled-in sections as plain text, withLinks turns that
 * into HTML with links, and styleLinks recolours the links in the finished document. This runs in
 * that order each time the screen is about to appear.
 */
#include "shell/AboutUsViewController.h"

#include "platform/BundleInfo.h"
#include "platform/Localization.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// A missing key, an empty value and one of blanks only all come back as an empty string, which the
// helpers below leave out.
QString setting(const char* key)
{
    return BundleInfo::value(QString::fromLatin1(key)).value_or(QString()).trimmed();
}

// "<localized caption>: <value>", or nothing without a value.
QString labelled(const char* captionKey, const QString& value)
{
    return value.isEmpty() ? QString() : localized(QString::fromLatin1(captionKey)) + QStringLiteral(": ") + value;
}

// Lines of `values` that are set, one per line.
QString lines(const QStringList& values)
{
    QStringList set;
    for (const QString& value : values) {
        if (!value.isEmpty())
            set << value;
    }
    return set.join(QChar('\n'));
}

// The text as HTML with its e-mail addresses, web addresses and telephone numbers made links.
QString withLinks(const QString& text)
{
    // At a given position the alternatives are tried from left to right: mail, web, then phone. A
    // web address cannot end in a full stop, comma, semicolon or colon, so punctuation after it
    // stays outside the link. A phone number needs at least eight characters from first to last
    // digit: 12345678 matches, 1234567 does not.
    static const QRegularExpression data(QStringLiteral(
        "(?<mail>[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\\.[A-Za-z0-9-]+)+)"
        "|(?<web>(?:https?://|www\\.)[^\\s<>\"]+[^\\s<>\".,;:])"
        "|(?<phone>\\+?\\d[\\d ./-]{6,}\\d)"));
    QString html;
    // End of the last match. The text between matches is escaped and copied from here, and the
    // rest after the loop.
    qsizetype at = 0;
    auto it = data.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        html += text.mid(at, match.capturedStart() - at).toHtmlEscaped();
        const QString found = match.captured();
        QString target;
        // The named group that is not empty tells which alternative matched. For a phone number
        // the separators are removed from the target only: "+12 345-678" is shown as written but
        // dials +12345678.
        if (!match.captured(QStringLiteral("mail")).isEmpty())
            target = QStringLiteral("mailto:") + found;
        else if (!match.captured(QStringLiteral("web")).isEmpty())
            target = found.startsWith(QStringLiteral("http")) ? found : QStringLiteral("https://") + found;
        else
            target = QStringLiteral("tel:") + QString(found).remove(QRegularExpression(QStringLiteral("[ ./-]")));
        // Both values go in with one arg call, so a percent sign followed by a digit in the first
        // is not taken for a place marker.
        html += QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), found.toHtmlEscaped());
        at = match.capturedEnd();
    }
    html += text.mid(at).toHtmlEscaped();
    // Done after the escaping, which would otherwise turn the break tags into visible text.
    html.replace(QChar('\n'), QStringLiteral("<br>"));
    return html;
}

// Links in black, underlined with a single light grey line.
void styleLinks(QTextDocument* document)
{
    // Ranges first: restyling splits and merges the fragments being walked.
    QList<QPair<int, int>> links;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            if (part.isValid() && part.charFormat().isAnchor())
                links.append({part.position(), part.position() + part.length()});
        }
    }
    QTextCharFormat format;
    format.setForeground(Qt::black);
    format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    format.setUnderlineColor(QColor(Qt::lightGray));
    for (const auto& [start, end] : links) {
        QTextCursor cursor(document);
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        // Merging changes only the properties set above, so the link target and the font of the
        // text are kept.
        cursor.mergeCharFormat(format);
    }
}

}

AboutUsViewController::AboutUsViewController(QWidget* parent) : ViewController(parent)
{
    setObjectName(QStringLiteral("aboutUsViewController"));
}

QString AboutUsViewController::aboutText()
{
    QStringList sections;
    sections << localized(QStringLiteral("CompanyInfo"));
    sections << lines({setting("MakerEmail"), setting("MakerSecondEmail")});
    sections << lines({labelled("Phone", setting("MakerTelephone")), labelled("Mobile", setting("MakerMobile")),
                       labelled("Fax", setting("MakerFax"))});
    sections << lines({setting("MakerPostalAddress"), labelled("Site", setting("MakerWebSite"))});
    // Sections with no values are empty strings; dropping them keeps exactly one blank line
    // between the remaining ones.
    sections.removeAll(QString());
    return sections.join(QStringLiteral("\n\n"));
}

void AboutUsViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("About us")));
    textView = new QTextBrowser(this);
    textView->setObjectName(QStringLiteral("textView"));
    textView->setReadOnly(true);
    textView->setOpenExternalLinks(true);
    textView->setTextInteractionFlags(Qt::TextBrowserInteraction);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 32, 40, 32);
    layout->addWidget(textView);
}

void AboutUsViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (!textView)
        return;
    textView->setHtml(withLinks(aboutText()));
    // Has to follow setHtml, which rebuilds the document and with it the default link formatting.
    styleLinks(textView->document());
}
