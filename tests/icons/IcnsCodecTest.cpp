/*
 * Checks the icon family codec and the file object on top of it. Pictures drawn from a seed go
 * through IcnsCodec::Write and back through Read, while families built by hand from elements put
 * formats, lengths and payloads before Read that Write would not produce. Read's outcome shows in
 * three places: a failed result, the damage text for broken structure, and the skipped list for
 * elements left out. The IconFile tests then go through real files in temporary folders, where
 * construction or Load fills the picture slots, LoadProblem words what went wrong, and Save writes
 * the slots back. Two corpora of stored files, one malformed and one good, complete the cases.
 */
#include "IcnsTestSupport.h"
#include "common/TestEnvironment.h"
#include "icons/IconFile.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace IcnsTestSupport;

namespace {

// One row of the type table: a picture's size and resolution together decide its element type,
// since 32 pixels alone could be ic11 or icp5.
struct Size
{
    // Edge of the square picture in real pixels, not points: 32 at 144 dpi is the
    // double-resolution form of a 16-point icon.
    int pixels;
    // 72 for normal and 144 for double resolution.
    int dpi;
    const char* type;
};

// The sizes of a full family in the order the pane writes them, with the type each must get.
const Size kFamily[] = {{16, 72, "icp4"},  {32, 144, "ic11"},  {32, 72, "icp5"},  {64, 144, "ic12"},
                        {128, 72, "ic07"}, {256, 144, "ic13"}, {256, 72, "ic08"}, {512, 144, "ic14"},
                        {512, 72, "ic09"}, {1024, 144, "ic10"}};

// Draws one picture for every row of kFamily with seeds 0 to 9, so that position in the list, row
// and seed are the same number. Tests rely on that to look up the size expected at an index.
QList<QImage> fullFamily()
{
    QList<QImage> pictures;
    int seed = 0;
    for (const Size& s : kFamily)
        pictures << DrawPicture(s.pixels, s.dpi, seed++);
    return pictures;
}

// The element types of a family, in file order.
QList<QByteArray> elementTypes(const QByteArray& family)
{
    QList<QByteArray> types;
    // Starts at 8 to pass the file header (magic and total length) and runs while a whole 8-byte
    // element header still fits. The length read at offset 4 counts that header too, so a 20-byte
    // payload moves the position by 28. This expects a well-formed family, such as Write returns.
    for (qsizetype at = 8; at + 8 <= family.size();) {
        types << family.mid(at, 4);
        at += qFromBigEndian<quint32>(family.constData() + at + 4);
    }
    return types;
}

// KESTREL_TEST_DATA has to be a string literal, because it is joined to the slash at compile time.
QString dataPath(const QString& relative)
{
    return QStringLiteral(KESTREL_TEST_DATA "/") + relative;
}

} // namespace

TEST(IcnsCodec, FullFamilyRoundTripsWithTheTypeTableAndResolutions)
{
    const QList<QImage> pictures = fullFamily();
    const Result<QByteArray> bytes = IcnsCodec::Write(pictures);
    ASSERT_TRUE(bytes) << qPrintable(bytes.error());
    // The length in the file header covers the whole file, its own 8 bytes included.
    EXPECT_EQ(qFromBigEndian<quint32>(bytes->constData() + 4), static_cast<quint32>(bytes->size()));
    QList<QByteArray> expectedTypes;
    for (const Size& s : kFamily)
        expectedTypes << QByteArray(s.type);
    // Compares order as well as content: the elements must follow the order of the pictures passed
    // in.
    EXPECT_EQ(elementTypes(*bytes), expectedTypes);

    const Result<IcnsCodec::Contents> read = IcnsCodec::Read(*bytes);
    ASSERT_TRUE(read) << qPrintable(read.error());
    EXPECT_TRUE(read->skipped.isEmpty());
    // An assertion rather than an expectation, because the loop below indexes ten entries.
    ASSERT_EQ(read->images.size(), 10);
    for (int i = 0; i < 10; ++i) {
        const QImage& got = read->images.at(i);
        EXPECT_EQ(got.size(), QSize(kFamily[i].pixels, kFamily[i].pixels)) << i;
        // QImage equality does not look at resolution, so it needs a check of its own.
        EXPECT_EQ(IcnsCodec::Resolution(got), kFamily[i].dpi) << i;
        // QImage equality does look at the pixel format, so the picture is brought to ARGB32
        // before its pixels are compared.
        EXPECT_EQ(got.convertToFormat(QImage::Format_ARGB32), pictures.at(i)) << i;
    }
}

// The PNG inside says 72 dpi; the element type says 144, and the type wins.
TEST(IcnsCodec, ResolutionComesFromTheTypeNotThePng)
{
    // The same PNG goes into both elements, so a difference in resolution can come from nothing
    // but the type: ic12 gives 144 and icp6 gives 72.
    QImage picture = DrawPicture(64, 72);
    const QByteArray family = Family({Element("ic12", Png(picture)), Element("icp6", Png(picture))});
    const Result<IcnsCodec::Contents> read = IcnsCodec::Read(family);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->images.size(), 2);
    EXPECT_EQ(IcnsCodec::Resolution(read->images.at(0)), 144);
    EXPECT_EQ(IcnsCodec::Resolution(read->images.at(1)), 72);
}

// A transparent 1 × 1 picture stands for an empty row and is dropped silently, whereas a real
// picture whose size and resolution match no type makes the whole write fail.
TEST(IcnsCodec, PlaceholdersAreLeftOutAndOtherUntypedPicturesFail)
{
    QImage placeholder(1, 1, QImage::Format_ARGB32);
    placeholder.fill(Qt::transparent);
    // With all ten pictures dropped, the write still succeeds and gives a bare header.
    const Result<QByteArray> bare = IcnsCodec::Write(QList<QImage>(10, placeholder));
    ASSERT_TRUE(bare);
    // The length 8 is passed explicitly because the literal holds zero bytes, at which a plain C
    // string would end.
    EXPECT_EQ(*bare, QByteArray("icns\0\0\0\x08", 8));
    // A family without elements is valid input too: Read succeeds with no images instead of
    // reporting a problem.
    const Result<IcnsCodec::Contents> empty = IcnsCodec::Read(*bare);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->images.isEmpty());

    const Result<QByteArray> mixed = IcnsCodec::Write({placeholder, DrawPicture(16, 72)});
    ASSERT_TRUE(mixed);
    EXPECT_EQ(elementTypes(*mixed), QList<QByteArray>{"icp4"});

    // These miss the table in different ways: 64 pixels exists at 144 dpi but not at 72, 16 exists
    // at 72 but not at 144, 48 is in no row, and 32 × 16 is not square. Read is wider than Write
    // here, as it accepts 64 pixels at 72 dpi under icp6.
    for (const QImage& untyped :
         {DrawPicture(64, 72), DrawPicture(16, 144), DrawPicture(48, 72), DrawPicture(32, 72).scaled(32, 16)}) {
        const Result<QByteArray> r = IcnsCodec::Write({untyped});
        ASSERT_FALSE(r) << untyped.width() << "x" << untyped.height();
        EXPECT_TRUE(r.error().startsWith(QStringLiteral("An icon file holds no picture of"))) << qPrintable(r.error());
    }
}

// Run-length RGB with masks before or after the picture, the it32 prefix, a missing mask, and ARGB.
TEST(IcnsCodec, ReadsRunLengthRgbWithMasksAndArgb)
{
    // Every picture gets its own seed, so a mask or a colour plane attached to the wrong picture
    // would show up in the comparison.
    const QImage p16 = DrawPicture(16, 72, 1), p32 = DrawPicture(32, 72, 2), p48 = DrawPicture(48, 72, 3);
    const QImage p128 = DrawPicture(128, 72, 4), a16 = DrawPicture(16, 72, 5), a32 = DrawPicture(32, 72, 6);
    // The 16-pixel mask follows its picture, the 32-pixel mask comes before it, and the 48-pixel
    // picture has none. The reader therefore has to pair masks by type and not by position. The
    // four zero bytes before the it32 data are the prefix this type carries.
    const QByteArray family = Family({
        Element("is32", PackedRgb(p16)),
        Element("s8mk", Plane(p16, 0)),
        Element("l8mk", Plane(p32, 0)),
        Element("il32", PackedRgb(p32)),
        Element("ih32", PackedRgb(p48)),
        Element("it32", QByteArray(4, '\0') + PackedRgb(p128)),
        Element("t8mk", Plane(p128, 0)),
        Element("ic04", PackedArgb(a16)),
        Element("ic05", PackedArgb(a32)),
    });
    const Result<IcnsCodec::Contents> read = IcnsCodec::Read(family);
    ASSERT_TRUE(read) << qPrintable(read.error());
    EXPECT_TRUE(read->skipped.isEmpty()) << qPrintable(read->skipped.join(u'\n'));
    // Nine elements give six images, since the three masks merge into their pictures and do not
    // count as images or as skipped elements.
    ASSERT_EQ(read->images.size(), 6);
    // Without a mask a picture must come out fully opaque. Setting the top byte does that and
    // keeps the colour: 0x80102030 becomes 0xff102030.
    QImage opaque48 = p48;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            opaque48.setPixel(x, y, p48.pixel(x, y) | 0xff000000u);
    // File order of the picture elements, with the masks passed over.
    const QImage expected[] = {p16, p32, opaque48, p128, a16, a32};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(read->images.at(i), expected[i]) << i;
        EXPECT_EQ(IcnsCodec::Resolution(read->images.at(i)), 72) << i;
    }
}

// Table of contents, version, name, info and types nobody knows carry no picture.
TEST(IcnsCodec, SkipsElementsWithoutPictures)
{
    const QImage p = DrawPicture(16, 72);
    // The s8mk mask has no is32 picture to belong to. It must neither be reported nor change the
    // PNG of the same size beside it.
    const QByteArray family =
        Family({Element("TOC ", QByteArray("icp4\0\0\0\x10", 8)), Element("icnV", "\x42\0\0\0"),
                Element("name", "icon"), Element("info", "bplist00"), Element("zzzz", QByteArray(100, 'x')),
                Element("icp4", Png(p)), Element("s8mk", QByteArray(256, '\xff'))});
    const Result<IcnsCodec::Contents> read = IcnsCodec::Read(family);
    ASSERT_TRUE(read);
    // Elements that carry no picture are passed over silently; the skipped list is for pictures
    // that could not be used.
    EXPECT_TRUE(read->skipped.isEmpty());
    ASSERT_EQ(read->images.size(), 1);
    EXPECT_EQ(read->images.at(0), p);
}

// A file that is no icon file fails; a damaged container gives the elements before the damage
// and says what is wrong; a damaged picture is left out and named. Never a crash.
TEST(IcnsCodec, DamageIsReportedNeverACrash)
{
    const QImage picture = DrawPicture(16, 72);
    const QByteArray png = Png(picture);
    const QByteArray intact = Element("icp4", png);
    // Fails means Read returns an error; Damaged means it succeeds with a damage text; LeftOut
    // means it succeeds with one skipped element; Nothing means it succeeds with neither.
    enum Outcome { Fails, Damaged, LeftOut, Nothing };
    struct Case
    {
        const char* name;
        QByteArray bytes;
        Outcome outcome;
        int images; // read before the damage
    };
    // The header declares one byte more than the file has, the smallest overrun possible.
    QByteArray longHeader = Family({intact});
    qToBigEndian<quint32>(static_cast<quint32>(longHeader.size() + 1), longHeader.data() + 4);
    // The second element starts at 8 + intact.size(), and its length field lies 4 bytes further
    // on. A length of 4 is less than the 8-byte header it must include, so a reader that trusted
    // it would land inside the same header.
    QByteArray shortElement = Family({intact, Element("ic07", png)});
    qToBigEndian<quint32>(4u, shortElement.data() + 8 + intact.size() + 4);
    // The true length would be png.size() + 8, so + 9 reaches exactly one byte past the end of the
    // file.
    QByteArray longElement = Family({intact, Element("ic07", png)});
    qToBigEndian<quint32>(static_cast<quint32>(png.size() + 9), longElement.data() + 8 + intact.size() + 4);
    const QByteArray whole = Family({intact, Element("ic07", Png(DrawPicture(128, 72)))});
    // Keeps 5 of the 8 header bytes of the second element: its type is whole but its length is
    // cut. The file header goes on declaring the uncut size.
    QByteArray cutHeader = whole.left(8 + intact.size() + 5);
    qToBigEndian<quint32>(static_cast<quint32>(whole.size()), cutHeader.data() + 4);
    QByteArray headerBelowItself("icns\0\0\0\x04", 8);
    // The length of the chunk after the header runs past the element, not past the file.
    QByteArray chunkPastElement = png;
    // Offset 33 is where the second chunk begins: 8 bytes of PNG signature plus 25 of the IHDR
    // chunk (length 4, type 4, data 13, checksum 4). The value written there declares
    // 1,442,840,613 bytes.
    qToBigEndian<quint32>(0x56000025u, chunkPastElement.data() + 33);
    // Broken container lengths end the reading, so one image remains, but a broken PNG inside a
    // sound element does not: that case still gives the icp5 after it, hence 2 images. For JPEG
    // 2000, a box that overruns its element is damage (256 bytes declared with 20 present), while
    // whole boxes without a picture are merely left out. The giant PNG has just 4000 pixels in
    // all, so it is its edge that exceeds the 1024 of ic10.
    const Case cases[] = {
        {"empty", QByteArray(), Fails, 0},
        {"other magic", QByteArray("icnx\0\0\0\x08", 8), Fails, 0},
        {"header only in part", QByteArray("icns\0\0", 6), Fails, 0},
        {"header length below the header", headerBelowItself, Fails, 0},
        {"header longer than the file", longHeader, Damaged, 1},
        {"cut in the middle of an element", whole.left(whole.size() - 100), Damaged, 1},
        {"cut inside an element header", cutHeader, Damaged, 1},
        {"element length below its header", shortElement, Damaged, 1},
        {"element past the end", longElement, Damaged, 1},
        {"cut after the declared length", Family({}) + "icp4", Nothing, 0},
        {"truncated run-length data", Family({Element("is32", QByteArray("\x7f\x01", 2))}), LeftOut, 0},
        {"run past the picture", Family({Element("is32", QByteArray(3, '\xff'))}), LeftOut, 0},
        {"cut PNG", Family({Element("ic07", png.left(30))}), Damaged, 0},
        {"PNG chunk past its element", Family({intact, Element("ic07", chunkPastElement), Element("icp5", png)}),
         Damaged, 2},
        {"payload of nothing known", Family({Element("ic08", "hello")}), LeftOut, 0},
        {"ARGB without data", Family({Element("ic04", "ARGB")}), LeftOut, 0},
        {"bad JPEG 2000", Family({Element("ic09", QByteArray("\0\0\0\x0cjP  \r\n\x87\n\0\0", 14))}), Damaged, 0},
        {"JPEG 2000 without a codestream",
         Family({Element("ic09", QByteArray("\0\0\0\x0cjP  \r\n\x87\n\0\0\0\x08"
                                            "ftyp",
                                            20))}),
         LeftOut, 0},
        {"cut JPEG 2000", Family({Element("ic09", QByteArray("\0\0\0\x0cjP  \r\n\x87\n\0\0\x01\0jp2c", 20))}), Damaged,
         0},
        {"giant PNG", Family({Element("ic10", Png(QImage(4000, 1, QImage::Format_ARGB32)))}), LeftOut, 0},
        {"PNG larger than its type", Family({Element("icp4", Png(DrawPicture(32, 72)))}), LeftOut, 0},
    };
    for (const Case& c : cases) {
        const Result<IcnsCodec::Contents> r = IcnsCodec::Read(c.bytes);
        if (c.outcome == Fails) {
            ASSERT_FALSE(r) << c.name;
            EXPECT_FALSE(r.error().isEmpty()) << c.name;
            continue;
        }
        ASSERT_TRUE(r) << c.name << ": " << qPrintable(r.error());
        // Damage text must be present for Damaged and absent for the other outcomes, so a left-out
        // element may not be told as damage.
        EXPECT_EQ(r->damage.isEmpty(), c.outcome != Damaged) << c.name << ": " << qPrintable(r->damage);
        // The reverse also holds: a damaged element does not appear in the skipped list as well.
        EXPECT_EQ(r->skipped.size(), c.outcome == LeftOut ? 1 : 0) << c.name;
        ASSERT_EQ(r->images.size(), c.images) << c.name;
        if (c.images > 0) {
            // Where images are expected, the intact icp4 comes first in the file, so it must be
            // the first image and unchanged.
            EXPECT_EQ(r->images.at(0), picture) << c.name;
        }
    }
}

// A family holds one picture of each type at most; a file that asks for more decoding is left
// with the pictures that fit, in file order, however small the elements are.
TEST(IcnsCodec, PicturesBeyondWhatAFamilyHoldsAreLeftOut)
{
    // Four elements are few, so it is the decoding they ask for that exceeds the limit. The second
    // 1024-pixel picture no longer fits, yet the small one after it does: leaving one out does not
    // end the reading, and a repeated type is not refused as such.
    const QByteArray largest = Png(DrawPicture(1024, 144));
    const QByteArray small = Png(DrawPicture(16, 72));
    const Result<IcnsCodec::Contents> r = IcnsCodec::Read(
        Family({Element("ic10", largest), Element("icp4", small), Element("ic10", largest), Element("icp4", small)}));
    ASSERT_TRUE(r) << qPrintable(r.error());
    ASSERT_EQ(r->images.size(), 3);
    EXPECT_EQ(r->images.at(0).width(), 1024);
    EXPECT_EQ(r->images.at(1).width(), 16);
    EXPECT_EQ(r->images.at(2).width(), 16);
    ASSERT_EQ(r->skipped.size(), 1);
    EXPECT_TRUE(r->skipped.first().contains(QStringLiteral("more pictures than an icon family")))
        << qPrintable(r->skipped.first());
}

// Each file of the corpus is damaged in its own way: a failure or a left-out element, never a crash.
TEST(IcnsCodec, MalformedCorpusGivesAFailureOrALeftOutElement)
{
    const QDir dir(dataPath(QStringLiteral("icns-malformed")));
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    // A missing folder lists as empty, and the loop below would then pass without reading
    // anything.
    ASSERT_GE(names.size(), 10);
    for (const QString& name : names) {
        const Result<IcnsCodec::Contents> r = IcnsCodec::Read(TestEnvironment::ReadFile(dir.filePath(name)));
        // Accepts any of the three signs of trouble and rules out just an unremarkable success;
        // the exact outcome of each file is checked in the next test. The failure is tested first
        // because the other two need a value.
        EXPECT_TRUE(!r || !r->skipped.isEmpty() || !r->damage.isEmpty()) << qPrintable(name);
    }
}

// What each file of the corpus must give: a failed read, damage to the file (the damaged-file
// message, the whole elements still read) or an element left out. A PNG or JPEG 2000 payload whose
// parts run past its element is damage, refused before any decoder sees it; one such PNG (its
// tEXt chunk declares 1.4 GB) made libpng allocate and read for seconds.
TEST(IcnsCodec, MalformedCorpusIsRefusedAsEachFileExpects)
{
    enum Outcome { Fails, Damaged, LeftOut };
    // Rows stand in file name order, because the list built from them is compared with the sorted
    // folder at the end. A new corpus file needs a row at its sorted place.
    const struct
    {
        const char* file;
        Outcome outcome;
        const char* says; // in the failure, the damage or the left-out line
    } expected[] = {
        {"argb-truncated.icns", LeftOut, "run-length data is damaged"},
        {"element-header-cut.icns", Damaged, "inside the header of an element"},
        {"element-length-zero.icns", Damaged, "gives a length of 0 bytes"},
        {"element-past-end.icns", Damaged, "gives a length of 4000 bytes"},
        {"empty.icns", Fails, "not an icon file"},
        {"header-cut.icns", Fails, "not an icon file"},
        {"it32-no-prefix-room.icns", LeftOut, "run-length data is damaged"},
        {"jpeg2000-16384-channels.icns", LeftOut, "16384 colour channels"},
        {"jpeg2000-4294967295-pixels-a-side.icns", LeftOut, "4294967295 × 4294967295 pixels"},
        {"jpeg2000-65535-layers.icns", LeftOut, "packets in one tile"},
        {"jpeg2000-cut.icns", Damaged,
         "the JPEG 2000 picture of the element “ic08” at byte 8 is damaged: its box “jp2c”"},
        {"jpeg2000-damaged-header.icns", LeftOut, "header is damaged"},
        {"jpeg2000-hundreds-of-tiles.icns", LeftOut, "289 tiles"},
        {"jpeg2000-one-pixel-precincts.icns", LeftOut, "precincts and code-blocks"},
        {"jpeg2000-palette-of-255-channels.icns", LeftOut, "its palette has 255 colour channels"},
        {"jpeg2000-signature-only.icns", LeftOut, "header is damaged"},
        {"jpeg2000-tile-part-past-element.icns", Damaged,
         "the JPEG 2000 picture of the element “ic10” at byte 8 is damaged: its tile-part at byte"},
        {"junk-bytes.icns", Fails, "not an icon file"},
        {"length-below-header.icns", Fails, "length of 4 bytes"},
        {"length-beyond-file.icns", Damaged, "124 bytes long"},
        {"png-chunk-past-element.icns", Damaged,
         "the PNG picture of the element “ic07” at byte 8 is damaged: its chunk “tEXt” at byte 56 gives a length of "
         "1442840613 bytes, where 15 remain"},
        {"png-cut.icns", Damaged, "its chunk “IDAT” at byte 33 gives a length of 51 bytes"},
        {"png-enormous.icns", LeftOut, "60000 × 60000"},
        {"png-garbage-after-signature.icns", Damaged, "PNG picture of the element “ic07” at byte 8 is damaged"},
        {"rle-run-overflows.icns", LeftOut, "run-length data is damaged"},
        {"rle-truncated.icns", LeftOut, "run-length data is damaged"},
        {"unknown-payload.icns", LeftOut, "neither PNG nor JPEG 2000"},
        {"wrong-magic.icns", Fails, "not an icon file"},
    };
    const QDir dir(dataPath(QStringLiteral("icns-malformed")));
    QStringList listed;
    for (const auto& e : expected) {
        // The texts hold curly quotes and a multiplication sign, so they are read as UTF-8.
        const QString name = QString::fromUtf8(e.file);
        listed << name;
        const Result<IcnsCodec::Contents> r = IcnsCodec::Read(TestEnvironment::ReadFile(dir.filePath(name)));
        const QString says = QString::fromUtf8(e.says);
        if (e.outcome == Fails) {
            ASSERT_FALSE(r) << e.file;
            EXPECT_TRUE(r.error().contains(says)) << e.file << ": " << qPrintable(r.error());
            continue;
        }
        ASSERT_TRUE(r) << e.file << ": " << qPrintable(r.error());
        EXPECT_EQ(r->damage.isEmpty(), e.outcome != Damaged) << e.file << ": " << qPrintable(r->damage);
        EXPECT_EQ(r->skipped.size(), e.outcome == LeftOut ? 1 : 0)
            << e.file << ": " << qPrintable(r->skipped.join(u'|'));
        // The reason is told in a different place for each outcome, so the text is looked up where
        // this outcome puts it.
        const QString told = e.outcome == Damaged ? r->damage : r->skipped.join(u'|');
        EXPECT_TRUE(told.contains(says)) << e.file << ": " << qPrintable(told);
    }
    EXPECT_EQ(dir.entryList(QDir::Files, QDir::Name), listed) << "every file of the corpus has its outcome here";
}

// The icon family of one 1 × 1 PNG whose tEXt chunk declares 1.4 GB, with a whole size beside it:
// the file is told as damaged at once, and the whole size is read.
TEST(IconFile, PngChunkPastItsElementIsToldAsDamageAndTheWholeSizesRead)
{
    const QByteArray sample =
        TestEnvironment::ReadFile(dataPath(QStringLiteral("icns-malformed/png-chunk-past-element.icns")));
    // The numbers below rest on this size: 8 bytes of file header, 8 of element header and 83 of
    // PNG. The tEXt chunk at byte 56 of the PNG needs 12 bytes for its length, type and checksum,
    // which leaves the 15 that the damage message gives.
    ASSERT_EQ(sample.size(), 99);
    // Drops both headers and keeps the bare PNG, so that it can be wrapped again next to a whole
    // element.
    const QByteArray damagedPng = sample.mid(16);
    QTemporaryDir dir;
    const QString alone = dir.filePath(QStringLiteral("App.icns"));
    const QString beside = dir.filePath(QStringLiteral("Beside.icns"));
    ASSERT_TRUE(TestEnvironment::WriteFile(alone, sample));
    ASSERT_TRUE(TestEnvironment::WriteFile(
        beside, Family({Element("ic07", damagedPng), Element("icp4", Png(DrawPicture(16, 72)))})));

    // Constructing the object already loads the file; no call to Load is needed.
    const IconFile read(alone);
    EXPECT_TRUE(read.LoadProblem().startsWith(QStringLiteral(
        "The icon file is damaged: the PNG picture of the element “ic07” at byte 8 is damaged: its chunk “tEXt”")))
        << qPrintable(read.LoadProblem());
    for (const QImage& p : read.pictures)
        EXPECT_TRUE(p.isNull());

    const IconFile withWhole(beside);
    EXPECT_TRUE(withWhole.LoadProblem().startsWith(QStringLiteral("The icon file is damaged: ")))
        << qPrintable(withWhole.LoadProblem());
    // The damaged element comes first in the file but takes no slot, so the whole picture moves up
    // to slot 0.
    EXPECT_EQ(withWhole.pictures[0], DrawPicture(16, 72));
}

// The counterpart of the malformed corpus: sound files must give pictures with no skipped element
// and no damage, which catches checks that have become too strict.
TEST(IcnsCodec, GoodCorpusReads)
{
    const QDir dir(dataPath(QStringLiteral("icns")));
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    ASSERT_GE(names.size(), 2);
    for (const QString& name : names) {
        const Result<IcnsCodec::Contents> r = IcnsCodec::Read(TestEnvironment::ReadFile(dir.filePath(name)));
        ASSERT_TRUE(r) << qPrintable(name + QStringLiteral(": ") + r.error());
        EXPECT_TRUE(r->skipped.isEmpty()) << qPrintable(name);
        EXPECT_TRUE(r->damage.isEmpty()) << qPrintable(name);
        EXPECT_FALSE(r->images.isEmpty()) << qPrintable(name);
    }
}

// A path without a file is a normal start for a new icon: the slots are null and nothing is
// written until a save.
TEST(IconFile, MissingFileHasEmptySlotsAndIsNotCreated)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Icon.icns"));
    const IconFile file(path);
    for (const QImage& p : file.pictures)
        EXPECT_TRUE(p.isNull());
    EXPECT_FALSE(QFileInfo::exists(path));
}

// Slots follow file order, at most ten are read, and a reload empties what was there.
TEST(IconFile, LoadFillsSlotsInFileOrderAndAtMostTen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Icon.icns"));
    // The seeds differ, so the comparison shows which ten of the twelve were taken and in what
    // order, not merely how many.
    QList<QByteArray> twelve;
    for (int i = 0; i < 12; ++i)
        twelve << Element("icp4", Png(DrawPicture(16, 72, i)));
    ASSERT_TRUE(TestEnvironment::WriteFile(path, Family(twelve)));
    IconFile file(path);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(file.pictures[i], DrawPicture(16, 72, i)) << i;

    // The second file has fewer pictures than the first and a different order of sizes, so a
    // leftover from the first load or a sorting by size would be noticed.
    ASSERT_TRUE(TestEnvironment::WriteFile(
        path, Family({Element("ic07", Png(DrawPicture(128, 72))), Element("ic13", Png(DrawPicture(256, 72))),
                      Element("icp5", Png(DrawPicture(32, 72)))})));
    file.Load();
    EXPECT_EQ(file.pictures[0].width(), 128);
    EXPECT_EQ(file.pictures[1].width(), 256);
    // The PNG was drawn at 72 dpi; ic13 turns it into 144 on this path as well.
    EXPECT_EQ(IcnsCodec::Resolution(file.pictures[1]), 144);
    EXPECT_EQ(file.pictures[2].width(), 32);
    for (int i = 3; i < 10; ++i)
        EXPECT_TRUE(file.pictures[i].isNull()) << i;

    // A file that cannot be read at all must also clear the slots, or the pictures of the previous
    // load would pass for its content.
    ASSERT_TRUE(TestEnvironment::WriteFile(path, "junk bytes"));
    file.Load();
    for (const QImage& p : file.pictures)
        EXPECT_TRUE(p.isNull());
    EXPECT_FALSE(file.LoadProblem().isEmpty());
}

// A save that cannot be done says why and leaves the old file as it was.
TEST(IconFile, FailedSaveKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Icon.icns"));
    IconFile file(path);
    const QList<QImage> family = fullFamily();
    // Fills all ten slots, which the save below needs.
    std::copy(family.begin(), family.end(), file.pictures.begin());
    ASSERT_TRUE(file.Save());
    const QByteArray saved = TestEnvironment::ReadFile(path);
    ASSERT_FALSE(saved.isEmpty());

    // A null slot makes the save fail instead of being dropped like the 1 × 1 placeholder.
    file.pictures[3] = QImage();
    Status s = file.Save();
    EXPECT_FALSE(s);
    EXPECT_TRUE(s.error().contains(path)) << qPrintable(s.error());
    // The second failure has another cause: the slot is filled, but 48 pixels at 72 dpi has no
    // type.
    file.pictures[3] = DrawPicture(48, 72);
    EXPECT_FALSE(file.Save());
    // Compared after both failed saves, byte for byte.
    EXPECT_EQ(TestEnvironment::ReadFile(path), saved);

    IconFile nowhere(dir.filePath(QStringLiteral("not-a-folder/Icon.icns")));
    // A regular file now stands where the parent folder would have to be, so the folder can be
    // neither used nor created.
    ASSERT_TRUE(TestEnvironment::WriteFile(dir.filePath(QStringLiteral("not-a-folder")), "a file"));
    std::copy(family.begin(), family.end(), nowhere.pictures.begin());
    EXPECT_FALSE(nowhere.Save());
    // The listing also shows that the failed saves left no extra file beside the old one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList({QStringLiteral("Icon.icns"), QStringLiteral("not-a-folder")}));

    IconFile reread(path);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(reread.pictures[i], family.at(i)) << i;
}

// A small file may hold thousands of elements. The first pictures a family can hold are read, the
// others are left out unread, and the message names the first few left-out and damaged elements
// and counts the rest: a family of 20,000 PNG pictures of 16 pixels (each 85 bytes) once decoded
// a third of them and listed the rest line by line, a message whose box took the window seconds
// and hundreds of megabytes to lay out.
TEST(IconFile, ThousandsOfElementsAreReadUpToAFamilyAndToldInAFewLines)
{
    const QByteArray small = Element("icp4", Png(DrawPicture(16, 72)));
    // A 256-byte codestream box is declared where just its 8-byte header is present, so each copy
    // counts as damaged.
    const QByteArray cut = Element("ic10", QByteArray("\0\0\0\x0cjP  \r\n\x87\n\0\0\x01\0jp2c", 20));
    QByteArray body;
    for (int i = 0; i < 8; ++i)
        body += cut;
    for (int i = 0; i < 20000; ++i)
        body += small;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Many.icns"));
    // A file has the same layout as an element, a four-byte tag and a length that includes its
    // header, so the container is built with the same helper.
    ASSERT_TRUE(TestEnvironment::WriteFile(path, Element("icns", body)));

    const Result<IcnsCodec::Contents> read = IcnsCodec::Read(TestEnvironment::ReadFile(path));
    ASSERT_TRUE(read);
    // The eight damaged elements use up places in the limit although they give no image.
    EXPECT_EQ(read->images.size(), IcnsCodec::kMaxPictures - 8);
    EXPECT_EQ(read->skipped.size(), IcnsCodec::kNamed);

    const IconFile file(path);
    const QString problem = file.LoadProblem();
    const QStringList lines = problem.split(u'\n');
    // One line for the damage, one for each named element and one for the count of the rest.
    EXPECT_EQ(lines.size(), 1 + IcnsCodec::kNamed + 1) << qPrintable(problem);
    EXPECT_LT(problem.size(), 2000) << qPrintable(problem);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("The icon file is damaged: the JPEG 2000 picture of the "
                                                        "element “ic10” at byte 8 is damaged")))
        << qPrintable(lines.first());
    // Of eight damaged elements five are named, so three are left to count.
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral("; 3 more elements are damaged."))) << qPrintable(lines.first());
    EXPECT_TRUE(lines.value(1) ==
                QStringLiteral("The element “icp4” was left out: the file holds more pictures than an icon family"))
        << qPrintable(lines.value(1));
    // What remains of the 20,000 after those read and those named one by one.
    const QString counted = QStringLiteral("And %1 more elements were left out.")
                                .arg(20000 - (IcnsCodec::kMaxPictures - 8) - IcnsCodec::kNamed);
    EXPECT_TRUE(lines.last() == counted) << qPrintable(lines.last());
    EXPECT_EQ(file.pictures[0], DrawPicture(16, 72));
}
