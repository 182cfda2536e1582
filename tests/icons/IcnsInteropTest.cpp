// Our .icns files read in other readers, theirs in ours. The other tools are test packages that
// scripts/deps.sh installs; a missing tool fails the test, it never skips it.
#include "IcnsTestSupport.h"
#include "common/TestEnvironment.h"
#include "icons/IconFile.h"
#include "icons/IconSizes.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace IcnsTestSupport;

namespace {

// Searches the PATH and returns an empty string when the program is not found; the tests assert on
// that before they run anything.
QString tool(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// Printed with the failed assertion, so that the log says how to install what is missing.
const char kMissingPillow[] = "python3 with python3-pil is missing; scripts/deps.sh installs it";
const char kMissingIcnsutils[] = "icns2png/png2icns are missing; scripts/deps.sh installs icnsutils";

// A size and resolution pair. Both are needed to tell rows apart, as 32, 256 and 512 pixels occur
// at 72 and at 144 dpi.
struct Size
{
    // Edge in real pixels.
    int pixels;
    // 72 or 144; the Pillow test maps a scale of 2 to 144.
    int dpi;
};
// The index of a row is also its picture slot and its drawing seed. Tests below use fixed indexes,
// such as 6 for 256 pixels at 72 dpi, so a change of order has to be carried through to them.
const Size kRows[] = {{16, 72},   {32, 144}, {32, 72},   {64, 144}, {128, 72},
                      {256, 144}, {256, 72}, {512, 144}, {512, 72}, {1024, 144}};

// Saves a full family through IconFile and returns its path, which is valid as long as the
// caller's temporary folder lives. A failed save is recorded with EXPECT, because ASSERT cannot be
// used in a function that returns a value. The base name "ours" reappears in the file names that
// icns2png extracts.
QString writeOurFamily(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("ours.icns"));
    IconFile file(path);
    int seed = 0;
    for (const Size& s : kRows) {
        file.pictures[static_cast<std::size_t>(seed)] = DrawPicture(s.pixels, s.dpi, seed);
        ++seed;
    }
    const Status saved = file.Save();
    EXPECT_TRUE(saved) << qPrintable(saved.error());
    return path;
}

// Compares one colour per quadrant instead of all pixels, so that pictures which were scaled or
// stored with loss can still be matched. Callers pass 0 where the storage is exact, 2 after
// scaling and 6 for JPEG 2000.
void expectSameQuadrants(const QImage& got, const QImage& drawn, int tolerance, const QString& what)
{
    const QList<QRgb> a = QuadrantColours(got), b = QuadrantColours(drawn);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Near(a[i], b[i], tolerance))
            << qPrintable(what) << " quadrant " << i << ": " << std::hex << a[i] << " vs " << b[i];
}

} // namespace

// Pillow lists all ten of our sizes and decodes each to the picture we drew.
TEST(IcnsInterop, PillowReadsAllTenOfOurSizes)
{
    const QString python = pythonWithPillow();
    ASSERT_FALSE(python.isEmpty()) << kMissingPillow;
    QTemporaryDir dir;
    const QString path = writeOurFamily(dir);
    // Prints one line per size: width, height and scale as Pillow lists them, the decoded width
    // and height, then four colours. The samples lie a quarter in from the edges, away from the
    // borders between quadrants: for 16 pixels q is 4 and r is 11.
    const QString script = QStringLiteral(R"(
import sys
from PIL import Image
sizes = Image.open(sys.argv[1]).info["sizes"]
for (w, h, scale) in sorted(sizes):
    im = Image.open(sys.argv[1])
    im.size = (w, h, scale)
    im.load()
    W, H = im.size
    q, r = W // 4, W - 1 - W // 4
    px = [im.getpixel(p) for p in ((q, q), (r, q), (q, r), (r, r))]
    print(w, h, scale, W, H, " ".join("%d,%d,%d,%d" % p for p in px))
)");
    const ToolRun r = run(python, {QStringLiteral("-c"), script, path});
    ASSERT_TRUE(r.ok) << qPrintable(r.output);
    const QStringList lines = r.output.split(u'\n', Qt::SkipEmptyParts);
    std::set<std::pair<int, int>> seen;
    for (const QString& line : lines) {
        const QStringList f = line.split(u' ');
        // Five numbers and four colours make nine fields; the indexes below rely on it.
        ASSERT_EQ(f.size(), 9) << qPrintable(line);
        const int edge = f[3].toInt();
        // Pillow gives a scale and not a resolution. A line beginning "16 16 2 32 32" means edge
        // 32 at 144 dpi, which is row 1.
        const int dpi = f[2].toInt() == 2 ? 144 : 72;
        EXPECT_EQ(f[4].toInt(), edge);
        const auto row = std::find_if(std::begin(kRows), std::end(kRows),
                                      [&](const Size& s) { return s.pixels == edge && s.dpi == dpi; });
        ASSERT_NE(row, std::end(kRows)) << qPrintable(line);
        // The position of the row gives back the seed the picture was drawn with, so a picture
        // stored under another row's type would show the wrong colours.
        const int seed = static_cast<int>(row - std::begin(kRows));
        const QList<QRgb> drawn = QuadrantColours(DrawPicture(edge, dpi, seed));
        for (int i = 0; i < 4; ++i) {
            const QStringList c = f[5 + i].split(u',');
            EXPECT_EQ(qRgba(c[0].toInt(), c[1].toInt(), c[2].toInt(), c[3].toInt()), drawn[i]) << qPrintable(line);
        }
        seen.insert({edge, dpi});
    }
    // The set drops repeats, so ten entries mean ten different rows were listed and none is
    // missing.
    EXPECT_EQ(seen.size(), 10u) << qPrintable(r.output);
}

// Pillow writes PNG elements with a table of contents; we read each with its type's resolution.
TEST(IcnsInterop, WeReadWhatPillowWrites)
{
    const QString python = pythonWithPillow();
    ASSERT_FALSE(python.isEmpty()) << kMissingPillow;
    QTemporaryDir dir;
    const QImage drawn = DrawPicture(1024, 72, 3);
    const QString png = dir.filePath(QStringLiteral("drawn.png"));
    const QString icns = dir.filePath(QStringLiteral("pillow.icns"));
    ASSERT_TRUE(drawn.save(png));
    const ToolRun r =
        run(python, {QStringLiteral("-c"),
                     QStringLiteral("import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])"),
                     png, icns});
    ASSERT_TRUE(r.ok) << qPrintable(r.output);
    // Makes sure the file really has a table of contents, since without one the test would not
    // show that we read past it.
    ASSERT_TRUE(TestEnvironment::ReadFile(icns).contains("TOC "));

    const IconFile file(icns);
    EXPECT_TRUE(file.LoadProblem().isEmpty()) << qPrintable(file.LoadProblem());
    std::set<std::pair<int, int>> seen;
    for (const QImage& p : file.pictures) {
        // Pillow writes fewer than ten pictures here, so the slots after the last one stay null.
        if (p.isNull())
            continue;
        seen.insert({p.width(), IcnsCodec::Resolution(p)});
        // Pillow and Qt scale the large picture down with their own methods, hence the small
        // tolerance.
        expectSameQuadrants(p, drawn.scaled(p.size()), 2, QString::number(p.width()));
    }
    // Pillow 9 writes ic07 to ic14.
    const std::set<std::pair<int, int>> expected = {{128, 72}, {256, 72}, {512, 72},  {1024, 144},
                                                    {32, 144}, {64, 144}, {256, 144}, {512, 144}};
    EXPECT_EQ(seen, expected);
}

// png2icns stores run-length RGB with masks up to 128 pixels and JPEG 2000 above.
TEST(IcnsInterop, WeReadWhatPng2icnsWrites)
{
    const QString png2icns = tool("png2icns");
    ASSERT_FALSE(png2icns.isEmpty()) << kMissingIcnsutils;
    QTemporaryDir dir;
    // The order of the arguments is also the order expected in the slots further down.
    const int edges[] = {16, 32, 48, 128, 256, 512};
    QStringList arguments{dir.filePath(QStringLiteral("libicns.icns"))};
    for (int edge : edges) {
        const QString png = dir.filePath(QStringLiteral("p%1.png").arg(edge));
        // The edge doubles as the seed, so each size has its own colours and a mix-up is noticed.
        ASSERT_TRUE(DrawPicture(edge, 72, edge).save(png));
        arguments << png;
    }
    const ToolRun r = run(png2icns, arguments);
    ASSERT_TRUE(r.ok) << qPrintable(r.output);
    // Confirms that the tool wrote the old run-length types, their masks and the two larger types.
    // Otherwise the reads below could pass without touching those formats.
    const QByteArray bytes = TestEnvironment::ReadFile(arguments.first());
    for (const char* type : {"is32", "s8mk", "il32", "ih32", "it32", "t8mk", "ic08", "ic09"})
        ASSERT_TRUE(bytes.contains(type)) << type;

    const IconFile file(arguments.first());
    EXPECT_TRUE(file.LoadProblem().isEmpty()) << qPrintable(file.LoadProblem());
    for (int i = 0; i < 6; ++i) {
        const QImage& p = file.pictures[static_cast<std::size_t>(i)];
        ASSERT_EQ(p.size(), QSize(edges[i], edges[i])) << i;
        EXPECT_EQ(IcnsCodec::Resolution(p), 72);
        // Run-length elements are exact; JPEG 2000 is close.
        expectSameQuadrants(p, DrawPicture(edges[i], 72, edges[i]), edges[i] > 128 ? 6 : 0, QString::number(edges[i]));
    }
}

// icns2png knows the PNG types of libicns 0.8 (ic08 to ic10), not icp4/icp5/ic07/ic11-ic14.
TEST(IcnsInterop, Icns2pngReadsTheTypesItKnowsOfOurs)
{
    const QString icns2png = tool("icns2png");
    ASSERT_FALSE(icns2png.isEmpty()) << kMissingIcnsutils;
    QTemporaryDir dir;
    const QString path = writeOurFamily(dir);
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    const ToolRun r = run(icns2png, {QStringLiteral("-x"), QStringLiteral("-o"), out, path});
    ASSERT_TRUE(r.ok) << qPrintable(r.output);
    // The extracted names carry the pixel size, and the row index leads back to the size,
    // resolution and seed of the picture expected.
    const struct
    {
        const char* file;
        int row;
    } extracted[] = {{"ours_256x256x32.png", 6}, {"ours_512x512x32.png", 8}, {"ours_1024x1024x32.png", 9}};
    // Exactly three files, so an element the tool skips or extracts in addition is noticed too.
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 3) << qPrintable(r.output);
    for (const auto& e : extracted) {
        const QImage got(QDir(out).filePath(QString::fromLatin1(e.file)));
        const Size s = kRows[e.row];
        ASSERT_EQ(got.size(), QSize(s.pixels, s.pixels)) << e.file << "\n" << qPrintable(r.output);
        expectSameQuadrants(got, DrawPicture(s.pixels, s.dpi, e.row), 0, QString::fromLatin1(e.file));
    }
}

// A family png2icns made (run-length RGB with masks, JPEG 2000) rewritten after one size was
// edited: icns2png still finds the elements it knows of every size we keep, and Pillow reads all.
TEST(IcnsInterop, RewrittenFamilyKeepsTheElementsOtherReadersKnow)
{
    const QString png2icns = tool("png2icns");
    const QString icns2png = tool("icns2png");
    ASSERT_FALSE(png2icns.isEmpty() || icns2png.isEmpty()) << kMissingIcnsutils;
    const QString python = pythonWithPillow();
    ASSERT_FALSE(python.isEmpty()) << kMissingPillow;
    QTemporaryDir dir;
    const QString icns = dir.filePath(QStringLiteral("family.icns"));
    QStringList arguments{icns};
    // Five sizes at 72 dpi, with neither 48 nor any picture at 144. What else appears after the
    // rewrite was added by our own code.
    for (int edge : {16, 32, 128, 256, 512}) {
        const QString png = dir.filePath(QStringLiteral("p%1.png").arg(edge));
        ASSERT_TRUE(DrawPicture(edge, 72, edge).save(png));
        arguments << png;
    }
    ASSERT_TRUE(run(png2icns, arguments).ok);

    IconSizes::Rows rows = IconSizes::LoadRows(icns);
    // The edited row is 1024 pixels at 144 dpi, which the tool's family did not have.
    rows[9] = DrawPicture(1024, 144, 9);
    ASSERT_TRUE(IconSizes::SaveRows(icns, rows));

    const ToolRun listed = run(icns2png, {QStringLiteral("-l"), icns});
    ASSERT_TRUE(listed.ok) << qPrintable(listed.output);
    // The quotes belong to the tool's listing. The run-length types and their masks must outlast
    // the rewrite, and ic10 must have joined them for the edited row.
    for (const char* type : {"'is32'", "'s8mk'", "'il32'", "'l8mk'", "'it32'", "'t8mk'", "'ic08'", "'ic09'", "'ic10'"})
        EXPECT_TRUE(listed.output.contains(QLatin1String(type))) << type << "\n" << qPrintable(listed.output);
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    ASSERT_TRUE(run(icns2png, {QStringLiteral("-x"), QStringLiteral("-o"), out, icns}).ok);
    // A set of widths, because several extracted files may have the same size.
    std::set<int> extracted;
    for (const QString& name : QDir(out).entryList(QDir::Files))
        extracted.insert(QImage(QDir(out).filePath(name)).width());
    // The five original sizes and the edited one, as seen by a reader that does not know the newer
    // types.
    EXPECT_EQ(extracted, (std::set<int>{16, 32, 128, 256, 512, 1024}));

    const ToolRun sizes = pillowPixelSizes(python, icns);
    ASSERT_TRUE(sizes.ok) << qPrintable(sizes.output);
    // All ten rows are there, with 32, 256 and 512 twice, once for each resolution. The family
    // started with five sizes and one was edited, so loading and saving the rows has filled in the
    // others.
    EXPECT_EQ(sizes.output.trimmed(), QStringLiteral("[16, 32, 32, 64, 128, 256, 256, 512, 512, 1024]"));
}

// A family Pillow made, with its table of contents, keeps one after a rewrite, and Pillow reads
// the rewritten family whole.
TEST(IcnsInterop, RewrittenPillowFamilyKeepsItsTableOfContents)
{
    const QString python = pythonWithPillow();
    ASSERT_FALSE(python.isEmpty()) << kMissingPillow;
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("drawn.png"));
    const QString icns = dir.filePath(QStringLiteral("pillow.icns"));
    ASSERT_TRUE(DrawPicture(1024, 72, 3).save(png));
    ASSERT_TRUE(
        run(python,
            {QStringLiteral("-c"),
             QStringLiteral("import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])"), png, icns})
            .ok);
    // Shows that Pillow can read its own file, so that a failure after the rewrite points to the
    // rewrite.
    const ToolRun before = pillowPixelSizes(python, icns);
    ASSERT_TRUE(before.ok) << qPrintable(before.output);

    IconSizes::Rows rows = IconSizes::LoadRows(icns);
    // Row 4 is 128 pixels at 72 dpi. Seed 7 differs from the 3 of the source picture, so the edit
    // can be told from what was there before.
    rows[4] = DrawPicture(128, 72, 7);
    ASSERT_TRUE(IconSizes::SaveRows(icns, rows));
    const QByteArray saved = TestEnvironment::ReadFile(icns);
    // Byte 8 follows directly on the file header, so the table of contents must be the first
    // element and not merely be present.
    EXPECT_EQ(saved.mid(8, 4), QByteArray("TOC "));
    const ToolRun after = pillowPixelSizes(python, icns);
    ASSERT_TRUE(after.ok) << qPrintable(after.output);
    EXPECT_EQ(after.output.trimmed(), QStringLiteral("[16, 32, 32, 64, 128, 256, 256, 512, 512, 1024]"));
    // Reads the file once more to show that the edited picture itself was stored, not just that
    // its size is listed.
    EXPECT_EQ(IconSizes::LoadRows(icns)[4], rows[4]);
}
