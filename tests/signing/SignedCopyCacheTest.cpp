#include "SigningFixture.h"

#include "signing/SignedCopyCache.h"
#include "support/PlistIO.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString Identity = QStringLiteral("Developer ID Application: Jane Doe (3)");

class SignedCopyCacheTest : public ::testing::Test
{
protected:
    QTemporaryDir mDir;
    SigningFixture mFix{mDir.path()};
    QString mRoot = mFix.Path(QStringLiteral("Caches"));

    SignedCopyCache open(const QString& entitlements = QString())
    {
        auto cache = SignedCopyCache::Open(mRoot, Identity, entitlements);
        EXPECT_TRUE(cache.ok()) << cache.error().toStdString();
        return *cache;
    }
    // What codesign does to an item, as far as the cache can tell.
    void sign(const QString& relative) { mFix.File(relative, "signed " + mFix.Read(relative), mFix.Mode(relative)); }
};

TEST(SignedCopyCacheNames, IdentityFolderIsOnePathComponent)
{
    // MD5 of this identity in Base64 is "03zUojknzRyj/5QEPhmFRQ==".
    EXPECT_EQ(SignedCopyCache::IdentityFolderName(Identity, QString()), QStringLiteral("03zUojknzRyj_5QEPhmFRQ=="));
    const QString ent = QStringLiteral("b1946ac92492d2347c6235b4d2611184");
    EXPECT_EQ(SignedCopyCache::IdentityFolderName(Identity, ent), QStringLiteral("03zUojknzRyj_5QEPhmFRQ==") + ent);
    EXPECT_EQ(SignedCopyCache::IdentityFolderName(
                  QStringLiteral("3rd Party Mac Developer Application: Jane Doe (AB12CD34EF)"), QString()),
              QStringLiteral("8FCy0wy3lQ2qdXOLXHeZtQ=="));
    EXPECT_NE(SignedCopyCache::IdentityFolderName(QStringLiteral("Another"), QString()),
              SignedCopyCache::IdentityFolderName(Identity, QString()));
}

TEST_F(SignedCopyCacheTest, DigestIsTheMd5OfAFileInLowerCaseHex)
{
    mFix.File(QStringLiteral("hello"), "hello\n");
    mFix.Folder(QStringLiteral("folder"));
    EXPECT_EQ(SignedCopyCache::GetMD5ForFile(mFix.Path(QStringLiteral("hello"))),
              QStringLiteral("b1946ac92492d2347c6235b4d2611184"));
    EXPECT_EQ(SignedCopyCache::GetMD5ForFile(mFix.Path(QStringLiteral("folder"))), QString());
    EXPECT_EQ(SignedCopyCache::GetMD5ForFile(mFix.Path(QStringLiteral("missing"))), QString());
}

TEST_F(SignedCopyCacheTest, ASavedCopyIsRestoredInTheNextRun)
{
    const QString lib = QStringLiteral("A.app/Contents/Frameworks/lib Ä \"q\" $x.dylib");
    mFix.File(lib, "unsigned", 0755);
    const QString digest = SignedCopyCache::GetMD5ForFile(mFix.Path(lib));
    {
        SignedCopyCache cache = open();
        EXPECT_FALSE(cache.Lookup(digest));
        sign(lib);
        ASSERT_TRUE(cache.Store(digest, mFix.Path(lib)).ok());
        EXPECT_TRUE(cache.Lookup(digest.toUpper())) << "digests compare without regard to case";
        ASSERT_TRUE(cache.Save().ok());
    }
    // A fresh build brings the unsigned file back.
    mFix.File(lib, "unsigned", 0755);
    SignedCopyCache cache = open();
    ASSERT_TRUE(cache.Lookup(digest));
    ASSERT_TRUE(cache.Restore(digest, mFix.Path(lib)).ok());
    EXPECT_EQ(mFix.Read(lib), QByteArray("signed unsigned"));
    EXPECT_EQ(mFix.Mode(lib), 0755u);
    EXPECT_EQ(QDir(mFix.Path(QStringLiteral("A.app/Contents/Frameworks")))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(lib).fileName()})
        << "no temporary file is left behind";
    EXPECT_EQ(cache.Folder(), mRoot + QLatin1Char('/') + SignedCopyCache::IdentityFolderName(Identity, QString()));
}

TEST_F(SignedCopyCacheTest, AnUnsavedRunLeavesTheIndexAsItWas)
{
    mFix.File(QStringLiteral("libA.dylib"), "a");
    const QString digest = SignedCopyCache::GetMD5ForFile(mFix.Path(QStringLiteral("libA.dylib")));
    {
        SignedCopyCache cache = open();
        ASSERT_TRUE(cache.Store(digest, mFix.Path(QStringLiteral("libA.dylib"))).ok());
    }
    EXPECT_FALSE(open().Lookup(digest));
}

TEST_F(SignedCopyCacheTest, OneCopyPerFileName)
{
    mFix.File(QStringLiteral("A.app/Contents/Frameworks/libSame.dylib"), "first");
    mFix.File(QStringLiteral("B.app/Contents/Frameworks/libSame.dylib"), "second");
    const QString first =
        SignedCopyCache::GetMD5ForFile(mFix.Path(QStringLiteral("A.app/Contents/Frameworks/libSame.dylib")));
    const QString second =
        SignedCopyCache::GetMD5ForFile(mFix.Path(QStringLiteral("B.app/Contents/Frameworks/libSame.dylib")));
    SignedCopyCache cache = open();
    ASSERT_TRUE(cache.Store(first, mFix.Path(QStringLiteral("A.app/Contents/Frameworks/libSame.dylib"))).ok());
    ASSERT_TRUE(cache.Store(second, mFix.Path(QStringLiteral("B.app/Contents/Frameworks/libSame.dylib"))).ok());
    EXPECT_FALSE(cache.Lookup(first));
    EXPECT_TRUE(cache.Lookup(second));
    EXPECT_EQ(cache.Index().size(), 1);
    // A folder item, or a file without digest, stores nothing but still frees its name.
    ASSERT_TRUE(cache.Store(QString(), mFix.Path(QStringLiteral("A.app/Contents/Frameworks/libSame.dylib"))).ok());
    EXPECT_TRUE(cache.Index().isEmpty());
}

TEST_F(SignedCopyCacheTest, EntitlementsSelectTheirOwnFolder)
{
    mFix.File(QStringLiteral("p/Entitlements.plist"), "one");
    const QString plain = open().Folder();
    const QString withOne = open(mFix.Path(QStringLiteral("p/Entitlements.plist"))).Folder();
    mFix.File(QStringLiteral("p/Entitlements.plist"), "two");
    const QString withTwo = open(mFix.Path(QStringLiteral("p/Entitlements.plist"))).Folder();
    EXPECT_EQ(QFileInfo(plain).fileName().size(), 24);
    EXPECT_EQ(QFileInfo(withOne).fileName().size(), 56);
    EXPECT_NE(withOne, withTwo);
    for (const QString& f : {plain, withOne, withTwo})
        EXPECT_EQ(QFileInfo(f).path(), mRoot);
    // An entitlements file that cannot be read would otherwise mix with the folder without one.
    EXPECT_FALSE(SignedCopyCache::Open(mRoot, Identity, mFix.Path(QStringLiteral("p/missing.plist"))).ok());
    mFix.File(QStringLiteral("not-a-folder"));
    EXPECT_FALSE(SignedCopyCache::Open(mFix.Path(QStringLiteral("not-a-folder")), Identity, QString()).ok());
}

TEST_F(SignedCopyCacheTest, DamagedOrForeignIndexEntriesAreIgnored)
{
    const QString folder = open().Folder();
    mFix.File(QStringLiteral("outside/victim"), "keep me");
    SigningFixture inCache(folder);
    inCache.File(QStringLiteral("libGood.dylib"), "good");
    inCache.File(QStringLiteral("linked"), "x");
    const QString index = folder + QStringLiteral("/.cacheData");

    const QList<QByteArray> damaged = {"", "garbage \x01\x02", "<plist><array><string>x</string></array></plist>",
                                       "<?xml version=\"1.0\"?><plist><dict><key>a</key>"};
    for (const QByteArray& bytes : damaged) {
        inCache.File(QStringLiteral(".cacheData"), bytes);
        EXPECT_TRUE(open().Index().isEmpty()) << bytes.constData();
    }

    PlistValue dict = PlistValue::dictionary();
    dict.insert(QStringLiteral("AAAA0000"), PlistValue::string(folder + QStringLiteral("/libGood.dylib")));
    dict.insert(QStringLiteral("bbbb1111"), PlistValue::string(mFix.Path(QStringLiteral("outside/victim"))));
    dict.insert(QStringLiteral("cccc2222"), PlistValue::string(folder + QStringLiteral("/../outside/victim")));
    dict.insert(QStringLiteral("dddd3333"), PlistValue::string(folder + QStringLiteral("/sub/libX.dylib")));
    dict.insert(QStringLiteral("eeee4444"), PlistValue::string(index));
    dict.insert(QStringLiteral("ffff5555"), PlistValue::integer(3));
    dict.insert(QStringLiteral("abab6666"), PlistValue::string(QStringLiteral("libGood.dylib")));
    ASSERT_TRUE(PlistIO::WritePlistFile(index, dict).ok());

    SignedCopyCache cache = open();
    EXPECT_EQ(cache.Index().keys(), QStringList{QStringLiteral("aaaa0000")});
    EXPECT_TRUE(cache.Lookup(QStringLiteral("aaaa0000")));

    // A copy that went missing is a miss, and restoring it leaves the item alone.
    mFix.File(QStringLiteral("item.dylib"), "unsigned");
    QFile::remove(folder + QStringLiteral("/libGood.dylib"));
    EXPECT_FALSE(cache.Lookup(QStringLiteral("aaaa0000")));
    EXPECT_FALSE(cache.Restore(QStringLiteral("aaaa0000"), mFix.Path(QStringLiteral("item.dylib"))).ok());
    EXPECT_EQ(mFix.Read(QStringLiteral("item.dylib")), QByteArray("unsigned"));
    EXPECT_EQ(mFix.Read(QStringLiteral("outside/victim")), QByteArray("keep me"));
}

TEST_F(SignedCopyCacheTest, AnItemNamedLikeTheIndexIsNotStored)
{
    mFix.File(QStringLiteral(".cacheData"), "plugin");
    const QString digest = SignedCopyCache::GetMD5ForFile(mFix.Path(QStringLiteral(".cacheData")));
    SignedCopyCache cache = open();
    ASSERT_TRUE(cache.Store(digest, mFix.Path(QStringLiteral(".cacheData"))).ok());
    EXPECT_FALSE(cache.Lookup(digest));
    ASSERT_TRUE(cache.Save().ok());
    const auto index = PlistIO::ReadPlistFile(cache.Folder() + QStringLiteral("/.cacheData"));
    ASSERT_TRUE(index.ok());
    EXPECT_TRUE(index->isDictionary());
}

TEST_F(SignedCopyCacheTest, TheSavedIndexMapsDigestsToCopies)
{
    mFix.File(QStringLiteral("libA.dylib"), "a");
    mFix.File(QStringLiteral("libB.dylib"), "b");
    SignedCopyCache cache = open();
    for (const QString& name : {QStringLiteral("libA.dylib"), QStringLiteral("libB.dylib")})
        ASSERT_TRUE(cache.Store(SignedCopyCache::GetMD5ForFile(mFix.Path(name)), mFix.Path(name)).ok());
    ASSERT_TRUE(cache.Save().ok());
    const auto index = PlistIO::ReadPlistFile(cache.Folder() + QStringLiteral("/.cacheData"));
    ASSERT_TRUE(index.ok());
    PlistValue expected = PlistValue::dictionary();
    for (const QString& name : {QStringLiteral("libA.dylib"), QStringLiteral("libB.dylib")})
        expected.insert(SignedCopyCache::GetMD5ForFile(mFix.Path(name)),
                        PlistValue::string(cache.Folder() + QLatin1Char('/') + name));
    EXPECT_EQ(*index, expected);
}

} // namespace
