#include "JobWindowFixture.h"

#include "SigningFixture.h"
#include "common/CallLog.h"
#include "common/HangCeiling.h"

#include "activity/Taskloom_ActivityList.h"
#include "activity/Taskloom_ThreadExtension.h"
#include "activity/widgets/ActivityContainer.h"
#include "app/widgets/App.h"
#include "common/TestEnvironment.h"
#include "common/WindowSettling.h"
#include "document/widgets/MainWindow.h"
#include "platform/AppFolders.h"
#include "platform/JobDelay.h"
#include "platform/JobTestSupport.h"
#include "platform/ProgramBundle.h"
#include "support/PlistIO.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>

#include <signal.h>

namespace {

// Between single quotes the shell takes spaces, double quotes and dollar signs literally.
QByteArray quoted(const QString& path)
{
    // The test folders hold no single quote.
    return "'" + QFile::encodeName(path) + "'";
}

// The script takes its last argument as the item; the loop over "$@" leaves it in last.
// Verification is answered first, so with --verify the marker file alone decides, even for an item
// named Broken or Hang. The marker is looked up on each run, which lets a test change the answer
// after the script is written. Only a regular file gets the SIGNED line; a bundle folder stays
// unchanged.
QByteArray codesignScript(const QString& log, const QString& verifyFails)
{
    // The first two fields are the program and CODESIGN_ALLOCATE, in the order Calls() takes them
    // off. The "-" form of the expansion gives "<unset>" only for a variable that is not set; one
    // set to nothing stays empty. In the Hang branch, exec keeps the process id, so the id logged
    // as $$ is that of the sleep itself.
    return CallLog::Append(log, {"\"$0\"", "\"${CODESIGN_ALLOCATE-<unset>}\""}) +
           "for last in \"$@\"; do :; done\n"
           "if [ \"$1\" = --verify ]; then\n"
           "  if [ -e " +
           quoted(verifyFails) +
           " ]; then echo \"$last: a sealed resource is missing or invalid\"; exit 3; fi\n"
           "  echo \"$last: valid on disk\"; exit 0\n"
           "fi\n"
           "case \"$last\" in *Broken*) echo \"$last: code object is not signed at all\"; exit 1;; esac\n"
           "case \"$last\" in *Hang*)\n" +
           CallLog::Append(log + QStringLiteral(".hanging"), {"$$"}, false) + "  exec sleep " +
           QByteArray::number(SleepPastCeilingSeconds) +
           ";; esac\n"
           "if [ -f \"$last\" ]; then printf 'SIGNED\\n' >> \"$last\"; fi\n"
           "echo \"$last: replacing existing signature\"\n";
}

} // namespace

// Makes folders only; PATH and the program's bundle stay as they are until Install.
StandInTools::StandInTools(const QString& folder) : mFolder(folder)
{
    QDir().mkpath(PathFolder());
    QDir().mkpath(HelpersFolder());
}

StandInTools::~StandInTools()
{
    // Without Install no old PATH was saved, and restoring it would empty the variable for the
    // whole test process.
    if (!mInstalled)
        return;
    qputenv("PATH", mOldPath);
    TestEnvironment::UseBuiltBundle();
}

// May be called again with other choices. The scripts are then written anew, while PATH and the
// bundle folder are set just the first time.
void StandInTools::Install(bool helpersCodesign, bool helpersAllocate)
{
    const QString verifyFails = mFolder + QStringLiteral("/verify-fails");
    const QByteArray codesign = codesignScript(LogPath(), verifyFails);
    EXPECT_TRUE(TestEnvironment::WriteScript(PathFolder() + QStringLiteral("/codesign"), codesign));
    // The listing is read when the script runs, so SetSecurityOutput also works after Install.
    // With no listing file the script prints nothing, as the message from cat is dropped.
    EXPECT_TRUE(
        TestEnvironment::WriteScript(PathFolder() + QStringLiteral("/security"),
                                     "cat " + quoted(mFolder + QStringLiteral("/security-output")) + " 2>/dev/null\n"));
    // Clears what an earlier Install put there: Install() followed by Install(false, true) must
    // leave codesign_allocate alone in Helpers.
    QFile::remove(HelpersFolder() + QStringLiteral("/codesign"));
    QFile::remove(HelpersFolder() + QStringLiteral("/codesign_allocate"));
    if (helpersCodesign) {
        EXPECT_TRUE(TestEnvironment::WriteScript(HelpersFolder() + QStringLiteral("/codesign"), codesign));
    }
    if (helpersAllocate) {
        // The codesign script records the path in CODESIGN_ALLOCATE but does not start it, so this
        // one fails with a message if something does.
        EXPECT_TRUE(TestEnvironment::WriteScript(HelpersFolder() + QStringLiteral("/codesign_allocate"),
                                                 "echo codesign_allocate should not run; exit 1\n"));
    }
    if (!mInstalled) {
        mOldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(PathFolder()) + ":" + mOldPath);
        ProgramBundle::SetContentsFolderForTesting(mFolder + QStringLiteral("/Kestrel.app/Contents"));
        mInstalled = true;
    }
}

void StandInTools::SetSecurityOutput(const QByteArray& output) const
{
    EXPECT_TRUE(TestEnvironment::WriteFile(mFolder + QStringLiteral("/security-output"), output));
}

void StandInTools::SetVerificationFails(bool fails) const
{
    // The script tests only whether this file exists; its contents do not matter.
    const QString marker = mFolder + QStringLiteral("/verify-fails");
    if (fails)
        TestEnvironment::WriteFile(marker, "x");
    else
        QFile::remove(marker);
}

void StandInTools::RemoveSecurity() const
{
    QFile::remove(PathFolder() + QStringLiteral("/security"));
}

// Splits each log record by position. The fields {".../bin/codesign", "<unset>", "-fv", "x"}
// become that Program, Allocate "<unset>" and Arguments {"-fv", "x"}.
QList<StandInTools::Call> StandInTools::Calls() const
{
    QList<Call> calls;
    // Taken by value, since takeFirst shortens the list.
    for (QStringList fields : CallLog::Records(LogPath())) {
        if (fields.size() < 2) {
            // Marks the test as failed but goes on, so the remaining calls are still returned.
            ADD_FAILURE() << "malformed call record: " << fields.join(QLatin1Char('|')).toStdString();
            continue;
        }
        Call call;
        call.Program = fields.takeFirst();
        call.Allocate = fields.takeFirst();
        call.Arguments = fields;
        calls.append(call);
    }
    return calls;
}

void StandInTools::ClearCalls() const
{
    QFile::remove(LogPath());
    // The hang log goes too, or process ids from an earlier run would be reported for the next
    // one.
    QFile::remove(LogPath() + QStringLiteral(".hanging"));
}

namespace {

// A good record is one field holding a number. Anything else fails the test but still gets a place
// in the result, with 0 where the text is no number.
QList<qint64> pids(const QList<QStringList>& records)
{
    QList<qint64> pids;
    for (const QStringList& fields : records) {
        bool number = false;
        pids.append(fields.value(0).toLongLong(&number));
        if (fields.size() != 1 || !number)
            ADD_FAILURE() << "malformed process record: " << fields.join(QLatin1Char('|')).toStdString();
    }
    return pids;
}

} // namespace

QList<qint64> StandInTools::HangingPidsSoFar() const
{
    return pids(CallLog::Read(LogPath() + QStringLiteral(".hanging")).Records);
}

QList<qint64> StandInTools::HangingPids() const
{
    return pids(CallLog::Records(LogPath() + QStringLiteral(".hanging")));
}

// Signal 0 delivers nothing; kill just checks that the process exists and may be signalled. An
// ended process that its parent has not yet waited for still counts as alive.
bool StandInTools::IsAlive(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// StandInTools.
void PrintTo(const StandInTools::Call& call, std::ostream* os)
{
    *os << call.Program.toStdString() << " [" << call.Arguments.join(QStringLiteral("|")).toStdString()
        << "] CODESIGN_ALLOCATE=" << call.Allocate.toStdString();
}

// Lets tests compare whole call lists; two calls differ if just their CODESIGN_ALLOCATE differs.
bool operator==(const StandInTools::Call& a, const StandInTools::Call& b)
{
    return a.Program == b.Program && a.Arguments == b.Arguments && a.Allocate == b.Allocate;
}

namespace SigningBundle {

QString Name()
{
    return QString::fromUtf8("Tëst \"Quoted\" App.app");
}

// Removes an earlier bundle first, so nothing a previous run signed or added is left in the new
// one. Paths, modes and names here must stay in step with ItemsInOrder and FileItems, which repeat
// them as literals.
QString Make(const QString& folder)
{
    const QString bundle = folder + QLatin1Char('/') + Name();
    QDir(bundle).removeRecursively();
    SigningFixture f(bundle);
    PlistValue info = PlistValue::dictionary();
    info.insert(QStringLiteral("CFBundleIdentifier"), PlistValue::string(QString::fromLatin1(Identifier)));
    info.insert(QStringLiteral("CFBundleExecutable"), PlistValue::string(QString::fromUtf8("Tëst")));
    info.insert(QStringLiteral("CFBundleName"), PlistValue::string(QString::fromUtf8("Tëst")));
    info.insert(QStringLiteral("OnlyInBundle"), PlistValue::string(QStringLiteral("kept")));
    info.insert(QStringLiteral("CFBundleDocumentTypes"),
                PlistValue::array({PlistValue::dictionary(
                    {{QStringLiteral("CFBundleTypeName"), PlistValue::string(QStringLiteral("Doc"))}})}));
    // Made before the plist, which PlistIO writes and not the fixture.
    f.Folder(QStringLiteral("Contents"));
    EXPECT_TRUE(PlistIO::WritePlistFile(f.Path(QStringLiteral("Contents/Info.plist")), info));
    f.File(QString::fromUtf8("Contents/MacOS/Tëst"), "main binary", 0755);
    f.File(QStringLiteral("Contents/Frameworks/libAlpha.dylib"), "alpha", 0644);
    f.File(QString::fromUtf8("Contents/Frameworks/lib \"Beta\" ü.dylib"), "beta", 0600);
    f.Framework(QStringLiteral("Contents/Frameworks/Core Kit.framework"));
    f.File(QStringLiteral("Contents/PlugIns/Filter.plugin/Contents/MacOS/Filter"), "filter", 0755);
    f.File(QStringLiteral("Contents/PlugIns/Filter.plugin/Contents/Info.plist"), "<plist/>", 0644);
    f.App(QStringLiteral("Contents/Library/LoginItems/Helper.app"));
    f.File(QStringLiteral("Contents/Library/LoginItems/Helper.app/Contents/Frameworks/libHelper.dylib"), "helper");
    // The length is given because the literal holds zero bytes; without it the array would end
    // after "icns".
    f.File(QStringLiteral("Contents/Resources/AppIcon.icns"), QByteArray("icns\0\0\0\x08", 8)); // no pictures
    return bundle;
}

// Contents come before their container, as a signature seals what lies inside: libHelper.dylib,
// then Helper.app around it. The empty last entry is the path of the bundle itself, relative to
// the bundle. The main binary Contents/MacOS/Tëst has no entry of its own.
QStringList ItemsInOrder()
{
    return {QStringLiteral("Contents/Library/LoginItems/Helper.app/Contents/Frameworks/libHelper.dylib"),
            QStringLiteral("Contents/Library/LoginItems/Helper.app"),
            QString::fromUtf8("Contents/Frameworks/lib \"Beta\" ü.dylib"),
            QStringLiteral("Contents/Frameworks/libAlpha.dylib"),
            QStringLiteral("Contents/Frameworks/Core Kit.framework/Versions/A/"),
            QStringLiteral("Contents/PlugIns/Filter.plugin/Contents/MacOS/Filter"),
            QString()};
}

// The entries of ItemsInOrder that are plain files, in the same order; the helper application, the
// framework version and the bundle itself are left out.
QStringList FileItems()
{
    return {QStringLiteral("Contents/Library/LoginItems/Helper.app/Contents/Frameworks/libHelper.dylib"),
            QString::fromUtf8("Contents/Frameworks/lib \"Beta\" ü.dylib"),
            QStringLiteral("Contents/Frameworks/libAlpha.dylib"),
            QStringLiteral("Contents/PlugIns/Filter.plugin/Contents/MacOS/Filter")};
}

} // namespace SigningBundle

// The application object is opened once and then shared by the tests of the process, so state that
// outlives a test is reset here. A failed ASSERT ends SetUp early, yet TearDown still runs;
// mOpened is empty then, so the missing prompter is not touched.
void JobWindowTest::SetUp()
{
    App* app = TheApp();
    ASSERT_NE(app, nullptr);
    if (!app->IsOpened()) {
        App::SyslogPath = QStringLiteral("/nonexistent/asl/");
        app->Event_Open();
    }
    JobDelay::SetScale(0);
    // These folders lie outside mDir and would carry settings and cached copies from one test to
    // the next.
    QDir(AppFolders::AppDataFolder()).removeRecursively();
    QDir(AppFolders::CacheFolder()).removeRecursively();
    mDir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(mDir->isValid());
    mTools = std::make_unique<StandInTools>(mDir->path() + QStringLiteral("/tools"));
    mTools->Install();
    mTools->SetSecurityOutput("  1) 0A1B2C \"3rd Party Mac Developer Application: Kestrel Tëst (AB12)\"\n"
                              "  2) 3D4E5F \"3rd Party Mac Developer Installer: Kestrel Tëst (AB12)\"\n"
                              "     2 valid identities found\n");
    mPrompter = std::make_unique<ScriptedPrompter>();
    QDir().mkpath(mDir->path() + QStringLiteral("/apps"));
    mBundle = SigningBundle::Make(mDir->path() + QStringLiteral("/apps"));
}

void JobWindowTest::TearDown()
{
    // A QPointer turns null once its window is deleted, so windows that a test closed itself are
    // passed over.
    for (const QPointer<MainWindow>& window : std::as_const(mOpened))
        if (window && !window->IsClosed()) {
            // What the test changed goes unsaved.
            mPrompter->AnswerNext(1);
            window->close();
        }
    for (const QPointer<MainWindow>& window : std::as_const(mOpened))
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, HangCeilingMs)); // also runs deferred deletes
    mOpened.clear();
    mPrompter.reset();
    mTools.reset();
    // The scale is shared by the process; the pauses come back for tests that do not use this
    // fixture.
    JobDelay::SetScale(1);
}

// Returns null after recording a failure, so callers check the result before using it.
MainWindow* JobWindowTest::OpenWindow(const QString& bundle)
{
    MainWindow* window = TheApp()->MakeNewDoc(bundle, false);
    EXPECT_NE(window, nullptr);
    if (window) {
        // Noted before the checks below, so TearDown closes the window even when one of them
        // fails.
        mOpened.append(window);
        EXPECT_TRUE(window->IsComplete());
        EXPECT_TRUE(WindowSettling::WaitUntilSettled(window));
    }
    return window;
}

// The job's row is found by counting: with 2 rows before the start, the wait ends at 3 and the
// last one is taken. This holds as long as no other job adds a row to the same window meanwhile.
JobWindowTest::JobRun JobWindowTest::RunReportingJob(Taskloom_ThreadExtension& job, MainWindow* window,
                                                     const std::function<void(Taskloom_ThreadExtension&)>& whileRunning)
{
    Taskloom_ActivityList* list = window->ActivityPane()->Taskloom_ActivityList1();
    // Counted before Start, so a row added during Start is not missed.
    const qsizetype before = list->ProcessItems().size();
    job.Start();
    // A job that has already ended by now skips the callback.
    if (whileRunning && job.IsRunning())
        whileRunning(job);
    EXPECT_TRUE(JobTestSupport::WaitUntilEnded(job));
    EXPECT_TRUE(JobTestSupport::RunUntil([&] { return list->ProcessItems().size() > before; }));
    JobRun run;
    run.Succeeded = job.Outcome() == JobOutcome::Succeeded;
    // Tested again because the wait may have given up; Row then stays null.
    if (list->ProcessItems().size() > before)
        run.Row = list->ProcessItems().last();
    return run;
}

QString JobWindowTest::ActivityLog(MainWindow* window) const
{
    // Log text reaches the text area in delayed flushes; read while one is still armed, the text
    // could lack its last lines.
    JobTestSupport::RunUntil([&] { return !window->ActivityPane()->IsLogFlushArmed(); });
    return window->ActivityPane()->TextArea1()->toPlainText();
}
