#pragma once
#include <QImage>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <memory>
#include <optional>

class CustomProduct;
class LongPressGestureRecognizer;
class PageControl;
class PagedPictureView;
class PagedScrollView;
class QLabel;
class ViewController;

// The photos of a product being edited: one page each, the placeholder while there is none, a
// check mark on the default one. A long press opens the photo menu: take a photo, choose one
// from the pictures folder, make the current one the default, remove it. A new photo is scaled
// to 200 points wide and appended both to the pages and to the record's productImages, so that
// photo n is entry n of both; changed() tells the screen.
class ProductPhotoStrip : public QWidget
{
    Q_OBJECT
public:
    static constexpr double imageMaxLength = 200.0;
    static constexpr int kMarkSide = 25;
    // A scaled photo taller than this (ten times its width: a strip, not a photo) is not taken.
    static constexpr double kMaxPhotoHeight = 2000.0;

    ProductPhotoStrip(ViewController* screen, QWidget* parent = nullptr);

    // The record whose photos these are; its pictures become the pages.
    void setProduct(std::shared_ptr<CustomProduct> product);
    std::shared_ptr<CustomProduct> product() const { return product_; }

    // The pictures of the pages, in the order of the record's productImages.
    QList<QImage> uiImagesView;

    PagedScrollView* imageScrollView() const;
    PageControl* pageControl() const;
    QLabel* placeholder() const { return placeholder_; }
    // The check mark, while a photo is the default.
    QPushButton* defaultMark() const { return mark_; }
    LongPressGestureRecognizer* longPress() const { return longPress_; }

    // The menu's entries, in order, as they would be offered now.
    QStringList photoMenuTitles() const;
    void showPhotoMenu();
    void reloadGallery();
    void showDefaultMark();
    void addPhoto(const QImage& picked);
    void removePhoto(int page);
    void setDefaultPhoto(int page);

    // `picture` drawn 200 points wide, ceil(200 / width × height) high, on a transparent
    // ground at the picture's own pixel ratio; none for a picture without a size or one that
    // would be too tall.
    static std::optional<QImage> scaledPhoto(const QImage& picture);

Q_SIGNALS:
    void changed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void pick(bool camera);
    bool isDefault(int index) const;

    QPointer<ViewController> screen_;
    std::shared_ptr<CustomProduct> product_;
    PagedPictureView* pictures_;
    QLabel* placeholder_;
    QPointer<QPushButton> mark_;
    LongPressGestureRecognizer* longPress_;
};
