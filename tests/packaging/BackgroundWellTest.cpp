#include "packaging/widgets/BackgroundWell.h"

#include "common/DropOn.h"
#include "common/HangCeiling.h"
#include "common/OfferedPictureData.h"
#include "common/ScriptedPrompter.h"
#include "common/TestEnvironment.h"
#include "icons/PictureReader.h"

#include <QApplication>
#include <QBuffer>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Every drop being read has been read and its result taken.
bool settled()
{
    if (!QThreadPool::globalInstance()->waitForDone(HangCeilingMs))
        return false;
    QCoreApplication::sendPostedEvents();
    return true;
}

QByteArray pngBytes(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

QImage filled(int w, int h, Qt::GlobalColor colour)
{
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

} // namespace

// A dropped picture or picture file is shown and handed on once read; a file that is no
// picture is taken but, once read, changes nothing and the well keeps what it showed.
TEST(BackgroundWell, TakesPicturesAndRefusesOtherFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage red = filled(30, 20, Qt::red);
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
    ASSERT_TRUE(QTest::qWaitFor([&dropped] { return dropped.count() == 1; }, HangCeilingMs));
    EXPECT_EQ(well.Picture().size(), QSize(30, 20));

    QMimeData bogus;
    bogus.setUrls({QUrl::fromLocalFile(text)});
    EXPECT_TRUE(well.TakeDrop(&bogus)) << "a file is offered";
    ASSERT_TRUE(settled());
    EXPECT_EQ(well.Picture().size(), QSize(30, 20));
    EXPECT_EQ(dropped.count(), 1);

    QMimeData nothing;
    nothing.setText(QStringLiteral("words"));
    EXPECT_FALSE(well.TakeDrop(&nothing));
    EXPECT_FALSE(well.TakeDrop(nullptr));

    QMimeData image;
    image.setImageData(filled(8, 8, Qt::blue));
    EXPECT_TRUE(well.TakeDrop(&image));
    ASSERT_TRUE(QTest::qWaitFor([&dropped] { return dropped.count() == 2; }, HangCeilingMs));
    EXPECT_EQ(well.Picture().size(), QSize(8, 8));

    well.SetPlacement(Qt::AlignTop | Qt::AlignLeft, BackgroundScaling::None);
    EXPECT_EQ(well.PictureFrame().size(), QSizeF(8, 8));
    EXPECT_EQ(well.PictureFrame().topLeft(), QPointF(well.contentsRect().topLeft()));
}

// A dropped picture file, or another program's picture (PNG bytes), is read on a worker thread:
// the drop returns before it is decoded, and the picture is shown and handed on a moment later. A drop
// given after a larger one is not overtaken by it; bytes that are no picture change nothing; and
// drops still being read when the project is loaded again are not shown.
TEST(BackgroundWell, DroppedPicturesAreReadOffTheWindowsThread)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    BackgroundWell well;
    well.resize(270, 213);
    QSignalSpy dropped(&well, &BackgroundWell::pictureDropped);
    auto drop = [&well](QMimeData* data) { return DropOn(well, data); };

    const QString green = dir.filePath(QStringLiteral("green.png"));
    ASSERT_TRUE(filled(40, 30, Qt::green).save(green));
    QMimeData greenFile;
    greenFile.setUrls({QUrl::fromLocalFile(green)});
    EXPECT_TRUE(drop(&greenFile));
    EXPECT_TRUE(well.Picture().isNull()) << "read on the window's thread";
    EXPECT_EQ(dropped.count(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&dropped] { return dropped.count() == 1; }, HangCeilingMs));
    EXPECT_EQ(well.Picture().size(), QSize(40, 30));
    EXPECT_EQ(dropped.first().first().value<QImage>().pixelColor(0, 0), QColor(Qt::green));

    QMimeData outside;
    outside.setData(QStringLiteral("image/png"), pngBytes(filled(20, 20, Qt::yellow)));
    EXPECT_TRUE(drop(&outside));
    EXPECT_EQ(well.Picture().size(), QSize(40, 30)) << "read on the window's thread";
    ASSERT_TRUE(QTest::qWaitFor([&dropped] { return dropped.count() == 2; }, HangCeilingMs));
    EXPECT_EQ(well.Picture().size(), QSize(20, 20));

    const QString large = dir.filePath(QStringLiteral("large.png"));
    ASSERT_TRUE(filled(4000, 3000, Qt::red).save(large));
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(large)});
    EXPECT_TRUE(drop(&file));
    QMimeData small;
    small.setData(QStringLiteral("image/png"), pngBytes(filled(10, 10, Qt::blue)));
    EXPECT_TRUE(drop(&small));
    ASSERT_TRUE(settled());
    EXPECT_EQ(well.Picture().size(), QSize(10, 10)) << "the later drop";
    EXPECT_EQ(dropped.last().first().value<QImage>().size(), QSize(10, 10));

    QMimeData damaged;
    damaged.setData(QStringLiteral("image/png"), pngBytes(filled(10, 10, Qt::red)).left(30));
    EXPECT_TRUE(drop(&damaged));
    const qsizetype before = dropped.count();
    ASSERT_TRUE(settled());
    EXPECT_EQ(well.Picture().size(), QSize(10, 10));
    EXPECT_EQ(dropped.count(), before);

    EXPECT_TRUE(drop(&outside));
    well.ForgetPendingDrops();
    ASSERT_TRUE(settled());
    EXPECT_EQ(well.Picture().size(), QSize(10, 10));
    EXPECT_EQ(dropped.count(), before);
}

// Another program's dropped picture is asked for in one type alone, the best it offers: each type
// asked is a round trip in which that program makes its whole picture while the window waits.
TEST(BackgroundWell, APictureFromAnotherProgramIsAskedForInOneType)
{
    ScriptedPrompter prompter;
    BackgroundWell well;
    well.resize(270, 213);
    for (const OfferedPictureData::Choice& c : OfferedPictureData::Choices()) {
        well.SetPicture(QImage());
        OfferedPictureData data(c.offered);
        const bool taken = DropOn(well, &data);
        ASSERT_TRUE(settled()) << c.name;
        EXPECT_EQ(data.Asked(), c.asked.toStdString()) << c.name;
        if (c.asked.isEmpty()) {
            // Nothing is decoded, and the user is told why nothing was taken.
            EXPECT_TRUE(taken) << c.name;
            EXPECT_TRUE(well.Picture().isNull()) << c.name;
            ASSERT_TRUE(prompter.WaitForMessages(1)) << c.name;
            EXPECT_TRUE(prompter.Messages().first().contains(QStringLiteral("“image/x-xpixmap” are not read")))
                << qPrintable(prompter.Messages().first());
            prompter.Clear();
            continue;
        }
        ASSERT_FALSE(well.Picture().isNull()) << c.name;
        const QColor shown = well.Picture().pixelColor(32, 32);
        const QColor offered = OfferedPictureData::ColourOf(c.asked);
        EXPECT_TRUE(qAbs(shown.red() - offered.red()) <= 8 && qAbs(shown.green() - offered.green()) <= 8 &&
                    qAbs(shown.blue() - offered.blue()) <= 8)
            << c.name << ": the picture of the type asked for";
    }
}

// A drag that offers a picture file beside picture bytes in a type not read here: the file is taken,
// and nothing is told about the bytes.
TEST(BackgroundWell, AFileBesideBytesNotReadIsTakenWithoutAWord)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScriptedPrompter prompter;
    const QString png = dir.filePath(QStringLiteral("red.png"));
    ASSERT_TRUE(filled(30, 20, Qt::red).save(png));
    QMimeData data;
    data.setData(QStringLiteral("image/tiff"), QByteArray("II*\0", 4));
    data.setUrls({QUrl::fromLocalFile(png)});
    BackgroundWell well;
    well.resize(270, 213);
    QSignalSpy dropped(&well, &BackgroundWell::pictureDropped);
    EXPECT_TRUE(DropOn(well, &data));
    ASSERT_TRUE(QTest::qWaitFor([&dropped] { return dropped.count() == 1; }, HangCeilingMs));
    EXPECT_EQ(well.Picture().size(), QSize(30, 20));
    ASSERT_TRUE(settled()); // a message would have been posted before the picture was shown
    EXPECT_TRUE(prompter.Messages().isEmpty()) << qPrintable(prompter.Messages().join(QLatin1Char('\n')));
}

// A dropped picture too large to be read, as bytes or as a file, is told to the user in a message
// that waits for no one, not passed over as if no picture had been dropped; the well keeps what it
// showed.
// A picture refused for its size or its format is told; data that holds no picture is passed over.
TEST(BackgroundWell, APictureTooLargeOrInAFormatNotReadIsTold)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScriptedPrompter prompter;
    QImage line(PictureReader::kMaxEdge + 1, 1, QImage::Format_RGB32);
    line.fill(Qt::red);
    const QString wideFile = dir.filePath(QStringLiteral("wide.png"));
    ASSERT_TRUE(line.save(wideFile));
    const QString heavyFile = dir.filePath(QStringLiteral("heavy.png"));
    {
        QFile file(heavyFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(PictureReader::kMaxBytes + 1));
    }
    OfferedPictureData wide(QStringLiteral("image/png"), pngBytes(line));
    OfferedPictureData heavy(QStringLiteral("image/png"), QByteArray(PictureReader::kMaxBytes + 1, 'x'));
    QMimeData wideDrop;
    wideDrop.setUrls({QUrl::fromLocalFile(wideFile)});
    QMimeData heavyDrop;
    heavyDrop.setUrls({QUrl::fromLocalFile(heavyFile)});
    const QString gifFile = dir.filePath(QStringLiteral("moving.gif"));
    ASSERT_TRUE(TestEnvironment::WriteFile(gifFile, QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14)));
    QMimeData gifDrop;
    gifDrop.setUrls({QUrl::fromLocalFile(gifFile)});
    OfferedPictureData tiff(QStringLiteral("image/tiff"), QByteArray("II*\0", 4));
    const struct
    {
        const char* name;
        QMimeData* data;
        const char* why;
    } cases[] = {
        {"a wide picture", &wide, "16385 × 1 pixels"},
        {"a heavy picture", &heavy, "64 MB"},
        {"a wide file", &wideDrop, "16385 × 1 pixels"},
        {"a heavy file", &heavyDrop, "64 MB"},
        {"a GIF file", &gifDrop, "in the format “GIF” are not read"},
        {"another program's picture offered only as TIFF", &tiff, "of the type “image/tiff” are not read"},
    };

    BackgroundWell well;
    well.resize(270, 213);
    well.SetPicture(filled(8, 8, Qt::blue));
    QSignalSpy dropped(&well, &BackgroundWell::pictureDropped);
    for (const auto& c : cases) {
        EXPECT_TRUE(DropOn(well, c.data)) << c.name;
        ASSERT_TRUE(settled()) << c.name;
        ASSERT_TRUE(prompter.WaitForMessages(1)) << c.name;
        ASSERT_EQ(prompter.Messages().size(), 1) << c.name;
        const QString message = prompter.Messages().first();
        EXPECT_TRUE(message.startsWith(QStringLiteral("The picture was not taken as the background.")) &&
                    message.contains(QString::fromUtf8(c.why)))
            << c.name << ": " << qPrintable(message);
        EXPECT_EQ(well.Picture().size(), QSize(8, 8)) << c.name;
        EXPECT_EQ(dropped.count(), 0) << c.name;
        prompter.Clear();
    }
}

// Icon files dropped from outside are read by our own code: one whose PNG declares a 2 GB text
// (offered as another program's icon bytes) or one whose second entry lies past its end (a file)
// is refused, and the well keeps what it showed.
TEST(BackgroundWell, DroppedDamagedIconFilesChangeNothing)
{
    BackgroundWell well;
    well.resize(270, 213);
    QMimeData first;
    first.setData(QStringLiteral("image/png"), pngBytes(filled(12, 12, Qt::blue)));
    ASSERT_TRUE(well.TakeDrop(&first));
    ASSERT_TRUE(settled());
    ASSERT_EQ(well.Picture().size(), QSize(12, 12));
    QSignalSpy dropped(&well, &BackgroundWell::pictureDropped);

    const QString hostile = QStringLiteral(KESTREL_TEST_DATA "/picture-malformed/");
    QFile ztxt(hostile + QStringLiteral("ico-png-ztxt-huge.ico"));
    ASSERT_TRUE(ztxt.open(QIODevice::ReadOnly));
    QMimeData bytes;
    bytes.setData(QStringLiteral("image/vnd.microsoft.icon"), ztxt.readAll());
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(hostile + QStringLiteral("ico-second-entry-past-end.ico"))});
    for (QMimeData* data : {&bytes, &file}) {
        EXPECT_TRUE(well.TakeDrop(data));
        ASSERT_TRUE(settled());
        EXPECT_EQ(well.Picture().size(), QSize(12, 12)) << qPrintable(data->formats().join(u' '));
    }
    EXPECT_EQ(dropped.count(), 0);
}
