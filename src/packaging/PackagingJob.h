#pragma once

#include "document/JobWindow.h"
#include "document/ProjectWindowJob.h"
#include "platform/ToolReport.h"

// What the two "Create Installer" jobs share: the start of the row, the refusal of a bundle whose
// Contents is a link, the bundle access, the wait for the installer identity list, running a tool
// that the row's cancel button stops, and the ends of a run.
//
// Run() is true only when the installer was built (and, when signed, its signature checked) by
// this run and put in place (see InstallerOutput); a failure ends the row "Failed" under a title
// that says what failed, a cancel from the row ends it "Cancelled". Every end closes the bundle
// access.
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
    // Logged once the installer has taken its place: the tools' own lines name only the private
    // file they wrote (see InstallerOutput).
    static QString WrittenLine(const QString& installer)
    {
        return QStringLiteral("Installer written to “%1”.").arg(installer);
    }

    // How long a run whose installer identity comes from the identity list waits for that list.
    static constexpr int IdentityWaitMs = 20000;

protected:
    QCoro::Task<bool> Run() final;
    // The job after the row started, the bundle access was opened and the identity is known.
    virtual QCoro::Task<bool> Package() = 0;

    // Runs the tool; its output (and why it did not run to its end) goes to the log. A cancel from
    // the row kills it.
    QCoro::Task<ToolResult> RunLogged(const ToolRequest& request);
    bool FailWith(const QString& title, const QString& reason = {});
    // Fails when the snapshot names no usable destination folder, saying whether none was chosen
    // or the chosen one is gone; true when it failed.
    bool FailWithoutDestination();

    // Shows the folder through the URL opener.
    static void ShowFolder(const QString& folder);
    // Ends the row as finished under the complete title.
    bool Succeeded();

    PackagingSnapshot mSnapshot;

private:
    // The snapshot's identity, after waiting (bounded) for an identity list that has not answered:
    // the pop-up chooses the default identity only once the list is in.
    QCoro::Task<> AwaitIdentity();
};
