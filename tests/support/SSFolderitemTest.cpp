/*
 * These tests cover SSFolderitem, a reference to a file or folder that can be turned into bookmark
 * bytes, rebuilt from them, and asked to start and stop sandbox access. The fixture supplies a
 * folder and a file in a temporary directory, and its UseSandbox replaces the sandbox check and
 * the access calls with lambdas that note the paths they get. Failures reach a test by two routes:
 * messages shown to the user land in mPrompter, and log warnings land in a LogCatcher. A test
 * installs the fake sandbox before the step whose answer it wants to steer. Several tests delete
 * the target on purpose, so that reading a stored bookmark can be told from making a new one.
 */
#include "support/SSFolderitem.h"

#include "common/ScriptedPrompter.h"
#include "common/TestEnvironment.h"
#include "platform/Sandbox.h"
#include "support/Base64Lines.h"
#include "support/Bookmark.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Collects the program's warnings (its log) while alive.
class LogCatcher final
{
public:
    // Qt takes a plain function as its message handler, so the handler reaches this object through
    // the static sLines. That leaves room for one catcher at a time: a nested one would clear the
    // pointer and leave the outer one deaf.
    LogCatcher() : mPrevious(qInstallMessageHandler(&LogCatcher::Handle)) { sLines = &mLines; }
    ~LogCatcher()
    {
        // The old handler goes back first, so no new message is routed here once sLines is
        // cleared.
        qInstallMessageHandler(mPrevious);
        sLines = nullptr;
    }
    const QStringList& Lines() const { return mLines; }

private:
    static void Handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        // Messages of other types are dropped while the catcher lives; nothing is passed on to the
        // previous handler.
        if (sLines && type == QtWarningMsg)
            sLines->append(text);
    }
    static inline QStringList* sLines = nullptr;
    QStringList mLines;
    QtMessageHandler mPrevious;
};

// A bookmark that does not decode records a test failure and then reads as unscoped. Without that
// failure, an EXPECT_FALSE on the result would pass for broken bytes too.
bool bookmarkIsScoped(const QByteArray& bookmark)
{
    const Result<BookmarkData> data = DecodeBookmark(bookmark);
    EXPECT_TRUE(data) << data.error().toStdString();
    return data && data->securityScope;
}

// Sandbox keeps process-wide state, so it is reset on both sides of a test. The hooks installed by
// UseSandbox hold this fixture's address, which is why the reset in TearDown has to come before
// the members are destroyed.
class SSFolderitemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Sandbox::ResetForTesting();
        mFile = mDir.filePath(QStringLiteral("Target.app"));
        // Target.app is made as a folder and Other.txt as a plain file, so that IsDirectory has
        // one case of each.
        ASSERT_TRUE(QDir().mkpath(mFile));
        mOther = mDir.filePath(QStringLiteral("Other.txt"));
        ASSERT_TRUE(TestEnvironment::WriteFile(mOther, "x"));
    }
    void TearDown() override { Sandbox::ResetForTesting(); }

    // Answers the sandbox test with sandboxed and records the access calls.
    void UseSandbox(bool sandboxed)
    {
        // The answer is captured by value because the lambda outlives this call.
        Sandbox::SetCheckerForTesting([sandboxed] { return sandboxed; });
        Sandbox::SetAccessHooksForTesting(
            [this](const QString& path) {
                // The path is noted before the answer is given, so a refused start shows up in
                // mStarted as well. mGrant is read at the time of the call, which lets a test
                // change it halfway through.
                mStarted.append(path);
                return mGrant;
            },
            [this](const QString& path) { mStopped.append(path); });
    }

    QTemporaryDir mDir;
    QString mFile;
    QString mOther;
    QStringList mStarted;
    QStringList mStopped;
    bool mGrant = true;
    ScriptedPrompter mPrompter;
};

} // namespace

TEST_F(SSFolderitemTest, FileReferenceOfAPath)
{
    SSFolderitem item(mFile);
    EXPECT_EQ(item.NativePath(), mFile);
    EXPECT_EQ(item.Name(), QStringLiteral("Target.app"));
    EXPECT_EQ(item.Parent(), mDir.path());
    EXPECT_TRUE(item.Exists());
    EXPECT_TRUE(item.IsDirectory());
    EXPECT_EQ(item.URL(), mFile);
    EXPECT_TRUE(item.SecurityScoped);

    const QString current = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(mDir.path()));
    // A relative path is resolved against the current directory and cleaned: "./sub/../Other.txt"
    // becomes Other.txt in mDir. The folder sub does not exist and need not.
    EXPECT_EQ(SSFolderitem(QStringLiteral("./sub/../Other.txt")).NativePath(), mOther);
    // The current directory belongs to the whole process, so it is put back for the tests that
    // follow.
    QDir::setCurrent(current);

    EXPECT_TRUE(SSFolderitem(QStringLiteral("/")).Parent().isEmpty());
    EXPECT_FALSE(SSFolderitem(mDir.filePath(QStringLiteral("missing"))).Exists());
}

TEST_F(SSFolderitemTest, ItemMadeWithNoArgumentsRefersToNothing)
{
    // The typed null pointer selects the constructor that takes another item.
    const SSFolderitem* noSource = nullptr;
    for (const SSFolderitem& item :
         {SSFolderitem(), SSFolderitem(QString()), SSFolderitem(noSource), SSFolderitem(QString(), false)}) {
        EXPECT_TRUE(item.NativePath().isEmpty());
        EXPECT_TRUE(item.Name().isEmpty());
        EXPECT_TRUE(item.Parent().isEmpty());
        EXPECT_FALSE(item.Exists());
        EXPECT_FALSE(item.IsDirectory());
        EXPECT_FALSE(item.HasURL());
        EXPECT_TRUE(item.SecurityScoped);
    }
    SSFolderitem item;
    // With no target there is nothing to bookmark, and this is not treated as an error: no message
    // appears, unlike for a path whose file does not exist.
    EXPECT_TRUE(item.Bookmark().isEmpty());
    EXPECT_TRUE(mPrompter.Messages().isEmpty());
}

TEST_F(SSFolderitemTest, NotSandboxedBookmarksWithoutScopeAndAccessCostsNothing)
{
    UseSandbox(false);
    SSFolderitem item(mFile);
    const QByteArray bookmark = item.Bookmark();
    EXPECT_FALSE(bookmarkIsScoped(bookmark));
    // Outside the sandbox StartAccess succeeds without calling the start hook, so StopAccess has
    // nothing to end.
    EXPECT_TRUE(item.StartAccess());
    item.StopAccess();
    EXPECT_TRUE(mStarted.isEmpty());
    EXPECT_TRUE(mStopped.isEmpty());

    SSFolderitem resolved(bookmark, true);
    EXPECT_EQ(resolved.NativePath(), mFile);
    // Making the bookmark, starting access and resolving a second item share a single sandbox
    // check.
    EXPECT_EQ(Sandbox::CheckCount(), 1);
}

TEST_F(SSFolderitemTest, SandboxedScopedItemBookmarksWithScopeAndBracketsAccess)
{
    UseSandbox(true);
    SSFolderitem item(mFile);
    EXPECT_TRUE(bookmarkIsScoped(item.Bookmark()));
    EXPECT_TRUE(item.StartAccess());
    EXPECT_EQ(mStarted, QStringList{mFile});
    item.StopAccess();
    EXPECT_EQ(mStopped, QStringList{mFile});

    // The system refuses: no access, and so nothing to stop.
    mGrant = false;
    // The refused start is not counted as held. The stop after it therefore leaves mStopped with
    // the one entry from the granted round above.
    EXPECT_FALSE(item.StartAccess());
    item.StopAccess();
    EXPECT_EQ(mStopped, QStringList{mFile});
}

TEST_F(SSFolderitemTest, SandboxedUnscopedItemNeedsNoAccessAndStopsNothing)
{
    UseSandbox(true);
    SSFolderitem item(mFile);
    // Clearing the flag is enough to make both the bookmark and the access unscoped, even though
    // the program counts as sandboxed here.
    item.SecurityScoped = false;
    EXPECT_FALSE(bookmarkIsScoped(item.Bookmark()));
    EXPECT_TRUE(item.StartAccess());
    // Stopping access that was never started would end a grant held elsewhere.
    item.StopAccess();
    EXPECT_TRUE(mStarted.isEmpty());
    EXPECT_TRUE(mStopped.isEmpty());
    // An item that is not security-scoped never asks whether the program is sandboxed.
    EXPECT_EQ(Sandbox::CheckCount(), 0);
}

TEST_F(SSFolderitemTest, StopEndsOnlyAccessThisItemStarted)
{
    UseSandbox(true);
    SSFolderitem item(mFile);
    // A stop with no start before it does nothing.
    item.StopAccess();
    EXPECT_TRUE(mStopped.isEmpty());

    // Starts are not merged: two on the same path reach the system twice and need two stops.
    ASSERT_TRUE(item.StartAccess());
    ASSERT_TRUE(item.StartAccess());
    // Re-targeting does not move the access already begun.
    item.SetBookmark(SSFolderitem(mOther).Bookmark());
    ASSERT_EQ(item.NativePath(), mOther);
    ASSERT_TRUE(item.StartAccess());
    EXPECT_EQ(mStarted, (QStringList{mFile, mFile, mOther}));

    // A copy holds none of the original's access.
    SSFolderitem copy(item);
    copy.StopAccess();
    EXPECT_TRUE(mStopped.isEmpty());

    // Four stops meet three starts. They end the newest access first, giving mOther, mFile, mFile,
    // and the fourth finds nothing left. The paths are those that were started, not the item's
    // present target, which is mOther throughout.
    for (int i = 0; i < 4; ++i)
        item.StopAccess();
    EXPECT_EQ(mStopped, (QStringList{mOther, mFile, mFile}));
}

TEST_F(SSFolderitemTest, SecondReadReturnsTheSameBytesWithoutMakingANewBookmark)
{
    SSFolderitem item(mOther);
    const QByteArray first = item.Bookmark();
    ASSERT_FALSE(first.isEmpty());
    // Even once the file is gone, the stored bookmark is what is read.
    ASSERT_TRUE(QFile::remove(mOther));
    EXPECT_EQ(item.Bookmark(), first);
    EXPECT_TRUE(mPrompter.Messages().isEmpty());
}

TEST_F(SSFolderitemTest, FailedCreationIsShownAndTriedAgainOnTheNextRead)
{
    const QString later = mDir.filePath(QStringLiteral("Later.txt"));
    SSFolderitem item(later);
    EXPECT_TRUE(item.Bookmark().isEmpty());
    ASSERT_EQ(mPrompter.Messages().size(), 1);
    EXPECT_TRUE(mPrompter.Messages().first().contains(later));
    // A failure is not remembered, so a second read tries again and shows a second message.
    EXPECT_TRUE(item.Bookmark().isEmpty());
    EXPECT_EQ(mPrompter.Messages().size(), 2);

    // Once the file exists the same item succeeds, and the message count stays at 2.
    ASSERT_TRUE(TestEnvironment::WriteFile(later, "x"));
    const QByteArray bookmark = item.Bookmark();
    ASSERT_FALSE(bookmark.isEmpty());
    EXPECT_EQ(DecodeBookmark(bookmark)->path, later);
    EXPECT_EQ(mPrompter.Messages().size(), 2);
}

TEST_F(SSFolderitemTest, WrappingWithFalseBookmarksAtOnceAndReResolves)
{
    UseSandbox(true);
    SSFolderitem item(mFile, false);
    EXPECT_TRUE(item.SecurityScoped);
    EXPECT_EQ(item.NativePath(), mFile);
    EXPECT_EQ(item.URL(), mFile);
    // Made at once, and made as the security-scoped item it is.
    ASSERT_TRUE(QDir(mFile).removeRecursively());
    const QByteArray bookmark = item.Bookmark();
    EXPECT_EQ(DecodeBookmark(bookmark)->path, mFile);
    EXPECT_TRUE(bookmarkIsScoped(bookmark));
    EXPECT_TRUE(mPrompter.Messages().isEmpty());

    // The contrast: this item takes the same path without complaint and meets the missing folder
    // when its bookmark is first read.
    SSFolderitem wrapped(mFile);
    EXPECT_TRUE(wrapped.Bookmark().isEmpty());
    EXPECT_EQ(mPrompter.Messages().size(), 1);
}

TEST_F(SSFolderitemTest, WrappingAMissingFileWithFalseLeavesItUnresolved)
{
    LogCatcher log;
    const QString missing = mDir.filePath(QStringLiteral("Missing.app"));
    SSFolderitem item(missing, false);
    // The failed bookmark shows one message to the user, and the item that is left without a
    // target adds one warning to the log.
    ASSERT_EQ(mPrompter.Messages().size(), 1);
    EXPECT_TRUE(mPrompter.Messages().first().contains(missing));
    EXPECT_TRUE(item.NativePath().isEmpty());
    EXPECT_FALSE(item.HasURL());
    EXPECT_FALSE(item.Exists());
    EXPECT_EQ(log.Lines().size(), 1);

    // Nothing to bookmark: no second message, no bookmark of anything else.
    EXPECT_TRUE(item.Bookmark().isEmpty());
    EXPECT_EQ(mPrompter.Messages().size(), 1);
}

TEST_F(SSFolderitemTest, BookmarkBytesResolveToTheirFile)
{
    const QByteArray bookmark = SSFolderitem(mFile).Bookmark();
    SSFolderitem item(bookmark, true);
    EXPECT_EQ(item.NativePath(), mFile);
    EXPECT_EQ(item.URL(), mFile);
    EXPECT_TRUE(item.IsDirectory());
    EXPECT_EQ(item.Bookmark(), bookmark);

    // Assigning re-targets the item and stores exactly the bytes given.
    const QByteArray other = SSFolderitem(mOther).Bookmark();
    item.SetBookmark(other);
    EXPECT_EQ(item.NativePath(), mOther);
    EXPECT_EQ(item.URL(), mOther);
    EXPECT_FALSE(item.IsDirectory());
    EXPECT_EQ(item.Bookmark(), other);

    // The stored bytes are the ones given, not a bookmark of the resolved item.
    SSFolderitem unscoped(mFile);
    // Left to itself this item would make an unscoped bookmark. Getting scoped bytes back
    // therefore proves that they are the ones it was given.
    unscoped.SecurityScoped = false;
    UseSandbox(true);
    const QByteArray scopedBookmark = SSFolderitem(mFile).Bookmark();
    // The comparison below means something only if the two kinds of bookmark differ. They do
    // because the first was made before the sandboxed answer was installed.
    ASSERT_NE(scopedBookmark, bookmark);
    unscoped.SetBookmark(scopedBookmark);
    EXPECT_EQ(unscoped.Bookmark(), scopedBookmark);
    EXPECT_FALSE(unscoped.SecurityScoped);
}

TEST_F(SSFolderitemTest, UnresolvableBytesAreKeptAndLeaveTheItemWithoutURL)
{
    UseSandbox(true);
    const QString gone = mDir.filePath(QStringLiteral("Gone.app"));
    ASSERT_TRUE(QDir().mkpath(gone));
    // These bytes are well formed but their folder is gone, while the random ones do not decode at
    // all. Both must end in the same state.
    const QByteArray stale = SSFolderitem(gone).Bookmark();
    ASSERT_TRUE(QDir(gone).removeRecursively());
    const QByteArray random =
        TestEnvironment::ReadFile(QStringLiteral(KESTREL_TEST_DATA "/bookmark-malformed/random.bin"));
    ASSERT_FALSE(random.isEmpty());

    for (const QByteArray& bytes : {stale, random}) {
        // A new catcher for each round keeps the warning count at one per failed resolve.
        LogCatcher log;
        // The item starts with a good target, so the checks show that failed bytes clear the old
        // target instead of leaving it in place.
        SSFolderitem item(mFile);
        item.SetBookmark(bytes);
        EXPECT_FALSE(item.HasURL());
        EXPECT_TRUE(item.NativePath().isEmpty());
        EXPECT_FALSE(item.Exists());
        EXPECT_EQ(log.Lines().size(), 1);
        // Saved again unchanged.
        EXPECT_EQ(item.Bookmark(), bytes);
        // Without a target there is nothing to ask access for, so the start fails before it
        // reaches the hook.
        EXPECT_FALSE(item.StartAccess());
        item.StopAccess();
    }
    EXPECT_TRUE(mStarted.isEmpty());
    EXPECT_TRUE(mStopped.isEmpty());
    EXPECT_TRUE(mPrompter.Messages().isEmpty());
}

TEST_F(SSFolderitemTest, EmptyBytesLeaveTheItemUnresolvedForGood)
{
    LogCatcher log;
    SSFolderitem item{QByteArray(), true};
    EXPECT_FALSE(item.HasURL());
    EXPECT_FALSE(item.Exists());
    EXPECT_EQ(log.Lines().size(), 1);
    // It must not now bookmark some other folder in place of the lost one.
    EXPECT_TRUE(item.Bookmark().isEmpty());
    EXPECT_TRUE(item.NativePath().isEmpty());
    EXPECT_TRUE(mPrompter.Messages().isEmpty());
}

TEST_F(SSFolderitemTest, NewItemFromAnotherTakesItsTargetButNotItsBookmark)
{
    SSFolderitem source(mOther);
    source.SecurityScoped = false;
    const QByteArray stored = source.Bookmark();
    ASSERT_FALSE(stored.isEmpty());

    // Construction from a pointer takes over the target alone. SecurityScoped returns to its
    // default of true although the source has it false.
    SSFolderitem fresh(&source);
    EXPECT_EQ(fresh.NativePath(), mOther);
    EXPECT_EQ(fresh.URL(), mOther);
    EXPECT_TRUE(fresh.SecurityScoped);
    // Without a stored bookmark the new item must make its own, which fails once the file is gone.
    ASSERT_TRUE(QFile::remove(mOther));
    EXPECT_EQ(source.Bookmark(), stored);
    EXPECT_TRUE(fresh.Bookmark().isEmpty());
    EXPECT_EQ(mPrompter.Messages().size(), 1);

    // A whole copy keeps everything.
    SSFolderitem copy(source);
    EXPECT_EQ(copy.Bookmark(), stored);
    EXPECT_FALSE(copy.SecurityScoped);
    SSFolderitem assigned;
    assigned = source;
    EXPECT_EQ(assigned.Bookmark(), stored);
    EXPECT_EQ(assigned.NativePath(), mOther);

    // An item made from an unresolved one is unresolved as well.
    SSFolderitem unresolved{QByteArray("junk"), true};
    EXPECT_FALSE(SSFolderitem(&unresolved).HasURL());
}

TEST_F(SSFolderitemTest, SandboxIsTestedOnceForAllItems)
{
    // Three items, one bookmark, two starts and a direct question all draw on the same answer.
    UseSandbox(true);
    const QByteArray bookmark = SSFolderitem(mFile).Bookmark();
    SSFolderitem first(bookmark, true);
    SSFolderitem second(bookmark, true);
    EXPECT_TRUE(first.StartAccess());
    EXPECT_TRUE(second.StartAccess());
    first.StopAccess();
    second.StopAccess();
    EXPECT_TRUE(first.isSandboxed());
    EXPECT_EQ(Sandbox::CheckCount(), 1);
}

TEST_F(SSFolderitemTest, BookmarkSurvivesStorageAsBase64Lines)
{
    // The long path makes the bookmark big enough for its Base64 text to need more than one line;
    // the check for a line break below guards that.
    const QString deep = mDir.filePath(QStringLiteral("a folder with a long name/and another one inside/Deep.app"));
    ASSERT_TRUE(QDir().mkpath(deep));
    const QByteArray bookmark = SSFolderitem(deep).Bookmark();
    const QString text = EncodeBase64Lines(bookmark);
    ASSERT_TRUE(text.contains(QLatin1Char('\n')));

    SSFolderitem restored(DecodeBase64Lines(text), true);
    EXPECT_EQ(restored.NativePath(), deep);
    EXPECT_TRUE(restored.IsDirectory());
    EXPECT_EQ(restored.Bookmark(), bookmark);
}
