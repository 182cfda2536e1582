#include "icons/IconSizes.h"
#include "IcnsTestSupport.h"
#include "common/TestEnvironment.h"
#include "icons/IconFile.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace IcnsTestSupport;

namespace {

IconSizes::Rows rowsWith(std::initializer_list<int> present)
{
    IconSizes::Rows rows;
    for (int row : present)
        rows[static_cast<std::size_t>(row)] = DrawPicture(IconSizes::kRows[static_cast<std::size_t>(row)].pixels,
                                                          IconSizes::kRows[static_cast<std::size_t>(row)].dpi, row);
    return rows;
}

// The elements of a family in file order: type and whole bytes (header included).
QList<std::pair<QByteArray, QByteArray>> elementsOf(const QByteArray& family)
{
    QList<std::pair<QByteArray, QByteArray>> elements;
    for (qsizetype at = 8; at + 8 <= family.size();) {
        const quint32 length = qFromBigEndian<quint32>(family.constData() + at + 4);
        elements.append({family.mid(at, 4), family.mid(at, length)});
        at += length;
    }
    return elements;
}

QImage fillColour(QColor c, int edge, int dpi)
{
    QImage image(edge, edge, QImage::Format_ARGB32);
    image.fill(c);
    IcnsCodec::SetResolution(image, dpi);
    return image;
}

} // namespace

// Width and horizontal resolution pick the row; pictures of no row's size are left out, and of
// two pictures for one row the later wins.
TEST(IconSizes, PicturesMatchRowsByWidthAndResolution)
{
    std::array<QImage, IconSizes::kCount> slots;
    slots[0] = DrawPicture(1024, 144, 1);
    slots[1] = DrawPicture(32, 72, 2);
    slots[2] = DrawPicture(32, 144, 3);
    slots[3] = DrawPicture(64, 72);  // no such row
    slots[4] = DrawPicture(16, 144); // no such row
    slots[5] = DrawPicture(32, 72, 4);
    slots[6] = DrawPicture(128, 72).scaled(128, 40); // height is not compared
    const IconSizes::Rows rows = IconSizes::Matched(slots);
    EXPECT_EQ(rows[9], slots[0]);
    EXPECT_EQ(rows[1], slots[2]);
    EXPECT_EQ(rows[2], slots[5]);
    EXPECT_EQ(rows[4], slots[6]);
    for (int missing : {0, 3, 5, 6, 7, 8})
        EXPECT_TRUE(rows[static_cast<std::size_t>(missing)].isNull()) << missing;
    EXPECT_EQ(IconSizes::RowFor(QImage()), -1);
}

TEST(IconSizes, FittingStretchesToTheRowsSquareAndResolution)
{
    const QImage wide = DrawPicture(100, 72).scaled(100, 50);
    const QImage fitted = IconSizes::FittedToRow(wide, 0);
    EXPECT_EQ(fitted.size(), QSize(16, 16));
    EXPECT_EQ(IcnsCodec::Resolution(fitted), 72);
    const QImage big = IconSizes::FittedToRow(wide, 3);
    EXPECT_EQ(big.size(), QSize(64, 64));
    EXPECT_EQ(IcnsCodec::Resolution(big), 144);
}

// Missing sizes come from the nearest higher row present when the save began, never from a
// size generated in the same save; with no higher row they become 1 × 1 placeholders.
TEST(IconSizes, FillInUsesTheNearestHigherPresentRow)
{
    IconSizes::Rows rows;
    rows[9] = fillColour(Qt::red, 1024, 144);
    rows[4] = fillColour(Qt::blue, 128, 72);
    rows[2] = fillColour(Qt::green, 32, 72);
    const auto slots = IconSizes::FilledForSave(rows);
    const QRgb from[] = {qRgb(0, 255, 0), qRgb(0, 255, 0), 0, qRgb(0, 0, 255), 0, qRgb(255, 0, 0), qRgb(255, 0, 0),
                         qRgb(255, 0, 0), qRgb(255, 0, 0), 0};
    for (int n = 0; n < IconSizes::kCount; ++n) {
        const auto& size = IconSizes::kRows[static_cast<std::size_t>(n)];
        const QImage& slot = slots[static_cast<std::size_t>(n)];
        EXPECT_EQ(slot.size(), QSize(size.pixels, size.pixels)) << n;
        EXPECT_EQ(IcnsCodec::Resolution(slot), size.dpi) << n;
        if (from[n])
            EXPECT_EQ(slot.pixel(size.pixels / 2, size.pixels / 2), from[n]) << n;
        else
            EXPECT_EQ(slot, rows[static_cast<std::size_t>(n)]) << n;
    }

    const auto onlyRow2 = IconSizes::FilledForSave(rowsWith({2}));
    EXPECT_EQ(onlyRow2[1].size(), QSize(32, 32));
    EXPECT_EQ(IcnsCodec::Resolution(onlyRow2[1]), 144);
    EXPECT_EQ(onlyRow2[0].size(), QSize(16, 16));
    for (int n = 3; n < IconSizes::kCount; ++n)
        EXPECT_EQ(onlyRow2[static_cast<std::size_t>(n)].size(), QSize(1, 1)) << n;
}

// What the pane relies on: after a save the rows are what the file holds, and reopening the
// file gives the same rows.
TEST(IconSizes, SavedRowsReopenTheSame)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Icon.icns"));

    IconSizes::Rows none;
    ASSERT_TRUE(IconSizes::SaveRows(path, none));
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("icns\0\0\0\x08", 8));
    for (const QImage& row : IconSizes::LoadRows(path))
        EXPECT_TRUE(row.isNull());

    IconSizes::Rows rows = rowsWith({2});
    ASSERT_TRUE(IconSizes::SaveRows(path, rows));
    for (int n = 0; n < IconSizes::kCount; ++n)
        EXPECT_EQ(rows[static_cast<std::size_t>(n)].isNull(), n > 2) << n;
    const IconSizes::Rows reopened = IconSizes::LoadRows(path);
    for (int n = 0; n < IconSizes::kCount; ++n)
        EXPECT_EQ(reopened[static_cast<std::size_t>(n)], rows[static_cast<std::size_t>(n)]) << n;

    // Deleting the highest present row empties it; a lower one comes back drawn from above.
    rows = reopened;
    rows[2] = QImage();
    ASSERT_TRUE(IconSizes::SaveRows(path, rows));
    for (int n = 0; n < IconSizes::kCount; ++n)
        EXPECT_EQ(rows[static_cast<std::size_t>(n)].isNull(), n >= 2) << n;

    rows = rowsWith({9});
    ASSERT_TRUE(IconSizes::SaveRows(path, rows));
    rows[5] = QImage();
    ASSERT_TRUE(IconSizes::SaveRows(path, rows));
    EXPECT_EQ(rows[5], IconSizes::FittedToRow(rows[9], 5));
    EXPECT_EQ(IconSizes::LoadRows(path)[5], rows[5]);
}

// Rewriting a file keeps the elements of every size that was not edited as they were (run-length
// pictures with their masks, two elements of one size) and writes a table of contents of what it
// wrote when the file had one.
TEST(IconSizes, RewriteKeepsTheElementsOfUneditedSizesAndTheTableOfContents)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Icon.icns"));
    const QImage p16 = DrawPicture(16, 72, 1), p32 = DrawPicture(32, 72, 2), p128 = DrawPicture(128, 72, 4);
    const QByteArray is32 = Element("is32", PackedRgb(p16)) + Element("s8mk", Plane(p16, 0));
    const QByteArray size32 =
        Element("il32", PackedRgb(p32)) + Element("l8mk", Plane(p32, 0)) + Element("icp5", Png(p32));
    const QByteArray ic07 = Element("ic07", Png(p128));
    for (const bool toc : {false, true}) {
        SCOPED_TRACE(toc ? "with a table of contents" : "without");
        const QByteArray original = Family(toc ? QList<QByteArray>{Element("TOC ", QByteArray()), is32, size32, ic07}
                                               : QList<QByteArray>{is32, size32, ic07});
        ASSERT_TRUE(TestEnvironment::WriteFile(path, original));
        IconSizes::Rows rows = IconSizes::LoadRows(path);
        ASSERT_EQ(rows[0], p16);
        ASSERT_EQ(rows[2], p32);
        const QImage edited = DrawPicture(128, 72, 9);
        rows[4] = edited;
        ASSERT_TRUE(IconSizes::SaveRows(path, rows));

        const QByteArray saved = TestEnvironment::ReadFile(path);
        EXPECT_TRUE(saved.contains(is32));
        EXPECT_TRUE(saved.contains(size32));
        EXPECT_FALSE(saved.contains(ic07));
        const QList<std::pair<QByteArray, QByteArray>> elements = elementsOf(saved);
        QList<QByteArray> types;
        for (const auto& e : elements)
            types << e.first;
        QList<QByteArray> expected{"is32", "s8mk", "ic11", "il32", "l8mk", "icp5", "ic12", "ic07"};
        if (toc)
            expected.prepend("TOC ");
        EXPECT_EQ(types, expected);
        if (toc) {
            QByteArray listed;
            for (qsizetype i = 1; i < elements.size(); ++i)
                listed += elements.at(i).second.left(8);
            EXPECT_EQ(elements.first().second.mid(8), listed);
        }
        const IconSizes::Rows reopened = IconSizes::LoadRows(path);
        EXPECT_EQ(reopened[0], p16);
        EXPECT_EQ(reopened[2], p32);
        EXPECT_EQ(reopened[4], edited);
    }
}

// A save that fails keeps the edit on the rows and the old file as it was.
TEST(IconSizes, FailedSaveKeepsTheRowsAndTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(TestEnvironment::WriteFile(dir.filePath(QStringLiteral("blocker")), "a file, not a folder"));
    const QString path = dir.filePath(QStringLiteral("blocker/Icon.icns"));
    IconSizes::Rows rows = rowsWith({4});
    const IconSizes::Rows edited = rows;
    const Status saved = IconSizes::SaveRows(path, rows);
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().contains(path)) << qPrintable(saved.error());
    for (int n = 0; n < IconSizes::kCount; ++n)
        EXPECT_EQ(rows[static_cast<std::size_t>(n)], edited[static_cast<std::size_t>(n)]) << n;
}

// The fixture projects' .icns files are junk bytes: every row missing, no crash.
TEST(IconSizes, JunkFileLoadsWithEveryRowMissing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("AppIcon.icns"));
    ASSERT_TRUE(TestEnvironment::WriteFile(path, "not an icon"));
    for (const QImage& row : IconSizes::LoadRows(path))
        EXPECT_TRUE(row.isNull());
    for (const QImage& row : IconSizes::LoadRows(dir.filePath(QStringLiteral("gone.icns"))))
        EXPECT_TRUE(row.isNull());
}
