#pragma once
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

class QBuffer;
class QLabel;
class QPdfDocument;
class QPdfView;
class QScrollArea;
class QStackedLayout;
class QTextBrowser;

// Where a document is shown, from bytes in memory: a PDF page by page, a picture, HTML (as
// plain rich text that loads nothing from outside), or a message in place of the document.
class DocumentView : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Empty, Pdf, Picture, Html, Message };

    explicit DocumentView(QWidget* parent = nullptr);
    ~DocumentView() override;

    // Each returns false, showing nothing, when the bytes are not a document of that kind.
    bool showPdf(const QByteArray& bytes);
    bool showPicture(const QByteArray& bytes);
    void showHtml(const QString& html);
    void showMessage(const QString& text);
    void clear();

    Kind kind() const { return kind_; }
    int pageCount() const;
    QString shownHtml() const;
    QString shownMessage() const;
    QTextBrowser* htmlView() const { return html_; }
    QPdfView* pdfView() const { return pdf_; }

private:
    Kind kind_ = Kind::Empty;
    QStackedLayout* stack_ = nullptr;
    QWidget* empty_ = nullptr;
    QPdfView* pdf_ = nullptr;
    QPdfDocument* document_ = nullptr;
    QBuffer* buffer_ = nullptr;
    QScrollArea* pictureArea_ = nullptr;
    QLabel* picture_ = nullptr;
    QTextBrowser* html_ = nullptr;
    QLabel* message_ = nullptr;
};
