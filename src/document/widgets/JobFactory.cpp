/*
 * Creates the job a project window runs for each kind of work and passes its ownership to the
 * caller. Make asks the installed maker first and otherwise chooses by kind among the three
 * functions above it.
 */
#include "document/widgets/JobFactory.h"

#include "activity/Taskloom_ThreadExtension.h"
#include "document/widgets/MainWindow.h"
#include "packaging/PackagingThread.h"
#include "packaging/PackagingThread_nonAppStore.h"
#include "signing/BundleThread.h"
#include "signing/SigningThread.h"

#include <utility>

namespace {

// Shared by Make and SetMakerForTesting; empty until a maker is installed.
JobFactory::Maker& installedMaker()
{
    static JobFactory::Maker maker;
    return maker;
}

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
    if (appStore)
        return std::make_unique<PackagingThread>(window);
    return std::make_unique<PackagingThread_nonAppStore>(window);
}

namespace JobFactory {

std::unique_ptr<Taskloom_ThreadExtension> Make(Kind kind, MainWindow* window, bool appStore)
{
    // An installed maker answers for all kinds: a null it returns is passed on, with no fallback
    // to the makers above.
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
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new Kind is not handled.
    return nullptr;
}

Maker SetMakerForTesting(Maker maker)
{
    return std::exchange(installedMaker(), std::move(maker));
}

} // namespace JobFactory
