#include "packaging/widgets/BackgroundWell.h"

#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

// A dropped picture or picture file is shown and handed on; a file that is no picture is
// refused and the well keeps what it showed.
TEST(BackgroundWell, TakesPicturesAndRefusesOtherFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage red(30, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString png = dir.filePath(QStringLiteral("red.png"));
    ASSERT_TRUE(red.save(png));
    const QString text = dir.filePath(QStringLiteral("Background.png")); // named like a picture, is none
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();

    BackgroundWell well;
    well.resize(270, 213);
    QSignalSpy dropped(&well, &BackgroundWell::pictureDropped);

    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(png)});
    EXPECT_EQ(BackgroundWell::PictureFrom(&file).size(), QSize(30, 20));
    EXPECT_TRUE(well.TakeDrop(&file));
    EXPECT_EQ(well.Picture().size(), QSize(30, 20));
    EXPECT_EQ(dropped.count(), 1);

    QMimeData bogus;
    bogus.setUrls({QUrl::fromLocalFile(text)});
    EXPECT_FALSE(well.TakeDrop(&bogus));
    EXPECT_EQ(well.Picture().size(), QSize(30, 20));
    EXPECT_EQ(dropped.count(), 1);

    QMimeData image;
    QImage blue(8, 8, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    image.setImageData(blue);
    EXPECT_TRUE(well.TakeDrop(&image));
    EXPECT_EQ(well.Picture().size(), QSize(8, 8));
    EXPECT_EQ(dropped.count(), 2);

    well.SetPlacement(Qt::AlignTop | Qt::AlignLeft, BackgroundScaling::None);
    EXPECT_EQ(well.PictureFrame().size(), QSizeF(8, 8));
    EXPECT_EQ(well.PictureFrame().topLeft(), QPointF(well.contentsRect().topLeft()));
}
