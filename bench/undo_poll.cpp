// The undo engine's own share of a poll and of an Undo, on windows of plain value controls whose
// capture costs next to nothing: what the registries, the walk and the step keeping cost. The
// capture of real widgets is measured with the program's windows.
#include "undo/Palimpsest.h"
#include "undo/PalimpsestInternals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Node
{
    QObject* object;
    bool container;
};

// Windows hold panes, panes hold controls; every control holds an integer.
class BenchHost final : public UndoHost
{
public:
    // Owns the windows, and through QObject parentage their panes and controls; the three hashes
    // below hold bare pointers into these trees and are not pruned when a window goes.
    std::vector<std::unique_ptr<QObject>> windows;
    // Keyed by windows and panes only, never by controls, so having an entry here is what makes an
    // object a container.
    QHash<QObject*, QList<Member>> members;
    QHash<QObject*, QObject*> windowOf;
    QHash<QObject*, int> values;

    // Each control starts with its index within its pane as its value, so 0 to 99 recurs in every
    // pane of 100. Panes and controls are parented, which is why only the window needs an owner.
    QObject* AddWindow(int panes, int controlsPerPane)
    {
        windows.push_back(std::make_unique<QObject>());
        QObject* window = windows.back().get();
        for (int p = 0; p < panes; ++p) {
            auto* pane = new QObject(window);
            members[window].append({pane, true});
            windowOf[pane] = window;
            for (int c = 0; c < controlsPerPane; ++c) {
                auto* control = new QObject(pane);
                members[pane].append({control, false});
                windowOf[control] = window;
                values[control] = c;
            }
        }
        return window;
    }

    QList<QObject*> Windows() override
    {
        QList<QObject*> list;
        for (const auto& window : windows)
            list << window.get();
        return list;
    }
    bool IsWindowVisible(QObject*) override { return true; }
    bool IsWindowOpen(QObject*) override { return true; }
    void ShowWindow(QObject*) override {}
    bool ContentsChanged(QObject*) override { return false; }
    void SetContentsChanged(QObject*, bool) override {}
    QList<Member> Members(QObject* parent) override { return members.value(parent); }
    bool IsWindowOrContainer(QObject* object) override { return members.contains(object); }
    // Windows have no entry in windowOf, so the fallback makes a window its own top level.
    QObject* TopLevelWindow(QObject* object) override { return windowOf.value(object, object); }
    QString ControlName(QObject*) override { return QStringLiteral("control"); }
    QString ContainerTitle(QObject*) override { return QStringLiteral("pane"); }
    bool IsControlVisible(QObject*) override { return true; }
    Palimpsest_CustomUndo* CustomUndo(QObject*) override { return nullptr; }
    Palimpsest_StateChangedNotifier* Notifier(QObject*) override { return nullptr; }
    Palimpsest_SavedContent* SavedContent(QObject*) override { return nullptr; }
    std::optional<UndoDict> CaptureControl(QObject* control) override
    {
        return UndoDict{{QStringLiteral("Value"), values.value(control)}};
    }
    // Compares and records in one step: a difference returns the old value and moves the recorded
    // state on to the new one, so the same edit is reported once. With 5 recorded and 6 current,
    // the change carries 5, recorded becomes 6, and the next call returns nullopt.
    std::optional<UndoDict> CompareControl(QObject* control, UndoDict& recorded) override
    {
        const int now = values.value(control);
        if (recorded.value(QStringLiteral("Value")).toInt() == now)
            return std::nullopt;
        // Built before the insert below, which overwrites the old value that the change has to
        // carry.
        UndoDict change{{QStringLiteral("Value"), recorded.value(QStringLiteral("Value"))},
                        {QStringLiteral("UndoType"), QStringLiteral("Typing")}};
        recorded.insert(QStringLiteral("Value"), now);
        return change;
    }
    // Writes the live value only; the caller's recorded state is not touched here.
    bool RestoreControl(QObject* control, const UndoDict& change) override
    {
        values[control] = change.value(QStringLiteral("Value")).toInt();
        return true;
    }
    std::optional<UndoDict> SavingState(QObject* control) override { return CaptureControl(control); }
    void ForgetControl(QObject*) override {}
    bool InstallUndoItems() override { return true; }
    void SetUndoItem(const QString&, bool) override {}
    void SetRedoItem(const QString&, bool) override {}
};

// Takes the samples by value, so sorting leaves the caller's order alone. At least one sample is
// required. For an even count the median is the upper of the middle two: index 250 of 500.
void Report(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%s: %zu runs, median %.3f ms, worst %.3f ms\n", what, ms.size(), ms[ms.size() / 2], ms.back());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    constexpr int panes = 11;
    constexpr int controlsPerPane = 100;
    std::printf("undo engine, %d panes of %d controls per window\n", panes, controlsPerPane);

    auto owned = std::make_unique<BenchHost>();
    // Install takes the ownership, so this plain pointer is kept to reach the host's data
    // afterwards.
    BenchHost* host = owned.get();
    UndoHost::Install(std::move(owned));
    QObject* front = host->AddWindow(panes, controlsPerPane);
    for (int i = 0; i < 4; ++i)
        host->AddWindow(panes, controlsPerPane);
    Palimpsest::Init(-1); // polled by hand below
    const QList<UndoHost::Member> firstPane = host->members.value(host->members.value(front).first().object);

    std::vector<double> polls;
    QElapsedTimer clock;
    for (int tick = 0; tick < 500; ++tick) {
        // Every tenth tick edits one control before the clock starts: controls 0, 10, up to 90 of
        // the first pane, then 0 again at tick 100. Only 50 of the 500 polls meet a change, so the
        // median describes an idle poll.
        if (tick % 10 == 0)
            host->values[firstPane[tick % firstPane.size()].object] += 1;
        clock.start();
        PalimpsestInternals::CheckForUndos();
        polls.push_back(clock.nsecsElapsed() / 1e6);
    }
    Report("poll of the front window", polls);

    std::vector<double> undos;
    // Undo and Redo alternate, 20 of each, so the rounds go back and forth over the same step
    // instead of using up the history; the figures mix both.
    for (int i = 0; i < 40; ++i) {
        clock.start();
        if (i % 2 == 0)
            PalimpsestInternals::Undo();
        else
            PalimpsestInternals::Redo();
        undos.push_back(clock.nsecsElapsed() / 1e6);
    }
    Report("Undo or Redo with five windows open", undos);
    // Comes before the windows are destroyed, since the engine was handed pointers to their
    // objects.
    PalimpsestInternals::ResetForTests();
    // Deletes the whole object trees while the application object still exists.
    host->windows.clear();
    return 0;
}
