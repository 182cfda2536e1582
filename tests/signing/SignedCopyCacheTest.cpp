/*
 * Exercises the cache that keeps signed copies of files, so that an unchanged file need not be
 * signed again. A copy is found by two things together: the digest of the file before signing, and
 * a key made from the identifier, the flags, the identity and the entitlements. Store copies an
 * item into the identity's folder, Save writes the index there, and Restore puts a copy back over
 * an item. Opening the cache again stands for the next run, which knows just what was saved. The
 * later tests damage the index, the copies or the folders and expect a miss or a refusal, with the
 * item left as it was.
 */
#include "SigningFixture.h"
#include "common/TestEnvironment.h"

#include "platform/FileFaults.h"
#include "signing/SignedCopyCache.h"
#include "support/PlistIO.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

namespace {

// The folder name expected in the first test is computed from this exact text, so the two change
// together.
const QString Identity = QStringLiteral("Developer ID Application: Jane Doe (3)");
const QString Identifier = QStringLiteral("com.example.Foo");
// One element holding two letters; the test of reuse relies on this to tell it from the flags "-f"
// and "v".
const QStringList Flags = {QStringLiteral("-fv")};

class SignedCopyCacheTest : public ::testing::Test
{
protected:
    QTemporaryDir mDir;
    SigningFixture mFix{mDir.path()};
    // Only a path: the folder is not made here, so the first Open has to create it. It comes after
    // mFix, which its initializer uses.
    QString mRoot = mFix.Path(QStringLiteral("Caches"));

    // Reads the index from disk at each call. Tests therefore call it in the middle of a check to
    // see what a new run would see, not what an object already in memory holds.
    SignedCopyCache open(const QString& entitlements = QString())
    {
        auto cache = SignedCopyCache::Open(mRoot, Identity, entitlements);
        EXPECT_TRUE(cache.ok()) << cache.error().toStdString();
        return *cache;
    }
    // What codesign does to an item, as far as the cache can tell.
    void sign(const QString& relative) { mFix.File(relative, "signed " + mFix.Read(relative), mFix.Mode(relative)); }
};

// The name is the Base64 text of the identity's MD5 with "/" turned into "_", since a slash would
// split it into two folders. Here "03zUojknzRyj/5QE..." becomes "03zUojknzRyj_5QE...".
TEST(SignedCopyCacheNames, IdentityFolderIsOnePathComponent)
{
    // MD5 of this identity in Base64 is "03zUojknzRyj/5QEPhmFRQ==".
    EXPECT_EQ(SignedCopyCache::IdentityFolderName(Identity, QString()), QStringLiteral("03zUojknzRyj_5QEPhmFRQ=="));
    // The digest of an entitlements file is appended as it is, so the same identity gets a
    // different folder for each set of entitlements.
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
    // Something that cannot be read as a file gives an empty digest, not an error. Store takes
    // such a digest to mean that there is nothing to keep.
    EXPECT_EQ(SignedCopyCache::GetMD5ForFile(mFix.Path(QStringLiteral("folder"))), QString());
    EXPECT_EQ(SignedCopyCache::GetMD5ForFile(mFix.Path(QStringLiteral("missing"))), QString());
}

TEST_F(SignedCopyCacheTest, ASavedCopyIsRestoredInTheNextRunWithTheItemsMode)
{
    const QString lib = QStringLiteral("A.app/Contents/Frameworks/lib Ä \"q\" $x.dylib");
    // Stored while the file was 0644; the next build brings it back as 0755 (a plug-in): the
    // restored file keeps 0755, or later scans would no longer see it as a plug-in.
    mFix.File(lib, "unsigned", 0644);
    // Taken before signing: the next run has the unsigned file in hand and must find the signed
    // copy by it.
    const QString digest = SignedCopyCache::GetMD5ForFile(mFix.Path(lib));
    QString key;
    {
        // The block ends this object, so the second one below can rely only on what Save wrote.
        SignedCopyCache cache = open();
        key = cache.SignatureKey(Identifier, Flags);
        EXPECT_FALSE(cache.Lookup(digest, key));
        // Puts "signed " before the contents and keeps the mode, so "unsigned" becomes "signed
        // unsigned".
        sign(lib);
        ASSERT_TRUE(cache.Store(digest, key, mFix.Path(lib)).ok());
        EXPECT_TRUE(cache.Lookup(digest.toUpper(), key)) << "digests compare without regard to case";
        ASSERT_TRUE(cache.Save().ok());
    }
    // The build has made the file again: the same bytes, so the same digest, but another mode.
    mFix.File(lib, "unsigned", 0755);
    SignedCopyCache cache = open();
    ASSERT_TRUE(cache.Lookup(digest, key));
    ASSERT_TRUE(cache.Restore(digest, key, mFix.Path(lib)).ok());
    EXPECT_EQ(mFix.Read(lib), QByteArray("signed unsigned"));
    // The mode comes from the item being replaced, not from the stored copy, which was 0644.
    EXPECT_EQ(mFix.Mode(lib), 0755u);
    EXPECT_EQ(QDir(mFix.Path(QStringLiteral("A.app/Contents/Frameworks")))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(lib).fileName()})
        << "no temporary file is left behind";
    EXPECT_EQ(cache.Folder(), mRoot + QLatin1Char('/') + SignedCopyCache::IdentityFolderName(Identity, QString()));
}

TEST_F(SignedCopyCacheTest, ACopyIsReusedOnlyForTheSameSignature)
{
    mFix.File(QStringLiteral("p/Entitlements.plist"), "one");
    mFix.File(QStringLiteral("libA.dylib"), "a");
    const QString item = mFix.Path(QStringLiteral("libA.dylib"));
    const QString digest = SignedCopyCache::GetMD5ForFile(item);
    SignedCopyCache cache = open();
    const QString key = cache.SignatureKey(Identifier, Flags);
    // The file is stored without being signed, as this test is about keys and not about contents.
    ASSERT_TRUE(cache.Store(digest, key, item).ok());
    ASSERT_TRUE(cache.Save().ok());

    // These entitlements lead to another folder and also to another key for the same identifier
    // and flags.
    SignedCopyCache withEntitlements = open(mFix.Path(QStringLiteral("p/Entitlements.plist")));
    const struct
    {
        const char* name;
        QString key;
    } others[] = {
        {"another application's identifier", cache.SignatureKey(QStringLiteral("com.example.Bar"), Flags)},
        {"other flags", cache.SignatureKey(Identifier, {QStringLiteral("-f")})},
        {"flags split differently", cache.SignatureKey(Identifier, {QStringLiteral("-f"), QStringLiteral("v")})},
        {"another identity",
         SignedCopyCache::Open(mRoot, QStringLiteral("Other"), QString())->SignatureKey(Identifier, Flags)},
        {"entitlements", withEntitlements.SignatureKey(Identifier, Flags)},
        {"no key", QString()},
    };
    // Each wrong key is tried on a newly opened cache whose index does hold the digest, so only
    // the key can cause the miss. Restore has to refuse by itself, without relying on a Lookup
    // before it.
    for (const auto& other : others) {
        EXPECT_NE(other.key, key) << other.name;
        EXPECT_FALSE(open().Lookup(digest, other.key)) << other.name;
        EXPECT_FALSE(open().Restore(digest, other.key, item).ok()) << other.name;
    }
    // The right key still finds the copy, so the refusals above did not drop its entry.
    EXPECT_TRUE(open().Lookup(digest, key));
    EXPECT_EQ(mFix.Read(QStringLiteral("libA.dylib")), QByteArray("a"));

    // An index entry of the older kind (digest to copy) says nothing of its signature: not reused.
    PlistValue older = PlistValue::dictionary();
    // The digest leads straight to a path here, where the present form has a dictionary with the
    // copy, its key and its SHA-256.
    older.insert(digest, PlistValue::string(cache.Folder() + QStringLiteral("/libA.dylib")));
    ASSERT_TRUE(PlistIO::WritePlistFile(cache.Folder() + QStringLiteral("/.cacheData"), older).ok());
    EXPECT_TRUE(open().Index().isEmpty());
}

// Store places the copy in the folder but changes the index only in memory. Without Save the next
// run finds no entry for it.
TEST_F(SignedCopyCacheTest, AnUnsavedRunLeavesTheIndexAsItWas)
{
    mFix.File(QStringLiteral("libA.dylib"), "a");
    const QString digest = SignedCopyCache::GetMD5ForFile(mFix.Path(QStringLiteral("libA.dylib")));
    QString key;
    {
        SignedCopyCache cache = open();
        key = cache.SignatureKey(Identifier, Flags);
        ASSERT_TRUE(cache.Store(digest, key, mFix.Path(QStringLiteral("libA.dylib"))).ok());
    }
    EXPECT_FALSE(open().Lookup(digest, key));
}

// Making each flush fail shows which steps ask for one: Store must still succeed, while Restore
// and Save must fail and leave the files they would have replaced untouched.
TEST_F(SignedCopyCacheTest, OnlyTheIndexAndRestoredItemsAreFlushedToDisk)
{
    const QString lib = QStringLiteral("A.app/Contents/Frameworks/libFlush.dylib");
    mFix.File(lib, "unsigned");
    const QString digest = SignedCopyCache::GetMD5ForFile(mFix.Path(lib));
    SignedCopyCache cache = open();
    const QString key = cache.SignatureKey(Identifier, Flags);
    // Every flush to disk fails: what needs none still succeeds.
    FileFaults::Install(
        [](FileFaults::Operation op, const QString&) { return op == FileFaults::Operation::SyncFile ? EIO : 0; });
    // The faults apply to the whole process, so they are removed even when an ASSERT leaves the
    // test early; otherwise they would reach the tests that follow.
    const auto removeFaults = qScopeGuard([] { FileFaults::Install({}); });
    sign(lib);
    EXPECT_TRUE(cache.Store(digest, key, mFix.Path(lib)).ok()) << "a copy in the cache can be made again";
    // Puts the unsigned contents back, so a restore that replaced the file in spite of its failure
    // would show.
    mFix.File(lib, "unsigned");
    ASSERT_TRUE(cache.Lookup(digest, key));
    EXPECT_FALSE(cache.Restore(digest, key, mFix.Path(lib)).ok()) << "a restored item is flushed before it replaces";
    // The flush comes before the replacement, so a failure there leaves the item as it was.
    EXPECT_EQ(mFix.Read(lib), QByteArray("unsigned"));
    EXPECT_EQ(QDir(mFix.Path(QStringLiteral("A.app/Contents/Frameworks"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("libFlush.dylib")})
        << "no temporary is left beside it";
    // After the failed save there is no index on disk, and the same object that found the copy a
    // few lines above now misses it.
    const Status saved = cache.Save();
    EXPECT_FALSE(saved.ok()) << "the index is flushed before it replaces the old one";
    EXPECT_FALSE(QFileInfo::exists(cache.Folder() + QStringLiteral("/.cacheData")));
    EXPECT_FALSE(cache.Lookup(digest, key)) << "the copy no index names is gone";
}

// Copies lie in one folder under the item's file name, so the second libSame.dylib takes the place
// of the first. The first digest has to leave the index as well, or it would lead to the contents
// of the second file.
TEST_F(SignedCopyCacheTest, OneCopyPerFileName)
{
    mFix.File(QStringLiteral("A.app/Contents/Frameworks/libSame.dylib"), "first");
    mFix.File(QStringLiteral("B.app/Contents/Frameworks/libSame.dylib"), "second");
    const QString first =
        SignedCopyCache::GetMD5ForFile(mFix.Path(QStringLiteral("A.app/Contents/Frameworks/libSame.dylib")));
    const QString second =
        SignedCopyCache::GetMD5ForFile(mFix.Path(QStringLiteral("B.app/Contents/Frameworks/libSame.dylib")));
    SignedCopyCache cache = open();
    const QString key = cache.SignatureKey(Identifier, Flags);
    ASSERT_TRUE(cache.Store(first, key, mFix.Path(QStringLiteral("A.app/Contents/Frameworks/libSame.dylib"))).ok());
    ASSERT_TRUE(cache.Store(second, key, mFix.Path(QStringLiteral("B.app/Contents/Frameworks/libSame.dylib"))).ok());
    EXPECT_FALSE(cache.Lookup(first, key));
    EXPECT_TRUE(cache.Lookup(second, key));
    EXPECT_EQ(cache.Index().size(), 1);
    // A folder item, or a file without digest, stores nothing but still frees its name.
    ASSERT_TRUE(cache.Store(QString(), key, mFix.Path(QStringLiteral("A.app/Contents/Frameworks/libSame.dylib"))).ok());
    EXPECT_TRUE(cache.Index().isEmpty());
}

// A batch made on several threads ends as the same Stores one after another: every copy whole and
// indexed, and of two items of one name the later one kept.
TEST_F(SignedCopyCacheTest, ABatchStoredAtOnceEndsAsOneStoreAfterAnother)
{
    std::vector<SignedCopyCache::StoreItem> batch;
    SignedCopyCache cache = open();
    const QString key = cache.SignatureKey(Identifier, Flags);
    // The letter repeats after 26 files but the length does not: files 0 and 26 both hold "a", in
    // 4096 and 4122 bytes. The 40 digests are therefore all different.
    for (int i = 0; i < 40; ++i) {
        const QString lib = QStringLiteral("A.app/Contents/Frameworks/lib%1.dylib").arg(i);
        mFix.File(lib, QByteArray(4096 + i, char('a' + i % 26)));
        batch.push_back({SignedCopyCache::GetMD5ForFile(mFix.Path(lib)), key, mFix.Path(lib)});
    }
    // Shares its name with item 7 but comes later in the batch, so it has to win whichever thread
    // finishes first.
    mFix.File(QStringLiteral("B.app/Contents/Frameworks/lib7.dylib"), "later of the name");
    const QString later =
        SignedCopyCache::GetMD5ForFile(mFix.Path(QStringLiteral("B.app/Contents/Frameworks/lib7.dylib")));
    batch.push_back({later, key, mFix.Path(QStringLiteral("B.app/Contents/Frameworks/lib7.dylib"))});
    // Has no digest, so it stores nothing and takes away the copy that item 9 left under this
    // name.
    batch.push_back({QString(), key, mFix.Path(QStringLiteral("A.app/Contents/Frameworks/lib9.dylib"))});

    QThreadPool pool;
    pool.setMaxThreadCount(4);
    const std::vector<Status> stored = cache.StoreAll(batch, &pool);
    // One Status per item; checked first because the batch is indexed by position below.
    ASSERT_EQ(stored.size(), batch.size());
    for (const Status& s : stored)
        EXPECT_TRUE(s.ok()) << s.error().toStdString();
    // The batch has 42 items and 40 names. lib7 counts once for its two items and lib9 is gone,
    // which leaves 39.
    EXPECT_EQ(cache.Index().size(), 39) << "lib7 once, the later one; lib9 freed by the item without digest";
    EXPECT_FALSE(cache.Lookup(batch[7].Digest, key));
    EXPECT_TRUE(cache.Lookup(later, key));
    EXPECT_FALSE(cache.Lookup(batch[9].Digest, key));
    // Samples from the start, the middle and the end. Items 13 and 39 both hold the letter "n" but
    // have 4109 and 4135 bytes, so swapped copies would show.
    for (int i : {0, 13, 39}) {
        EXPECT_TRUE(cache.Lookup(batch[size_t(i)].Digest, key));
        // The target starts with other contents, so reading the expected bytes afterwards proves
        // that Restore wrote them.
        mFix.File(QStringLiteral("C.app/lib%1.dylib").arg(i), "changed");
        EXPECT_TRUE(
            cache.Restore(batch[size_t(i)].Digest, key, mFix.Path(QStringLiteral("C.app/lib%1.dylib").arg(i))).ok());
        EXPECT_EQ(mFix.Read(QStringLiteral("C.app/lib%1.dylib").arg(i)), QByteArray(4096 + i, char('a' + i % 26)));
    }
}

TEST_F(SignedCopyCacheTest, EntitlementsSelectTheirOwnFolder)
{
    mFix.File(QStringLiteral("p/Entitlements.plist"), "one");
    const QString plain = open().Folder();
    const QString withOne = open(mFix.Path(QStringLiteral("p/Entitlements.plist"))).Folder();
    mFix.File(QStringLiteral("p/Entitlements.plist"), "two");
    const QString withTwo = open(mFix.Path(QStringLiteral("p/Entitlements.plist"))).Folder();
    // An MD5 has 16 bytes, which make 24 characters of Base64. The entitlements digest adds 32 hex
    // digits, giving the 56 below.
    EXPECT_EQ(QFileInfo(plain).fileName().size(), 24);
    EXPECT_EQ(QFileInfo(withOne).fileName().size(), 56);
    // The path is the same both times and just the contents changed, so the folder depends on what
    // the file says and not on where it is.
    EXPECT_NE(withOne, withTwo);
    for (const QString& f : {plain, withOne, withTwo})
        EXPECT_EQ(QFileInfo(f).path(), mRoot);
    // An entitlements file that cannot be read would otherwise mix with the folder without one.
    EXPECT_FALSE(SignedCopyCache::Open(mRoot, Identity, mFix.Path(QStringLiteral("p/missing.plist"))).ok());
    // A plain file where the root should be: Open reports a failure instead of replacing it.
    mFix.File(QStringLiteral("not-a-folder"));
    EXPECT_FALSE(SignedCopyCache::Open(mFix.Path(QStringLiteral("not-a-folder")), Identity, QString()).ok());
}

TEST_F(SignedCopyCacheTest, DamagedOrForeignIndexEntriesAreIgnored)
{
    SignedCopyCache first = open();
    const QString folder = first.Folder();
    const QString key = first.SignatureKey(Identifier, Flags);
    mFix.File(QStringLiteral("outside/victim"), "keep me");
    // A second fixture rooted in the cache folder, used to place copies and index files there by
    // hand.
    SigningFixture inCache(folder);
    inCache.File(QStringLiteral("libGood.dylib"), "good");
    const QString index = folder + QStringLiteral("/.cacheData");

    // Nothing at all, bytes that are no plist, a plist whose top is an array, and one cut off in
    // the middle. Each counts as an empty index, and the cache still opens.
    const QList<QByteArray> damaged = {"", "garbage \x01\x02", "<plist><array><string>x</string></array></plist>",
                                       "<?xml version=\"1.0\"?><plist><dict><key>a</key>"};
    for (const QByteArray& bytes : damaged) {
        inCache.File(QStringLiteral(".cacheData"), bytes);
        EXPECT_TRUE(open().Index().isEmpty()) << bytes.constData();
    }

    const QString goodSha = QString::fromLatin1(QCryptographicHash::hash("good", QCryptographicHash::Sha256).toHex());
    // Builds an entry that is right except for what the caller changes; without a second argument
    // it carries the SHA-256 of "good", the contents of libGood.dylib.
    const auto entry = [&](const QString& copy, const QString& sha = QString()) {
        return PlistValue::dictionary({{QStringLiteral("Copy"), PlistValue::string(copy)},
                                       {QStringLiteral("Key"), PlistValue::string(key)},
                                       {QStringLiteral("SHA256"), PlistValue::string(sha.isNull() ? goodSha : sha)}});
    };
    PlistValue dict = PlistValue::dictionary();
    // The one entry to be accepted. Its digest is written in capitals and is expected back as
    // "aaaa0000".
    dict.insert(QStringLiteral("AAAA0000"), entry(folder + QStringLiteral("/libGood.dylib")));
    // This entry and the next three name something other than a copy directly in the folder: a
    // file outside it, a path that begins with the folder but climbs out through "..", a file in a
    // subfolder, and the index itself.
    dict.insert(QStringLiteral("bbbb1111"), entry(mFix.Path(QStringLiteral("outside/victim"))));
    dict.insert(QStringLiteral("cccc2222"), entry(folder + QStringLiteral("/../outside/victim")));
    dict.insert(QStringLiteral("dddd3333"), entry(folder + QStringLiteral("/sub/libX.dylib")));
    dict.insert(QStringLiteral("eeee4444"), entry(index));
    // An integer where a dictionary belongs; the two entries after it have a relative path and a
    // checksum of 2 characters instead of 64.
    dict.insert(QStringLiteral("ffff5555"), PlistValue::integer(3));
    dict.insert(QStringLiteral("abab6666"), entry(QStringLiteral("libGood.dylib")));
    dict.insert(QStringLiteral("acac7777"), entry(folder + QStringLiteral("/libGood.dylib"), QStringLiteral("12")));
    ASSERT_TRUE(PlistIO::WritePlistFile(index, dict).ok());

    SignedCopyCache cache = open();
    EXPECT_EQ(cache.Index().keys(), QStringList{QStringLiteral("aaaa0000")});
    EXPECT_TRUE(cache.Lookup(QStringLiteral("aaaa0000"), key));

    // A copy that went missing is a miss, and restoring it leaves the item alone.
    mFix.File(QStringLiteral("item.dylib"), "unsigned");
    // Removed after the index was read, so the entry is still in memory and Lookup has to look at
    // the disk to report the miss.
    QFile::remove(folder + QStringLiteral("/libGood.dylib"));
    EXPECT_FALSE(cache.Lookup(QStringLiteral("aaaa0000"), key));
    EXPECT_FALSE(cache.Restore(QStringLiteral("aaaa0000"), key, mFix.Path(QStringLiteral("item.dylib"))).ok());
    EXPECT_EQ(mFix.Read(QStringLiteral("item.dylib")), QByteArray("unsigned"));
    EXPECT_EQ(mFix.Read(QStringLiteral("outside/victim")), QByteArray("keep me"));
}

// Links are placed where the index, a copy, the root and the identity folder are expected. Files
// outside must keep their contents, and an item must not receive bytes that were not stored for
// it.
TEST_F(SignedCopyCacheTest, TheCacheNeverWritesThroughOrRestoresALink)
{
    mFix.File(QStringLiteral("outside/system file"), "precious");
    mFix.File(QStringLiteral("outside/foreign.dylib"), "not signed by us");
    mFix.File(QStringLiteral("libA.dylib"), "a");
    mFix.File(QStringLiteral("libB.dylib"), "b");
    const QString a = mFix.Path(QStringLiteral("libA.dylib"));
    const QString b = mFix.Path(QStringLiteral("libB.dylib"));
    const QString digestA = SignedCopyCache::GetMD5ForFile(a);
    const QString digestB = SignedCopyCache::GetMD5ForFile(b);

    SignedCopyCache cache = open();
    const QString key = cache.SignatureKey(Identifier, Flags);
    ASSERT_TRUE(cache.Store(digestA, key, a).ok());
    ASSERT_TRUE(cache.Store(digestB, key, b).ok());
    // The index is a link to a file outside the cache: saving replaces the link, not that file.
    const QString index = cache.Folder() + QStringLiteral("/.cacheData");
    // Possible because nothing was saved yet: making a link fails when the name is already taken.
    ASSERT_TRUE(QFile::link(mFix.Path(QStringLiteral("outside/system file")), index));
    ASSERT_TRUE(cache.Save().ok());
    EXPECT_EQ(mFix.Read(QStringLiteral("outside/system file")), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo(index).isSymLink());

    // A copy replaced by a hard link to an outside file, or by a symbolic link, or changed, is
    // not handed out; the item stays as it was, to be signed.
    const QString copyA = cache.Folder() + QStringLiteral("/libA.dylib");
    ASSERT_TRUE(QFile::remove(copyA));
    // A hard link is an ordinary directory entry, so a test for symbolic links does not notice it.
    // Here the file behind it also has other contents than the copy that was stored.
    ASSERT_EQ(::link(QFile::encodeName(mFix.Path(QStringLiteral("outside/foreign.dylib"))).constData(),
                     QFile::encodeName(copyA).constData()),
              0);
    // A new object reads the saved index, which still names libA.dylib as the copy for this
    // digest.
    EXPECT_FALSE(open().Restore(digestA, key, a).ok());
    EXPECT_EQ(mFix.Read(QStringLiteral("libA.dylib")), QByteArray("a"));
    ASSERT_TRUE(QFile::remove(copyA));
    ASSERT_TRUE(QFile::link(mFix.Path(QStringLiteral("outside/foreign.dylib")), copyA));
    EXPECT_FALSE(open().Restore(digestA, key, a).ok());
    EXPECT_EQ(mFix.Read(QStringLiteral("libA.dylib")), QByteArray("a"));
    // The copy is still a regular file in its proper place; only its bytes no longer fit the
    // SHA-256 in the index.
    SigningFixture(cache.Folder()).File(QStringLiteral("libB.dylib"), "changed");
    EXPECT_FALSE(open().Restore(digestB, key, b).ok());
    EXPECT_EQ(mFix.Read(QStringLiteral("libB.dylib")), QByteArray("b"));

    // A cache folder that is a link is not used at all.
    mFix.Folder(QStringLiteral("elsewhere"));
    const QString linkedRoot = mFix.Path(QStringLiteral("LinkedCaches"));
    ASSERT_TRUE(QFile::link(mFix.Path(QStringLiteral("elsewhere")), linkedRoot));
    EXPECT_FALSE(SignedCopyCache::Open(linkedRoot, Identity, QString()).ok());
    // Nothing was made through it before it was refused.
    EXPECT_TRUE(
        QDir(mFix.Path(QStringLiteral("elsewhere"))).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    // The root is a real folder this time and the link is one level below it, so the check has to
    // cover the identity folder as well.
    const QString identityFolder = SignedCopyCache::IdentityFolderName(QStringLiteral("Linked"), QString());
    ASSERT_TRUE(QFile::link(mFix.Path(QStringLiteral("elsewhere")), mRoot + QLatin1Char('/') + identityFolder));
    EXPECT_FALSE(SignedCopyCache::Open(mRoot, QStringLiteral("Linked"), QString()).ok());
}

TEST_F(SignedCopyCacheTest, OpeningRemovesWhatAKilledRunLeftInTheIdentityFolder)
{
    const QString folder = open().Folder();
    // The id of a process that no longer runs, so temporary files bearing it have no writer left.
    const QString dead = QString::number(TestEnvironment::GoneProcessId());
    // Carries the id of this running process, so it counts as a write in progress and must survive
    // the opening.
    const QString writing = QStringLiteral(".libB.dylib.kestrel-") + QString::number(::getpid()) + QStringLiteral("-0");
    SigningFixture inFolder(folder);
    for (const QString& name :
         {QStringLiteral(".libA.dylib.kestrel-") + dead + QStringLiteral("-0"),
          QStringLiteral(".cacheData.kestrel-") + dead + QStringLiteral("-1"), writing, QStringLiteral("libA.dylib")})
        inFolder.File(name, "part");

    // Opened for its effect on the folder; the result is not needed.
    open();
    // Both files of the dead process are gone, the temporary of the index included. libA.dylib
    // stays although no index names it, as opening clears away temporaries and not copies.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{writing, QStringLiteral("libA.dylib")}));
}

// The copy would take the index's own place in the folder. Store reports success without keeping
// anything, so such an item is simply signed again each time.
TEST_F(SignedCopyCacheTest, AnItemNamedLikeTheIndexIsNotStored)
{
    mFix.File(QStringLiteral(".cacheData"), "plugin");
    const QString digest = SignedCopyCache::GetMD5ForFile(mFix.Path(QStringLiteral(".cacheData")));
    SignedCopyCache cache = open();
    const QString key = cache.SignatureKey(Identifier, Flags);
    ASSERT_TRUE(cache.Store(digest, key, mFix.Path(QStringLiteral(".cacheData"))).ok());
    EXPECT_FALSE(cache.Lookup(digest, key));
    ASSERT_TRUE(cache.Save().ok());
    // Had the item been copied, the file would hold "plugin"; Save must have written a dictionary
    // there.
    const auto index = PlistIO::ReadPlistFile(cache.Folder() + QStringLiteral("/.cacheData"));
    ASSERT_TRUE(index.ok());
    EXPECT_TRUE(index->isDictionary());
}

// Fixes the saved form, since an index written by one run is read by the next: digest to a
// dictionary of Copy, Key and SHA256.
TEST_F(SignedCopyCacheTest, TheSavedIndexMapsDigestsToCopiesAndTheirSignature)
{
    mFix.File(QStringLiteral("libA.dylib"), "a");
    mFix.File(QStringLiteral("libB.dylib"), "b");
    SignedCopyCache cache = open();
    const QString key = cache.SignatureKey(Identifier, Flags);
    for (const QString& name : {QStringLiteral("libA.dylib"), QStringLiteral("libB.dylib")})
        ASSERT_TRUE(cache.Store(SignedCopyCache::GetMD5ForFile(mFix.Path(name)), key, mFix.Path(name)).ok());
    ASSERT_TRUE(cache.Save().ok());
    const auto index = PlistIO::ReadPlistFile(cache.Folder() + QStringLiteral("/.cacheData"));
    ASSERT_TRUE(index.ok());
    // Built from the files themselves. They were stored as they are, so the checksum of each item
    // is also that of its copy.
    PlistValue expected = PlistValue::dictionary();
    for (const QString& name : {QStringLiteral("libA.dylib"), QStringLiteral("libB.dylib")})
        expected.insert(SignedCopyCache::GetMD5ForFile(mFix.Path(name)),
                        PlistValue::dictionary(
                            {{QStringLiteral("Copy"), PlistValue::string(cache.Folder() + QLatin1Char('/') + name)},
                             {QStringLiteral("Key"), PlistValue::string(key)},
                             {QStringLiteral("SHA256"),
                              PlistValue::string(QString::fromLatin1(
                                  QCryptographicHash::hash(mFix.Read(name), QCryptographicHash::Sha256).toHex()))}}));
    // Compares the whole value, so an extra entry or an extra field would fail as much as a
    // missing one.
    EXPECT_EQ(*index, expected);
}

} // namespace
