/*
 * Collects a picture, a name and a document type and uploads them as an attachment of a customer.
 * The handlers that change one of the three call checkForm, which enables Save once all are there.
 * Saving encodes the picture and submits a write to WriteRoad with two steps: one sends the
 * attachment, the other looks among the customer's documents for one that was not there before.
 * upload_ keeps the key and the earlier document ids between presses of Save, so that a repeated
 * attempt can be recognised as the same upload.
 */
#include "customers/AddDocumentViewController.h"

#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/BarButtonItem.h"
#include "platform/ImagePicker.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Storyboard.h"
#include "records/DocumentRecords.h"
#include "records/Transforms.h"
#include "ui/PopupSelectorViewController.h"
#include "ui/ScreenHelpers.h"
#include "ui/SendOnce.h"

#include <QBuffer>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The value is on Qt's JPEG scale, where 0 gives the smallest file and 100 the best picture.
constexpr int kDocumentJpegQuality = 80;
// The last rule finds the picture area by object name, so it stops applying if viewDidLoad names
// that label differently.
const QString kDocumentStyle = QStringLiteral(
    "QLineEdit { min-height: 44px; font-size: 17px; border: 1px solid #C8C7CC; border-radius: 6px; padding: 0 10px; }"
    "QPushButton { min-height: 44px; font-size: 17px; padding: 0 18px; color: #007AFF; border: 1px solid #007AFF;"
    " border-radius: 8px; background: white; }"
    "QPushButton:disabled { color: #B0B0B5; border-color: #C8C7CC; }"
    "QLabel#imageView { background-color: #F2F2F7; border: 1px solid #C8C7CC; }");
}

AddDocumentViewController::AddDocumentViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("addDocumentViewController"));
}

void AddDocumentViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("Add document")));
    setStyleSheet(kDocumentStyle);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(14);
    imageView = new QLabel(this);
    imageView->setObjectName(QStringLiteral("imageView"));
    imageView->setAlignment(Qt::AlignCenter);
    imageView->setMinimumHeight(360);
    imageView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(imageView, 1);
    auto* sources = new QHBoxLayout;
    cameraButton = new QPushButton(localized(QStringLiteral("Camera")), this);
    cameraButton->setObjectName(QStringLiteral("cameraButton"));
    galleryButton = new QPushButton(localized(QStringLiteral("Gallery")), this);
    galleryButton->setObjectName(QStringLiteral("galleryButton"));
    sources->addWidget(cameraButton);
    sources->addWidget(galleryButton);
    sources->addStretch(1);
    column->addLayout(sources);
    tfDocumentName = new QLineEdit(this);
    tfDocumentName->setObjectName(QStringLiteral("tfDocumentName"));
    tfDocumentName->setPlaceholderText(localized(QStringLiteral("Document name")));
    tfDocumentType = new QLineEdit(this);
    tfDocumentType->setObjectName(QStringLiteral("tfDocumentType"));
    tfDocumentType->setPlaceholderText(localized(QStringLiteral("Document type")));
    // Never typed into: a tap opens the type picker.
    tfDocumentType->setReadOnly(true);
    tfDocumentType->setFocusPolicy(Qt::NoFocus);
    // A QLineEdit has no clicked signal, so the tap is caught in eventFilter.
    tfDocumentType->installEventFilter(this);
    saveButton = new QPushButton(localized(QStringLiteral("Save")), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    auto* fields = new QHBoxLayout;
    fields->addWidget(tfDocumentName, 1);
    fields->addWidget(tfDocumentType, 1);
    fields->addWidget(saveButton);
    column->addLayout(fields);

    connect(cameraButton, &QPushButton::clicked, this, &AddDocumentViewController::cameraButton_Click);
    connect(galleryButton, &QPushButton::clicked, this, &AddDocumentViewController::galleryButton_Click);
    connect(saveButton, &QPushButton::clicked, this, &AddDocumentViewController::saveButton_Click);
    connect(tfDocumentName, &QLineEdit::textChanged, this, &AddDocumentViewController::checkForm);
    connect(tfDocumentName, &QLineEdit::editingFinished, this, &AddDocumentViewController::checkForm);
    // Return only ends the typing; it does not save.
    connect(tfDocumentName, &QLineEdit::returnPressed, tfDocumentName, [this] { tfDocumentName->clearFocus(); });

    StateController& state = StateController::shared();
    // A type list already held by StateController is used as it is, and a request goes out only
    // when there is none.
    if (state._documentTypes) {
        documentTypes = *state._documentTypes;
    } else {
        QPointer<AddDocumentViewController> self(this);
        // The callback reports just success or failure; the types themselves are read from the
        // shared state, which is why both are tested.
        state.loadAttachmentTypes([self](bool loaded) {
            if (!self)
                return;
            if (loaded && StateController::shared()._documentTypes) {
                self->documentTypes = *StateController::shared()._documentTypes;
                return;
            }
            auto* alert = new AlertController(Util::kAppTitle, localized(QStringLiteral("An error has occured.\nPlease try again!")));
            // Without types the form cannot be completed, so confirming the alert leaves the
            // screen.
            alert->addAction(Util::kOkTitle, AlertAction::Style::Default, [self] {
                if (self)
                    self->leave();
            });
            self->present(alert, true);
        });
    }

    auto* cancel = new BarButtonItem(localized(QStringLiteral("Cancel")), [this] { backButtonPressed(); }, this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setStyle(BarButtonItem::Style::Done);
    navigationItem()->setLeftBarButtonItem(cancel);
    // With the standard back button hidden, the way out in the bar is the Cancel item, which runs
    // backButtonPressed and can ask before the input is lost.
    navigationItem()->setHidesBackButton(true);
}

void AddDocumentViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The form starts empty, so this first check turns Save off before the user can press it.
    checkForm();
}

void AddDocumentViewController::mousePressEvent(QMouseEvent* event)
{
    // A press on the background ends typing in whichever child has the focus; the event then goes
    // on to the base class.
    if (QWidget* focused = focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    ViewController::mousePressEvent(event);
}

bool AddDocumentViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The picker opens on release rather than on press. Returning true keeps the event from the
    // line edit, and the focus is cleared first so that typing in the name field has ended.
    if (watched == tfDocumentType && event->type() == QEvent::MouseButtonRelease) {
        if (QWidget* focused = focusWidget(); focused && isAncestorOf(focused))
            focused->clearFocus();
        showDocumentTypePicker();
        return true;
    }
    return ViewController::eventFilter(watched, event);
}

void AddDocumentViewController::checkForm()
{
    // The visible text stands for the chosen type, so a type without a description leaves Save
    // off. backButtonPressed also relies on this state to decide whether to ask.
    if (saveButton)
        saveButton->setEnabled(!tfDocumentName->text().isEmpty() && !tfDocumentType->text().isEmpty() && !picture.isNull());
}

// ---- The picture -------------------------------------------------------------------------------

QImage AddDocumentViewController::sizedForUpload(const QImage& image)
{
    // The size is measured in points, pixels divided by the pixel ratio: 4000 by 3000 pixels at
    // ratio 2 count as 2000 by 1500. A ratio of zero or less is taken as 1, which avoids dividing
    // by it.
    const double scale = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    const QSizeF points = QSizeF(image.size()) / scale;
    const double longer = std::max(points.width(), points.height());
    // A picture within the limit is returned as it came, so small ones are neither enlarged nor
    // redrawn.
    if (longer <= kLongestSide)
        return image;
    // One factor for both sides keeps the proportions: a picture twice as long as the limit gets
    // 0.5, and each side is halved. The computed points become the pixel size of the new image.
    const double factor = kLongestSide / longer;
    const QSize size(qRound(points.width() * factor), qRound(points.height() * factor));
    QImage drawn(size, QImage::Format_RGB32);
    // The new image has no alpha channel and starts with undefined pixels. The white fill gives
    // transparent parts of the source a defined background.
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), image);
    return drawn;
}

QString AddDocumentViewController::uploadName(const QString& name)
{
    // The comparison respects case: "scan.png" stays, "scan" becomes "scan.jpg" and "scan.PNG"
    // becomes "scan.PNG.jpg". A name that has been through here once is not changed again, so a
    // second Save compares equal to the first.
    for (const char* ending : {".png", ".jpg", ".jpeg"}) {
        if (name.endsWith(QLatin1String(ending), Qt::CaseSensitive))
            return name;
    }
    return name + QStringLiteral(".jpg");
}

void AddDocumentViewController::pick(int source, bool allowsEditing)
{
    const auto type = static_cast<ImagePicker::SourceType>(source);
    // A source the device does not offer is passed over silently, and the form stays as it is.
    if (!ImagePicker::isSourceTypeAvailable(type))
        return;
    QPointer<AddDocumentViewController> self(this);
    ImagePicker::present(this, type, allowsEditing, [self](std::optional<QImage> taken) {
        if (!self)
            return;
        // Cancelled: the earlier picture stays.
        if (taken && !taken->isNull()) {
            // The reduced picture is the one kept and later uploaded. The preview is a separate
            // copy, scaled to the size the label has now.
            self->picture = sizedForUpload(*taken);
            self->imageView->setPixmap(QPixmap::fromImage(self->picture).scaled(
                self->imageView->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
        self->checkForm();
    });
}

void AddDocumentViewController::cameraButton_Click()
{
    pick(int(ImagePicker::SourceType::Camera), false);
}

void AddDocumentViewController::galleryButton_Click()
{
    // Unlike the camera, the gallery is opened with editing allowed.
    pick(int(ImagePicker::SourceType::PhotoLibrary), true);
}

// ---- The type ---------------------------------------------------------------------------------------

void AddDocumentViewController::showDocumentTypePicker()
{
    auto* picker = Storyboard::instantiate<PopupSelectorViewController>(
        storyboardName().isEmpty() ? QStringLiteral("Main") : storyboardName(), QStringLiteral("popupSelectorViewController"));
    if (!picker)
        return;
    picker->shouldBeSearchBarHidden = true;
    // The types are copied into a list of the general nameable type, which is what the picker
    // works with.
    NameableList rows;
    for (const auto& type : std::as_const(documentTypes))
        rows.append(type);
    picker->dataSource = rows;
    picker->dataSourceType = QStringLiteral("DocumentType");
    picker->setTitle(QStringLiteral("Document type"));
    QPointer<AddDocumentViewController> self(this);
    // The alternative is tested before std::get, which would throw on another one. If the record
    // turns out not to be a document type, the cast gives null and documentTypeChosen ignores it.
    picker->itemSelectedCallback = [self](const PickerObject& chosen, const std::optional<PickerObject>&) {
        if (!self || !std::holds_alternative<std::shared_ptr<INameable>>(chosen))
            return;
        self->documentTypeChosen(std::dynamic_pointer_cast<DocumentType>(std::get<std::shared_ptr<INameable>>(chosen)));
    };
    auto* navigation = new NavigationController(picker);
    navigation->setModalPresentationStyle(ModalPresentationStyle::Popover);
    navigation->setPreferredContentSize(QSize(tfDocumentType->width(), 300));
    // The popover is as wide as the field and points at a single pixel in the middle of its lower
    // edge: for a field of 300 by 44 that is (150, 44).
    navigation->setPopoverSource(tfDocumentType, QRect(tfDocumentType->width() / 2, tfDocumentType->height(), 1, 1));
    present(navigation, true);
}

void AddDocumentViewController::documentTypeChosen(const std::shared_ptr<DocumentType>& type)
{
    // A null type keeps the earlier choice, so the text and the id stay in step.
    if (!type)
        return;
    tfDocumentType->setText(type->description.value_or(QString()));
    documentTypeId = type->attachmentTypeId;
    checkForm();
}

// ---- Saving and leaving ------------------------------------------------------------------------------

void AddDocumentViewController::saveButton_Click()
{
    // The button state already requires a picture; this repeats the test for calls that do not
    // come from the button.
    if (picture.isNull())
        return;
    const QString name = uploadName(tfDocumentName->text());
    // The completed name goes back into the field, so the user sees the name being stored.
    tfDocumentName->setText(name);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    // The buffer writes straight into jpeg and has to be open before the image can be saved to it.
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", kDocumentJpegQuality);
    auto attachment = std::make_shared<Attachment>();
    attachment->Name = name;
    attachment->TableName = QStringLiteral("Contacts");
    attachment->TableKey = contactId;
    attachment->AttachmentTypeId = documentTypeId;
    attachment->BinaryData = base64Lines(jpeg);
    // The document keeps its record until it is stored: a Save after a failure is the same
    // upload, looked up before it goes again.
    if (!upload_ || upload_->name != name || upload_->typeId != documentTypeId) {
        upload_ = std::make_shared<Upload>();
        // The key contains a new random id, so two documents of one customer never share a key. It
        // changes only when the name or the type does, and otherwise stays the same across
        // attempts.
        upload_->key = WriteRoad::key(QStringLiteral("Attachment"), QUuid::createUuid());
        upload_->name = name;
        upload_->typeId = documentTypeId;
    }
    // The steps below hold their own reference to the record, so a later Save that replaces
    // upload_ does not change what this write works with.
    const std::shared_ptr<Upload> upload = upload_;
    const QString customer = contactId.value_or(QString());
    // The customer's documents of that name and type (their ids).
    const auto sameDocuments = [upload](const QList<std::shared_ptr<Document>>& documents) {
        // The ids are put in upper case because they are compared as text later; the same id
        // returned in another case would otherwise look like a new document.
        QStringList ids;
        for (const auto& document : documents) {
            if (document && document->name == upload->name && document->documentType == upload->typeId)
                ids << document->documentId.value_or(QString()).toUpper();
        }
        return ids;
    };
    WriteRoad::Write write;
    write.key = upload->key;
    write.mode = WriteRoad::Mode::Create;
    write.screen = this;
    write.failureNotice = localized(QStringLiteral("AttachmentNotSavedNotice")).arg(name);
    write.send = [upload, attachment, customer, sameDocuments](const WriteRoad::Attempt&, WriteRoad::Completion sent) {
        // The list of earlier ids is taken once per upload and then kept. Taking it again on a
        // repeat would include a document stored by an attempt whose answer was lost, and the
        // look-up could no longer tell it was new.
        if (upload->before) {
            StateController::shared().saveAttachments(attachment, std::move(sent));
            return;
        }
        // What the customer held of it before it first goes: a look-up finds the new one.
        StateController::shared().loadContactDocuments(
            customer, [upload, attachment, sameDocuments, sent = std::move(sent)](std::optional<QList<std::shared_ptr<Document>>> documents) {
                // Without the earlier ids a look-up could not recognise the new document, so
                // nothing is posted and the write is reported as unsent.
                if (!documents) {
                    sent(WriteOutcome::unsent({localized(QStringLiteral("DocumentsNotRead"))}));
                    return;
                }
                // The ids have to be recorded before the attachment goes out, since afterwards the
                // list might already contain it.
                upload->before = sameDocuments(*documents);
                StateController::shared().saveAttachments(attachment, sent);
            });
    };
    write.lookUp = [upload, customer, sameDocuments](const QList<QDate>&, std::function<void(WriteRoad::Found)> found) {
        StateController::shared().loadContactDocuments(
            customer, [upload, sameDocuments, found](std::optional<QList<std::shared_ptr<Document>>> documents) {
                WriteRoad::Found answer;
                // If the documents cannot be read, or no earlier ids were recorded, the answer
                // keeps its default state and claims neither success nor absence.
                if (documents && upload->before) {
                    answer.state = WriteRoad::Found::State::Absent;
                    // An id missing from the earlier list is taken as this upload: with A before
                    // and A and B now, the answer is Done with id B; with A alone it stays Absent.
                    for (const QString& id : sameDocuments(*documents)) {
                        if (!upload->before->contains(id))
                            answer = {.state = WriteRoad::Found::State::Done, .id = id, .message = {}};
                    }
                }
                found(answer);
            });
    };
    QPointer<AddDocumentViewController> self(this);
    WriteRoad::shared().submit(write, [self, upload](const WriteOutcome& outcome) {
        if (!self)
            return;
        switch (outcome.kind) {
        case WriteOutcome::Kind::Done:
            // The record is dropped only if it still belongs to this write; one made by a later
            // Save stays.
            if (self->upload_ == upload)
                self->upload_.reset();
            self->leave();
            return;
        case WriteOutcome::Kind::Lost:
            // The screen stays open and upload_ is kept, so pressing Save again with the same name
            // and type goes on with the same key and the same earlier ids.
            Util::showAlert(self, localized(QStringLiteral("AttachmentAnswerLost")), Util::kAppTitle);
            return;
        case WriteOutcome::Kind::Refused:
        case WriteOutcome::Kind::Unsent:
            // Nothing was stored in these cases; the message gives the reason and the form keeps
            // its input for another try.
            Util::showAlert(self, localized(QStringLiteral("AttachmentNotSaved")).arg(sendonce::reasonOf(outcome)), Util::kAppTitle);
            return;
        }
    });
}

void AddDocumentViewController::backButtonPressed()
{
    // The state of Save serves as the sign of a finished form: a complete one asks before it is
    // thrown away, an incomplete one is left at once.
    if (!saveButton->isEnabled()) {
        leave();
        return;
    }
    auto* alert = new AlertController(Util::kAppTitle, localized(QStringLiteral("Are you sure you want to cancel? All changes will be lost!")));
    QPointer<AddDocumentViewController> self(this);
    alert->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default, [self] {
        if (self)
            self->leave();
    });
    alert->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default);
    present(alert, true);
}

void AddDocumentViewController::leave()
{
    // Without a navigation controller there is nothing to pop, and the call does nothing.
    if (NavigationController* navigation = navigationController())
        navigation->popViewController(true);
}
