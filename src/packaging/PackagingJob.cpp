#include "packaging/PackagingJob.h"

#include "activity/Taskloom_ActivityListItem.h"
#include "platform/JobStopped.h"
#include "platform/ToolReport.h"
#include "platform/UrlOpener.h"

#include <QFile>
#include <QScopeGuard>
#include <QUrl>

#include <sys/stat.h>

PackagingJob::PackagingJob(JobWindow* window) : ProjectWindowJob(window) {}

PackagingJob::~PackagingJob() = default;

QCoro::Task<bool> PackagingJob::Run()
{
    const auto release = qScopeGuard([this] { CloseBundleAccess(); });
    // Taken once, as the job starts: the window wrote the pane's pending texts just before.
    mSnapshot = Window().TakePackagingSnapshot();
    BindToActivityList();
    SetCancelable(true);
    SetLabel(StartTitle());
    SetProgress(-1);
    // The cancel button stops the tool that is running; the job then ends cancelled.
    connect(Taskloom().get(), &Taskloom_ActivityListItem::CancelRequested, this, [this] {
        if (IsRunningTool())
            CancelTool();
    });
    co_await ItemPause();
    try {
        co_return co_await Package();
    } catch (const JobStopped&) {
        throw;
    } catch (const std::exception& e) {
        co_return FailWith(Label(), QString::fromUtf8(e.what()));
    }
}

QCoro::Task<ToolResult> PackagingJob::RunLogged(const ToolRequest& request)
{
    const ToolResult result = co_await RunTool(request);
    CheckStop();
    if (!result.Cancelled()) {
        if (const QString report = ToolReport(result); !report.isEmpty())
            Window().LogLine(report);
    }
    co_return result;
}

bool PackagingJob::FailWith(const QString& title, const QString& reason)
{
    SetLabel(title);
    if (!reason.isEmpty())
        Log(reason);
    return FailedEnd();
}

bool PackagingJob::FailWithoutDestination()
{
    if (!mSnapshot.Destination.NativePath().isEmpty())
        return false;
    if (mSnapshot.MissingDestination.isEmpty())
        FailWith(NoDestinationTitle());
    else
        FailWith(MissingDestinationTitle(),
                 QStringLiteral("The folder “%1” chosen as the Installer Save Location no longer exists. Select "
                                "another one in the Installer pane.")
                     .arg(mSnapshot.MissingDestination));
    return true;
}

PackagingJob::FileState PackagingJob::StateOf(const QString& path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return {true, qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec, quint64(info.st_ino)};
}

void PackagingJob::NoteOutputBefore(const QString& output)
{
    mOutputBefore = StateOf(output);
}

bool PackagingJob::OutputWrittenSince(const QString& output) const
{
    const FileState now = StateOf(output);
    if (!now.Exists)
        return false;
    return !mOutputBefore.Exists || now.ModifiedNs != mOutputBefore.ModifiedNs || now.Inode != mOutputBefore.Inode;
}

void PackagingJob::ShowFolder(const QString& folder)
{
    UrlOpener::Current().Open(QUrl::fromLocalFile(folder));
}

bool PackagingJob::Succeeded()
{
    CloseBundleAccess();
    SetLabel(CompleteTitle());
    SetProgressText(QString());
    SetProgress(1);
    Finish();
    return true;
}
