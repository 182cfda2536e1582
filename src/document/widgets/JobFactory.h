#pragma once

#include <functional>
#include <memory>

class MainWindow;
class Taskloom_ThreadExtension;

// One maker per job kind. The project window calls them when a job's turn comes (not when it
// was asked for), so a job takes the window's settings as they are at its start. Each job keeps
// the window it is made for; the window outlives the job (a closing window stops its job and
// waits for its end before it goes).
std::unique_ptr<Taskloom_ThreadExtension> MakeBundleJob(MainWindow* window);
std::unique_ptr<Taskloom_ThreadExtension> MakeSigningJob(MainWindow* window);
// appStore: the Installer pane's "App Store compatible" setting at the job's start.
std::unique_ptr<Taskloom_ThreadExtension> MakePackagingJob(MainWindow* window, bool appStore);

namespace JobFactory {

enum class Kind { BundleUpdate, Signing, Packaging };

// The job of that kind for the window: the maker installed for tests, else the makers above.
// appStore counts for Packaging only.
std::unique_ptr<Taskloom_ThreadExtension> Make(Kind kind, MainWindow* window, bool appStore = false);

// Puts a maker in place of the three above (tests); an empty function puts them back. Returns
// the previous maker.
using Maker = std::function<std::unique_ptr<Taskloom_ThreadExtension>(Kind kind, MainWindow* window, bool appStore)>;
Maker SetMakerForTesting(Maker maker);

} // namespace JobFactory
