#pragma once
#include <QImage>
#include <functional>
#include <optional>

class ViewController;

// Picks one picture for a screen: from the camera (a preview with a button that takes the
// picture) or from the pictures folder (a file dialog). The desktop offers no editing of the
// picture, so the picture comes as it was taken or stored. The completion runs once, on the main
// thread, with the picture, or with none when the user cancelled or the file did not read.
//
// Tests replace the whole picking with setPresenter() and the sources with setAvailability().
class ImagePicker
{
public:
    enum class SourceType { Camera, PhotoLibrary };
    using Completion = std::function<void(std::optional<QImage> picture)>;
    using Presenter = std::function<void(ViewController* from, SourceType source, bool allowsEditing, Completion done)>;
    using Availability = std::function<bool(SourceType source)>;

    // The camera while one can be opened; the pictures folder always.
    static bool isSourceTypeAvailable(SourceType source);
    // Nothing happens when the source is not available.
    static void present(ViewController* from, SourceType source, bool allowsEditing, Completion done);

    // A null presenter or availability returns to the platform's own.
    static void setPresenter(Presenter presenter);
    static void setAvailability(Availability availability);

    // Pictures larger than this, in pixels, are not read from a file.
    static constexpr int kMaxFilePixels = 64 * 1024 * 1024;
    // A picture file as the pictures folder gives it, turned as its camera data says; none
    // when it does not read or is larger than kMaxFilePixels.
    static std::optional<QImage> readPictureFile(const QString& path);
};
