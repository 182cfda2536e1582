#pragma once

#include "document/JobWindow.h"
#include "document/ProjectWindowJob.h"
#include "platform/ToolReport.h"

#include <QDateTime>

#include <optional>

// What the two "Create Installer" jobs share: the start of the row, running a tool that the row's
// cancel button stops, the ends of a run and the check that the installer was written by this run.
//
// Run() is true only when the installer was built (and, when signed, its signature checked) and the
// file was written during this run; a failure ends the row "Failed" under a title that says what
// failed, a cancel from the row ends it "Cancelled". Every end closes the bundle access.
class PackagingJob : public ProjectWindowJob
{
    Q_OBJECT

public:
    explicit PackagingJob(JobWindow* window);
    ~PackagingJob() override;

    static QString StartTitle() { return QStringLiteral("Creating Installer..."); }
    static QString AccessFailedTitle() { return QStringLiteral("Error accessing bundle"); }
    static QString NoDestinationTitle() { return QStringLiteral("No Destination Selected"); }
    static QString MissingDestinationTitle() { return QStringLiteral("Installer Save Location Not Found"); }
    static QString CompleteTitle() { return QStringLiteral("Installer package complete"); }

protected:
    QCoro::Task<bool> Run() final;
    // The job after the snapshot was taken and the row started.
    virtual QCoro::Task<bool> Package() = 0;

    // Runs the tool; its output (and why it did not run to its end) goes to the log. A cancel from
    // the row kills it.
    QCoro::Task<ToolResult> RunLogged(const ToolRequest& request);
    bool FailWith(const QString& title, const QString& reason = {});
    // Fails when the snapshot names no usable destination folder, saying whether none was chosen
    // or the chosen one is gone; true when it failed.
    bool FailWithoutDestination();

    // Notes the output file as it is before the build, to tell afterwards whether the build wrote it.
    void NoteOutputBefore(const QString& output);
    bool OutputWrittenSince(const QString& output) const;
    // Shows the folder through the URL opener.
    static void ShowFolder(const QString& folder);
    // Ends the row as finished under the complete title.
    bool Succeeded();

    PackagingSnapshot mSnapshot;

private:
    struct FileState
    {
        bool Exists = false;
        qint64 ModifiedNs = 0;
        quint64 Inode = 0;
    };
    static FileState StateOf(const QString& path);
    FileState mOutputBefore;
};
