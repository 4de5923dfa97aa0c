#pragma once
#include "platform/ViewController.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class Contact;
class DocumentView;
struct WriteOutcome;
class QPushButton;

// The document viewer: one document, shown by the MIME type its file name gives, printed through
// the print dialog and e-mailed to the customer through the back office. The document comes as
// Base64 bytes from the opener (`binaryData`), or is fetched by its identifier: from the
// data-report service when it has a layout or is no picture, from the documents view when it
// is a picture. RTF and Excel documents cannot be shown here: the viewer says so and offers
// e-mail only.
//
// Made by identifier ("Main", "documentDetailViewController"); the opener sets, by property:
//   contact         std::shared_ptr<Contact>, the customer (e-mail; pictures fetched by id)
//   documentId      QString, the back office's document id
//   documentTypeId  qint64, the document's type (0 invoice, 1 estimate, other documents)
//   binaryData      QString, the document's Base64 bytes (nothing is fetched then)
//   layoutId        qint64, set when the back office renders the document from a layout
//   viewTitle       QString, the file name ("Prescription.pdf"), also title and job name
class DocumentDetailViewController : public ViewController
{
    Q_OBJECT
    Q_PROPERTY(std::shared_ptr<Contact> contact MEMBER contact)
    Q_PROPERTY(QString documentId READ documentIdText WRITE setDocumentId)
    Q_PROPERTY(qint64 documentTypeId READ documentTypeIdValue WRITE setDocumentTypeId)
    Q_PROPERTY(QString binaryData READ binaryDataText WRITE setBinaryData)
    Q_PROPERTY(qint64 layoutId READ layoutIdValue WRITE setLayoutId)
    Q_PROPERTY(QString viewTitle READ viewTitleText WRITE setViewTitle)
public:
    explicit DocumentDetailViewController(QWidget* parent = nullptr);
    ~DocumentDetailViewController() override;

    // ---- Outlets ----------------------------------------------------------------------------
    QPointer<DocumentView> webView;
    QPointer<QPushButton> emailButton;
    QPointer<QPushButton> printButton;

    // ---- State ------------------------------------------------------------------------------
    std::shared_ptr<Contact> contact;
    std::optional<QString> documentId;
    std::optional<qint64> documentTypeId;
    std::optional<QString> binaryData;
    std::optional<qint64> layoutId;
    std::optional<QString> viewTitle;
    QString MINEType;

    // The MIME type of a file name's extension (compared with case); empty for any other.
    static QString mimeTypeOf(const QString& fileName);
    // "EMAIL_INV" for type 0, "EMAIL_PRV" for 1, "EMAIL_DOC" otherwise.
    static QString reportTypeOf(const std::optional<qint64>& documentType);

    void mimeTypeFromTitle();
    void loadDocument();
    void displayDocument();
    void printData();
    // `again`: the staff chose to send it again after a lost answer.
    void mailDocument(bool again = false);

    // ---- Actions ----------------------------------------------------------------------------
    void printButton_Click();
    void emailButton_Click();

    // Property access.
    QString documentIdText() const { return documentId.value_or(QString()); }
    void setDocumentId(const QString& id) { documentId = id; }
    qint64 documentTypeIdValue() const { return documentTypeId.value_or(-1); }
    void setDocumentTypeId(qint64 type) { documentTypeId = type; }
    QString binaryDataText() const { return binaryData.value_or(QString()); }
    void setBinaryData(const QString& data) { binaryData = data; }
    qint64 layoutIdValue() const { return layoutId.value_or(-1); }
    void setLayoutId(qint64 id) { layoutId = id; }
    QString viewTitleText() const { return viewTitle.value_or(QString()); }
    void setViewTitle(const QString& title) { viewTitle = title; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void buildView();
    void loadDataReport();
    // The document could not be had: the reply's own text when it has one.
    void showDocumentFailure(const QString& message = {});
    void showMailResult(const WriteOutcome& outcome);
    bool mailing_ = false;
};
