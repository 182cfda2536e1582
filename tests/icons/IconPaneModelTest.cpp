#include "icons/IconPaneModel.h"
#include "IcnsTestSupport.h"
#include "common/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace IcnsTestSupport;

namespace {

// A project package whose Icons folder holds the two junk .icns files of the project fixture.
struct Project
{
    Project()
    {
        package = dir.filePath(QStringLiteral("org.example.App.ksdoc"));
        icons = QDir(package).filePath(QStringLiteral("Icons"));
        EXPECT_TRUE(TestEnvironment::WriteFile(QDir(icons).filePath(QStringLiteral("AppIcon.icns")), "icns-app"));
        EXPECT_TRUE(TestEnvironment::WriteFile(QDir(icons).filePath(QStringLiteral("Doc.ICNS")), "icns-doc"));
        model.SetPackage(package);
        model.Refresh();
    }
    QString file(const char* name) const { return QDir(icons).filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir{TestEnvironment::Home() + QStringLiteral("/projectXXXXXX")};
    QString package;
    QString icons;
    IconPaneModel model;
};

int presentRows(const IconSizes::Rows& rows)
{
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const QImage& p) { return !p.isNull(); }));
}

} // namespace

// The fixture's junk files list with every row missing; a picture placed in one size is saved
// with every smaller size filled in, Pillow reads the same sizes, and reopening shows the same rows.
TEST(IconPaneModel, FixtureProjectListsPlacesSavesAndReopens)
{
    Project p;
    ASSERT_EQ(p.model.Files(), QStringList({p.file("AppIcon.icns"), p.file("Doc.ICNS")}));
    EXPECT_EQ(p.model.SelectedFile(), 0);
    EXPECT_EQ(p.model.SelectedRow(), 9);
    EXPECT_EQ(presentRows(p.model.Rows()), 0);

    p.model.SelectRow(7);
    const Status pasted = p.model.Paste(DrawPicture(700, 72).scaled(700, 300));
    ASSERT_TRUE(pasted) << qPrintable(pasted.error());
    EXPECT_EQ(presentRows(p.model.Rows()), 8);
    EXPECT_EQ(p.model.SelectedPicture().size(), QSize(512, 512));

    const QString python = pythonWithPillow();
    ASSERT_FALSE(python.isEmpty()) << "python3 with python3-pil is missing; scripts/deps.sh installs it";
    const ToolRun r = pillowPixelSizes(python, p.file("AppIcon.icns"));
    ASSERT_TRUE(r.ok) << qPrintable(r.output);
    EXPECT_EQ(r.output.trimmed(), QStringLiteral("[16, 32, 32, 64, 128, 256, 256, 512]"));

    IconPaneModel reopened;
    reopened.SetPackage(p.package);
    reopened.Refresh();
    for (int n = 0; n < IconSizes::kCount; ++n)
        EXPECT_EQ(reopened.Rows()[static_cast<std::size_t>(n)], p.model.Rows()[static_cast<std::size_t>(n)]) << n;

    reopened.SelectFile(1);
    EXPECT_EQ(presentRows(reopened.Rows()), 0);
}

// A picture of the size and resolution of the row it goes to (a window fits it where it reads it,
// off its thread) is placed as it is, not fitted a second time; one of another row's size is
// fitted. The row a paste or a drop takes is the one they are placed on.
TEST(IconPaneModel, APictureFittedToItsRowAlreadyIsPlacedAsItIs)
{
    Project p;
    p.model.SetSaver([](const QString&, IconSizes::Rows&) { return Status(); });
    p.model.SelectRow(5);
    EXPECT_EQ(p.model.RowTaking(false), 5);
    EXPECT_EQ(p.model.RowTaking(true), 5);
    const QImage fitted = IconSizes::FittedToRow(DrawPicture(900, 72), 5);
    ASSERT_TRUE(p.model.Paste(fitted));
    EXPECT_EQ(p.model.SelectedPicture().cacheKey(), fitted.cacheKey()) << "fitted again";

    const QImage otherRow = IconSizes::FittedToRow(DrawPicture(900, 72), 4); // 256 pixels at 72 dpi
    ASSERT_TRUE(p.model.Paste(otherRow));
    EXPECT_EQ(IconSizes::RowFor(p.model.SelectedPicture()), 5);
    ASSERT_TRUE(p.model.Drop({{{}, fitted}}).status);
    EXPECT_EQ(p.model.SelectedPicture().cacheKey(), fitted.cacheKey());

    // Without a selected file, a new one is made: a drop goes to its last row, a paste to the
    // selected row.
    p.model.SelectFile(-1);
    EXPECT_EQ(p.model.RowTaking(true), IconSizes::kCount - 1);
    EXPECT_EQ(p.model.RowTaking(false), IconSizes::kCount - 1);
    p.model.SelectRow(2);
    EXPECT_EQ(p.model.RowTaking(true), IconSizes::kCount - 1);
    EXPECT_EQ(p.model.RowTaking(false), 2);
}

// "+" saves the selected file first, then makes the next free name and selects it.
TEST(IconPaneModel, AddSavesTheSelectedFileAndCreatesTheNextName)
{
    Project p;
    ASSERT_TRUE(TestEnvironment::WriteFile(p.file("Icon.icns"), QByteArray("icns\0\0\0\x08", 8)));
    p.model.Refresh();
    p.model.SelectFile(2);
    p.model.SelectRow(0);
    ASSERT_TRUE(p.model.Paste(DrawPicture(16, 72)));
    ASSERT_TRUE(p.model.AddFile());
    EXPECT_EQ(p.model.Files().last(), p.file("Icon1.icns"));
    EXPECT_EQ(p.model.SelectedFile(), 3);
    EXPECT_EQ(presentRows(p.model.Rows()), 0);
    EXPECT_EQ(presentRows(IconSizes::LoadRows(p.file("Icon.icns"))), 1);
    EXPECT_EQ(TestEnvironment::ReadFile(p.file("Icon1.icns")), QByteArray("icns\0\0\0\x08", 8));
}

// Without a package "+", Paste and drops make and store nothing.
TEST(IconPaneModel, WithoutAPackageNothingIsMadeOrStored)
{
    QTemporaryDir dir;
    IconPaneModel model;
    for (const QString& package : {QString(), dir.filePath(QStringLiteral("gone.ksdoc"))}) {
        model.SetPackage(package);
        model.Refresh();
        EXPECT_TRUE(model.Files().isEmpty());
        EXPECT_TRUE(model.AddFile());
        EXPECT_TRUE(model.Paste(DrawPicture(64, 72)));
        const QString png = dir.filePath(QStringLiteral("p.png"));
        ASSERT_TRUE(DrawPicture(32, 72).save(png));
        const QString icns = dir.filePath(QStringLiteral("Drop.icns"));
        ASSERT_TRUE(TestEnvironment::WriteFile(icns, "icns"));
        EXPECT_TRUE(model.Drop({{png, QImage(png)}}).status);
        const IconPaneModel::DropResult copied = model.Drop({{icns, {}}});
        EXPECT_TRUE(copied.status);
        EXPECT_TRUE(model.Files().isEmpty());
        EXPECT_EQ(presentRows(model.Rows()), 0);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList({QStringLiteral("Drop.icns"), QStringLiteral("p.png")}));
}

// A drop that mixes pictures and icon files keeps and saves the pictures placed before the
// icon file; a.icns.png is a picture; the icon file is copied under a free name.
TEST(IconPaneModel, MixedDropKeepsThePicturesPlacedBeforeAnIconFile)
{
    Project p;
    const QString png = p.dir.filePath(QStringLiteral("a.icns.png"));
    ASSERT_TRUE(DrawPicture(40, 72, 1).save(png, "PNG"));
    const QString icns = p.dir.filePath(QStringLiteral("AppIcon.ICNS"));
    ASSERT_TRUE(TestEnvironment::WriteFile(icns, "dropped bytes"));
    const QString text = p.dir.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(TestEnvironment::WriteFile(text, "not a picture"));

    p.model.SelectRow(3);
    const IconPaneModel::DropResult r =
        p.model.Drop({{png, QImage(png)}, {{}, DrawPicture(80, 72, 2)}, {icns, {}}, {{}, DrawPicture(80, 72, 3)}});
    ASSERT_TRUE(r.status) << qPrintable(r.status.error());
    EXPECT_TRUE(r.iconFileCopied);
    EXPECT_EQ(TestEnvironment::ReadFile(p.file("AppIcon1.icns")), QByteArray("dropped bytes"));
    const IconSizes::Rows saved = IconSizes::LoadRows(p.file("AppIcon.icns"));
    EXPECT_EQ(saved[3], IconSizes::FittedToRow(DrawPicture(80, 72, 2), 3));
    EXPECT_EQ(presentRows(saved), 4);

    // An item that gives no picture (a file that could not be read as one) ends the drop; what was
    // placed before it is saved.
    p.model.SelectRow(4);
    EXPECT_TRUE(p.model.Drop({{png, QImage(png)}, {text, {}}, {{}, DrawPicture(80, 72, 3)}}).status);
    EXPECT_EQ(IconSizes::LoadRows(p.file("AppIcon.icns"))[4], IconSizes::FittedToRow(QImage(png), 4));
}

// A save that fails is told; the rows keep the edit. "-" removes the row only when the file went.
TEST(IconPaneModel, FailuresAreToldAndNothingIsLost)
{
    Project p;
    ASSERT_TRUE(QDir(p.icons).mkdir(QStringLiteral("Folder.icns")));
    p.model.Refresh();
    p.model.SelectFile(2); // a folder: it cannot be written as a file
    p.model.SelectRow(2);
    const Status pasted = p.model.Paste(DrawPicture(32, 72));
    ASSERT_FALSE(pasted);
    EXPECT_TRUE(pasted.error().startsWith(QStringLiteral("Could not save"))) << qPrintable(pasted.error());
    EXPECT_FALSE(p.model.SelectedPicture().isNull());

    // The Trash of the test's own home.
    const QString trash = TestEnvironment::Home() + QStringLiteral("/.local/share/Trash");
    ASSERT_TRUE(QDir().mkpath(trash + QStringLiteral("/files")) && QDir().mkpath(trash + QStringLiteral("/info")));
    p.model.SelectFile(0);
    ASSERT_TRUE(QFile::remove(p.file("AppIcon.icns")));
    const Status failed = p.model.RemoveSelectedFile();
    EXPECT_FALSE(failed);
    EXPECT_EQ(p.model.Files().size(), 3);
    p.model.SelectFile(1);
    const Status removed = p.model.RemoveSelectedFile();
    ASSERT_TRUE(removed) << qPrintable(removed.error());
    EXPECT_EQ(p.model.Files(), QStringList({p.file("AppIcon.icns"), p.file("Folder.icns")}));
    EXPECT_EQ(p.model.SelectedFile(), -1);
    EXPECT_EQ(p.model.SelectedRow(), -1);

    const IconFolder::Renamed renamed = p.model.RenameFile(1, QStringLiteral("Renamed.icns"));
    EXPECT_EQ(renamed.outcome, IconFolder::Renamed::Done);
    EXPECT_EQ(p.model.Files().at(1), p.file("Renamed.icns"));
}

// A file cut short shows the sizes it still holds whole and says it is damaged. Nothing writes it
// on the way to something else ("+", a command that changes no size); changing one of its sizes
// rewrites it from what could be read, keeping those elements as they were.
TEST(IconPaneModel, DamagedFileIsReadAsFarAsItIsWholeAndRewrittenOnlyWhenASizeChanges)
{
    Project p;
    const QString path = p.file("AppIcon.icns");
    const struct
    {
        int row;
        const char* type;
    } sizes[] = {{0, "icp4"}, {2, "icp5"}, {4, "ic07"}, {6, "ic08"}, {8, "ic09"}, {9, "ic10"}};
    QList<QByteArray> elements;
    for (const auto& s : sizes) {
        const IconSizes::Size& size = IconSizes::kRows[static_cast<std::size_t>(s.row)];
        elements << Element(s.type, Png(DrawPicture(size.pixels, size.dpi, s.row)));
    }
    const QByteArray family = Family(elements);
    const QByteArray cut = family.left(family.size() - elements.last().size() / 2);
    ASSERT_TRUE(TestEnvironment::WriteFile(path, cut));
    p.model.Refresh();
    ASSERT_EQ(p.model.SelectedFile(), 0);
    for (int n = 0; n < IconSizes::kCount; ++n)
        EXPECT_EQ(p.model.Rows()[static_cast<std::size_t>(n)].isNull(), n % 2 == 1 || n == 9) << n;
    EXPECT_TRUE(p.model.SelectedFileProblem().contains(QLatin1String("damaged")))
        << qPrintable(p.model.SelectedFileProblem());

    ASSERT_TRUE(p.model.AddFile());
    EXPECT_EQ(p.model.Files().size(), 3);
    EXPECT_EQ(TestEnvironment::ReadFile(path), cut);
    p.model.SelectFile(0);
    p.model.SelectRow(9);
    ASSERT_TRUE(p.model.Delete());
    EXPECT_EQ(TestEnvironment::ReadFile(path), cut) << "a command that changed nothing";

    p.model.SelectRow(1);
    ASSERT_TRUE(p.model.Paste(DrawPicture(40, 72)));
    EXPECT_TRUE(p.model.SelectedFileProblem().isEmpty());
    const QByteArray rewritten = TestEnvironment::ReadFile(path);
    for (qsizetype i = 0; i + 1 < elements.size(); ++i)
        EXPECT_TRUE(rewritten.contains(elements.at(i))) << sizes[i].type;
    p.model.SelectFile(0);
    EXPECT_TRUE(p.model.SelectedFileProblem().isEmpty());
    EXPECT_EQ(presentRows(p.model.Rows()), 9);
}
