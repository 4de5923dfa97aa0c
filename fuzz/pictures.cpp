// Pictures for product photos: with a first byte of 0 the rest is a picture file from the
// pictures folder, read as the image picker reads it; otherwise the next four bytes give a
// camera picture's width and height (1 to 65536 each, extreme shapes included). Either is
// scaled as the photo strip scales it.
#include "FuzzSupport.h"

#include "catalog/ProductPhotoStrip.h"
#include "platform/ImagePicker.h"

#include <QFile>
#include <QImage>

BREVAN_FUZZ_TARGET
{
    if (size == 0)
        return 0;
    std::optional<QImage> picture;
    if (data[0] == 0) {
        const QString path = fuzzing::scratchFolder() + QStringLiteral("/picture");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data + 1), static_cast<qint64>(size - 1));
        file.close();
        picture = ImagePicker::readPictureFile(path);
    } else if (size >= 5) {
        const int width = (data[1] << 8 | data[2]) + 1;
        const int height = (data[3] << 8 | data[4]) + 1;
        // Nothing larger than a camera's picture: the scaling, not the allocation, is tried.
        if (qint64(width) * height > 1024 * 1024)
            return 0;
        picture = QImage(width, height, QImage::Format_RGB32);
        picture->fill(Qt::gray);
    }
    if (picture)
        (void)ProductPhotoStrip::scaledPhoto(*picture);
    return 0;
}
