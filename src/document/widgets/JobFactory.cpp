#include "document/widgets/JobFactory.h"

#include "activity/Taskloom_ThreadExtension.h"
#include "activity/widgets/ActivityContainer.h"
#include "document/widgets/MainWindow.h"
#include "signing/BundleThread.h"
#include "signing/SigningThread.h"

#include <QPointer>
#include <QStringList>

#include <utility>

namespace {

JobFactory::Maker& installedMaker()
{
    static JobFactory::Maker maker;
    return maker;
}

// Stands in for a job until its real body is written: it reports on its row and in the log as
// the real one will, step by step with the usual pause, and ends the same ways (finished,
// cancelled by the user, stopped by a closing window).
class ReportingStandIn final : public Taskloom_ThreadExtension
{
public:
    ReportingStandIn(MainWindow* window, QString name, QString title, QStringList steps)
        : mWindow(window), mName(std::move(name)), mTitle(std::move(title)), mSteps(std::move(steps))
    {}

    QString Name() const override { return mName; }

protected:
    QCoro::Task<bool> Run() override
    {
        const QPointer<MainWindow> window = mWindow;
        if (!window || !window->JobActivityList())
            co_return false;
        SetActivityList(window->JobActivityList());
        SetCancelable(true);
        SetLabel(mTitle);
        SetProgress(-1);
        // Whatever way the run ends, the bundle is let go.
        struct EndOfRun
        {
            QPointer<MainWindow> Window;
            ~EndOfRun()
            {
                if (Window)
                    Window->stopBundleAccess();
            }
        } end{window};
        if (!window->StartBundleAccess()) {
            SetLabel(QStringLiteral("The application bundle cannot be reached."));
            Cancel();
            co_return false;
        }
        for (qsizetype i = 0; i < mSteps.size(); ++i) {
            if (Canceled()) {
                SetProgressText({});
                Cancel();
                co_return false;
            }
            SetProgressText(mSteps.at(i));
            SetProgress(double(i) / double(mSteps.size()));
            window->LogLine(mName + QStringLiteral(": ") + mSteps.at(i));
            co_await Sleep(100);
        }
        SetProgress(1);
        SetProgressText({});
        Finish();
        co_return true;
    }

private:
    QPointer<MainWindow> mWindow;
    QString mName;
    QString mTitle;
    QStringList mSteps;
};

} // namespace

std::unique_ptr<Taskloom_ThreadExtension> MakeBundleJob(MainWindow* window)
{
    return std::make_unique<BundleThread>(window);
}

std::unique_ptr<Taskloom_ThreadExtension> MakeSigningJob(MainWindow* window)
{
    return std::make_unique<SigningThread>(window);
}

std::unique_ptr<Taskloom_ThreadExtension> MakePackagingJob(MainWindow* window, bool appStore)
{
    return std::make_unique<ReportingStandIn>(
        window, appStore ? QStringLiteral("PackagingThread") : QStringLiteral("PackagingThread_nonAppStore"),
        QStringLiteral("Creating Installer..."),
        QStringList{QStringLiteral("Preparing the installer"), QStringLiteral("Building the package"),
                    QStringLiteral("Checking the package signature")});
}

namespace JobFactory {

std::unique_ptr<Taskloom_ThreadExtension> Make(Kind kind, MainWindow* window, bool appStore)
{
    if (installedMaker())
        return installedMaker()(kind, window, appStore);
    switch (kind) {
    case Kind::BundleUpdate:
        return MakeBundleJob(window);
    case Kind::Signing:
        return MakeSigningJob(window);
    case Kind::Packaging:
        return MakePackagingJob(window, appStore);
    }
    return nullptr;
}

Maker SetMakerForTesting(Maker maker)
{
    return std::exchange(installedMaker(), std::move(maker));
}

} // namespace JobFactory
