/*
 * Answers the whole host interface with "nothing here": empty lists and strings, false, null or
 * nullopt, and setters that do nothing. An engine working on this host finds no window to poll and
 * no control to capture. RestoreControl and InstallUndoItems return false, so a caller can tell
 * that nothing was put back and no menu was found.
 */
#include "undo/UndoHost.h"

namespace {

// The host of a process without windows: nothing to watch, no menu to put items into.
class NoWindowsHost final : public UndoHost
{
public:
    QList<QObject*> Windows() override { return {}; }
    bool IsWindowVisible(QObject*) override { return false; }
    bool IsWindowOpen(QObject*) override { return false; }
    void ShowWindow(QObject*) override {}
    bool ContentsChanged(QObject*) override { return false; }
    void SetContentsChanged(QObject*, bool) override {}
    QList<Member> Members(QObject*) override { return {}; }
    bool IsWindowOrContainer(QObject*) override { return false; }
    QObject* TopLevelWindow(QObject*) override { return nullptr; }
    QString ControlName(QObject*) override { return {}; }
    QString ContainerTitle(QObject*) override { return {}; }
    bool IsControlVisible(QObject*) override { return false; }
    Palimpsest_CustomUndo* CustomUndo(QObject*) override { return nullptr; }
    Palimpsest_StateChangedNotifier* Notifier(QObject*) override { return nullptr; }
    Palimpsest_SavedContent* SavedContent(QObject*) override { return nullptr; }
    std::optional<UndoDict> CaptureControl(QObject*) override { return std::nullopt; }
    // The recorded state stays untouched, as nullopt promises: no change, nothing to bring up to
    // date.
    std::optional<UndoDict> CompareControl(QObject*, UndoDict&) override { return std::nullopt; }
    bool RestoreControl(QObject*, const UndoDict&) override { return false; }
    std::optional<UndoDict> SavingState(QObject*) override { return std::nullopt; }
    void ForgetControl(QObject*) override {}
    bool InstallUndoItems() override { return false; }
    void SetUndoItem(const QString&, bool) override {}
    void SetRedoItem(const QString&, bool) override {}
};

} // namespace

UndoHost& UndoHost::Fallback()
{
    // Built on the first call and kept until the process ends, so the returned reference stays
    // valid. The host has no data members, so callers can share it.
    static NoWindowsHost host;
    return host;
}
