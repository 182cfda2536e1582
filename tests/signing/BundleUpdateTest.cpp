/*
 * Checks the building blocks of a bundle update directly, without a window or a job, mostly on
 * small made-up bundles in a temporary folder. They cover merging project values into Info.plist
 * and writing it back, turning a copy entry into a destination folder inside the bundle, and
 * listing icon files. Failures come back as values holding an outcome or an error, so the tests
 * compare those and then read the files to see that nothing else changed. Throughout, a null value
 * means "not given", which differs from an empty array or dictionary.
 */
#include "SigningFixture.h"
#include "platform/FileFaults.h"

#include "signing/BundleUpdate.h"
#include "support/Base64Lines.h"
#include "support/PlistIO.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

using BundleUpdate::InfoPlistUpdate;
using BundleUpdate::ProjectEntries;

namespace {

// Pairs are inserted one by one into an empty dictionary, which keeps the tables below readable.
PlistValue dict(std::initializer_list<std::pair<QString, PlistValue>> entries)
{
    PlistValue d = PlistValue::dictionary();
    for (const auto& [k, v] : entries)
        d.insert(k, v);
    return d;
}

PlistValue str(const char* s)
{
    return PlistValue::string(QString::fromUtf8(s));
}

const QString DocTypes = QStringLiteral("CFBundleDocumentTypes");
const QString Imported = QStringLiteral("UTImportedTypeDeclarations");
const QString Exported = QStringLiteral("UTExportedTypeDeclarations");

TEST(BundleUpdate, MergeInfoPlist)
{
    const PlistValue oldDoc = PlistValue::array({dict({{QStringLiteral("CFBundleTypeName"), str("Old")}})});
    const PlistValue newDoc = PlistValue::array({dict({{QStringLiteral("CFBundleTypeName"), str("New")}})});
    // Holds document types and exported types but no imported ones, so that one set of arrays can
    // replace a key, add a key and remove a key.
    const PlistValue info = dict({{QStringLiteral("CFBundleIdentifier"), str("org.old")},
                                  {QStringLiteral("OnlyInBundle"), str("kept")},
                                  {DocTypes, oldDoc},
                                  {Exported, oldDoc}});
    const PlistValue list = dict({{QStringLiteral("CFBundleIdentifier"), str("org.new")},
                                  {QStringLiteral("LSUIElement"), PlistValue::boolean(true)},
                                  {QStringLiteral("Count"), PlistValue::integer(3)}});
    // The expected values build on each other: listed is info with the three plain keys set, and
    // replaced is listed with the arrays applied as well. Each starts as a copy, so info stays
    // usable as the input for all cases.
    PlistValue listed = info;
    listed.insert(QStringLiteral("CFBundleIdentifier"), str("org.new"));
    listed.insert(QStringLiteral("LSUIElement"), PlistValue::boolean(true));
    listed.insert(QStringLiteral("Count"), PlistValue::integer(3));
    PlistValue replaced = listed;
    replaced.insert(DocTypes, newDoc);
    replaced.insert(Imported, newDoc);
    replaced.remove(Exported);

    // The entries are, in order, the key list, document types, imported types and exported types.
    // A null array leaves the bundle's key alone and an empty one removes it. A null key list
    // switches the whole merge off, even with arrays given, while an empty dictionary does not.
    const struct
    {
        const char* name;
        ProjectEntries entries;
        PlistValue expected;
    } cases[] = {
        {"no entries leave everything, arrays too", {PlistValue(), newDoc, newDoc, PlistValue::array()}, info},
        {"entries set, arrays absent", {list, PlistValue(), PlistValue(), PlistValue()}, listed},
        {"arrays set, an empty one removes its key", {list, newDoc, newDoc, PlistValue::array()}, replaced},
        {"an empty entry list still applies the arrays",
         {PlistValue::dictionary(), PlistValue::array(), PlistValue(), PlistValue()},
         [&] {
             // The document types were given as an empty array and go; the other two were null, so
             // the exported types stay.
             PlistValue v = info;
             v.remove(DocTypes);
             return v;
         }()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BundleUpdate::MergeInfoPlist(info, c.entries), c.expected) << c.name;
}

class BundleUpdateTest : public ::testing::Test
{
protected:
    // Must be declared before mFix, whose initialiser asks it for its path.
    QTemporaryDir mDir;
    SigningFixture mFix{mDir.path()};
};

TEST_F(BundleUpdateTest, InfoPlistIsReadInEitherFormAndWrittenAsXml)
{
    QFile binary(QStringLiteral(KESTREL_TEST_DATA "/signing/Info-binary.plist"));
    ASSERT_TRUE(binary.open(QIODevice::ReadOnly));
    // The binary file is copied into the temporary bundle first, so the update never writes to the
    // shared test data.
    mFix.File(QStringLiteral("T.app/Contents/Info.plist"), binary.readAll());
    // The empty array asks for the document types to be removed, and the null after it leaves the
    // exported types as they are. The last two checks of this test look for exactly that
    // difference.
    const ProjectEntries entries{dict({{QStringLiteral("CFBundleIdentifier"), str("org.example.new")}}),
                                 PlistValue::array(), PlistValue(), PlistValue()};
    const InfoPlistUpdate update = BundleUpdate::UpdateInfoPlist(mFix.Path(QStringLiteral("T.app")), entries);
    ASSERT_EQ(update.Result, InfoPlistUpdate::Outcome::Written) << update.Reason.toStdString();
    EXPECT_FALSE(update.Failed());

    const QByteArray written = mFix.Read(QStringLiteral("T.app/Contents/Info.plist"));
    EXPECT_TRUE(written.startsWith("<?xml")) << written.left(40).constData();
    const auto info = PlistIO::ReadPlistData(written);
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info->value(QStringLiteral("CFBundleIdentifier")).toString(), QStringLiteral("org.example.new"));
    // This key was not among the entries, so its value must have survived the change from binary
    // to XML.
    EXPECT_EQ(info->value(QStringLiteral("CFBundleName")).toString(), QStringLiteral("Old"));
    EXPECT_FALSE(info->contains(DocTypes));
    EXPECT_TRUE(info->contains(Exported));
}

TEST_F(BundleUpdateTest, InfoPlistOutcomes)
{
    // The folders fail one step later each time: no Contents, no Info.plist in it, then an
    // Info.plist that cannot be used. Together they pin the order in which the update looks at
    // things.
    mFix.Folder(QStringLiteral("NoContents.app"));
    mFix.Folder(QStringLiteral("NoInfo.app/Contents"));
    mFix.File(QStringLiteral("Garbage.app/Contents/Info.plist"), "not a \x01 plist");
    // Well-formed, but its root is an array. Keys can only be merged into a dictionary, so this
    // counts as unreadable.
    mFix.File(QStringLiteral("Array.app/Contents/Info.plist"), "<plist><array/></plist>");
    // Something named Info.plist does exist here, so the outcome is Unreadable and not
    // NoInfoPlist.
    mFix.Folder(QStringLiteral("Folder.app/Contents/Info.plist"));
    const QByteArray good = "<plist><dict><key>A</key><string>a</string></dict></plist>";
    mFix.File(QStringLiteral("Good.app/Contents/Info.plist"), good);
    const ProjectEntries some{dict({{QStringLiteral("B"), str("b")}}), PlistValue(), PlistValue(), PlistValue()};
    // Left at its defaults, this stands for a project with nothing to apply. A readable bundle is
    // then Untouched, but the garbage one is still reported as Unreadable, so the file is read
    // before the entries are considered.
    const ProjectEntries none;
    using O = InfoPlistUpdate::Outcome;
    const struct
    {
        QString bundle;
        ProjectEntries entries;
        O outcome;
        const char* title;
    } cases[] = {
        {QString(), some, O::NoBundle, "Please locate your app bundle before proceeding"},
        {mFix.Path(QStringLiteral("Missing.app")), some, O::NoBundle,
         "Please locate your app bundle before proceeding"},
        {mFix.Path(QStringLiteral("NoContents.app")), some, O::NoContents, "No Contents Folder Found."},
        {mFix.Path(QStringLiteral("NoInfo.app")), some, O::NoInfoPlist, "Could not locate Info.plist"},
        {mFix.Path(QStringLiteral("Garbage.app")), some, O::Unreadable, "Could not read Info.plist"},
        {mFix.Path(QStringLiteral("Garbage.app")), none, O::Unreadable, "Could not read Info.plist"},
        {mFix.Path(QStringLiteral("Array.app")), some, O::Unreadable, "Could not read Info.plist"},
        {mFix.Path(QStringLiteral("Folder.app")), some, O::Unreadable, "Could not read Info.plist"},
        {mFix.Path(QStringLiteral("Good.app")), none, O::Untouched, ""},
    };
    for (const auto& c : cases) {
        const InfoPlistUpdate u = BundleUpdate::UpdateInfoPlist(c.bundle, c.entries);
        EXPECT_EQ(u.Result, c.outcome) << c.bundle.toStdString();
        EXPECT_EQ(u.Title(), QString::fromUtf8(c.title)) << c.bundle.toStdString();
        // In this table Untouched is the only outcome that is not a failure; a successful write is
        // covered by the test above.
        EXPECT_EQ(u.Failed(), c.outcome != O::Untouched) << c.bundle.toStdString();
    }
    // Compared byte for byte. The sample has no XML declaration, so even a rewrite with the same
    // content would be noticed.
    EXPECT_EQ(mFix.Read(QStringLiteral("Good.app/Contents/Info.plist")), good);
    EXPECT_EQ(mFix.Read(QStringLiteral("Garbage.app/Contents/Info.plist")), QByteArray("not a \x01 plist"));
}

TEST_F(BundleUpdateTest, AFailedWriteKeepsTheOldInfoPlist)
{
    const QByteArray good = "<plist><dict><key>A</key><string>a</string></dict></plist>";
    mFix.File(QStringLiteral("T.app/Contents/Info.plist"), good);
    // The folder loses its write permission, not the file. That stops a new file from being
    // created or renamed into Contents, while the old file's own mode stays as it was.
    const QByteArray contents = QFile::encodeName(mFix.Path(QStringLiteral("T.app/Contents")));
    // Refused by the system where permission bits bind this user, and through the fault seam
    // everywhere (root writes into any folder).
    for (const bool throughSeam : {true, false}) {
        // Mode bits do not hold back every user, so the real refusal is tried only where they do;
        // the injected one runs everywhere.
        if (!throughSeam && !SigningFixture::PermissionsBindUs())
            continue;
        if (throughSeam)
            FileFaults::Install([](FileFaults::Operation op, const QString& path) {
                // The hook returns an error number to make the operation fail, here as if the disk
                // were full, or 0 to let it through. Only writes of Info.plist are hit.
                return op == FileFaults::Operation::WriteFile && path.endsWith(QLatin1String("/Info.plist")) ? ENOSPC
                                                                                                             : 0;
            });
        else
            ASSERT_EQ(::chmod(contents.constData(), 0555), 0);
        const InfoPlistUpdate u = BundleUpdate::UpdateInfoPlist(
            mFix.Path(QStringLiteral("T.app")),
            {dict({{QStringLiteral("B"), str("b")}}), PlistValue(), PlistValue(), PlistValue()});
        // Both obstacles are removed before any expectation runs, whichever was set, so the next
        // round starts clean and the temporary folder can be deleted.
        FileFaults::Install({});
        ::chmod(contents.constData(), 0755);
        EXPECT_EQ(u.Result, InfoPlistUpdate::Outcome::WriteFailed) << throughSeam;
        EXPECT_EQ(u.Title(), QStringLiteral("Can't write Info.plist"));
        EXPECT_FALSE(u.Reason.isEmpty());
        // The point of the test: after a failed write the old file is complete, neither cut short
        // nor gone.
        EXPECT_EQ(mFix.Read(QStringLiteral("T.app/Contents/Info.plist")), good);
    }
}

TEST(BundleUpdate, DestinationOfACopyFilesEntry)
{
    // Names are matched without regard to case and come back in the bundle's own spelling, so
    // "PLUGINS" gives "PlugIns". Whatever is not a listed destination falls back to Resources: an
    // empty value, one with path parts such as "../../etc", and also MacOS, although bundles do
    // have such a folder.
    const struct
    {
        const char* value;
        const char* folder;
    } cases[] = {
        {"Frameworks", "Frameworks"}, {"frameworks", "Frameworks"}, {"plugins", "PlugIns"}, {"PLUGINS", "PlugIns"},
        {"Helpers", "Helpers"},       {"Resources", "Resources"},   {"", "Resources"},      {"../../etc", "Resources"},
        {"MacOS", "Resources"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BundleUpdate::DestinationSubfolder(QString::fromUtf8(c.value)), QString::fromUtf8(c.folder))
            << c.value;

    // The length is given because the first byte is zero, where a plain C string would end. Zero
    // and 0xff bytes also show that the bookmark passes through Base64 as raw bytes and not as
    // text.
    const QByteArray bookmark("\x00\x01bookmark bytes\xff", 17);
    const auto entry = BundleUpdate::ReadResourceEntry(
        dict({{QStringLiteral("FilePath"), str("/x/y")},
              {QStringLiteral("Bookmark"), PlistValue::string(EncodeBase64Lines(bookmark))},
              {QStringLiteral("DestinationFolder"), str("plugins")}}));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Bookmark, bookmark);
    EXPECT_EQ(entry->Subfolder, QStringLiteral("PlugIns"));
    // Neither a path nor a destination is needed for an entry to be accepted; without the latter
    // it goes to Resources.
    const auto noDestination = BundleUpdate::ReadResourceEntry(dict({{QStringLiteral("Bookmark"), str("AAEC")}}));
    ASSERT_TRUE(noDestination);
    EXPECT_EQ(noDestination->Subfolder, QStringLiteral("Resources"));
    // An element that is no dictionary gives an empty result and not an entry with defaults, which
    // lets a caller tell it apart and skip it.
    EXPECT_FALSE(BundleUpdate::ReadResourceEntry(str("not a dictionary")));
    EXPECT_FALSE(BundleUpdate::ReadResourceEntry(PlistValue()));
}

TEST_F(BundleUpdateTest, DestinationFolderIsCreatedAndStaysInsideTheBundle)
{
    mFix.Folder(QStringLiteral("T.app/Contents"));
    mFix.Folder(QStringLiteral("Elsewhere"));
    // Elsewhere lies beside T.app, so files copied through this link would leave the bundle.
    mFix.Link(QStringLiteral("T.app/Contents/PlugIns"), mFix.Path(QStringLiteral("Elsewhere")));
    mFix.File(QStringLiteral("T.app/Contents/Helpers"));
    mFix.Folder(QStringLiteral("T.app/Contents/Real"));
    // Also a link, but its relative target is the Real folder in the same Contents. Where a link
    // leads decides, not the fact that it is one.
    mFix.Link(QStringLiteral("T.app/Contents/Frameworks"), QStringLiteral("Real"));
    const QString contents = mFix.Path(QStringLiteral("T.app/Contents"));

    // Resources does not exist yet, so this call has to create it; the repeated call further down
    // must accept the folder it finds.
    const auto resources = BundleUpdate::PrepareDestination(contents, QStringLiteral("Resources"));
    ASSERT_TRUE(resources.ok()) << resources.error().toStdString();
    EXPECT_EQ(*resources, contents + QStringLiteral("/Resources"));
    EXPECT_TRUE(QFileInfo(*resources).isDir());
    EXPECT_TRUE(BundleUpdate::PrepareDestination(contents, QStringLiteral("Resources")).ok()) << "exists already";
    EXPECT_FALSE(BundleUpdate::PrepareDestination(contents, QStringLiteral("PlugIns")).ok()) << "leads outside";
    EXPECT_FALSE(BundleUpdate::PrepareDestination(contents, QStringLiteral("Helpers")).ok()) << "a file";
    EXPECT_TRUE(BundleUpdate::PrepareDestination(contents, QStringLiteral("Frameworks")).ok())
        << "a link to another folder of the bundle";
    // Only the last folder is created. A missing Contents is an error and is not made along the
    // way.
    EXPECT_FALSE(
        BundleUpdate::PrepareDestination(mFix.Path(QStringLiteral("Missing.app/Contents")), QStringLiteral("Resources"))
            .ok());

    EXPECT_EQ(BundleUpdate::ContentsFolderOf(mFix.Path(QStringLiteral("T.app"))), contents);
    // Elsewhere exists but has no Contents, and the empty path names nothing; both give an empty
    // string.
    EXPECT_EQ(BundleUpdate::ContentsFolderOf(mFix.Path(QStringLiteral("Elsewhere"))), QString());
    EXPECT_EQ(BundleUpdate::ContentsFolderOf(QString()), QString());
}

TEST_F(BundleUpdateTest, IconsAreTheIcnsFilesInNameOrder)
{
    // Written out of order and with mixed capitals. The name "icns" has no dot and "d.icns.bak"
    // does not end in the suffix, so neither is an icon; the accented name must come through
    // unharmed.
    for (const char* name : {"b.icns", "A.ICNS", "c.Icns", "readme.txt", "icns", "d.icns.bak", "Ünï côde.icns"})
        mFix.File(QStringLiteral("Icons/") + QString::fromUtf8(name));
    const QString icons = mFix.Path(QStringLiteral("Icons"));
    // The results are full paths and not bare names.
    EXPECT_EQ(BundleUpdate::IconFiles(icons),
              (QStringList{icons + QStringLiteral("/A.ICNS"), icons + QStringLiteral("/b.icns"),
                           icons + QStringLiteral("/c.Icns"), icons + QStringLiteral("/Ünï côde.icns")}));
    // A missing folder is not an error; it simply holds no icons.
    EXPECT_TRUE(BundleUpdate::IconFiles(mFix.Path(QStringLiteral("NoIcons"))).isEmpty());
}

} // namespace
