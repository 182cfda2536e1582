/*
 * Each picture function passes its fixed file name to one shared lookup, which answers from a hash
 * or reads the file from the bundle's resources folder.
 */
#include "app/Pictures.h"

#include "platform/ProgramBundle.h"

#include <QFileInfo>
#include <QHash>

namespace {

QHash<QString, QImage>& cache()
{
    static QHash<QString, QImage> pictures;
    return pictures;
}

QImage cached(const QString& fileName)
{
    auto& c = cache();
    // The key is the file name alone, so a picture already loaded stays even when the resources
    // folder changes; ResetForTesting makes the next call read from disk again.
    if (const auto it = c.constFind(fileName); it != c.constEnd())
        return *it;
    const QString folder = ProgramBundle::ResourcesFolder();
    if (!QFileInfo(folder).isDir())
        return {};
    QImage img(folder + QLatin1Char('/') + fileName);
    // A null image stored here would be returned by every later lookup, even once the file exists.
    if (!img.isNull())
        c.insert(fileName, img);
    return img;
}

} // namespace

namespace Pictures {

QImage greybg()
{
    return cached(QStringLiteral("hard-wearing-grey-carpet-texture-textures-and-patterns-image-1789.jpg"));
}
QImage pkg()
{
    return cached(QStringLiteral("pkg.png"));
}
QImage KestrelSmall162()
{
    return cached(QStringLiteral("KestrelSmall162.png"));
}
QImage KestrelImg()
{
    return cached(QStringLiteral("KestrelImg.png"));
}
QImage CertStack()
{
    return cached(QStringLiteral("CertStack.png"));
}
QImage GenericAppSmall()
{
    return cached(QStringLiteral("GenericApp.png"));
}
QImage GenericAppLarge()
{
    return cached(QStringLiteral("GenericAppLarge.png"));
}

void ResetForTesting()
{
    cache().clear();
}

} // namespace Pictures
