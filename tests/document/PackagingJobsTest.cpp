// "Create Installer" as the program runs it, with stand-in pkgbuild, productbuild and pkgutil: the
// exact argument lists, the distribution file, the row's ends and what each failure leaves.
#include "document/ProjectFixture.h"

#include "activity/Taskloom_ActivityList.h"
#include "activity/Taskloom_ActivityListItem.h"
#include "activity/widgets/ActivityContainer.h"
#include "common/DropOn.h"
#include "common/Installed.h"
#include "common/PackagingTools.h"
#include "common/RecordingUrlOpener.h"
#include "common/TestEnvironment.h"
#include "document/widgets/MainWindow.h"
#include "icons/IcnsTestSupport.h"
#include "packaging/PackagingThread.h"
#include "packaging/PackagingThread_nonAppStore.h"
#include "packaging/widgets/BackgroundWell.h"
#include "packaging/widgets/InstallerPane.h"
#include "platform/JobDelay.h"
#include "platform/JobTestSupport.h"
#include "signing/BundleUpdateTexts.h"
#include "support/Preferences.h"
#include "support/SSFolderitem.h"
#include "support/TemporaryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using JobTestSupport::Await;
using JobTestSupport::RunUntil;
using Call = PackagingTools::Call;

namespace {

// Opens a window on a fresh bundle and puts recording tools where the jobs look for the real ones.
// A test sets the installer pane through Configure and AddResources, runs the job with
// CreateInstaller, then compares the recorded calls, the activity row, the log and the files left
// in the destination and in the project. Paths and names are full of characters a shell would
// interpret, so a command built as one string instead of a list of arguments would show up in the
// recorded calls.
class PackagingJobs : public ProjectWindowTest
{
protected:
    // The base comes first, since it provides the temporary folder the other paths are built on.
    // The tools and the URL opener are in place before the window opens, so nothing the window
    // starts can reach the real ones. A failed assertion in here keeps the test body from running.
    void SetUp() override
    {
        ProjectWindowTest::SetUp();
        previousScale = JobDelay::Scale();
        // At scale 0 the jobs' deliberate pauses take no time. The scale is shared by the whole
        // process, so the earlier value is kept for TearDown.
        JobDelay::SetScale(0);
        opener = std::make_unique<Installed<RecordingUrlOpener>>();
        tools = std::make_unique<PackagingTools>(apps->path() + QStringLiteral("/tools"));
        // Blanks, quotes and a dollar sign in every path and name the tools are given.
        destination = apps->path() + QStringLiteral("/Out $HOME \"dir\"");
        QDir().mkpath(destination);
        bundle = Bundle(QStringLiteral("Foo 'Q' $X.app"), QStringLiteral("com.example.Foo"));
        window = Open(bundle);
        ASSERT_TRUE(window);
        ASSERT_TRUE(window->IsComplete());
        project = window->savedLoc;
        package = QFileInfo(project).fileName();
    }
    // The tools and the opener go before the base does, while the folder they were set up in still
    // exists. The delay scale comes last, so the closing of the window is not slowed down either.
    void TearDown() override
    {
        tools.reset();
        opener.reset();
        ProjectWindowTest::TearDown();
        JobDelay::SetScale(previousScale);
    }

    // Loads a complete set of settings into the pane, the way an opened project does, so a second
    // call in the same test leaves nothing of the first. An empty identity asks for an unsigned
    // installer.
    void Configure(const QString& identity, bool appStore = false, const QString& title = {},
                   const QString& destName = QStringLiteral("Foo Installer.pkg"))
    {
        InstallerSettings s;
        s.InstallerCert = identity;
        s.DestName = destName;
        // Expected unchanged in the arguments of pkgbuild: no quote may be dropped and $DIR may
        // not be expanded.
        s.InstallerPath = QStringLiteral("/Applications/My \"Apps\" $DIR");
        s.InstallerTitle = title;
        s.AppStoreCompatible = appStore;
        s.Align = QStringLiteral("Bottom Right");
        s.Scale = QStringLiteral("Proportional");
        // The bookmark is made here, so the folder must still exist at this point; a test that
        // removes it does so after this call. An empty destination gives an empty bookmark, which
        // stands for no choice made.
        s.DestinationBookmark = destination.isEmpty() ? QByteArray() : SSFolderitem(destination, false).Bookmark();
        window->InstallerSettingsPane()->LoadInfo(s.ToDictionary());
    }
    // Names ending in .png get a real small picture, and all others the same short RTF text,
    // whatever their ending. An assertion that fails in here ends only this helper.
    void AddResources(const QStringList& names)
    {
        const QString folder = project + QStringLiteral("/InstallerResources/");
        QDir().mkpath(folder);
        for (const QString& name : names) {
            if (name.endsWith(QStringLiteral(".png"))) {
                QImage picture(4, 4, QImage::Format_ARGB32);
                picture.fill(Qt::red);
                ASSERT_TRUE(picture.save(folder + name, "PNG"));
            } else {
                ASSERT_TRUE(TestEnvironment::WriteFile(folder + name, "{\\rtf1 text}"));
            }
        }
        // The pane shows what the folder holds, as after opening the project.
        window->InstallerSettingsPane()->LoadInfo(window->InstallerSettingsPane()->GetInfo());
    }
    // Presses the button and runs the event loop until the job is over. If it does not end in
    // time, the test fails here and gets NotRun, instead of reading an empty result.
    JobOutcome CreateInstaller()
    {
        const std::optional<JobOutcome> outcome = Await(window->PackageButton_Push());
        EXPECT_TRUE(outcome.has_value());
        return outcome.value_or(JobOutcome::NotRun);
    }
    // Waits for a first row only, so in a window that already has rows it can return an older one.
    // Tests with several runs wait for the count to grow before they call it.
    std::shared_ptr<Taskloom_ActivityListItem> LastRow()
    {
        Taskloom_ActivityList* list = window->ActivityPane()->Taskloom_ActivityList1();
        EXPECT_TRUE(RunUntil([&] { return !list->ProcessItems().isEmpty(); }));
        return list->ProcessItems().isEmpty() ? nullptr : list->ProcessItems().last();
    }
    qsizetype RowCount() { return window->ActivityPane()->Taskloom_ActivityList1()->ProcessItems().size(); }
    // Log text is written to the pane in batches, so reading it while a flush is still due could
    // miss the last lines.
    QString Log()
    {
        RunUntil([&] { return !window->ActivityPane()->IsLogFlushArmed(); });
        return window->ActivityPane()->TextArea1()->toPlainText();
    }
    QString Work() const { return project + QStringLiteral("/.work"); }
    QString Output() const { return destination + QStringLiteral("/Foo Installer.pkg"); }
    // Where the tools write the installer: a private folder beside it, renamed into place at the end.
    QString Built() const
    {
        return destination + QLatin1Char('/') + TemporaryFiles::TwinName(QStringLiteral("Foo Installer.pkg"), 0) +
               QStringLiteral("/Foo Installer.pkg");
    }
    // A good installer from an earlier run.
    void PlacePrevious() const { ASSERT_TRUE(TestEnvironment::WriteFile(Output(), "previous installer")); }
    // The earlier installer is there as it was, and nothing else of the run is.
    void ExpectPreviousKept() const
    {
        // The content shows that the old file was not overwritten, and the listing shows that no
        // partial file was left next to it.
        EXPECT_EQ(TestEnvironment::ReadFile(Output()), QByteArray("previous installer"));
        EXPECT_EQ(ProjectFixture::Entries(destination), QStringList{QStringLiteral("Foo Installer.pkg")});
    }

    double previousScale = 1;
    std::unique_ptr<Installed<RecordingUrlOpener>> opener;
    std::unique_ptr<PackagingTools> tools;
    QString destination;
    QString bundle;
    MainWindow* window = nullptr;
    QString project;
    QString package;
};

// Quotes, a variable, backticks and a backslash: the name arrives whole only if it is passed as a
// single argument with no shell in between.
const QString Identity = QStringLiteral("Developer ID Installer: \"Q\" $HOME `x` \\ Ltd");

} // namespace

// Follows one signed run from the copy of the bundle to the finished installer: pkgbuild makes the
// component, productbuild drafts the distribution file, the job adds its own elements to it,
// productbuild builds and signs, and pkgutil checks the result.
TEST_F(PackagingJobs, ASignedDistributionRunsTheFourToolsAndExtendsTheDistributionFile)
{
    Configure(Identity, false, QStringLiteral("Foo & <Bar> \"1\""));
    // The last two names try the choice of resources. extra.RTF.bak is copied along and notes.txt
    // is not, and neither gets an element in the distribution file.
    AddResources({QStringLiteral("Welcome.rtf"), QStringLiteral("License.rtf"), QStringLiteral("ReadMe.rtf"),
                  QStringLiteral("Conclusion.rtf"), QStringLiteral("Background.png"), QStringLiteral("extra.RTF.bak"),
                  QStringLiteral("notes.txt")});

    EXPECT_EQ(CreateInstaller(), JobOutcome::Succeeded);

    const QString work = Work();
    const QString component = work + QLatin1Char('/') + package + QStringLiteral(".pkg");
    const QString xml = work + QLatin1Char('/') + package + QStringLiteral(".xml");
    // Three of the calls are expected to run in the test's own working directory. Only the final
    // build runs in the job's working folder.
    const QString home = QDir::currentPath();
    const QList<Call> calls = tools->Calls();
    ASSERT_EQ(calls.size(), 4);
    // The root is the copy of the bundle in the working folder and not the user's bundle.
    EXPECT_EQ(calls.at(0), (Call{QStringLiteral("pkgbuild"),
                                 home,
                                 {QStringLiteral("--root"), work + QStringLiteral("/Bundle/Contents"),
                                  QStringLiteral("--install-location"),
                                  QStringLiteral("/Applications/My \"Apps\" $DIR"), component}}));
    // The last argument is the file productbuild writes. The job then edits that same file and
    // passes it to the next call as the distribution.
    EXPECT_EQ(calls.at(1), (Call{QStringLiteral("productbuild"),
                                 home,
                                 {QStringLiteral("--synthesize"), QStringLiteral("--package"), component, xml}}));
    EXPECT_EQ(calls.at(2),
              (Call{QStringLiteral("productbuild"),
                    work,
                    {QStringLiteral("--resources"), work + QStringLiteral("/Bundle/Resources"),
                     QStringLiteral("--distribution"), xml, QStringLiteral("--sign"), Identity, Built()}}));
    // The signature is checked before the installer takes its place.
    EXPECT_EQ(calls.at(3), (Call{QStringLiteral("pkgutil"), home, {QStringLiteral("--check-signature"), Built()}}));

    // The stand-in build wrote the distribution file it was given, then the resources' names.
    QByteArray expected = PackagingTools::DefaultDistribution();
    // The elements go directly before the closing tag, in the job's own order and not in that of
    // the files. The pane's "Bottom Right" becomes bottomright and "Proportional" becomes
    // proportional. In the title the ampersand, the angle brackets and the quotes are escaped, as
    // bare ones could break the XML.
    expected.insert(expected.lastIndexOf("</installer-gui-script>"),
                    "    <background file=\"Background.png\" uti=\"public.png\" alignment=\"bottomright\" "
                    "scaling=\"proportional\"/>\n"
                    "    <license file=\"License.rtf\" uti=\"public.rtf\"/>\n"
                    "    <readme file=\"ReadMe.rtf\" uti=\"public.rtf\"/>\n"
                    "    <welcome file=\"Welcome.rtf\" uti=\"public.rtf\"/>\n"
                    "    <conclusion file=\"Conclusion.rtf\" uti=\"public.rtf\"/>\n"
                    "    <title>Foo &amp; &lt;Bar&gt; &quot;1&quot;</title>\n");
    // After the distribution file come the names from the resources folder. Capitals sort before
    // small letters, so extra.RTF.bak is last.
    EXPECT_EQ(TestEnvironment::ReadFile(Output()),
              expected + "Background.png\nConclusion.rtf\nLicense.rtf\nReadMe.rtf\nWelcome.rtf\nextra.RTF.bak\n");

    // On success the working folder is removed, and the private folder beside the installer is
    // gone too, which the next line shows.
    EXPECT_FALSE(QFileInfo::exists(work));
    EXPECT_EQ(ProjectFixture::Entries(destination), QStringList{QStringLiteral("Foo Installer.pkg")});
    const auto row = LastRow();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Label(), QStringLiteral("Installer package complete"));
    EXPECT_EQ(row->ProgressLabel(), QStringLiteral("Finished"));
    // The folder is opened once, and not the installer itself, so that the user sees where it was
    // put.
    EXPECT_EQ((*opener)->Opened, QList<QUrl>{QUrl::fromLocalFile(destination)});
    const QString log = Log();
    EXPECT_TRUE(log.contains(QStringLiteral("pkgbuild: Wrote package"))) << qPrintable(log);
    EXPECT_TRUE(log.contains(QStringLiteral("Status: signed by a certificate"))) << qPrintable(log);
    EXPECT_FALSE(log.contains(QStringLiteral("Installer not signed")));
}

// The tools say they wrote the private file beside the destination; the log names the installer
// where the run put it too, for both jobs.
TEST_F(PackagingJobs, TheLogNamesTheInstallerWhereItWasPut)
{
    // Both runs write to the log of the same window and the text adds up, so the final path is
    // expected once after the first run and twice after the second.
    int runs = 0;
    for (const bool appStore : {false, true}) {
        SCOPED_TRACE(appStore ? "App Store" : "distribution");
        Configure(Identity, appStore);
        EXPECT_EQ(CreateInstaller(), JobOutcome::Succeeded);
        ++runs;
        const QString log = Log();
        EXPECT_TRUE(log.contains(QStringLiteral("productbuild: Wrote product to ") + Built())) << qPrintable(log);
        // The private path is not counted: after the destination's slash it goes on with a dot,
        // not with "Foo". The command the App Store job suggests is not counted either, as its
        // blanks are escaped.
        EXPECT_EQ(log.count(Output()), runs) << qPrintable(log);
        EXPECT_TRUE(QFileInfo(Output()).isFile());
    }
}

// Without an identity there is nothing to check, so pkgutil is not run and the build gets no
// --sign.
TEST_F(PackagingJobs, AnUnsignedDistributionWithOnlyABackgroundGetsOneElementAndNoCheck)
{
    Configure(QString());
    AddResources({QStringLiteral("Background.png")});
    // A folder left by a failed run, with a text that must not reach this installer.
    ASSERT_TRUE(TestEnvironment::WriteFile(Work() + QStringLiteral("/Bundle/Resources/Welcome.rtf"), "stale"));

    EXPECT_EQ(CreateInstaller(), JobOutcome::Succeeded);

    // Steps tells the two productbuild calls apart: the one that drafts the distribution file is
    // listed as synthesize.
    EXPECT_EQ(tools->Steps(),
              (QStringList{QStringLiteral("pkgbuild"), QStringLiteral("synthesize"), QStringLiteral("productbuild")}));
    const QList<Call> calls = tools->Calls();
    ASSERT_EQ(calls.size(), 3);
    EXPECT_FALSE(calls.at(2).Arguments.contains(QStringLiteral("--sign")));
    QByteArray expected = PackagingTools::DefaultDistribution();
    expected.insert(expected.lastIndexOf("</installer-gui-script>"),
                    "    <background file=\"Background.png\" uti=\"public.png\" alignment=\"bottomright\" "
                    "scaling=\"proportional\"/>\n");
    // Only the background follows the distribution file. A Welcome.rtf left over in the working
    // folder would appear here, so this also shows that the folder was cleared before use.
    EXPECT_EQ(TestEnvironment::ReadFile(Output()), expected + "Background.png\n");
    EXPECT_TRUE(Log().contains(QStringLiteral("Installer not signed. (No ceritficate selected)")));
    EXPECT_FALSE(QFileInfo::exists(Work()));
}

// A background dropped just before the installer is asked for is still being read and written on
// worker threads: the job waits for it, and the installer has it.
TEST_F(PackagingJobs, ABackgroundDroppedJustBeforeReachesTheInstaller)
{
    Configure(QString());
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QMimeData data;
    data.setData(QStringLiteral("image/png"), IcnsTestSupport::Png(picture));
    ASSERT_TRUE(DropOn(*window->InstallerSettingsPane()->findChild<BackgroundWell*>(), &data));
    // Guards the premise: had the picture been written already, the job would have nothing to wait
    // for and the test would pass without the wait.
    ASSERT_TRUE(window->InstallerSettingsPane()->BackgroundPending());

    EXPECT_EQ(CreateInstaller(), JobOutcome::Succeeded);

    // Both halves are needed: the file among the resources and the element that refers to it. A
    // job that read the folder too early would lack them.
    EXPECT_TRUE(TestEnvironment::ReadFile(Output()).endsWith("Background.png\n"));
    EXPECT_TRUE(TestEnvironment::ReadFile(Output()).contains("<background file=\"Background.png\""));
}

// Stops the chain at each point in turn and checks that the steps end there, that the row carries
// the reason, and that an earlier good installer survives.
TEST_F(PackagingJobs, AFailingStepEndsTheOneRowFailedWithItsErrorAndRunsNothingAfterIt)
{
    // A case either makes one tool fail by name, or lets the tools succeed and hands the job a
    // distribution file of its own. The steps are those run up to and including the one that
    // failed.
    struct Case
    {
        const char* fail;
        QByteArray distribution;
        QString title;
        QStringList steps;
    };
    const QStringList all{QStringLiteral("pkgbuild"), QStringLiteral("synthesize"), QStringLiteral("productbuild"),
                          QStringLiteral("pkgutil")};
    // all.mid(0, n) takes the first n steps, so mid(0, 2) is pkgbuild and synthesize. In the third
    // case no tool fails, but the oops element is not closed, so the file does not load and the
    // build is not started.
    const QList<Case> cases{
        {"pkgbuild", {}, QStringLiteral("Error creating component: pkgbuild: cannot create package"), all.mid(0, 1)},
        {"synthesize", {}, QStringLiteral("Error in synthesize: productbuild: no such package"), all.mid(0, 2)},
        {"", "<installer-gui-script><oops></installer-gui-script>", QStringLiteral("Error Loading XML"), all.mid(0, 2)},
        // With an identity the build's own status counts, not only the signature check's.
        {"build",
         {},
         QStringLiteral("Error Building Installer: productbuild: signing identity not found"),
         all.mid(0, 3)},
        {"check", {}, QStringLiteral("Error Building Installer: Status: no signature"), all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fail);
        // Assigning alone would create the new tools first and destroy the old ones after, and the
        // old ones would then put the search path back over the new one.
        tools.reset(); // puts the command search path back first
        tools = std::make_unique<PackagingTools>(apps->path() + QStringLiteral("/tools-") + QLatin1String(c.fail));
        if (*c.fail)
            tools->Fail(QLatin1String(c.fail));
        if (!c.distribution.isEmpty())
            tools->SetSynthesized(c.distribution);
        Configure(Identity);
        PlacePrevious();
        // The window is shared by the cases, so its rows add up. A run has to add exactly one.
        const qsizetype rows = RowCount();
        (*opener)->Opened.clear();

        EXPECT_EQ(CreateInstaller(), JobOutcome::Failed);

        ExpectPreviousKept();
        EXPECT_EQ(tools->Steps(), c.steps);
        // The new row is waited for before LastRow is asked, which would otherwise return the row
        // of the case before.
        ASSERT_TRUE(RunUntil([&] { return RowCount() == rows + 1; }));
        const auto row = LastRow();
        EXPECT_EQ(row->Label(), c.title);
        EXPECT_EQ(row->ProgressLabel(), QStringLiteral("Failed"));
        EXPECT_TRUE((*opener)->Opened.isEmpty());
        // The failed run's working folder stays for a look; the next run clears it.
        EXPECT_TRUE(QFileInfo(Work()).isDir());
    }
}

// One way of being refused before any tool runs. The title is the label expected on the row, and
// the flags say what is changed on disk after the settings were loaded.
struct RefusedRun
{
    const char* name; // the case's name in test lists
    bool appStore;
    const char* destName;
    bool removeDestination;
    const char* title;
    bool linkContents = false; // the bundle's Contents is a link to a folder elsewhere
};

// Test lists show a case by its name (the default would print its bytes, pointers included, which
// differ from run to run).
void PrintTo(const RefusedRun& run, std::ostream* out)
{
    *out << run.name;
}

// Each case in a window of its own, so no case sees another's rows or folders.
class PackagingJobsRefused : public PackagingJobs, public ::testing::WithParamInterface<RefusedRun>
{};

// A refusal has to come before the first tool call, with a single failed row giving the reason and
// nothing written.
TEST_P(PackagingJobsRefused, ARefusedRunRunsNoToolAndWritesNothing)
{
    const RefusedRun& c = GetParam();
    // Comes before the folder is removed, because the bookmark needs it to exist.
    Configure(Identity, c.appStore, {}, QString::fromUtf8(c.destName));
    if (c.removeDestination) {
        // The bookmark still names the folder, which no longer exists.
        ASSERT_TRUE(QDir(destination).removeRecursively());
    }
    if (c.linkContents) {
        // Contents is moved to Elsewhere, beside the bundle. The link's relative target is
        // resolved from the bundle folder, so it leads to the same place and the bundle still
        // looks complete; the refusal is due to the link alone.
        ASSERT_TRUE(QDir(bundle).rename(QStringLiteral("Contents"), QStringLiteral("../Elsewhere")));
        ASSERT_TRUE(QFile::link(QStringLiteral("../Elsewhere"), bundle + QStringLiteral("/Contents")));
    }
    EXPECT_EQ(CreateInstaller(), JobOutcome::Failed);
    EXPECT_TRUE(tools->Calls().isEmpty());
    ASSERT_EQ(RowCount(), 1);
    const auto row = LastRow();
    EXPECT_EQ(row->Label(), QString::fromUtf8(c.title));
    EXPECT_EQ(row->ProgressLabel(), QStringLiteral("Failed"));
    // This is where "../Foo.pkg" would end up, as the destination lies directly in this folder.
    EXPECT_FALSE(QFileInfo::exists(apps->path() + QStringLiteral("/Foo.pkg")));
    if (c.removeDestination) {
        // A removed folder cannot be listed, so the log is checked instead: it has to name the
        // folder the user chose.
        EXPECT_TRUE(Log().contains(destination + QStringLiteral("\u201d chosen as the Installer Save Location no "
                                                                "longer exists")))
            << qPrintable(Log());
    } else {
        EXPECT_TRUE(ProjectFixture::Entries(destination).isEmpty());
    }
}

TEST_F(PackagingJobs, NoSaveLocationChosenSaysSo)
{
    // Emptied before Configure, which then stores an empty bookmark. This is a different refusal
    // from a chosen folder that has gone, and it has its own label.
    destination.clear();
    Configure(Identity);
    EXPECT_EQ(CreateInstaller(), JobOutcome::Failed);
    EXPECT_TRUE(tools->Calls().isEmpty());
    EXPECT_EQ(LastRow()->Label(), QStringLiteral("No Destination Selected"));
}

// The two jobs word a bad file name differently: "Error Building Installer" for the distribution
// and "Build Error" for the App Store. The function at the end names the tests after the cases;
// GoogleTest wants such names unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackagingJobsRefused,
    ::testing::Values(
        // The pane still shows the folder, which was moved away since.
        RefusedRun{"SaveLocationGone", false, "Foo.pkg", true, "Installer Save Location Not Found"},
        RefusedRun{"SaveLocationGoneForTheAppStore", true, "Foo.pkg", true, "Installer Save Location Not Found"},
        RefusedRun{"AFileNameWithAFolder", false, "../Foo.pkg", false,
                   "Error Building Installer: \u201c../Foo.pkg\u201d is not a file name in the destination folder."},
        RefusedRun{"TheParentFolderAsNameForTheAppStore", true, "..", false,
                   "Build Error: \u201c..\u201d is not a file name in the destination folder."},
        RefusedRun{"ALinkedContents", false, "Foo.pkg", false, "The bundle's Contents folder is a symbolic link", true},
        RefusedRun{"ALinkedContentsForTheAppStore", true, "Foo.pkg", false,
                   "The bundle's Contents folder is a symbolic link", true}),
    [](const ::testing::TestParamInfo<RefusedRun>& info) { return std::string(info.param.name); });

// The App Store job takes the bundle as it stands and makes one call. The title, the Welcome text
// and the configured install path are set here to show that none of them gets through.
TEST_F(PackagingJobs, TheAppStoreArchiveIsOneSignedProductbuildCall)
{
    Configure(Identity, true, QStringLiteral("unused title"));
    AddResources({QStringLiteral("Welcome.rtf")});

    EXPECT_EQ(CreateInstaller(), JobOutcome::Succeeded);

    // The component is the bundle itself, not a copy, and it is installed to /Applications instead
    // of the pane's path.
    EXPECT_EQ(tools->Calls(),
              (QList<Call>{{QStringLiteral("productbuild"),
                            QDir::currentPath(),
                            {QStringLiteral("--component"), window->appBundle->NativePath(),
                             QStringLiteral("/Applications"), QStringLiteral("--sign"), Identity, Built()}}}));
    EXPECT_EQ(TestEnvironment::ReadFile(Output()), "component\n");
    EXPECT_EQ(ProjectFixture::Entries(destination), QStringList{QStringLiteral("Foo Installer.pkg")});
    const auto row = LastRow();
    EXPECT_EQ(row->Label(), QStringLiteral("Installer package complete"));
    EXPECT_EQ(row->ProgressLabel(), QStringLiteral("Finished"));
    EXPECT_EQ((*opener)->Opened, QList<QUrl>{QUrl::fromLocalFile(destination)});
    const QString log = Log();
    EXPECT_TRUE(log.contains(QStringLiteral("To test the installer, Open Terminal.app and run:\n"
                                            "sudo installer -store -pkg ") +
                             destination.replace(QLatin1Char(' '), QStringLiteral("\\ "))
                                 .replace(QLatin1Char('$'), QStringLiteral("\\$"))
                                 .replace(QLatin1Char('"'), QStringLiteral("\\\"")) +
                             QStringLiteral("/Foo\\ Installer.pkg")))
        << qPrintable(log);
    EXPECT_FALSE(QFileInfo::exists(Work()));
}

// An App Store archive has to be signed, so a missing identity is an error here, while the
// distribution job goes on unsigned. The two later parts check a build that reports failure and
// one that reports success without a file.
TEST_F(PackagingJobs, TheAppStoreJobWantsAnIdentityAndReportsTheToolsFailures)
{
    Configure(QString(), true);
    EXPECT_EQ(CreateInstaller(), JobOutcome::Failed);
    EXPECT_TRUE(tools->Calls().isEmpty());
    EXPECT_EQ(LastRow()->Label(), QStringLiteral("No installer signing certificate selected"));
    // The message may be shown after the job has ended, so it is waited for.
    EXPECT_TRUE(RunUntil([&] {
        return prompter->Messages().contains(QStringLiteral("Please select a signing certificate and try again"));
    }));

    Configure(Identity, true);
    PlacePrevious();
    tools->Fail(QStringLiteral("build"));
    EXPECT_EQ(CreateInstaller(), JobOutcome::Failed);
    EXPECT_EQ(LastRow()->Label(), QStringLiteral("Build Error: productbuild: signing identity not found"));
    EXPECT_EQ(LastRow()->ProgressLabel(), QStringLiteral("Failed"));
    ExpectPreviousKept();

    // A build that says it succeeded but wrote nothing is no success.
    tools.reset();
    // New tools in a folder of their own, so the failure set for the previous part no longer
    // applies and its calls are not counted again.
    tools = std::make_unique<PackagingTools>(apps->path() + QStringLiteral("/tools-silent"));
    tools->Fail(QStringLiteral("silent"));
    EXPECT_EQ(CreateInstaller(), JobOutcome::Failed);
    EXPECT_TRUE(LastRow()->Label().startsWith(QStringLiteral("Build Error: productbuild did not write")));
    ExpectPreviousKept();
}

// Cancels while a tool is really running, so the job has to stop the process and tidy up, and not
// merely skip its next step.
TEST_F(PackagingJobs, CancelStopsTheRunningBuildAndEndsTheRowCancelled)
{
    Configure(QString());
    PlacePrevious();
    tools->Fail(QStringLiteral("hang"));
    // The task starts at once and runs on through the event loop. It is kept, not awaited, so that
    // the test can act while it is under way.
    QCoro::Task<JobOutcome> run = window->PackageButton_Push();
    // Unsigned, the run has three calls: pkgbuild, synthesize and the build. The third is the one
    // that hangs, so at this count the build has been started and nothing comes after it.
    ASSERT_TRUE(RunUntil([&] { return tools->CallsSoFar().size() == 3; }));
    const auto row = LastRow();
    ASSERT_TRUE(row);
    row->Cancel();
    const std::optional<JobOutcome> outcome = Await(std::move(run));
    ASSERT_TRUE(outcome.has_value());
    // The user stopped it: it did not fail.
    EXPECT_EQ(*outcome, JobOutcome::Stopped);
    EXPECT_EQ(row->ProgressLabel(), QStringLiteral("Cancelled"));
    EXPECT_TRUE((*opener)->Opened.isEmpty());
    ExpectPreviousKept();
}

// The job clears its working folder before use. If it followed the link while doing so, it would
// delete the contents of a folder that is not its own.
TEST_F(PackagingJobs, AWorkingFolderThatIsALinkIsRemovedAsALink)
{
    Configure(QString());
    const QString elsewhere = apps->path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(TestEnvironment::WriteFile(elsewhere + QStringLiteral("/keep.txt"), "kept"));
    ASSERT_TRUE(QFile::link(elsewhere, Work()));

    EXPECT_EQ(CreateInstaller(), JobOutcome::Succeeded);

    EXPECT_EQ(TestEnvironment::ReadFile(elsewhere + QStringLiteral("/keep.txt")), "kept");
    // Shows the other direction too: the job has put nothing into the folder the link led to.
    EXPECT_EQ(ProjectFixture::Entries(elsewhere), QStringList{QStringLiteral("keep.txt")});
    EXPECT_FALSE(QFileInfo(Work()).exists() || QFileInfo(Work()).isSymLink());
}

// A name the file system allows but that is no text stops the copy of the bundle, and the row names
// it readably, whole.
TEST_F(PackagingJobs, AnItemNamedInBytesThatAreNotUtf8IsNamedEscapedAndTheRunFails)
{
    Configure(QString());
    const QString frameworks = bundle + QStringLiteral("/Contents/Frameworks");
    ASSERT_TRUE(QDir().mkpath(frameworks));
    // The bytes FF and FE do not occur in UTF-8. The hyphen after them also ends the second
    // escape, since the letters of "bad" would be read as further hexadecimal digits.
    const QByteArray bad = QFile::encodeName(frameworks) + "/\xff\xfe-bad.dylib";
    // Created with the system call, because a QString cannot carry these bytes to a Qt file class
    // unchanged.
    const int fd = ::open(bad.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // Qt cannot name it, so the temporary folder's removal would leave it.
    const auto remove = qScopeGuard([&] { ::unlink(bad.constData()); });

    EXPECT_EQ(CreateInstaller(), JobOutcome::Failed);

    // The two bytes are shown as \xFF\xFE, so the user can recognise the item, and the folder is
    // given in full because the name alone would be hard to find.
    EXPECT_EQ(LastRow()->Label(), PackagingThread_nonAppStore::ComponentErrorPrefix() +
                                      QStringLiteral("The folder “%1” holds an item whose name is not valid UTF-8 "
                                                     "(“\\xFF\\xFE-bad.dylib”); rename it and try again.")
                                          .arg(frameworks));
    // The bundle is copied before the first tool runs, so a copy that fails leaves no step
    // recorded.
    EXPECT_TRUE(tools->Steps().isEmpty());
}

// Writing through the link would overwrite a file outside the destination. As the finished
// installer is renamed into place, it takes the place of the link itself.
TEST_F(PackagingJobs, AnInstallerPathThatIsALinkIsReplacedAndWhatItLedToIsLeftAlone)
{
    const QString outside = apps->path() + QStringLiteral("/someone else's.pkg");
    for (const bool appStore : {false, true}) {
        SCOPED_TRACE(appStore ? "App Store" : "distribution");
        ASSERT_TRUE(TestEnvironment::WriteFile(outside, "not the installer"));
        // On the first pass there is nothing to remove. On the second it clears the installer of
        // the first, since a link cannot be made where a file already exists.
        QFile::remove(Output());
        ASSERT_TRUE(QFile::link(outside, Output()));
        Configure(Identity, appStore);

        EXPECT_EQ(CreateInstaller(), JobOutcome::Succeeded);

        EXPECT_EQ(TestEnvironment::ReadFile(outside), QByteArray("not the installer"));
        EXPECT_FALSE(QFileInfo(Output()).isSymLink());
        EXPECT_FALSE(TestEnvironment::ReadFile(Output()).isEmpty());
        EXPECT_EQ(ProjectFixture::Entries(destination), QStringList{QStringLiteral("Foo Installer.pkg")});
    }
}

// A build that is killed cannot remove its private folder, so a later run has to. It may take away
// only what is surely its own and no longer in use.
TEST_F(PackagingJobs, WhatAKilledBuildLeftBesideTheInstallerIsRemoved)
{
    Configure(Identity);
    // The name follows the pattern of private folders: a dot, the installer's name, .kestrel-, a
    // process id and a number. The id belongs to no running process, which marks the folder as
    // abandoned.
    const QString left = destination + QStringLiteral("/.Foo Installer.pkg.kestrel-") +
                         QString::number(TestEnvironment::GoneProcessId()) + QStringLiteral("-0");
    ASSERT_TRUE(TestEnvironment::WriteFile(left + QStringLiteral("/Foo Installer.pkg"), "partial"));
    // A name of the user's that merely looks alike stays.
    const QString users = destination + QStringLiteral("/Foo Installer.pkg.kestrel-1-0");
    ASSERT_TRUE(TestEnvironment::WriteFile(users, "mine"));

    EXPECT_EQ(CreateInstaller(), JobOutcome::Succeeded);

    EXPECT_EQ(ProjectFixture::Entries(destination),
              (QStringList{QStringLiteral("Foo Installer.pkg"), QStringLiteral("Foo Installer.pkg.kestrel-1-0")}));
}

// A linked text would ship the content of a file outside the project. The run goes on without such
// texts and tells the user in the log.
TEST_F(PackagingJobs, InstallerTextsThatAreLinksAreLeftOutAndSaidOnce)
{
    Configure(QString());
    const QString outside = apps->path() + QStringLiteral("/secret.rtf");
    ASSERT_TRUE(TestEnvironment::WriteFile(outside, "{\\rtf1 not the project's}"));
    AddResources({QStringLiteral("License.rtf")});
    const QString folder = project + QStringLiteral("/InstallerResources/");
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("Welcome.rtf")));
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("ReadMe.rtf")));

    EXPECT_EQ(CreateInstaller(), JobOutcome::Succeeded);

    // Only the project's own text is shipped, and only it is named in the distribution file.
    const QByteArray installer = TestEnvironment::ReadFile(Output());
    // Directly after the closing tag comes the list of resources, and License.rtf is the whole of
    // it, so neither link was copied as a link or as a file.
    EXPECT_TRUE(installer.endsWith("</installer-gui-script>License.rtf\n")) << installer.constData();
    EXPECT_FALSE(installer.contains("welcome"));
    EXPECT_FALSE(installer.contains("readme"));
    const QString log = Log();
    // One message names both files, in alphabetical order although Welcome.rtf was linked first.
    EXPECT_EQ(log.count(QStringLiteral("symbolic links in InstallerResources")), 1) << qPrintable(log);
    EXPECT_TRUE(log.contains(QStringLiteral("ReadMe.rtf, Welcome.rtf"))) << qPrintable(log);
    EXPECT_EQ(TestEnvironment::ReadFile(outside), QByteArray("{\\rtf1 not the project's}"));
}

// An installer identity list that answers only when the test lets it: the identity named in the
// preferences is chosen then.
TEST_F(PackagingJobs, AnEarlyRequestWaitsForTheIdentityListToChooseTheDefault)
{
    const QString late = QStringLiteral("Developer ID Installer: Late Ltd");
    const QString gate = apps->path() + QStringLiteral("/security-may-answer");
    const QString bin = apps->path() + QStringLiteral("/security-bin");
    // Takes the place of the security command: it waits until the gate file appears, then prints
    // one identity in the form of that command's list.
    ASSERT_TRUE(TestEnvironment::WriteScript(bin + QStringLiteral("/security"), "while [ ! -e '" +
                                                                                    QFile::encodeName(gate) +
                                                                                    "' ]; do sleep 0.05; done\n"
                                                                                    "echo '  1) AA \"" +
                                                                                    late.toUtf8() + "\"'\n"));
    const QByteArray path = qgetenv("PATH");
    // Put at the front of the search path, so this script is found first, and set before the
    // window opens, as opening it asks for the list.
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    Preferences::prefaddstringvalue(Preferences::DefaultDevInstCert, late);
    // Also opens the gate, so that a test ending early at an assertion does not leave the script
    // waiting for ever. The path goes back to what it was before the script's folder was added,
    // with the fixture's tools still on it.
    const auto restore = qScopeGuard([&] {
        TestEnvironment::WriteFile(gate, "x");
        qputenv("PATH", path);
        Preferences::prefaddstringvalue(Preferences::DefaultDevInstCert, QString());
    });
    // A second window is needed, since the fixture's own was opened before the script was in
    // place.
    MainWindow* early = Open(Bundle(QStringLiteral("Early.app"), QStringLiteral("com.example.Early")));
    ASSERT_TRUE(early);
    InstallerPane* pane = early->InstallerSettingsPane();
    ASSERT_FALSE(pane->IdentitiesListed());
    // Starts from the pane's present settings and sets no identity. Configure would not do: it
    // sets one and works on the fixture's window.
    InstallerSettings s = InstallerSettings::FromDictionary(pane->GetInfo(), early->savedLoc, {});
    s.AppStoreCompatible = true;
    s.DestName = QStringLiteral("Early.pkg");
    s.DestinationBookmark = SSFolderitem(destination, false).Bookmark();
    pane->LoadInfo(s.ToDictionary());

    QCoro::Task<JobOutcome> run = early->PackageButton_Push();
    // The row is there while the job waits, so the user sees that the request was taken. No tool
    // may have run yet, because the identity to sign with is still unknown.
    ASSERT_TRUE(RunUntil([&] { return !early->ActivityPane()->Taskloom_ActivityList1()->ProcessItems().isEmpty(); }));
    EXPECT_TRUE(tools->Calls().isEmpty());
    ASSERT_TRUE(TestEnvironment::WriteFile(gate, "x"));
    const std::optional<JobOutcome> outcome = Await(std::move(run));

    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, JobOutcome::Succeeded);
    const QList<Call> calls = tools->Calls();
    ASSERT_EQ(calls.size(), 1);
    // The arguments are --component, the bundle, /Applications, --sign, the identity and the
    // output, so positions 3 and 4 hold the signing pair. The identity must be the default chosen
    // once the list had answered.
    EXPECT_EQ(calls.at(0).Arguments.mid(3, 2), (QStringList{QStringLiteral("--sign"), late}));
    EXPECT_EQ(TestEnvironment::ReadFile(destination + QStringLiteral("/Early.pkg")), "component\n");
}
