#pragma once
#include "platform/ViewController.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>

class DocumentType;
class QLabel;
class QLineEdit;
class QPushButton;

// Attaches a photographed or stored picture of a document to a customer ("Main",
// "addDocumentViewController"): taken with the camera or picked from the pictures, named, given
// a document type, and saved as one JPEG (longer side at most 800) in Base64.
//
// Callers set `contactId` (also by property) before the push.
class AddDocumentViewController : public ViewController
{
    Q_OBJECT
    Q_PROPERTY(QString contactId READ contactIdText WRITE setContactId)
public:
    // The longest side of a picture sent, in points at scale 1.
    static constexpr int kLongestSide = 800;

    explicit AddDocumentViewController(QWidget* parent = nullptr);

    QPointer<QLabel> imageView;
    QPointer<QLineEdit> tfDocumentName;
    QPointer<QLineEdit> tfDocumentType;
    QPointer<QPushButton> saveButton;
    QPointer<QPushButton> cameraButton;
    QPointer<QPushButton> galleryButton;

    std::optional<QString> contactId;
    std::optional<qint64> documentTypeId;
    QList<std::shared_ptr<DocumentType>> documentTypes;
    // The picture that will be sent.
    QImage picture;

    QString contactIdText() const { return contactId.value_or(QString()); }
    void setContactId(const QString& id) { contactId = id; }

    void cameraButton_Click();
    void galleryButton_Click();
    void saveButton_Click();
    void backButtonPressed();
    void showDocumentTypePicker();
    void documentTypeChosen(const std::shared_ptr<DocumentType>& type);
    // Save is enabled with a name, a type and a picture.
    void checkForm();
    // A picture as it is sent: redrawn at scale 1 with its longer side 800 when it is longer.
    static QImage sizedForUpload(const QImage& image);
    // The name with ".jpg" added unless it ends in ".png", ".jpg" or ".jpeg" (letter case counts).
    static QString uploadName(const QString& name);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A document being stored: its write's key, and what the customer held of its name and
    // type before it first went (the ids), to tell it apart in a look-up.
    struct Upload
    {
        QString key;
        QString name;
        std::optional<qint64> typeId;
        std::optional<QStringList> before;
    };

    void pick(int source, bool allowsEditing);
    void leave();

    std::shared_ptr<Upload> upload_;
};
