#include "JobWindowFixture.h"
#include "SigningFixture.h"

#include "common/HangCeiling.h"
#include "common/TestEnvironment.h"
#include "document/widgets/MainWindow.h"
#include "platform/AppFolders.h"
#include "platform/JobTestSupport.h"
#include "signing/SigningThread.h"
#include "signing/widgets/SigningCerificateBox.h"
#include "signing/widgets/SigningWindow.h"
#include "support/Preferences.h"
#include "undo/Palimpsest.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// Holds a non-ASCII letter on purpose, so the name must survive the trip through the tool's UTF-8
// output, the pop-up and the stored settings unchanged.
const QString AppIdentity = QString::fromUtf8("3rd Party Mac Developer Application: Kestrel Tëst (AB12)");

class SigningWindowTest : public JobWindowTest
{
protected:
    void SetUp() override
    {
        JobWindowTest::SetUp();
        mTools->SetSecurityOutput(("  1) AA \"Developer ID Application: First (X1)\"\n"
                                   "  2) BB \"" +
                                   AppIdentity.toUtf8() +
                                   "\"\n"
                                   "  3) CC \"Developer ID Installer: First (X1)\"\n"));
        mWindow = OpenWindow(mBundle);
        ASSERT_NE(mWindow, nullptr);
        // The list is filled in the background. Without this wait a test could select or count
        // rows in a pop-up that is still empty.
        ASSERT_TRUE(JobTestSupport::RunUntil([&] { return Pane()->AppSigningCerificate()->IsFilled(); }));
    }
    void TearDown() override
    {
        // The preference is kept outside the window, so a value left here would become the default
        // identity of the next test's pane.
        Preferences::prefaddstringvalue(Preferences::DefaultDevAppCert, QString());
        JobWindowTest::TearDown();
    }

    SigningWindow* Pane() const { return mWindow->SigningPane(); }
    // The pane scans off the GUI thread: its rows come a moment later.
    void WaitForRows() const
    {
        ASSERT_TRUE(JobTestSupport::RunUntil([&] { return !Pane()->IsScanning(); }));
    }
    QTreeWidget* List() const { return Pane()->SigningList(); }
    QStringList RowNames() const
    {
        QStringList names;
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            names << List()->topLevelItem(i)->text(0);
        return names;
    }
    QString Item(const QString& relative) const
    {
        // An empty relative path stands for the bundle itself and gives its plain path, with no
        // slash at the end; otherwise it would not equal the path the pane reports.
        return relative.isEmpty() ? mBundle : mBundle + QLatin1Char('/') + relative;
    }
    // The items as the exclusion list keeps them: relative to the bundle.
    static QStringList Keys(const QList<int>& rows)
    {
        // Rows index SigningBundle::ItemsInOrder(), where 0 is libHelper.dylib and 6, the last, is
        // the bundle. The bundle's empty relative path is written as ".", so Keys({3, 6}) gives
        // the path of libAlpha.dylib followed by ".".
        QStringList keys;
        for (const int row : rows) {
            const QString relative = SigningBundle::ItemsInOrder().at(row);
            keys << (relative.isEmpty() ? QStringLiteral(".") : relative);
        }
        return keys;
    }
    QStringList AllItems() const
    {
        QStringList items;
        for (const QString& relative : SigningBundle::ItemsInOrder())
            items << Item(relative);
        return items;
    }

    MainWindow* mWindow = nullptr;
};

} // namespace

TEST_F(SigningWindowTest, ANewProjectListsEveryItemTicked)
{
    // Rows show only the last part of each path, and the bundle comes last, after everything
    // inside it. The full path is in the tooltip and the row tag, which are checked below.
    EXPECT_EQ(RowNames(), (QStringList{QStringLiteral("libHelper.dylib"), QStringLiteral("Helper.app"),
                                       QString::fromUtf8("lib \"Beta\" ü.dylib"), QStringLiteral("libAlpha.dylib"),
                                       QStringLiteral("A"), QStringLiteral("Filter"), SigningBundle::Name()}));
    EXPECT_EQ(Pane()->Paths, AllItems());
    for (int i = 0; i < List()->topLevelItemCount(); ++i) {
        EXPECT_EQ(List()->topLevelItem(i)->checkState(0), Qt::Checked);
        EXPECT_EQ(List()->topLevelItem(i)->toolTip(0), AllItems().at(i));
        EXPECT_EQ(SigningWindow::RowTag(List()->topLevelItem(i)), AllItems().at(i));
    }
    // With every row ticked, GetInfo leaves out the ExclusionList key altogether instead of
    // storing an empty list.
    const PlistValue info = Pane()->GetInfo();
    EXPECT_EQ(info.keys(), (QStringList{QStringLiteral("AppSigningCerificate"), QStringLiteral("CacheLibs"),
                                        QStringLiteral("Verify")}));
    EXPECT_EQ(info.value(QStringLiteral("Verify")), PlistValue::boolean(true));
    EXPECT_TRUE(Pane()->ScanErrorLabel()->isHidden());
}

TEST_F(SigningWindowTest, UntickedRowsAreStoredAndComeBackUnticked)
{
    // Row 4 is unticked before row 2, yet the list is expected as 2, 4: exclusions follow the
    // order of the rows, not that of the clicks.
    List()->topLevelItem(4)->setCheckState(0, Qt::Unchecked);
    List()->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(Pane()->ExclusionList, Keys({2, 4}));
    EXPECT_EQ(Pane()->Paths, AllItems()) << "Paths change only with a scan";
    const PlistValue saved = Pane()->GetInfo();
    EXPECT_EQ(saved.value(QStringLiteral("ExclusionList")), PlistValue::stringArray(Keys({2, 4})));

    // Saved and loaded again (the window's save and load).
    ASSERT_TRUE(mWindow->SaveInfo(mWindow->savedLoc + QStringLiteral("/Info.xml")));
    // Loading starts a new scan, and that scan is what applies the stored exclusions to the ticks
    // and to Paths. The rows may be read only after it has ended.
    mWindow->loadFromFile(mWindow->savedLoc);
    WaitForRows();
    EXPECT_EQ(List()->topLevelItem(2)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(List()->topLevelItem(4)->checkState(0), Qt::Unchecked);
    QStringList expected = AllItems();
    // The higher index goes first. Removing 2 first would shift the rest down, and removeAt(4)
    // would then take Filter, the old row 5, instead of A.
    expected.removeAt(4);
    expected.removeAt(2);
    EXPECT_EQ(Pane()->Paths, expected);

    // Ticked again: out of the exclusions at once, into Paths at the next scan.
    List()->topLevelItem(2)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(Pane()->ExclusionList, Keys({4}));
    EXPECT_FALSE(Pane()->Paths.contains(AllItems().at(2)));
}

TEST_F(SigningWindowTest, LoadInfoTakesWhatTheDictionaryHolds)
{
    // The cases run in order on one pane, and an option missing from the dictionary keeps its
    // value from the case before. The fourth case, for example, expects both boxes on only because
    // the third turned them on. Adding or moving a case changes what the later ones must expect.
    const PlistValue t = PlistValue::boolean(true), f = PlistValue::boolean(false);
    const struct
    {
        const char* name;
        PlistValue settings;
        bool verify, cache;
        std::optional<QStringList> exclusions; // as kept after the scan
    } cases[] = {
        {"options off", PlistValue::dictionary({{QStringLiteral("Verify"), f}, {QStringLiteral("CacheLibs"), f}}),
         false, false, QStringList()},
        {"absent options keep the boxes", PlistValue::dictionary(), false, false, QStringList()},
        {"options on, one exclusion of an older project (a whole path)",
         PlistValue::dictionary({{QStringLiteral("Verify"), t},
                                 {QStringLiteral("CacheLibs"), PlistValue::integer(1)},
                                 {QStringLiteral("ExclusionList"), PlistValue::stringArray({AllItems().at(3)})}}),
         true, true, Keys({3})},
        {"a relative exclusion and the bundle itself",
         PlistValue::dictionary({{QStringLiteral("ExclusionList"), PlistValue::stringArray(Keys({3, 6}))}}), true, true,
         Keys({3, 6})},
        {"values of other kinds",
         PlistValue::dictionary({{QStringLiteral("Verify"), PlistValue::string(QStringLiteral("yes"))},
                                 {QStringLiteral("ExclusionList"), PlistValue::string(QStringLiteral("x"))}}),
         false, true, QStringList()},
        {"an exclusion in other letter case excludes nothing",
         PlistValue::dictionary(
             {{QStringLiteral("ExclusionList"), PlistValue::stringArray({AllItems().at(3).toUpper()})}}),
         false, true, QStringList{AllItems().at(3).toUpper()}},
    };
    for (const auto& c : cases) {
        // Traced for the case with values of other kinds: Verify is the string "yes", which is no
        // boolean, so it turns off; CacheLibs is absent and stays on from before; an ExclusionList
        // that is a string counts as an empty list.
        Pane()->LoadInfo(c.settings);
        WaitForRows();
        EXPECT_EQ(Pane()->VerifyCheckBox()->isChecked(), c.verify) << c.name;
        EXPECT_EQ(Pane()->VerifySigning, c.verify) << c.name;
        EXPECT_EQ(Pane()->CacheCheckbox()->isChecked(), c.cache) << c.name;
        EXPECT_EQ(Pane()->CacheLibs, c.cache) << c.name;
        EXPECT_EQ(Pane()->ExclusionList, c.exclusions) << c.name;
        // Paths must be all items less the excluded ones. The upper-case exclusion is kept in the
        // list as it was written but matches no item, so here it removes nothing and all seven
        // paths stay.
        QStringList paths = AllItems();
        if (c.exclusions)
            for (const QString& excluded : *c.exclusions)
                paths.removeAll(excluded == QStringLiteral(".") ? mBundle : Item(excluded));
        EXPECT_EQ(Pane()->Paths, paths) << c.name;
    }
}

TEST_F(SigningWindowTest, TheIdentityComesFromTheProjectOrThePreference)
{
    SigningCerificateBox* box = Pane()->AppSigningCerificate();
    ASSERT_EQ(box->count(), 2);
    // A stored name is matched without regard to case and replaced by the listed spelling. A name
    // that is not listed is kept as stored and leaves the pop-up alone. The preference counts only
    // when the stored name is empty.
    const struct
    {
        const char* name;
        QString stored, preference;
        QString appcert;
        int row; // -1 when the pop-up is to stay as it was
    } cases[] = {
        {"stored, other letter case", AppIdentity.toLower(), QString(), AppIdentity, 1},
        {"stored, not listed: kept as stored", QStringLiteral("Gone Identity"), QString(),
         QStringLiteral("Gone Identity"), -1},
        {"empty, the preference names a listed one", QString(), QStringLiteral("developer id application: first (x1)"),
         QStringLiteral("Developer ID Application: First (X1)"), 0},
    };
    for (const auto& c : cases) {
        // Taken before the load, because a row of -1 means the selection must not move. In the
        // second case that is row 1, left there by the first.
        const int before = box->currentIndex();
        // Has to be set before LoadInfo, which settles the identity from the project or this
        // preference in the same call.
        Preferences::prefaddstringvalue(Preferences::DefaultDevAppCert, c.preference);
        Pane()->LoadInfo(
            PlistValue::dictionary({{QStringLiteral("AppSigningCerificate"), PlistValue::string(c.stored)}}));
        EXPECT_EQ(Pane()->Appcert, c.appcert) << c.name;
        EXPECT_EQ(box->currentIndex(), c.row < 0 ? before : c.row) << c.name;
        EXPECT_EQ(Pane()->GetInfo().value(QStringLiteral("AppSigningCerificate")), PlistValue::string(c.appcert))
            << c.name;
    }
    // The user's choice.
    box->setCurrentIndex(1);
    // The last case left row 0 selected, so choosing row 1 is a real change of the pop-up and has
    // to reach Appcert.
    EXPECT_EQ(Pane()->Appcert, AppIdentity);
}

TEST_F(SigningWindowTest, TheStoredIdentityOutlivesALateOrEmptyList)
{
    SigningCerificateBox* box = Pane()->AppSigningCerificate();
    // No selection (an undo to before the list answered, a list without the name) keeps it.
    Pane()->LoadInfo(
        PlistValue::dictionary({{QStringLiteral("AppSigningCerificate"), PlistValue::string(QStringLiteral("Gone"))}}));
    // An index of -1 is Qt's "nothing selected". The pane must not read it as an empty identity,
    // or the next save would lose the project's name.
    box->setCurrentIndex(-1);
    EXPECT_EQ(Pane()->Appcert, QStringLiteral("Gone"));
    EXPECT_EQ(Pane()->GetInfo().value(QStringLiteral("AppSigningCerificate")),
              PlistValue::string(QStringLiteral("Gone")));
}

// A pane whose identity list has not answered yet: security waits until the test lets it go.
class SigningWindowLateListTest : public JobWindowTest
{
protected:
    void SetUp() override
    {
        JobWindowTest::SetUp();
        mGate = mDir->path() + QStringLiteral("/security-may-answer");
        // Puts a script in the place of the security tool. It polls for the gate file every 0.05
        // seconds and then lists the single identity AppIdentity, so the test decides when the
        // list arrives.
        ASSERT_TRUE(TestEnvironment::WriteScript(mTools->PathFolder() + QStringLiteral("/security"),
                                                 "while [ ! -e '" + QFile::encodeName(mGate) +
                                                     "' ]; do sleep 0.05; done\n"
                                                     "echo '  1) BB \"" +
                                                     AppIdentity.toUtf8() + "\"'\n"));
        Preferences::prefaddstringvalue(Preferences::DefaultDevAppCert, AppIdentity);
    }
    void TearDown() override
    {
        // Opened before anything else, so that a script still polling can end even when the test
        // stopped before it opened the gate.
        Open();
        Preferences::prefaddstringvalue(Preferences::DefaultDevAppCert, QString());
        JobWindowTest::TearDown();
    }
    void Open() const { TestEnvironment::WriteFile(mGate, "x"); }

    QString mGate;
};

TEST_F(SigningWindowLateListTest, ALateDefaultNeverReplacesTheProjectsIdentity)
{
    MainWindow* window = OpenWindow(mBundle);
    ASSERT_NE(window, nullptr);
    SigningWindow* pane = window->SigningPane();
    // Precondition of the whole test: if the list had answered already, the late default would
    // never come into play.
    ASSERT_FALSE(pane->IdentitiesListed());
    // The project names its identity while the default still waits for the list.
    pane->LoadInfo(PlistValue::dictionary({{QStringLiteral("AppSigningCerificate"), PlistValue::string(QString())}}));
    pane->LoadInfo(PlistValue::dictionary(
        {{QStringLiteral("AppSigningCerificate"), PlistValue::string(QStringLiteral("Stored"))}}));
    EXPECT_EQ(pane->GetInfo().value(QStringLiteral("AppSigningCerificate")),
              PlistValue::string(QStringLiteral("Stored")));
    // The list that now arrives holds only AppIdentity, which is also the preference. A default
    // still pending from the first, empty LoadInfo would overwrite "Stored" at this point.
    Open();
    ASSERT_TRUE(JobTestSupport::RunUntil([&] { return pane->IdentitiesListed(); }));
    EXPECT_EQ(pane->Appcert, QStringLiteral("Stored"));

    // Without a stored one, the default is taken once the list has answered.
    pane->LoadInfo(PlistValue::dictionary({{QStringLiteral("AppSigningCerificate"), PlistValue::string(QString())}}));
    EXPECT_EQ(pane->Appcert, AppIdentity);
}

TEST_F(SigningWindowLateListTest, AnEarlySigningWaitsForTheListToNameTheDefault)
{
    MainWindow* window = OpenWindow(mBundle);
    ASSERT_NE(window, nullptr);
    SigningWindow* pane = window->SigningPane();
    // With caching and verification off, the job is expected to make exactly one tool call for
    // each item, which the count at the end relies on.
    pane->CacheLibs = false;
    pane->VerifySigning = false;
    ASSERT_FALSE(pane->IdentitiesListed());
    ASSERT_TRUE(pane->Appcert.isEmpty());

    SigningThread job(window);
    const JobRun run = RunReportingJob(job, window, [&](Taskloom_ThreadExtension&) {
        // No signing call may have been made while the identity is unknown. Opening the gate here
        // is what lets the job go on; without it the job would wait for a list that never comes.
        EXPECT_TRUE(mTools->Calls().isEmpty());
        Open();
    });
    EXPECT_TRUE(run.Succeeded);
    const QList<StandInTools::Call> calls = mTools->Calls();
    ASSERT_EQ(calls.size(), SigningBundle::ItemsInOrder().size());
    EXPECT_TRUE(calls.first().Arguments.contains(AppIdentity));
}

TEST_F(SigningWindowTest, ClearCacheRemovesTheCacheFolderOnly)
{
    const QString cache = AppFolders::CacheFolder();
    // The cache holds a signed file and a link to a folder outside it. Clearing must remove the
    // link itself and not follow it, so keep.txt has to survive.
    SigningFixture(cache).File(QStringLiteral("identity/libA.dylib"), "signed");
    SigningFixture outside(mDir->path() + QStringLiteral("/outside"));
    outside.File(QStringLiteral("keep.txt"), "keep");
    SigningFixture(cache).Link(QStringLiteral("identity/outside"), outside.Root());

    Pane()->ClearCacheButton()->click();
    EXPECT_FALSE(QFileInfo::exists(cache));
    EXPECT_EQ(outside.Read(QStringLiteral("keep.txt")), QByteArray("keep"));
    Pane()->ClearCacheButton()->click(); // an empty cache
    EXPECT_FALSE(QFileInfo::exists(cache));
}

TEST_F(SigningWindowTest, AFailedScanShowsInThePane)
{
    // Without its Contents folder the bundle cannot be scanned. A failed scan must empty the rows
    // and Paths as well, so that no items of an earlier scan stay behind next to the error.
    ASSERT_TRUE(QDir(mBundle).rename(QStringLiteral("Contents"), QStringLiteral("Contents.moved")));
    Pane()->SearchBundle();
    WaitForRows();
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    EXPECT_TRUE(Pane()->Paths.isEmpty());
    EXPECT_FALSE(Pane()->ScanError.isEmpty());
    EXPECT_FALSE(Pane()->ScanErrorLabel()->isHidden());
    EXPECT_TRUE(Pane()->ScanErrorLabel()->text().startsWith(QStringLiteral("Error occured scanning Bundle.")));

    ASSERT_TRUE(QDir(mBundle).rename(QStringLiteral("Contents.moved"), QStringLiteral("Contents")));
    Pane()->SearchBundle();
    WaitForRows();
    EXPECT_TRUE(Pane()->ScanError.isEmpty());
    EXPECT_TRUE(Pane()->ScanErrorLabel()->isHidden());
    EXPECT_EQ(Pane()->Paths, AllItems());
}

// The pane's own scan comes after the event loop has gone on: a newer list (the signing job's) is
// not replaced by it, the rows it fills are no edit of the user's, and a window closed meanwhile
// simply drops it.
TEST_F(SigningWindowTest, ThePanesScanComesLaterAndGivesWayToANewerList)
{
    Pane()->SearchBundle();
    EXPECT_TRUE(Pane()->IsScanning());
    Pane()->ShowItems(mBundle, {Item(QStringLiteral("Contents/Frameworks/libAlpha.dylib"))}, QString());
    EXPECT_FALSE(Pane()->IsScanning());
    // The condition is never true, so this just keeps the event loop running for the given time,
    // long enough for the superseded scan to deliver a result that must be ignored.
    JobTestSupport::RunUntil([] { return false; }, 200);
    EXPECT_EQ(RowNames(), QStringList{QStringLiteral("libAlpha.dylib")});

    // The rows as they are now are the undo engine's baseline; those the scan brings are no edit.
    Palimpsest::DeleteUndos(mWindow);
    ASSERT_FALSE(mWindow->isWindowModified());
    Pane()->SearchBundle();
    WaitForRows();
    EXPECT_EQ(Pane()->Paths, AllItems());
    Palimpsest::CheckPendingChanges(mWindow);
    EXPECT_FALSE(mWindow->isWindowModified()) << "the rows of the pane's scan counted as an edit";

    // The QPointer turns null when the window is destroyed, which is how the test knows that it
    // has really gone and is not merely hidden.
    QPointer<MainWindow> closing(mWindow);
    Pane()->SearchBundle();
    mPrompter->AnswerNext(1); // nothing to save
    mWindow->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }, HangCeilingMs)); // runs deferred deletes
    // The window is deleted by now, so the fixture's pointer would dangle. The wait that follows
    // gives the dropped scan time to finish with no pane left to receive it.
    mWindow = nullptr;
    JobTestSupport::RunUntil([] { return false; }, 200);
}
