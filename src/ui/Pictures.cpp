/*
 * Loads skin pictures from the compiled-in resources and returns them as pixmaps tagged with their
 * pixel ratio. All three loaders go through LoadImage, which registers the resources on first use
 * and picks the 1x or 2x file. Cropping and keying are done on the QImage, before conversion to a
 * pixmap.
 */
#include "ui/Pictures.h"

#include <QImage>
#include <utility>

// The pictures live in a static library, whose resources must be registered by hand.
static void RegisterPictures()
{
    // The macro cannot be used inside a namespace, so this function stands outside rorizu::ui.
    Q_INIT_RESOURCE(pictures);
}

namespace rorizu::ui {

namespace {

QString PicturePath(const QString& name, bool twice)
{
    return QStringLiteral(":/pictures/") + name + (twice ? QStringLiteral("@2x.png") : QStringLiteral(".png"));
}

QImage LoadImage(const QString& name, qreal devicePixelRatio)
{
    static const bool registered = (RegisterPictures(), true);
    (void)registered;
    const bool twice = devicePixelRatio > 1.0;
    QImage image(PicturePath(name, twice));
    // Falls back to the 1x file; a ratio of 1.0 makes `twice` false, so the recursion ends there.
    if (image.isNull() && twice) return LoadImage(name, 1.0);
    image.setDevicePixelRatio(twice ? 2.0 : 1.0);
    return image;
}

}  // namespace

QPixmap LoadPicture(const QString& name, qreal devicePixelRatio)
{
    return QPixmap::fromImage(LoadImage(name, devicePixelRatio));
}

QPixmap LoadPictureCorner(const QString& name, qreal devicePixelRatio, QSize size)
{
    const QImage image = LoadImage(name, devicePixelRatio);
    // Scales the 1x size to stored pixels: 100 by 50 takes 200 by 100 from a 2x picture.
    QImage corner = image.copy(QRect(QPoint(0, 0), size * image.devicePixelRatio()));
    corner.setDevicePixelRatio(image.devicePixelRatio());
    return QPixmap::fromImage(std::move(corner));
}

QPixmap LoadTransparentPicture(const QString& name, qreal devicePixelRatio)
{
    QImage image = LoadImage(name, devicePixelRatio).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A picture that failed to load has no bottom row to read the key from.
    if (image.isNull()) return {};
    const QRgb key = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == key) line[x] = 0;  // premultiplied: see-through leaves no key colour to bleed
        }
    }
    return QPixmap::fromImage(image);
}

}  // namespace rorizu::ui
