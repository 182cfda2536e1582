#pragma once

#include "common/ScriptedPrompter.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class Job;
class MainWindow;
class Taskloom_ActivityListItem;
class Taskloom_ThreadExtension;

// Stand-ins for codesign, codesign_allocate and security. Each records the program it was started
// as, CODESIGN_ALLOCATE and its arguments, one record per call, in one call log (CallLog), and
// answers as the real tool would: codesign appends a mark to a file it signs (so a signed file
// differs from the unsigned one), fails on an item whose name holds "Broken", hangs on one whose
// name holds "Hang" (noting its process id), and verifies (or refuses, once told to); security
// prints the listing given.
class StandInTools final
{
public:
    struct Call
    {
        QString Program;
        QStringList Arguments;
        QString Allocate; // CODESIGN_ALLOCATE, "<unset>" when it was not set
    };

    explicit StandInTools(const QString& folder);
    ~StandInTools();

    // The program's own bundle (Contents/Helpers holding what is asked for) and the command search
    // path (codesign and security) point at the stand-ins until this object goes.
    void Install(bool helpersCodesign = true, bool helpersAllocate = true);

    QString HelpersFolder() const { return mFolder + QStringLiteral("/Kestrel.app/Contents/Helpers"); }
    QString PathFolder() const { return mFolder + QStringLiteral("/bin"); }
    QString LogPath() const { return mFolder + QStringLiteral("/calls.log"); }

    void SetSecurityOutput(const QByteArray& output) const;
    void SetVerificationFails(bool fails) const;
    // Removes security from the command search path.
    void RemoveSecurity() const;

    QList<Call> Calls() const;
    void ClearCalls() const;
    // The process ids of the codesigns that hung on their item: so far (while they may still be
    // starting), and once the run has ended; and whether a process still runs.
    QList<qint64> HangingPidsSoFar() const;
    QList<qint64> HangingPids() const;
    static bool IsAlive(qint64 pid);

private:
    QString mFolder;
    QByteArray mOldPath;
    bool mInstalled = false;
};

// The fixture application: a name with spaces, quotes and non-ASCII letters, a nested application
// with a library of its own, two libraries, a framework (Versions/Current -> A) and a plug-in.
namespace SigningBundle {

inline constexpr const char* Identifier = "org.example.signtest";
// Lays the bundle out in folder (replacing what was there); returns its path.
QString Make(const QString& folder);
QString Name(); // Tëst "Quoted" App.app
// The items in signing order, relative to the bundle (a framework version ends with "/").
QStringList ItemsInOrder();
// The items that are files (signed with "-i"), relative to the bundle.
QStringList FileItems();

} // namespace SigningBundle

// Project windows opened on fixture bundles, with the stand-in tools in place, the jobs' pauses
// off, an empty cache and scripted message boxes.
class JobWindowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    MainWindow* OpenWindow(const QString& bundle);
    struct JobRun
    {
        bool Succeeded = false;
        std::shared_ptr<Taskloom_ActivityListItem> Row; // the row the job reported on
    };
    // Starts the job, calls whileRunning once the job runs, and runs the event loop until the job
    // has ended and its row is in the window's activity list.
    JobRun RunReportingJob(Taskloom_ThreadExtension& job, MainWindow* window,
                           const std::function<void(Taskloom_ThreadExtension&)>& whileRunning = {});
    QString ActivityLog(MainWindow* window) const;

    std::unique_ptr<QTemporaryDir> mDir;
    std::unique_ptr<StandInTools> mTools;
    std::unique_ptr<ScriptedPrompter> mPrompter;
    QString mBundle;
    QList<QPointer<MainWindow>> mOpened;
};

// Readable failure messages for calls.
void PrintTo(const StandInTools::Call& call, std::ostream* os);
bool operator==(const StandInTools::Call& a, const StandInTools::Call& b);
