/*
 * Shows a product's photos as pages and edits them in step with the product's record. Pictures
 * live twice, in uiImagesView for the pages and in the record's productImages, and one index must
 * mean the same photo in both. Every edit follows the same path: change the data, rebuild the
 * pages with reloadGallery if the pictures changed, put the default mark back with
 * showDefaultMark, then emit changed(). The mark is a child of a page, so it has to be placed
 * after the pages are rebuilt, not before.
 */
#include "catalog/ProductPhotoStrip.h"

#include "catalog/CatalogImages.h"
#include "catalog/PagedPictureView.h"
#include "platform/AlertController.h"
#include "platform/GestureRecognizer.h"
#include "platform/ImagePicker.h"
#include "platform/Localization.h"
#include "platform/ViewController.h"
#include "records/ProductEditorRecords.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

ProductPhotoStrip::ProductPhotoStrip(ViewController* screen, QWidget* parent)
    : QWidget(parent)
    , screen_(screen)
    , pictures_(new PagedPictureView(this))
    , placeholder_(new QLabel(this))
{
    setObjectName(QStringLiteral("photoStrip"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pictures_);
    pictures_->scrollView()->setObjectName(QStringLiteral("imageScrollView"));
    pictures_->pageControl()->setObjectName(QStringLiteral("pageControl"));
    pictures_->pageControl()->pageIndicatorTintColor = QColor(211, 211, 211);
    pictures_->pageControl()->currentPageIndicatorTintColor = Qt::black;
    pictures_->scrollView()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    placeholder_->setObjectName(QStringLiteral("defaultImage"));
    placeholder_->setScaledContents(false);
    placeholder_->setAlignment(Qt::AlignCenter);
    // The placeholder covers the strip while there are no photos; letting mouse events through
    // keeps the long press working, which is then the way to add the first photo.
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    longPress_ = new LongPressGestureRecognizer([this](GestureRecognizer* recognizer) {
        // Only the start of the press opens the menu; reacting to the later states too would open
        // it again for the same press.
        if (recognizer->state() == GestureRecognizer::State::Began)
            showPhotoMenu();
    });
    longPress_->setMinimumPressDuration(0.5);
    longPress_->attachTo(this);
    reloadGallery();
}

PagedScrollView* ProductPhotoStrip::imageScrollView() const
{
    return pictures_->scrollView();
}

PageControl* ProductPhotoStrip::pageControl() const
{
    return pictures_->pageControl();
}

void ProductPhotoStrip::setProduct(std::shared_ptr<CustomProduct> product)
{
    product_ = std::move(product);
    uiImagesView.clear();
    if (product_) {
        // An entry without a picture still gets an empty image. Skipping it would shift the later
        // pages against productImages, and removing or marking a photo would hit the wrong entry.
        for (const auto& image : std::as_const(product_->productImages))
            uiImagesView.append(image && image->ProductImage ? *image->ProductImage : QImage());
    }
    reloadGallery();
    showDefaultMark();
}

bool ProductPhotoStrip::isDefault(int index) const
{
    if (!product_ || index < 0 || index >= product_->productImages.size())
        return false;
    const auto& image = product_->productImages.at(index);
    return image && image->IsDefault == true;
}

// Applies the same conditions as showPhotoMenu, so a change to one has to be made in the other.
// Without photos there are three entries; on the default photo "Remove this Photo" makes four; on
// another photo "Set as default" makes five.
QStringList ProductPhotoStrip::photoMenuTitles() const
{
    QStringList titles{localized(QStringLiteral("Take Photo")), localized(QStringLiteral("Choose Photo"))};
    if (!uiImagesView.isEmpty()) {
        if (!isDefault(pageControl()->currentPage()))
            titles.append(localized(QStringLiteral("Set as default")));
        titles.append(localized(QStringLiteral("Remove this Photo")));
    }
    titles.append(localized(QStringLiteral("Cancel")));
    return titles;
}

void ProductPhotoStrip::showPhotoMenu()
{
    if (!screen_)
        return;
    // The page is read once, when the menu opens, and the actions keep that number, so they act on
    // the photo that was current then.
    const int page = pageControl()->currentPage();
    auto* menu = new AlertController(QString(), QString());
    // The menu can outlive the strip, so its actions hold a guarded pointer and do nothing once
    // the strip is deleted.
    QPointer<ProductPhotoStrip> self(this);
    menu->addAction(localized(QStringLiteral("Take Photo")), AlertAction::Style::Default, [self] {
        if (self)
            self->pick(true);
    });
    menu->addAction(localized(QStringLiteral("Choose Photo")), AlertAction::Style::Default, [self] {
        if (self)
            self->pick(false);
    });
    if (!uiImagesView.isEmpty()) {
        if (!isDefault(page)) {
            menu->addAction(localized(QStringLiteral("Set as default")), AlertAction::Style::Default, [self, page] {
                if (self)
                    self->setDefaultPhoto(page);
            });
        }
        menu->addAction(localized(QStringLiteral("Remove this Photo")), AlertAction::Style::Destructive, [self, page] {
            if (self)
                self->removePhoto(page);
        });
    }
    menu->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Default);
    screen_->present(menu, true);
}

void ProductPhotoStrip::pick(bool camera)
{
    QPointer<ProductPhotoStrip> self(this);
    // Taking a photo offers no editing; choosing one would, where the platform edits.
    ImagePicker::present(screen_, camera ? ImagePicker::SourceType::Camera : ImagePicker::SourceType::PhotoLibrary, !camera,
                         [self](std::optional<QImage> picture) {
                             // No picture means there is nothing to add, and the strip may be gone
                             // by the time the picker answers.
                             if (self && picture)
                                 self->addPhoto(*picture);
                         });
}

std::optional<QImage> ProductPhotoStrip::scaledPhoto(const QImage& picture)
{
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        return std::nullopt;
    // Sizes are worked out in points, that is pixels divided by the pixel ratio. A picture of 800
    // by 601 pixels at ratio 2 measures 400 by 300.5 points, so its scaled height is ceil(150.25)
    // = 151 and the result has 400 by 302 pixels.
    const double ratio = picture.devicePixelRatio() > 0 ? picture.devicePixelRatio() : 1.0;
    const double width = picture.width() / ratio;
    const double height = picture.height() / ratio;
    const double scaledHeight = std::ceil(imageMaxLength / width * height);
    // Checked before the image is created, so the height is bounded before it is converted to int
    // and memory is asked for. At ratio 1, 100 by 1000 pixels gives exactly 2000 and passes, while
    // 100 by 1001 gives 2002 and is refused.
    if (!std::isfinite(scaledHeight) || scaledHeight < 1 || scaledHeight > kMaxPhotoHeight)
        return std::nullopt;
    QImage scaled(QSize(int(std::lround(imageMaxLength * ratio)), int(std::lround(scaledHeight * ratio))),
                  QImage::Format_ARGB32_Premultiplied);
    if (scaled.isNull())
        return std::nullopt;
    // A new QImage has undefined contents, so it is cleared before a picture with transparent
    // parts is drawn on it.
    scaled.fill(Qt::transparent);
    // Set before the painter starts, so that the painter works in points and the target rectangle
    // below fills the whole image.
    scaled.setDevicePixelRatio(ratio);
    QPainter painter(&scaled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, imageMaxLength, scaledHeight), picture);
    painter.end();
    return scaled;
}

void ProductPhotoStrip::addPhoto(const QImage& picked)
{
    // Scaling comes first, so a refused picture leaves both the pages and the record untouched.
    const std::optional<QImage> scaled = scaledPhoto(picked);
    if (!scaled || !product_)
        return;
    uiImagesView.append(*scaled);
    reloadGallery();
    auto image = std::make_shared<ProductImages>();
    image->ProductId = product_->productId;
    image->ProductImage = *scaled;
    product_->productImages.append(image);
    // The mark waits until the record has its new entry, because only then do pages and
    // productImages have the same length again.
    showDefaultMark();
    Q_EMIT changed();
    // Pages lie side by side, so the last of four photos starts at three page widths.
    imageScrollView()->setContentOffset(imageScrollView()->pageWidth() * (int(uiImagesView.size()) - 1), true);
}

void ProductPhotoStrip::removePhoto(int page)
{
    // The page must exist in both lists, since the same index is removed from both. Afterwards
    // reloadGallery makes the last remaining page current, whichever one was removed.
    if (!product_ || page < 0 || page >= uiImagesView.size() || page >= product_->productImages.size())
        return;
    uiImagesView.removeAt(page);
    product_->productImages.removeAt(page);
    reloadGallery();
    showDefaultMark();
    Q_EMIT changed();
}

void ProductPhotoStrip::setDefaultPhoto(int page)
{
    if (!product_ || page < 0 || page >= product_->productImages.size())
        return;
    // Every entry is written, not just the chosen one, so that the previous default loses its flag
    // and a single photo stays the default.
    for (qsizetype index = 0; index < product_->productImages.size(); ++index) {
        if (const auto& image = product_->productImages.at(index))
            image->IsDefault = index == page;
    }
    showDefaultMark();
    Q_EMIT changed();
}

void ProductPhotoStrip::reloadGallery()
{
    pictures_->setPictures(uiImagesView);
    const int count = int(uiImagesView.size());
    PageControl* dots = pageControl();
    dots->setNumberOfPages(count);
    // The last page is the current one.
    dots->setCurrentPage(count - 1);
    // With no photos the current page was set to -1 and the dots are hidden; the offset further
    // down uses at least 0 for that case.
    dots->setVisible(count > 0);
    const bool empty = uiImagesView.isEmpty();
    placeholder_->setVisible(empty);
    if (empty) {
        // The placeholder is not in the layout, so it is sized by hand here; resizeEvent calls
        // this method again while the strip is empty.
        placeholder_->setGeometry(rect());
        placeholder_->setStyleSheet(QStringLiteral("background: rgb(239, 239, 244);"));
        placeholder_->setPixmap(QPixmap::fromImage(catalogimages::defaultPhoto())
                                    .scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        placeholder_->raise();
    }
    imageScrollView()->setStyleSheet(empty ? QString() : QStringLiteral("background: rgb(239, 239, 244);"));
    // The pages show the current dot's photo.
    imageScrollView()->setContentOffset(imageScrollView()->pageWidth() * std::max(0, dots->currentPage()), false);
}

void ProductPhotoStrip::showDefaultMark()
{
    // The pointer is guarded: if the page that owned the mark has been deleted, it reads null and
    // the delete does nothing.
    delete mark_;
    if (!product_)
        return;
    const QList<QWidget*> pages = imageScrollView()->pageViews();
    // The loop stops at the shorter of the two lists and returns at the first default entry, so
    // there is at most one mark.
    for (qsizetype index = 0; index < product_->productImages.size() && index < pages.size(); ++index) {
        if (!isDefault(int(index)))
            continue;
        mark_ = new QPushButton(pages.at(index));
        mark_->setObjectName(QStringLiteral("defaultMark"));
        mark_->setIcon(catalogimages::checkMark());
        mark_->setIconSize(QSize(kMarkSide, kMarkSide));
        mark_->setFlat(true);
        mark_->setStyleSheet(QStringLiteral("QPushButton { min-height: 0; min-width: 0; padding: 0; border: none; "
                                            "background: transparent; }"));
        mark_->setFixedSize(kMarkSide, kMarkSide);
        mark_->move(0, 0);
        // A child widget added to a parent that is already visible stays hidden until it is shown.
        mark_->show();
        return;
    }
}

void ProductPhotoStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // An empty strip needs its placeholder fitted to the new size. Otherwise only the offset is
    // set again, because it depends on the page width: page 2 starts at 800 when a page is 400
    // wide.
    if (uiImagesView.isEmpty())
        reloadGallery();
    else
        imageScrollView()->setContentOffset(imageScrollView()->pageWidth() * std::max(0, pageControl()->currentPage()), false);
}
