#pragma once

#include "undo/UndoHost.h"
#include "undo/widgets/WidgetStates.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>

class QWidget;

// What the host runs of the engine for the Edit menu's items and the keys; QtUndoHost::Install
// passes the engine's own operations, tests their stand-ins.
struct UndoCommands
{
    std::function<void()> Undo;
    std::function<void()> Redo;
    std::function<void()> UndoMenuEnable;
    std::function<void()> RedoMenuEnable;
};

// The undo engine's host over the Qt widgets (see UndoHost). It also watches the application's
// events: windows that close, and Ctrl+Z / Ctrl+Shift+Z and context menus in text controls, whose
// own undo would otherwise answer instead of the engine.
class WidgetUndoHost final : public QObject, public UndoHost
{
    Q_OBJECT

public:
    WidgetUndoHost(std::function<QList<QMenu*>()> menus, std::function<QList<QWidget*>()> windows,
                   UndoCommands commands);
    ~WidgetUndoHost() override;

    static void MarkContainer(QWidget* container, const QString& title);

    QList<QObject*> Windows() override;
    bool IsWindowVisible(QObject* window) override;
    bool IsWindowOpen(QObject* window) override;
    void ShowWindow(QObject* window) override;
    bool ContentsChanged(QObject* window) override;
    void SetContentsChanged(QObject* window, bool changed) override;

    QList<Member> Members(QObject* windowOrContainer) override;
    bool IsWindowOrContainer(QObject* object) override;
    QObject* TopLevelWindow(QObject* object) override;
    QString ControlName(QObject* control) override;
    QString ContainerTitle(QObject* container) override;
    bool IsControlVisible(QObject* control) override;

    Palimpsest_CustomUndo* CustomUndo(QObject* object) override;
    Palimpsest_StateChangedNotifier* Notifier(QObject* object) override;
    Palimpsest_SavedContent* SavedContent(QObject* window) override;

    std::optional<UndoDict> CaptureControl(QObject* control) override;
    std::optional<UndoDict> CompareControl(QObject* control, UndoDict& recorded) override;
    bool RestoreControl(QObject* control, const UndoDict& change) override;
    std::optional<UndoDict> SavingState(QObject* control) override;
    void ForgetControl(QObject* control) override;

    bool InstallUndoItems() override;
    void SetUndoItem(const QString& text, bool enabled) override;
    void SetRedoItem(const QString& text, bool enabled) override;

    WidgetStates& States() { return mStates; }
    QAction* UndoItem() const { return mUndoItem; }
    QAction* RedoItem() const { return mRedoItem; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Watch(QWidget* window);
    void WindowClosed(QWidget* window);
    bool TextControlKey(QWidget* control, QEvent* event);
    void RunUndo();
    void RunRedo();

    std::function<QList<QMenu*>()> mMenus;
    std::function<QList<QWidget*>()> mWindows;
    UndoCommands mCommands;
    WidgetStates mStates;
    QPointer<QAction> mUndoItem;
    QPointer<QAction> mRedoItem;
    QPointer<QMenu> mEditMenu;
    // Windows whose close event was seen and not refused yet, and windows closed.
    QSet<const QWidget*> mClosing;
    QSet<const QWidget*> mClosed;
    QSet<const QWidget*> mWatched;
};
