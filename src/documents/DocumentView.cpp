/*
 * Stacks one page widget per kind of content and shows one at a time. Each show method fills its
 * own widget, records the kind in kind_ and brings the page to the front; showPdf() and
 * showPicture() fall back to the empty page when the bytes cannot be read. The query methods look
 * at kind_ first, because a hidden page keeps its old content.
 */
#include "documents/DocumentView.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QPixmap>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTextBrowser>
#include <QUrl>
#include <QVariant>

namespace {
// HTML shown as it stands: pictures written into it (data: addresses) are shown, nothing is
// read from a file or the network.
class InlineOnlyBrowser : public QTextBrowser
{
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl& name) override
    {
        // Pictures embedded in the HTML go to the base class; any other address gets an empty
        // result, so the base class has no chance to look for a file.
        if (name.scheme() == QLatin1String("data"))
            return QTextBrowser::loadResource(type, name);
        return {};
    }
};
}

DocumentView::DocumentView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("documentView"));
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);

    empty_ = new QWidget(this);
    empty_->setAutoFillBackground(true);
    QPalette white = empty_->palette();
    white.setColor(QPalette::Window, Qt::white);
    empty_->setPalette(white);

    document_ = new QPdfDocument(this);
    pdf_ = new QPdfView(this);
    pdf_->setObjectName(QStringLiteral("pdfView"));
    pdf_->setPageMode(QPdfView::PageMode::MultiPage);
    pdf_->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    pdf_->setDocument(document_);

    pictureArea_ = new QScrollArea(this);
    pictureArea_->setAlignment(Qt::AlignCenter);
    pictureArea_->setBackgroundRole(QPalette::Base);
    // Made without a parent because setWidget() below hands it to the scroll area, which then owns
    // it.
    picture_ = new QLabel;
    picture_->setObjectName(QStringLiteral("pictureView"));
    pictureArea_->setWidget(picture_);
    // The label keeps the size showPicture() gives it, so a picture larger than the view scrolls
    // instead of being squeezed.
    pictureArea_->setWidgetResizable(false);

    html_ = new InlineOnlyBrowser(this);
    html_->setObjectName(QStringLiteral("htmlView"));
    // Nothing is fetched: no links followed, no base address to resolve against.
    html_->setOpenLinks(false);
    html_->setOpenExternalLinks(false);
    html_->setSearchPaths({});

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("documentMessage"));
    // Markup in a message appears as typed and is not interpreted.
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    message_->setMargin(40);
    message_->setStyleSheet(QStringLiteral("font-size: 18px; color: #3C3C43; background: white;"));

    for (QWidget* page : {empty_, static_cast<QWidget*>(pdf_), static_cast<QWidget*>(pictureArea_),
                          static_cast<QWidget*>(html_), static_cast<QWidget*>(message_)})
        stack_->addWidget(page);
    stack_->setCurrentWidget(empty_);
}

DocumentView::~DocumentView()
{
    // Detaches the document before QObject deletes both as children, so it does not matter which
    // of them goes first.
    pdf_->setDocument(nullptr);
}

bool DocumentView::showPdf(const QByteArray& bytes)
{
    // The document reads from the buffer for as long as it is open, so it is closed before the old
    // buffer is deleted. For the same reason the new buffer is a member and not a local.
    document_->close();
    delete buffer_;
    buffer_ = new QBuffer(this);
    buffer_->setData(bytes);
    buffer_->open(QIODevice::ReadOnly);
    document_->load(buffer_);
    // A buffer is random access, so loading is over when load() returns and the status can be
    // judged here.
    if (document_->status() != QPdfDocument::Status::Ready) {
        document_->close();
        clear();
        return false;
    }
    kind_ = Kind::Pdf;
    stack_->setCurrentWidget(pdf_);
    return true;
}

bool DocumentView::showPicture(const QByteArray& bytes)
{
    QImage image;
    // The format is recognised from the bytes themselves, whatever the file name said.
    if (!image.loadFromData(bytes)) {
        clear();
        return false;
    }
    picture_->setPixmap(QPixmap::fromImage(image));
    // Needed because the scroll area does not resize its widget.
    picture_->resize(image.size());
    kind_ = Kind::Picture;
    stack_->setCurrentWidget(pictureArea_);
    return true;
}

void DocumentView::showHtml(const QString& html)
{
    html_->setHtml(html);
    kind_ = Kind::Html;
    stack_->setCurrentWidget(html_);
}

void DocumentView::showMessage(const QString& text)
{
    message_->setText(text);
    kind_ = Kind::Message;
    stack_->setCurrentWidget(message_);
}

// Switches the page without emptying the other widgets; their old content is hidden and the query
// methods no longer report it.
void DocumentView::clear()
{
    kind_ = Kind::Empty;
    stack_->setCurrentWidget(empty_);
}

int DocumentView::pageCount() const
{
    // A PDF shown earlier may still be loaded behind another page, so its pages count only while
    // it is the kind shown.
    return kind_ == Kind::Pdf ? document_->pageCount() : 0;
}

QString DocumentView::shownHtml() const
{
    return kind_ == Kind::Html ? html_->toHtml() : QString();
}

QString DocumentView::shownMessage() const
{
    return kind_ == Kind::Message ? message_->text() : QString();
}
