#include "platform/ImagePicker.h"

#include "platform/BarButtonItem.h"
#include "platform/CaptureDevice.h"
#include "platform/CapturePreviewView.h"
#include "platform/CaptureSession.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/ViewController.h"

#include <QFileDialog>
#include <QImageReader>
#include <QPointer>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

ImagePicker::Presenter& presenterSeam()
{
    static ImagePicker::Presenter presenter;
    return presenter;
}

ImagePicker::Availability& availabilitySeam()
{
    static ImagePicker::Availability availability;
    return availability;
}

// The camera's preview; "Take Photo" hands the latest frame over.
class CameraPhotoScreen : public ViewController
{
public:
    CameraPhotoScreen(std::unique_ptr<CaptureDevice> device, ImagePicker::Completion done)
        : done_(std::move(done))
    {
        setObjectName(QStringLiteral("cameraPhotoScreen"));
        session_ = new CaptureSession(std::move(device), this);
    }

protected:
    void viewDidLoad() override
    {
        ViewController::viewDidLoad();
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new CapturePreviewView(session_, this));
        QPointer<CameraPhotoScreen> self(this);
        navigationItem()->setLeftBarButtonItem(new BarButtonItem(localized(QStringLiteral("Cancel")), [self] {
            if (self)
                self->finish(std::nullopt);
        }, this));
        navigationItem()->setRightBarButtonItem(new BarButtonItem(localized(QStringLiteral("Take Photo")), [self] {
            if (self && !self->session_->lastFrame().isNull())
                self->finish(self->session_->lastFrame());
        }, this));
    }
    void viewWillAppear(bool animated) override
    {
        ViewController::viewWillAppear(animated);
        session_->startRunning();
    }
    void viewWillDisappear(bool animated) override
    {
        session_->stopRunning();
        ViewController::viewWillDisappear(animated);
    }

private:
    void finish(std::optional<QImage> picture)
    {
        ImagePicker::Completion done = std::move(done_);
        done_ = nullptr;
        dismiss(true, [done = std::move(done), picture = std::move(picture)] {
            if (done)
                done(picture);
        });
    }

    CaptureSession* session_;
    ImagePicker::Completion done_;
};

void presentOwnPicker(ViewController* from, ImagePicker::SourceType source, ImagePicker::Completion done)
{
    if (source == ImagePicker::SourceType::PhotoLibrary) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        const QString path = QFileDialog::getOpenFileName(from, localized(QStringLiteral("Choose Photo")), folder,
                                                          QStringLiteral("*.png *.jpg *.jpeg *.bmp *.gif *.webp"));
        done(path.isEmpty() ? std::nullopt : ImagePicker::readPictureFile(path));
        return;
    }
    std::unique_ptr<CaptureDevice> device = CaptureDevice::defaultVideoDevice();
    if (!device) {
        done(std::nullopt);
        return;
    }
    auto* screen = new CameraPhotoScreen(std::move(device), std::move(done));
    auto* navigation = new NavigationController(screen);
    navigation->setModalPresentationStyle(ViewController::ModalPresentationStyle::FullScreen);
    from->present(navigation, true);
}

}

bool ImagePicker::isSourceTypeAvailable(SourceType source)
{
    if (availabilitySeam())
        return availabilitySeam()(source);
    if (source == SourceType::PhotoLibrary)
        return true;
    return CaptureDevice::defaultVideoDevice() != nullptr;
}

void ImagePicker::present(ViewController* from, SourceType source, bool allowsEditing, Completion done)
{
    if (!from || !isSourceTypeAvailable(source))
        return;
    if (presenterSeam()) {
        presenterSeam()(from, source, allowsEditing, std::move(done));
        return;
    }
    presentOwnPicker(from, source, std::move(done));
}

void ImagePicker::setPresenter(Presenter presenter)
{
    presenterSeam() = std::move(presenter);
}

void ImagePicker::setAvailability(Availability availability)
{
    availabilitySeam() = std::move(availability);
}

std::optional<QImage> ImagePicker::readPictureFile(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxFilePixels)
        return std::nullopt;
    QImage picture = reader.read();
    if (picture.isNull())
        return std::nullopt;
    return picture;
}
