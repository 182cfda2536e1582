#pragma once

// The engine tests write their texts as plain literals; this header comes first in each of them.
#undef QT_NO_CAST_FROM_ASCII

#include "common/Installed.h"
#include "undo/Palimpsest.h"
#include "undo/PalimpsestInternals.h"
#include "undo/Palimpsest_CustomUndo.h"
#include "undo/UndoHost.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>

// Failures show texts as texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Windows, pane containers and controls without a window system, and a host that hands them to the
// undo engine. A control holds one text value; its parent chain is its place in the window.

class FakeWindow : public QObject, public Palimpsest_StateChangedNotifier, public Palimpsest_SavedContent
{
public:
    // The name is kept as the object name, where ControlName also looks for a control's name.
    explicit FakeWindow(QString name) { setObjectName(std::move(name)); }
    bool visible = true;
    bool open = true;
    bool contentsChanged = false;
    bool listens = false;         // implements the notifier
    bool hasSavedContent = false; // decides its own changed flag
    bool differsFromSaved = false;
    QStringList heard;

    // Undo and redo calls go into the same list in the order they arrive. The suffix tells whether
    // the action is possible: "Typing" with can set to true is noted as "Typing+", otherwise as
    // "Typing-".
    void StateChangedNotifier_UndoChanged(const QString& text, bool can) override
    {
        heard << text + (can ? QStringLiteral("+") : QStringLiteral("-"));
    }
    void StateChangedNotifier_RedoChanged(const QString& text, bool can) override
    {
        heard << text + (can ? QStringLiteral("+") : QStringLiteral("-"));
    }
    bool ContentDiffersFromSaved() override { return differsFromSaved; }
};

class FakeContainer : public QObject
{
public:
    // The parent owns the container and also fixes its place in the window.
    FakeContainer(QObject* parent, QString title) : QObject(parent), title(std::move(title)) {}
    QString title;
};

class FakeControl : public QObject
{
public:
    FakeControl(QObject* parent, QString name, QString value = {}) : QObject(parent), value(std::move(value))
    {
        setObjectName(std::move(name));
    }
    QString value;
    // Label put into the change that CompareControl returns; when it is empty the change carries
    // no UndoType key.
    QString undoType = QStringLiteral("Typing");
    bool visible = true;
    // When false, CaptureControl answers with no state, as for an object the host cannot handle.
    bool capturable = true;
    bool throwOnCompare = false;
    bool throwOnRestore = false;
    bool restoreFails = false;
    // Replaces the state that SavingState would build from value. savesNothing is tested first and
    // so wins over it.
    std::optional<UndoDict> savingOverride;
    bool savesNothing = false;
};

// A control that supplies its own state, like the signing-identity pop-up.
class FakeCustomControl : public FakeControl, public Palimpsest_CustomUndo
{
public:
    FakeCustomControl(QObject* parent, QString name) : FakeControl(parent, std::move(name)) {}
    int index = 0;
    bool emptyChange = false;
    bool setFails = false;
    QVariantMap extraState;

    QVariantMap CustomUndo_GetCurrentState() override
    {
        // Index is inserted after the extra entries, so an Index in extraState is overwritten by
        // the real one.
        QVariantMap state = extraState;
        state.insert(QStringLiteral("Index"), index);
        return state;
    }
    bool CustomUndo_SetCurrentState(const QVariantMap& change, bool) override
    {
        // A refused change leaves index as it was.
        if (setFails)
            return false;
        index = change.value(QStringLiteral("Index")).toInt();
        return true;
    }
    std::optional<QVariantMap> CustomUndo_CheckForStateChange(const QVariantMap& previous, bool) override
    {
        // There are three outcomes: no value when the index is unchanged, an empty map when
        // emptyChange is set, and otherwise the previous state with a label. With previous at 0
        // and index at 2, the change carries 0, which is what CustomUndo_SetCurrentState needs to
        // go back.
        if (previous.value(QStringLiteral("Index")).toInt() == index)
            return std::nullopt;
        if (emptyChange)
            return QVariantMap();
        QVariantMap change = previous;
        change.insert(QStringLiteral("UndoType"), QStringLiteral("Certificate Selection Change"));
        return change;
    }
};

class FakeHost final : public UndoHost
{
public:
    // The pointers turn null when a window is deleted, so a test may destroy one without tidying
    // the list; Windows skips such entries.
    QList<QPointer<FakeWindow>> windows; // front to back
    bool hasEditMenu = true;
    int installCalls = 0;
    QString undoItem, redoItem;
    bool undoEnabled = false, redoEnabled = false;
    QList<QObject*> forgotten;
    QList<QObject*> shown;
    int compareCalls = 0;

    void BringToFront(FakeWindow* window)
    {
        // Removing before prepending keeps a window from being listed twice. A window that was not
        // in the list is added to it.
        windows.removeAll(window);
        windows.prepend(window);
    }

    QList<QObject*> Windows() override
    {
        QList<QObject*> list;
        for (const QPointer<FakeWindow>& window : windows) {
            if (window && window->open)
                list << window.data();
        }
        return list;
    }
    bool IsWindowVisible(QObject* window) override
    {
        FakeWindow* w = AsWindow(window);
        // A closed window does not count as visible, whatever its visible flag says.
        return w && w->visible && w->open;
    }
    bool IsWindowOpen(QObject* window) override
    {
        FakeWindow* w = AsWindow(window);
        return w && w->open;
    }
    void ShowWindow(QObject* window) override
    {
        // The request is noted before the type check, so objects that are not windows are recorded
        // too. Showing changes the order of the windows but not their visible flag.
        shown << window;
        if (FakeWindow* w = AsWindow(window))
            BringToFront(w);
    }
    bool ContentsChanged(QObject* window) override { return AsWindow(window) && AsWindow(window)->contentsChanged; }
    void SetContentsChanged(QObject* window, bool changed) override
    {
        if (FakeWindow* w = AsWindow(window))
            w->contentsChanged = changed;
    }
    QList<Member> Members(QObject* parent) override
    {
        QList<Member> members;
        // Direct children are listed in creation order; the engine has to ask again for what lies
        // inside a container. The second field of a member tells a container from a control, and
        // children of other types are left out.
        for (QObject* child : parent->children()) {
            if (dynamic_cast<FakeContainer*>(child))
                members.append({child, true});
            else if (dynamic_cast<FakeControl*>(child))
                members.append({child, false});
        }
        return members;
    }
    bool IsWindowOrContainer(QObject* object) override
    {
        return dynamic_cast<FakeWindow*>(object) || dynamic_cast<FakeContainer*>(object);
    }
    QObject* TopLevelWindow(QObject* object) override
    {
        // The walk begins at the object itself, so a window is its own top-level window. An object
        // whose parent chain holds no window gives null.
        for (QObject* o = object; o; o = o->parent()) {
            if (dynamic_cast<FakeWindow*>(o))
                return o;
        }
        return nullptr;
    }
    QString ControlName(QObject* control) override { return control->objectName(); }
    // The cast is unchecked, so the argument must be a FakeContainer, such as one that Members
    // marked as a container.
    QString ContainerTitle(QObject* container) override { return static_cast<FakeContainer*>(container)->title; }
    bool IsControlVisible(QObject* control) override
    {
        auto* c = dynamic_cast<FakeControl*>(control);
        return c && c->visible;
    }
    Palimpsest_CustomUndo* CustomUndo(QObject* object) override { return dynamic_cast<Palimpsest_CustomUndo*>(object); }
    Palimpsest_StateChangedNotifier* Notifier(QObject* object) override
    {
        FakeWindow* w = dynamic_cast<FakeWindow*>(object);
        // The class implements the interface in any case, so the cast alone would succeed for
        // every window; the listens flag decides whether it acts as a notifier. SavedContent works
        // the same way with its own flag.
        return w && w->listens ? w : nullptr;
    }
    Palimpsest_SavedContent* SavedContent(QObject* window) override
    {
        FakeWindow* w = dynamic_cast<FakeWindow*>(window);
        return w && w->hasSavedContent ? w : nullptr;
    }
    std::optional<UndoDict> CaptureControl(QObject* object) override
    {
        FakeControl* c = dynamic_cast<FakeControl*>(object);
        if (!c || !c->capturable)
            return std::nullopt;
        return UndoDict{{QStringLiteral("Value"), c->value}};
    }
    std::optional<UndoDict> CompareControl(QObject* object, UndoDict& recorded) override
    {
        // Counted before the possible throw, so a comparison that fails is included.
        ++compareCalls;
        FakeControl* c = dynamic_cast<FakeControl*>(object);
        if (c->throwOnCompare)
            throw std::runtime_error("comparison failed");
        if (recorded.value(QStringLiteral("Value")).toString() == c->value)
            return std::nullopt;
        // The change carries the old value, for going back, while the caller's record moves on to
        // the new one. With "1" recorded and "2" in the control, the change holds "1" and the
        // record becomes "2", so comparing again finds nothing.
        UndoDict change{{QStringLiteral("Value"), recorded.value(QStringLiteral("Value"))}};
        if (!c->undoType.isEmpty())
            change.insert(QStringLiteral("UndoType"), c->undoType);
        recorded.insert(QStringLiteral("Value"), c->value);
        return change;
    }
    bool RestoreControl(QObject* object, const UndoDict& change) override
    {
        FakeControl* c = dynamic_cast<FakeControl*>(object);
        // The two ways to fail, an exception and a false result, both leave the control's value
        // untouched.
        if (c->throwOnRestore)
            throw std::runtime_error("restore failed");
        if (c->restoreFails)
            return false;
        c->value = change.value(QStringLiteral("Value")).toString();
        return true;
    }
    std::optional<UndoDict> SavingState(QObject* object) override
    {
        FakeControl* c = dynamic_cast<FakeControl*>(object);
        if (c->savesNothing)
            return std::nullopt;
        if (c->savingOverride)
            return c->savingOverride;
        return UndoDict{{QStringLiteral("Value"), c->value}};
    }
    void ForgetControl(QObject* control) override { forgotten << control; }
    bool InstallUndoItems() override
    {
        ++installCalls;
        // Without an edit menu the installation is refused, yet the attempt has been counted.
        return hasEditMenu;
    }
    void SetUndoItem(const QString& text, bool enabled) override
    {
        undoItem = text;
        undoEnabled = enabled;
    }
    void SetRedoItem(const QString& text, bool enabled) override
    {
        redoItem = text;
        redoEnabled = enabled;
    }

private:
    static FakeWindow* AsWindow(QObject* object) { return dynamic_cast<FakeWindow*>(object); }
};

// A clean engine on a fake host for each test; the windows go before the host does.
class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override { PalimpsestInternals::ResetForTests(); }
    void TearDown() override
    {
        // Deleting the windows also deletes the containers and controls parented to them. This
        // happens while the host is still installed and before the engine is reset.
        mWindows.clear();
        PalimpsestInternals::ResetForTests();
    }

    // A visible window, put behind the windows made before it.
    FakeWindow* AddWindow(const QString& name)
    {
        // The fixture owns the window and the host merely refers to it, so the returned pointer is
        // good until TearDown.
        mWindows.push_back(std::make_unique<FakeWindow>(name));
        host->windows.append(mWindows.back().get());
        return mWindows.back().get();
    }
    // A window in front and one behind it, each with a field holding "1".
    struct TwoWindows
    {
        FakeWindow* front;
        FakeWindow* back;
        FakeControl* frontField;
        FakeControl* backField;
    };
    TwoWindows AddTwoWindows()
    {
        FakeWindow* front = AddWindow("front");
        FakeWindow* back = AddWindow("back");
        // The fields need no owner of their own, since their windows delete them.
        return {front, back, new FakeControl(front, "f", "1"), new FakeControl(back, "b", "1")};
    }

    // Starts the engine without a running timer, so only the test polls.
    void Start() { Palimpsest::Init(-1); }

    // Declared before mWindows and so destroyed after it, which keeps the host alive even if
    // windows are left for the destructor.
    Installed<FakeHost> host;

private:
    std::vector<std::unique_ptr<FakeWindow>> mWindows;
};
