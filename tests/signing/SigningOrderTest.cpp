/*
 * Checks the order in which the items of a bundle are signed, at two levels. The SigningPlanTest
 * cases ask a SigningPlan directly what each item waits for and when its report may leave. The
 * SigningOrderTest cases run a whole SigningThread with a shell script in the place of codesign;
 * the script appends start and end records to a log, and Events() reads them back in the order
 * they were written. Both levels are measured against Inside(), which works from the paths alone
 * and so does not depend on the plan it checks.
 */
#include "JobWindowFixture.h"
#include "SigningFixture.h"

#include "activity/widgets/ActivityContainer.h"
#include "common/CallLog.h"
#include "common/HangCeiling.h"
#include "common/TestEnvironment.h"
#include "document/widgets/MainWindow.h"
#include "platform/JobTestSupport.h"
#include "signing/BundleDiscovery.h"
#include "signing/SigningCommands.h"
#include "signing/SigningPlan.h"
#include "signing/SigningThread.h"
#include "signing/widgets/SigningWindow.h"
#include "support/PlistIO.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <map>
#include <set>

namespace {

// An application with the nested shapes a real one has: libraries; a framework with two versions
// (Current -> B) whose current version holds a library and a framework of its own, and whose old
// version a library; plug-ins; an application inside it with its own library, plug-in and an
// application inside that one.
QString MakeNestedBundle(const QString& folder)
{
    // Whatever an earlier call left at this path goes first, so that the bundle holds exactly the
    // items written below.
    const QString bundle = folder + QStringLiteral("/Nest.app");
    QDir(bundle).removeRecursively();
    SigningFixture f(bundle);
    // The same identifier is passed to SigningCommand when
    // ContainersAreSignedAfterWhatTheyHoldAndTheRestAtOnce builds its expected command lines, so
    // the two have to change together.
    PlistValue info = PlistValue::dictionary();
    info.insert(QStringLiteral("CFBundleIdentifier"), PlistValue::string(QStringLiteral("org.example.nest")));
    f.Folder(QStringLiteral("Contents"));
    EXPECT_TRUE(PlistIO::WritePlistFile(f.Path(QStringLiteral("Contents/Info.plist")), info));
    f.File(QStringLiteral("Contents/MacOS/Nest"), "main", 0755);
    f.File(QStringLiteral("Contents/Frameworks/libOne.dylib"), "one");
    f.File(QStringLiteral("Contents/Frameworks/libTwo.dylib"), "two");
    const QString outer = QStringLiteral("Contents/Frameworks/Outer.framework");
    f.File(outer + QStringLiteral("/Versions/A/Outer"), "outer A", 0755);
    f.File(outer + QStringLiteral("/Versions/A/libOld.dylib"), "old");
    f.File(outer + QStringLiteral("/Versions/B/Outer"), "outer B", 0755);
    f.File(outer + QStringLiteral("/Versions/B/Libraries/libInner.dylib"), "inner");
    f.Framework(outer + QStringLiteral("/Versions/B/Frameworks/Inner.framework"));
    // The link makes B the current version, and only that version becomes an item of the list.
    // Version A does not, which leaves its libOld.dylib with no nearer container than the
    // application.
    f.Link(outer + QStringLiteral("/Versions/Current"), QStringLiteral("B"));
    // The script of SigningOrderTest looks for "Pair" in the item's path. These two names have to
    // keep it and no other item may have it: with a third such item, two starts would no longer
    // prove that these siblings ran together.
    f.File(QStringLiteral("Contents/PlugIns/PairA.plugin/Contents/MacOS/PairA"), "pair a", 0755);
    f.File(QStringLiteral("Contents/PlugIns/PairB.bundle/Contents/MacOS/PairB"), "pair b", 0755);
    const QString helper = QStringLiteral("Contents/Library/LoginItems/Helper.app");
    f.App(helper);
    f.File(helper + QStringLiteral("/Contents/Frameworks/libHelper.dylib"), "helper");
    f.File(helper + QStringLiteral("/Contents/PlugIns/Tool.plugin/Contents/MacOS/Tool"), "tool", 0755);
    f.App(helper + QStringLiteral("/Contents/Applications/Deep.app"));
    f.File(helper + QStringLiteral("/Contents/Applications/Deep.app/Contents/Frameworks/libDeep.dylib"), "deep");
    return bundle;
}

// The expected lists below count on this key having no bundle path in front and keeping the final
// slash of a framework version.
QString Relative(const QString& bundle, const QString& item)
{
    return BundleDiscovery::ExclusionKey(bundle, item);
}

// Whether item lies inside container (a folder item; a framework version ends with "/").
bool Inside(const QString& item, const QString& container)
{
    // cleanPath drops a final slash, so exactly one is put back here. Comparing with it keeps
    // /b/X.app2/l.dylib out of /b/X.app, and keeps an item from lying inside itself.
    const QString folder = QDir::cleanPath(container) + QLatin1Char('/');
    return QDir::cleanPath(item).startsWith(folder);
}

// Gives one flag per item at the item's own index, since SigningPlan takes the two lists side by
// side. The answer comes from the disk, so the bundle has to exist when this is called.
std::vector<bool> FoldersOf(const QStringList& items)
{
    std::vector<bool> folders;
    for (const QString& item : items)
        folders.push_back(QFileInfo(item).isDir());
    return folders;
}

// Everything an item waits for, directly or through what it waits for.
std::set<qsizetype> WaitsForAll(const SigningPlan& plan, qsizetype item)
{
    // Walks the waits from the item outwards. An index is opened only when it enters the set for
    // the first time, so an item reached by two ways is expanded once and the walk ends even if
    // the waits formed a circle. The starting item is not in the result unless such a circle leads
    // back to it.
    std::set<qsizetype> all;
    std::vector<qsizetype> open{item};
    while (!open.empty()) {
        const qsizetype next = open.back();
        open.pop_back();
        for (const qsizetype waited : plan.WaitsFor(next))
            if (all.insert(waited).second)
                open.push_back(waited);
    }
    return all;
}

// Each test gets a temporary folder of its own. If it cannot be made, the ASSERT in SetUp keeps
// the test body from running.
class SigningPlanTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(mDir.isValid()); }
    QTemporaryDir mDir;
};

} // namespace

TEST_F(SigningPlanTest, AContainerWaitsForEverythingInsideItAndNothingElse)
{
    const QString bundle = MakeNestedBundle(mDir.path());
    const Result<QStringList> scanned = BundleDiscovery::SearchBundle(bundle);
    ASSERT_TRUE(scanned);
    const QStringList& items = *scanned;
    const SigningPlan plan(items, FoldersOf(items));

    // The rule, item by item: exactly what lies inside a container is waited for, at any depth.
    for (qsizetype c = 0; c < items.size(); ++c) {
        std::set<qsizetype> inside;
        for (qsizetype i = 0; i < items.size(); ++i)
            if (i != c && Inside(items.at(i), items.at(c)))
                inside.insert(i);
        // The plan's own lists hold only the nearest waits, so the whole chain is compared: the
        // application reaches libDeep.dylib through Helper.app and then Deep.app.
        EXPECT_EQ(WaitsForAll(plan, c), inside) << Relative(bundle, items.at(c)).toStdString();
    }
    // And directly, on the shapes that matter: a version holds its library and its framework's
    // version; an old version's library belongs to the application; the nested applications hold
    // their own items.
    const auto direct = [&](const QString& relative) {
        QStringList waited;
        // "." stands for the application, whose path is the bundle's own with nothing after it.
        const qsizetype at =
            items.indexOf(relative == QStringLiteral(".") ? bundle : bundle + QLatin1Char('/') + relative);
        EXPECT_GE(at, 0) << relative.toStdString();
        for (const qsizetype i : plan.WaitsFor(at))
            waited << Relative(bundle, items.at(i));
        // The expected lists have to be written in this order as well, with capitals before small
        // letters: Outer.framework comes before libOne.dylib.
        waited.sort();
        return waited;
    };
    const QString outerB = QStringLiteral("Contents/Frameworks/Outer.framework/Versions/B/");
    EXPECT_EQ(direct(outerB), (QStringList{outerB + QStringLiteral("Frameworks/Inner.framework/Versions/A/"),
                                           outerB + QStringLiteral("Libraries/libInner.dylib")}));
    const QString helper = QStringLiteral("Contents/Library/LoginItems/Helper.app");
    EXPECT_EQ(direct(helper),
              (QStringList{helper + QStringLiteral("/Contents/Applications/Deep.app"),
                           helper + QStringLiteral("/Contents/Frameworks/libHelper.dylib"),
                           helper + QStringLiteral("/Contents/PlugIns/Tool.plugin/Contents/MacOS/Tool")}));
    // Plug-ins are listed by their main executable and not by their folder, so they are plain
    // files here and hold nothing. A framework is listed by its version folder, hence the slash at
    // the end of outerB.
    EXPECT_EQ(direct(QStringLiteral(".")),
              (QStringList{QStringLiteral("Contents/Frameworks/Outer.framework/Versions/A/libOld.dylib"), outerB,
                           QStringLiteral("Contents/Frameworks/libOne.dylib"),
                           QStringLiteral("Contents/Frameworks/libTwo.dylib"), helper,
                           QStringLiteral("Contents/PlugIns/PairA.plugin/Contents/MacOS/PairA"),
                           QStringLiteral("Contents/PlugIns/PairB.bundle/Contents/MacOS/PairB")}));
    // Whatever holds nothing may start at once.
    for (qsizetype i = 0; i < items.size(); ++i)
        EXPECT_EQ(plan.Ready().count(i) == 1, plan.WaitsFor(i).empty()) << Relative(bundle, items.at(i)).toStdString();
}

// None of these paths exists on disk. The folder flags are given by hand, which lets one case call
// /b/tool a file although another item lies below it.
TEST_F(SigningPlanTest, EdgeShapesOfTheList)
{
    const struct
    {
        const char* name;
        QStringList items;
        std::vector<bool> folders;
        std::map<qsizetype, std::vector<qsizetype>> waits; // items that wait, and for what
    } cases[] = {
        {"a container listed before what it holds still waits for it",
         {QStringLiteral("/b/X.app"), QStringLiteral("/b/X.app/Contents/Frameworks/l.dylib")},
         {true, false},
         {{0, {1}}}},
        {"a name that only begins like the container's is not inside it",
         {QStringLiteral("/b/X.app2/l.dylib"), QStringLiteral("/b/X.app")},
         {false, true},
         {}},
        {"a version written with or without its final slash is the same folder",
         {QStringLiteral("/b/F.framework/Versions/A/l.dylib"), QStringLiteral("/b/F.framework/Versions/A/")},
         {false, true},
         {{1, {0}}}},
        {"only a folder holds items", {QStringLiteral("/b/tool"), QStringLiteral("/b/tool/x")}, {false, false}, {}},
        {"an item listed twice waits for its earlier turn",
         {QStringLiteral("/b/l.dylib"), QStringLiteral("/b/X.app"), QStringLiteral("/b/l.dylib")},
         {false, true, false},
         {{2, {0}}}},
    };
    for (const auto& c : cases) {
        const SigningPlan plan(c.items, c.folders);
        for (qsizetype i = 0; i < plan.Count(); ++i) {
            // An item that is not in the map has to wait for nothing, so a wait too many fails the
            // case just as a missing one does. In the last case the second l.dylib, index 2, waits
            // for index 0, which keeps two signings of one file from running at once.
            const auto expected = c.waits.find(i);
            EXPECT_EQ(plan.WaitsFor(i), expected == c.waits.end() ? std::vector<qsizetype>() : expected->second)
                << c.name << ", item " << i;
        }
    }
}

TEST_F(SigningPlanTest, ReportsLeaveInListOrderWhateverOrderItemsEnd)
{
    const QStringList items{QStringLiteral("/b/X.app/a.dylib"), QStringLiteral("/b/X.app/b.dylib"),
                            QStringLiteral("/b/c.dylib"), QStringLiteral("/b/X.app"), QStringLiteral("/b/d.dylib")};
    SigningPlan plan(items, {false, false, false, true, false});
    // Items 0 and 1 lie in X.app, which is item 3, so only 3 is held back. Item 4 comes after it
    // in the list but does not wait for it.
    EXPECT_EQ(plan.Ready(), (std::set<qsizetype>{0, 1, 2, 4}));
    // Starting an item takes it out of Ready(). That is why the set is empty further down although
    // items 0 and 4 are still running.
    for (const qsizetype i : {0, 1, 2, 4})
        plan.Start(i);
    plan.End(2, QStringLiteral("c"));
    plan.End(1, QStringLiteral("b"));
    EXPECT_TRUE(plan.TakeReports().isEmpty()) << "the first item has not ended";
    EXPECT_TRUE(plan.Ready().empty()) << "the application still waits for its first library";
    // This end does two things: it closes the gap at the front of the list, so the reports held
    // for 1 and 2 leave together with that of 0, and it is the last one X.app was waiting for.
    plan.End(0, QStringLiteral("a"));
    EXPECT_EQ(plan.Ready(), (std::set<qsizetype>{3}));
    EXPECT_EQ(plan.TakeReports(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    plan.End(4, QStringLiteral("d"));
    EXPECT_TRUE(plan.TakeReports().isEmpty()) << "the application comes before it";
    // A run that stops early still reports what ended, in order, past the gap.
    EXPECT_EQ(plan.TakeAllReports(), QStringList{QStringLiteral("d")});
    // Item 3 was never started, so the plan is not finished even with no report left to take. The
    // reports a, b and c were handed out once and do not come again.
    EXPECT_FALSE(plan.AllEnded());
}

namespace {

// A signing job on the nested bundle with a codesign that writes "start" (with its arguments) and
// "end" records, reads and marks the file it signs, and on cue: an item named "Pair…" goes on only
// once both pair items have started (or says it was alone after a minute), and "Broken" fails.
class SigningOrderTest : public JobWindowTest
{
protected:
    // The base class has to be set up first, because mDir and mTools belong to it. The bundle is
    // complete before the window opens on it.
    void SetUp() override
    {
        JobWindowTest::SetUp();
        QDir().mkpath(mDir->path() + QStringLiteral("/nest"));
        mNested = MakeNestedBundle(mDir->path() + QStringLiteral("/nest"));
        ASSERT_TRUE(TestEnvironment::WriteScript(mTools->HelpersFolder() + QStringLiteral("/codesign"), Script()));
        mWindow = OpenWindow(mNested);
        ASSERT_NE(mWindow, nullptr);
        // With caching and verification off, a run comes down to one codesign call per item, which
        // is what the tests count.
        SigningWindow* pane = mWindow->SigningPane();
        pane->Appcert = QStringLiteral("Order Test");
        pane->CacheLibs = false;
        pane->VerifySigning = false;
    }

    QString Record() const { return mDir->path() + QStringLiteral("/order.log"); }
    // The empty loop leaves the last argument, the item's path, in $last. The start record is
    // written before any waiting, so two Pair items can see each other's start. The end record is
    // written after the file has been read and marked, so an end in the log means that the work on
    // the item is over. A Broken item gets its end record too, but no mark, and exits with 1.
    // Folder items are not changed.
    QByteArray Script() const
    {
        // Single quotes let the shell take a path with spaces; the path itself may not hold a
        // single quote.
        const QByteArray log = "'" + QFile::encodeName(Record()) + "'";
        const QByteArray end = CallLog::Append(Record(), {"end", "\"$last\""}, false);
        return "log=" + log +
               "\n"
               "for last in \"$@\"; do :; done\n" +
               CallLog::Append(Record(), {"start"}) +
               // Bounds a hang as the tests' own waits do: a round takes at least 10 ms.
               "waitfor() { i=0; while [ $i -lt " + QByteArray::number(HangCeilingMs / 10) +
               " ]; do\n"
               "  [ \"$(grep -c \"^start.*$1\" \"$log\")\" -ge \"$2\" ] && return 0; sleep 0.01; i=$((i+1)); done; "
               "return 1; }\n"
               "case \"$last\" in *Broken*) echo \"$last: code object is not signed at all\"\n" +
               end +
               "  exit 1;; esac\n"
               "case \"$last\" in *Pair*) waitfor Pair 2 || echo \"$last: alone\";; esac\n"
               "if [ -f \"$last\" ]; then cksum \"$last\" > /dev/null; printf 'SIGNED\\n' >> \"$last\"; fi\n" +
               end + "echo \"$last: replacing existing signature\"\n";
    }
    struct Event
    {
        bool Start = false;
        QString Item;
        QStringList Arguments; // of a start
    };
    QList<Event> Events() const
    {
        QList<Event> events;
        // The first field tells a start from an end. The item is the last field of both kinds,
        // because codesign takes the path as its last argument.
        for (QStringList fields : CallLog::Records(Record())) {
            Event e;
            e.Start = fields.takeFirst() == QLatin1String("start");
            e.Item = fields.isEmpty() ? QString() : fields.last();
            e.Arguments = fields;
            events << e;
        }
        return events;
    }
    // Runs one job to its end and tells whether it succeeded. The outcome is copied to mOutcome
    // because the job is destroyed when this returns.
    bool Signing(const std::function<void(Taskloom_ThreadExtension&)>& whileRunning = {})
    {
        SigningThread job(mWindow);
        const JobRun run = RunReportingJob(job, mWindow, whileRunning);
        mOutcome = job.Outcome();
        return run.Succeeded;
    }

    QString mNested;
    MainWindow* mWindow = nullptr;
    JobOutcome mOutcome = JobOutcome::NotRun;
};

} // namespace

TEST_F(SigningOrderTest, ContainersAreSignedAfterWhatTheyHoldAndTheRestAtOnce)
{
    // With one place the two Pair items could not overlap: the first would wait out its whole
    // limit and then report that it was alone.
    if (SigningThread::ConcurrentSignings() < 2)
        GTEST_SKIP() << "one codesign at a time on this machine";
    const QStringList items = mWindow->SigningPane()->Paths;
    ASSERT_FALSE(items.isEmpty());
    ASSERT_TRUE(Signing());
    const QList<Event> events = Events();

    // Each item once, with exactly its own command line.
    QList<QStringList> expected, started;
    const SigningCommands::SigningTools tools = SigningCommands::FindSigningTools();
    for (const QString& item : items)
        expected << SigningCommands::SigningCommand(tools, item, QFileInfo(item).isDir(),
                                                    QStringLiteral("org.example.nest"), QStringLiteral("Order Test"),
                                                    {})
                        .Arguments;
    for (const Event& e : events)
        if (e.Start)
            started << e.Arguments;
    // Items that do not hold one another start in no fixed order, so both lists are sorted. An
    // item signed twice or left out still shows.
    std::sort(expected.begin(), expected.end());
    std::sort(started.begin(), started.end());
    EXPECT_EQ(started, expected);

    // A container starts only once everything inside it has ended; never more run than cores.
    QSet<QString> ended;
    int running = 0;
    // Replays the log from its start. The start record is written after a process begins and the
    // end record before it exits, so the count here cannot be higher than the number of processes
    // that really ran at once.
    for (const Event& e : events) {
        if (!e.Start) {
            ended.insert(e.Item);
            --running;
            continue;
        }
        EXPECT_LE(++running, SigningThread::ConcurrentSignings());
        for (const QString& item : items) {
            if (Inside(item, e.Item)) {
                EXPECT_TRUE(ended.contains(item)) << Relative(mNested, e.Item).toStdString() << " started before "
                                                  << Relative(mNested, item).toStdString() << " ended";
            }
        }
    }
    // The sibling plug-ins met: they were signed at once.
    const QString log = ActivityLog(mWindow);
    EXPECT_FALSE(log.contains(QStringLiteral(": alone")));

    // One report per item, in the order of the list.
    QStringList reported;
    // This has to match the script's last line word for word; what remains of the line is the
    // item's path.
    const QString suffix = QStringLiteral(": replacing existing signature");
    for (const QString& line : log.split(QLatin1Char('\n')))
        if (line.endsWith(suffix))
            reported << line.chopped(suffix.size());
    EXPECT_EQ(reported, items);
}

TEST_F(SigningOrderTest, AFailureLetsEveryOtherItemBeSignedAndEndsTheRunFailed)
{
    SigningFixture bundle(mNested);
    // The script fails any item with "Broken" in its path, and this is the only one.
    bundle.File(QStringLiteral("Contents/Frameworks/Broken/libBroken.dylib"), "broken");
    // The library was added after the window had opened on the bundle, so the pane has to scan
    // again. Paths is read only once that scan is over.
    mWindow->SigningPane()->SearchBundle();
    ASSERT_TRUE(JobTestSupport::RunUntil([&] { return !mWindow->SigningPane()->IsScanning(); }));
    const QStringList items = mWindow->SigningPane()->Paths;

    EXPECT_FALSE(Signing());
    EXPECT_EQ(mOutcome, JobOutcome::Failed) << "the IDE hears that the job failed";
    // Every item was started once, the containers of the broken library after it, as one at a
    // time they were.
    QStringList started;
    for (const Event& e : Events())
        if (e.Start)
            started << e.Item;
    QStringList expected = items;
    // The sorting is done on a copy, because the order in which the items really started is needed
    // below.
    QStringList startedSorted = started;
    expected.sort();
    startedSorted.sort();
    EXPECT_EQ(startedSorted, expected);
    const QString broken = mNested + QStringLiteral("/Contents/Frameworks/Broken/libBroken.dylib");
    // The application starts although something inside it failed: a failed signing counts as ended
    // for whatever waits for it. An item never started would have the index -1 here, but the
    // comparison of the sorted lists has already reported that.
    EXPECT_LT(started.indexOf(broken), started.indexOf(mNested));
    const QString log = ActivityLog(mWindow);
    EXPECT_TRUE(log.contains(broken + QStringLiteral(": code object is not signed at all")));
    EXPECT_EQ(log.count(QStringLiteral(": replacing existing signature")), items.size() - 1);
    // This is the line that a cancelled run writes for a signing it cut short; a failure must not
    // cut any other short.
    EXPECT_FALSE(log.contains(QStringLiteral(": signing stopped before it ended")));
}
