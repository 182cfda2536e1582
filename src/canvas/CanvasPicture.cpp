#include "canvas/CanvasPicture.h"

CanvasPicture CanvasPicture::FromImage(const QImage& image)
{
    CanvasPicture picture;
    if (image.isNull())
        return picture;
    // Alpha is kept; a picture without it becomes opaque pixels with an alpha channel.
    picture.mImage = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return picture;
}

void CanvasPicture::MakeLayer()
{
    if (!mImage.isNull())
        mLayer = true;
}

void CanvasPicture::Release()
{
    mImage = QImage();
    mLayer = false;
}
