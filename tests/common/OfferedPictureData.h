#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QMimeData>
#include <QStringList>
#include <QVariant>

#include <string>
#include <utility>

// Dragged or pasted data as another program offers a picture: a list of image types, and Qt's own
// "application/x-qt-image" beside them as Qt lists it for such an offer. Each type hands over a
// picture of a colour of its own in that type (bytes that are no picture where Qt here cannot
// write the type), so the picture placed tells which type was read. Every type asked for is noted:
// on X11 each is a round trip in which the other program makes its whole picture.
class OfferedPictureData final : public QMimeData
{
public:
    explicit OfferedPictureData(QStringList types) : mTypes(std::move(types)) {}
    // One type holding the given bytes, as they are.
    OfferedPictureData(const QString& type, QByteArray bytes) : mTypes{type}, mBytes(std::move(bytes)) {}

    // What a Qt program offers for a picture it copies (with the common image format plug-ins).
    static QStringList QtProgramTypes()
    {
        return {QStringLiteral("image/bmp"),
                QStringLiteral("image/jpeg"),
                QStringLiteral("image/png"),
                QStringLiteral("image/tiff"),
                QStringLiteral("image/vnd.microsoft.icon"),
                QStringLiteral("image/vnd.wap.wbmp"),
                QStringLiteral("image/webp"),
                QStringLiteral("image/x-portable-bitmap"),
                QStringLiteral("image/x-portable-graymap"),
                QStringLiteral("image/x-portable-pixmap"),
                QStringLiteral("image/x-xbitmap"),
                QStringLiteral("image/x-xpixmap")};
    }
    // The colour of the picture offered as type: opaque, and far from every other type's.
    static QColor ColourOf(const QString& type)
    {
        const QStringList known =
            QtProgramTypes() +
            QStringList{QStringLiteral("image/jp2"), QStringLiteral("image/gif"), QStringLiteral("image/x-icon")};
        const auto index = known.indexOf(type);
        return index < 0 ? QColor(Qt::gray) : QColor::fromHsv(static_cast<int>(index * 360 / known.size()), 255, 230);
    }

    // Offers and the one type each must be asked for (none: nothing is read): PNG when offered,
    // else the best of the rest, never a type the program does not read.
    struct Choice
    {
        const char* name;
        QStringList offered;
        QString asked;
    };
    static QList<Choice> Choices()
    {
        return {
            {"a Qt program's twelve types", QtProgramTypes(), QStringLiteral("image/png")},
            {"no PNG: the lossless BMP",
             {QStringLiteral("image/x-xpixmap"), QStringLiteral("image/jpeg"),
              QStringLiteral("image/x-portable-pixmap"), QStringLiteral("image/bmp"),
              QStringLiteral("image/vnd.microsoft.icon")},
             QStringLiteral("image/bmp")},
            {"JPEG before the types not read here",
             {QStringLiteral("image/x-xpixmap"), QStringLiteral("image/x-portable-pixmap"),
              QStringLiteral("image/jpeg")},
             QStringLiteral("image/jpeg")},
            {"only types not read here",
             {QStringLiteral("image/x-xpixmap"), QStringLiteral("image/x-xbitmap"),
              QStringLiteral("image/x-portable-pixmap")},
             QString()},
        };
    }

    // The types asked for, in order, separated by spaces.
    std::string Asked() const { return mAsked.join(QLatin1Char(' ')).toStdString(); }

    QStringList formats() const override { return mTypes + QStringList{QStringLiteral("application/x-qt-image")}; }
    bool hasFormat(const QString& type) const override { return formats().contains(type); }

protected:
    QVariant retrieveData(const QString& type, QMetaType) const override
    {
        if (!hasFormat(type))
            return {}; // no round trip: Qt asks the other program only for what it offers
        mAsked << type;
        if (!mBytes.isNull())
            return mBytes;
        QImage picture(64, 64, QImage::Format_RGB32);
        if (type == QLatin1String("application/x-qt-image")) {
            picture.fill(ColourOf(mTypes.value(0)));
            return picture;
        }
        picture.fill(ColourOf(type));
        const QList<QByteArray> writers = QImageWriter::imageFormatsForMimeType(type.toLatin1());
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (writers.isEmpty() || !picture.save(&buffer, writers.first().constData()))
            return QByteArray("no picture in ") + type.toLatin1();
        return bytes;
    }

private:
    QStringList mTypes;
    QByteArray mBytes;
    mutable QStringList mAsked;
};
