/*
 * Connects an undo engine to Qt widgets, answering its questions about windows, controls and their
 * state, and turning menu picks, keys and window events into its commands. An application-wide
 * event filter feeds the closing, closed and watched sets, and the window queries read the closed
 * set back. Control state passes through to mStates, which drops a window's records when that
 * window closes. Containers are marked by a dynamic property, which the structure walk tests to
 * decide where to stop. The menu items must be installed by InstallUndoItems before SetUndoItem
 * and SetRedoItem have an effect.
 */
#include "undo/widgets/WidgetUndoHost.h"

#include "undo/Palimpsest_CustomUndo.h"
#include "undo/widgets/TextUndoKeys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>

namespace {

// Key of the dynamic property that both marks a container and holds its title. MarkContainer
// writes it; IsContainer and ContainerTitle read it.
const char* const kContainerTitle = "kestrelUndoContainerTitle";

// Tests only that the property exists, so a container whose title is empty still counts as one.
bool IsContainer(const QWidget* widget)
{
    return widget && widget->property(kContainerTitle).isValid();
}

// Widgets whose children are their own internals (a combo box's line edit, a text area's
// viewport, a list's cell editor): the widget is the control, its children are not walked.
bool IsWholeControl(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QAbstractSlider*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractItemView*>(widget) ||
           qobject_cast<const QTabBar*>(widget) || qobject_cast<const QMenuBar*>(widget);
}

// Looks at direct children only. Non-widget children such as layouts and actions do not count, so
// a widget holding just those is still a leaf.
bool HasChildWidgets(const QWidget* widget)
{
    for (const QObject* child : widget->children())
        if (child->isWidgetType())
            return true;
    return false;
}

// Controls in child order, depth first, through group boxes, tab pages and scroll areas; a pane
// container stands for its own controls.
void CollectMembers(const QWidget* parent, QList<UndoHost::Member>& members)
{
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Dialogs and other windows parented to this widget are skipped, because their controls
        // belong to them and not to the window being walked.
        if (!widget || widget->isWindow())
            continue;
        // The container test comes first, since a container usually has child widgets and would
        // otherwise be walked through. For example, a group box with two check boxes adds two
        // members, while a container with the same two adds one, and its own controls come from a
        // further Members call on it.
        if (IsContainer(widget))
            members.append({widget, true});
        else if (IsWholeControl(widget) || !HasChildWidgets(widget))
            members.append({widget, false});
        else
            CollectMembers(widget, members);
    }
}

bool MentionsUndo(const QString& text)
{
    return text.contains(QLatin1String("undo"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("redo"), Qt::CaseInsensitive);
}

} // namespace

// Each of the callbacks may be empty, and is tested before it is called. The application object
// must already exist, because the event filter is installed on it here.
WidgetUndoHost::WidgetUndoHost(std::function<QList<QMenu*>()> menus, std::function<QList<QWidget*>()> windows,
                               UndoCommands commands)
    : mMenus(std::move(menus)), mWindows(std::move(windows)), mCommands(std::move(commands))
{
    qApp->installEventFilter(this);
}

WidgetUndoHost::~WidgetUndoHost()
{
    // The items belong to the Edit menu. The installed host goes only with the program's statics,
    // after the menus and the application: it takes the items out only while the application lives.
    if (qApp) {
        qApp->removeEventFilter(this);
        delete mUndoItem;
        delete mRedoItem;
    }
}

void WidgetUndoHost::MarkContainer(QWidget* container, const QString& title)
{
    if (container)
        container->setProperty(kContainerTitle, title);
}

// --- Windows ---------------------------------------------------------------------------------

QList<QObject*> WidgetUndoHost::Windows()
{
    // Hidden or minimized windows stay in this list; only null entries and windows that were
    // closed and not shown again are left out.
    QList<QObject*> open;
    if (mWindows)
        for (QWidget* window : mWindows())
            if (window && IsWindowOpen(window))
                open.append(window);
    return open;
}

bool WidgetUndoHost::IsWindowVisible(QObject* window)
{
    auto* widget = qobject_cast<QWidget*>(window);
    // Qt still reports a minimized window as visible, so that state needs its own test.
    return widget && widget->isVisible() && !widget->isMinimized();
}

bool WidgetUndoHost::IsWindowOpen(QObject* window)
{
    // Open means not known to be closed: a window that has had no close event yet counts as open,
    // and a Show event makes a closed one open again.
    auto* widget = qobject_cast<QWidget*>(window);
    return widget && !mClosed.contains(widget);
}

void WidgetUndoHost::ShowWindow(QObject* window)
{
    auto* widget = qobject_cast<QWidget*>(window);
    if (!widget)
        return;
    // A plain show would leave a minimized window minimized, so that case goes through showNormal.
    if (widget->isMinimized())
        widget->showNormal();
    else
        widget->show();
    widget->raise();
    widget->activateWindow();
}

bool WidgetUndoHost::ContentsChanged(QObject* window)
{
    auto* widget = qobject_cast<QWidget*>(window);
    return widget && widget->isWindowModified();
}

void WidgetUndoHost::SetContentsChanged(QObject* window, bool changed)
{
    if (auto* widget = qobject_cast<QWidget*>(window))
        widget->setWindowModified(changed);
}

// Ties the set entries to the window's lifetime. The sets hold raw pointers, and without this
// cleanup a new window allocated at the same address could be taken for a closed one. The early
// return keeps it to one connection, however often a close is attempted and refused.
void WidgetUndoHost::Watch(QWidget* window)
{
    if (mWatched.contains(window))
        return;
    mWatched.insert(window);
    // By the time destroyed is emitted the widget part is gone, so the pointer serves only as a
    // key here and must not be dereferenced.
    connect(window, &QObject::destroyed, this, [this, window] {
        mWatched.remove(window);
        mClosing.remove(window);
        mClosed.remove(window);
    });
}

// Reached from the Hide event of a window that is closing. Watch has already run for it during the
// Close event, so the entry added here is removed when the window is destroyed.
void WidgetUndoHost::WindowClosed(QWidget* window)
{
    mClosed.insert(window);
    mStates.ForgetWindow(window);
}

// --- Structure -------------------------------------------------------------------------------

QList<UndoHost::Member> WidgetUndoHost::Members(QObject* windowOrContainer)
{
    QList<Member> members;
    if (auto* widget = qobject_cast<QWidget*>(windowOrContainer))
        CollectMembers(widget, members);
    return members;
}

// An unplaced container passes this test, though TopLevelWindow gives null for it.
bool WidgetUndoHost::IsWindowOrContainer(QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    return widget && (widget->isWindow() || IsContainer(widget));
}

QObject* WidgetUndoHost::TopLevelWindow(QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    QWidget* window = widget->window();
    // A pane container that has not been placed in a window is no window.
    return IsContainer(window) ? nullptr : window;
}

QString WidgetUndoHost::ControlName(QObject* control)
{
    if (!control)
        return QString();
    const QString name = control->objectName();
    // Falls back to the class name, so two unnamed check boxes both give QCheckBox; the result is
    // a label, not a unique key.
    return name.isEmpty() ? QString::fromLatin1(control->metaObject()->className()) : name;
}

QString WidgetUndoHost::ContainerTitle(QObject* container)
{
    return container ? container->property(kContainerTitle).toString() : QString();
}

bool WidgetUndoHost::IsControlVisible(QObject* control)
{
    auto* widget = qobject_cast<QWidget*>(control);
    // Asks whether the control itself was hidden, not whether it is on screen: one on a tab page
    // that is not in front still counts as visible.
    return widget && !widget->isHidden();
}

Palimpsest_CustomUndo* WidgetUndoHost::CustomUndo(QObject* object)
{
    // The cast works on the object's runtime class, so an object opts in by also deriving from
    // this type. Null, or an object without it, gives null.
    return dynamic_cast<Palimpsest_CustomUndo*>(object);
}

Palimpsest_StateChangedNotifier* WidgetUndoHost::Notifier(QObject* object)
{
    return dynamic_cast<Palimpsest_StateChangedNotifier*>(object);
}

Palimpsest_SavedContent* WidgetUndoHost::SavedContent(QObject* window)
{
    return dynamic_cast<Palimpsest_SavedContent*>(window);
}

// --- Control state ---------------------------------------------------------------------------

std::optional<UndoDict> WidgetUndoHost::CaptureControl(QObject* control)
{
    auto* widget = qobject_cast<QWidget*>(control);
    return widget ? mStates.Capture(widget) : std::nullopt;
}

std::optional<UndoDict> WidgetUndoHost::CompareControl(QObject* control, UndoDict& recorded)
{
    auto* widget = qobject_cast<QWidget*>(control);
    return widget ? mStates.Compare(widget, recorded) : std::nullopt;
}

bool WidgetUndoHost::RestoreControl(QObject* control, const UndoDict& change)
{
    auto* widget = qobject_cast<QWidget*>(control);
    return widget && mStates.Restore(widget, change);
}

std::optional<UndoDict> WidgetUndoHost::SavingState(QObject* control)
{
    auto* widget = qobject_cast<QWidget*>(control);
    return widget ? mStates.SavingState(widget) : std::nullopt;
}

void WidgetUndoHost::ForgetControl(QObject* control)
{
    mStates.Forget(control);
}

// --- Edit menu -------------------------------------------------------------------------------

bool WidgetUndoHost::InstallUndoItems()
{
    // The first menu titled &Edit, ampersand included and case ignored, is taken. With none found
    // the method returns false before changing anything.
    QMenu* edit = nullptr;
    if (mMenus)
        for (QMenu* menu : mMenus())
            if (menu && menu->title().compare(QLatin1String("&Edit"), Qt::CaseInsensitive) == 0) {
                edit = menu;
                break;
            }
    if (!edit)
        return false;
    // This list is a copy, so removing actions from the menu does not disturb the loop.
    // removeAction only detaches an action without deleting it, so an item of this host removed
    // here can be inserted again below.
    const QList<QAction*> actions = edit->actions();
    for (auto it = actions.crbegin(); it != actions.crend(); ++it)
        if (MentionsUndo((*it)->text()))
            edit->removeAction(*it);
    if (!mUndoItem) {
        mUndoItem = new QAction(edit);
        mUndoItem->setObjectName(QStringLiteral("UndoMenuItem"));
        mUndoItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
        connect(mUndoItem, &QAction::triggered, this, &WidgetUndoHost::RunUndo);
    }
    if (!mRedoItem) {
        mRedoItem = new QAction(edit);
        mRedoItem->setObjectName(QStringLiteral("RedoMenuItem"));
        mRedoItem->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
        connect(mRedoItem, &QAction::triggered, this, &WidgetUndoHost::RunRedo);
    }
    // value gives null past the end of the list, and inserting before null appends, so an empty
    // menu works too. With Cut and Copy present, undo goes before Cut; index 1 is then Cut again,
    // so redo lands between undo and Cut.
    edit->insertAction(edit->actions().value(0), mUndoItem);
    edit->insertAction(edit->actions().value(1), mRedoItem);
    // Connecting only when the menu differs keeps repeated installs from running the enabling
    // commands several times per opening.
    if (mEditMenu != edit) {
        if (mEditMenu)
            disconnect(mEditMenu, &QMenu::aboutToShow, this, nullptr);
        mEditMenu = edit;
        connect(edit, &QMenu::aboutToShow, this, [this] {
            if (mCommands.UndoMenuEnable)
                mCommands.UndoMenuEnable();
            if (mCommands.RedoMenuEnable)
                mCommands.RedoMenuEnable();
        });
    }
    return true;
}

void WidgetUndoHost::SetUndoItem(const QString& text, bool enabled)
{
    if (mUndoItem) {
        mUndoItem->setText(text);
        mUndoItem->setEnabled(enabled);
    }
}

void WidgetUndoHost::SetRedoItem(const QString& text, bool enabled)
{
    if (mRedoItem) {
        mRedoItem->setText(text);
        mRedoItem->setEnabled(enabled);
    }
}

// The items poll first, so an edit made since the last tick is what they undo, and they act even
// when their enabling is older than that edit.
void WidgetUndoHost::RunUndo()
{
    if (mCommands.UndoMenuEnable)
        mCommands.UndoMenuEnable();
    if (mCommands.Undo)
        mCommands.Undo();
}

void WidgetUndoHost::RunRedo()
{
    if (mCommands.UndoMenuEnable)
        mCommands.UndoMenuEnable();
    if (mCommands.Redo)
        mCommands.Redo();
}

// --- Application events ----------------------------------------------------------------------

bool WidgetUndoHost::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Close:
        if (auto* window = qobject_cast<QWidget*>(watched); window && window->isWindow()) {
            Watch(window);
            // A Close event is only a request, so the window is merely noted here; the Hide event
            // that follows acceptance confirms it. The queued call holds a guarded pointer because
            // the window may be deleted before it runs.
            mClosing.insert(window);
            // A refused close is over once the event has been handled; an accepted one has hidden
            // the window by then.
            QMetaObject::invokeMethod(
                this, [this, window = QPointer<QWidget>(window)] { mClosing.remove(window.data()); },
                Qt::QueuedConnection);
        }
        break;
    case QEvent::Hide:
        // remove returns true only if the window was noted as closing, so a window hidden for
        // another reason is not treated as closed.
        if (auto* window = qobject_cast<QWidget*>(watched); window && mClosing.remove(window))
            WindowClosed(window);
        break;
    case QEvent::Show:
        if (auto* window = qobject_cast<QWidget*>(watched); window && window->isWindow())
            mClosed.remove(window);
        break;
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        const TextUndoKeys::Key key = TextUndoKeys::KeyOf(static_cast<QKeyEvent*>(event));
        if (key == TextUndoKeys::Key::None)
            break;
        if (TextUndoKeys::IsTextControl(watched)) {
            // Accepting the override makes Qt deliver the key as a KeyPress instead of firing the
            // menu shortcut. The command runs only on that KeyPress, so one stroke gives one undo
            // or redo.
            event->accept();
            if (event->type() == QEvent::KeyPress) {
                if (key == TextUndoKeys::Key::Undo)
                    RunUndo();
                else
                    RunRedo();
            }
            // Stops the event here, so the text control's own undo does not run as well.
            return true;
        }
        // Elsewhere the menu items' shortcuts act; a disabled item would ignore the key, so the
        // items are brought up to date before the shortcut is matched.
        if (event->type() == QEvent::ShortcutOverride) {
            if (mCommands.UndoMenuEnable)
                mCommands.UndoMenuEnable();
            if (mCommands.RedoMenuEnable)
                mCommands.RedoMenuEnable();
        }
        break;
    }
    case QEvent::ContextMenu:
        if (QWidget* control = TextUndoKeys::ContextMenuControl(watched))
            return TextUndoKeys::ShowContextMenu(control, static_cast<QContextMenuEvent*>(event));
        break;
    default:
        break;
    }
    return false;
}
