/*
 * Builds the shared menus once and routes each chosen item to whichever handler accepts it. The
 * constructor fills lookup tables for items, enabling defaults and shortcut keys, then installs an
 * application-wide event filter that tracks the frontmost window and refreshes enabling. A
 * triggered action goes through chosen, which waits for the application to be open, and then
 * through Invoke by object name. The free functions at the end reach the same items through the
 * running application.
 */
#include "app/widgets/MenuBar1.h"

#include "app/widgets/App.h"
#include "app/widgets/MenuEnabler.h"
#include "app/widgets/TextEditCommands.h"
#include "undo/Palimpsest.h"
#include "undo/PalimpsestInternals.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>

// One row of the menu tables. The name becomes the action's object name, which is the key for
// lookup and for handlers, so renaming an item detaches its handlers. The autoEnable value is the
// state restored at the start of every enabling pass.
struct MenuBar1::ItemDefinition
{
    const char* name;
    const char* text;
    QKeySequence shortcut;
    bool autoEnable;
    QAction::MenuRole role = QAction::NoRole;
};

MenuBar1::MenuBar1(QObject* parent) : QObject(parent)
{
    // The menu shortcuts use Ctrl where macOS uses Command (Ctrl+S saves, Ctrl+W closes).
    const auto ctrl = [](Qt::Key key) { return QKeySequence(Qt::CTRL | key); };

    QMenu* file = addMenu(QStringLiteral("FileMenu"), QStringLiteral("&File"));
    addItem(file, {"FileOpen", "Open", ctrl(Qt::Key_O), true});
    addItem(file, {"FileSave", "Save", ctrl(Qt::Key_S), true});
    addItem(file, {"FileClose", "Close", ctrl(Qt::Key_W), true});
    // With no application menu here, About and Preferences follow the document commands and Quit
    // comes last, each group apart.
    file->addSeparator();
    addItem(file, {"FileAboutKestrel", "About Kestrel", {}, true, QAction::AboutRole});
    addItem(file, {"FilePreferences", "Preferences", ctrl(Qt::Key_Semicolon), true, QAction::PreferencesRole});
    file->addSeparator();
    addItem(file, {"FileQuit", "&Quit", ctrl(Qt::Key_Q), true, QAction::QuitRole});

    // The undo engine finds this menu by its text and puts Undo and Redo above these items.
    QMenu* edit = addMenu(QStringLiteral("EditMenu"), QStringLiteral("&Edit"));
    addItem(edit, {"EditCut", "Cu&t", ctrl(Qt::Key_X), true});
    addItem(edit, {"EditCopy", "&Copy", ctrl(Qt::Key_C), false});
    addItem(edit, {"EditPaste", "&Paste", ctrl(Qt::Key_V), true});
    // Shares Ctrl+C with EditCopy. Both default to disabled, and at most one should be enabled at
    // a time: Qt treats a shortcut claimed by two enabled actions as ambiguous and triggers
    // neither.
    addItem(edit, {"myEditCopy", "Copy", ctrl(Qt::Key_C), false});
    addItem(edit, {"EditClear", "&Delete", QKeySequence(Qt::Key_Backspace), false});
    // The "-" of a separator is no text to show.
    QAction* separator = addItem(edit, {"UntitledMenu0", "", {}, true});
    separator->setSeparator(true);
    addItem(edit, {"EditSelectAll", "Select &All", ctrl(Qt::Key_A), true});

    QMenu* windows = addMenu(QStringLiteral("WindowsMenu"), QStringLiteral("Window"));
    addItem(windows, {"WindowsKestrel", "Kestrel", {}, true})->setCheckable(true);

    QMenu* tools = addMenu(QStringLiteral("ToolsMenu"), QStringLiteral("IDE Items"));
    addItem(tools, {"IDEScriptsCopyBuildScript", "Copy Build Script", {}, true});
    addItem(tools, {"IDEScriptsCopyDebugBuildScript", "Copy Debug Build Script", {}, true});
    addItem(tools, {"XojoItemsCopySecurityScopedFolderItemClass", "Copy Security Scoped FolderItem Class", {}, true});

    // Keys are stored as one integer of modifiers and key, so Ctrl+S becomes 0x04000000 | 0x53 =
    // 0x04000053. Only the first chord of a sequence counts, and items without a shortcut add
    // nothing.
    for (QAction* item : std::as_const(mItems))
        for (const QKeySequence& key : item->shortcuts())
            mMenuKeys.insert(key[0].toCombined());
    // The undo engine's Undo and Redo items join the Edit menu when it starts.
    for (const auto standard : {QKeySequence::Undo, QKeySequence::Redo})
        for (const QKeySequence& key : QKeySequence::keyBindings(standard))
            mMenuKeys.insert(key[0].toCombined());
    // Added explicitly because the platform's standard bindings may differ, for example Ctrl+Y for
    // Redo. Duplicates vanish in the set.
    mMenuKeys.insert(QKeyCombination(Qt::ControlModifier, Qt::Key_Z).toCombined());
    mMenuKeys.insert(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z).toCombined());

    qApp->installEventFilter(this);
}

MenuBar1::~MenuBar1()
{
    // The application object may already be destroyed when this runs, and then there is no filter
    // left to remove.
    if (qApp)
        qApp->removeEventFilter(this);
    // The menus have no parent: the windows' menu bars only show them.
    qDeleteAll(mMenus);
}

QMenu* MenuBar1::addMenu(const QString& name, const QString& text)
{
    auto* menu = new QMenu(text);
    menu->setObjectName(name);
    connect(menu, &QMenu::aboutToShow, this, &MenuBar1::EnableMenuItems);
    mMenus.append(menu);
    return menu;
}

QAction* MenuBar1::addItem(QMenu* menu, const ItemDefinition& definition)
{
    // The menu owns the action, so deleting the menus in the destructor frees the items too.
    auto* item = new QAction(QString::fromLatin1(definition.text), menu);
    item->setObjectName(QString::fromLatin1(definition.name));
    if (!definition.shortcut.isEmpty())
        item->setShortcut(definition.shortcut);
    item->setMenuRole(definition.role);
    item->setEnabled(definition.autoEnable);
    menu->addAction(item);
    mItems.insert(item->objectName(), item);
    mAutoEnable.insert(item, definition.autoEnable);
    connect(item, &QAction::triggered, this, [this, item] { chosen(item); });
    return item;
}

QMenuBar* MenuBar1::Install(QMainWindow* window)
{
    auto* bar = new QMenuBar(window);
    for (QMenu* menu : std::as_const(mMenus))
        bar->addMenu(menu);
    window->setMenuBar(bar);
    return bar;
}

QMenuBar* MenuBar1::Install(QWidget* window)
{
    // Callers holding a plain QWidget pointer to a main window still get the main window's own
    // menu bar placement.
    if (auto* main = qobject_cast<QMainWindow*>(window))
        return Install(main);
    auto* bar = new QMenuBar(window);
    for (QMenu* menu : std::as_const(mMenus))
        bar->addMenu(menu);
    if (QLayout* layout = window->layout())
        layout->setMenuBar(bar);
    return bar;
}

// Searches depth first and returns the first match, testing an action's own name before descending
// into its submenu.
static QAction* findItem(const QList<QAction*>& actions, const QString& name)
{
    for (QAction* action : actions) {
        if (action->objectName() == name)
            return action;
        if (QMenu* sub = action->menu())
            if (QAction* found = findItem(sub->actions(), name))
                return found;
    }
    return nullptr;
}

QAction* MenuBar1::Item(const QString& name) const
{
    // Walks the live menus rather than mItems, so actions that others added after construction are
    // found as well.
    for (QMenu* menu : mMenus)
        if (QAction* found = findItem(menu->actions(), name))
            return found;
    return nullptr;
}

QMenu* MenuBar1::Menu(const QString& name) const
{
    for (QMenu* menu : mMenus)
        if (menu->objectName() == name)
            return menu;
    return nullptr;
}

void MenuBar1::AddMenuHandler(const QString& name, MenuHandler handler)
{
    mAppHandlers.insert(name, std::move(handler));
}

void MenuBar1::SetWindowHandlers(QWidget* window, const QHash<QString, MenuHandler>& handlers)
{
    if (!window)
        return;
    // Connected only on the first binding, before the entry is created below, so repeated calls do
    // not stack connections. Removing the entry on destruction also keeps a later window at the
    // same address from inheriting these handlers.
    if (!mWindowHandlers.contains(window))
        connect(window, &QObject::destroyed, this, [this, window] { mWindowHandlers.remove(window); });
    auto& bound = mWindowHandlers[window];
    for (auto it = handlers.constBegin(); it != handlers.constEnd(); ++it)
        bound.insert(it.key(), it.value());
}

QWidget* MenuBar1::FrontmostWindow() const
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return mLastActivated;
}

bool MenuBar1::Invoke(const QString& name)
{
    QWidget* front = FrontmostWindow();
    // A focused text control ends the search for an editing command: neither the window's nor the
    // application's handler sees it.
    if (front && TextEditCommands::IsEditCommand(name)) {
        if (QWidget* control = TextEditCommands::TextControlOf(front->focusWidget())) {
            TextEditCommands::Perform(control, name);
            return true;
        }
    }
    if (front) {
        const auto window = mWindowHandlers.constFind(front);
        if (window != mWindowHandlers.constEnd()) {
            const auto handler = window->constFind(name);
            // A handler that returns false declines, and the search goes on. If the window's
            // FileSave handler returns false, the application's FileSave handler is tried next,
            // and if that declines too, Invoke returns false.
            if (handler != window->constEnd() && (*handler)())
                return true;
        }
    }
    if (const auto handler = mAppHandlers.constFind(name); handler != mAppHandlers.constEnd() && (*handler)())
        return true;
    // The built-in quit runs only when no window or application handler has accepted FileQuit, so
    // either can take it over by returning true.
    if (name == QLatin1String("FileQuit") && TheApp()) {
        TheApp()->QuitApplication();
        return true;
    }
    return false;
}

void MenuBar1::chosen(QAction* item)
{
    // Qt has already flipped the mark when triggered arrives: an unchecked item is checked by now,
    // and this flips it back to unchecked. Signals are blocked so that the correction is not
    // announced as a change.
    if (item->isCheckable()) {
        const QSignalBlocker quiet(item);
        item->setChecked(!item->isChecked());
    }
    const QString name = item->objectName();
    // No command runs before the application's open event has completed.
    App* app = TheApp();
    if (!app) {
        Invoke(name);
        return;
    }
    // The command may run later than this call, so it holds the name by value and a guarded
    // pointer that becomes null if the menu bar is destroyed first.
    app->WhenOpened([self = QPointer<MenuBar1>(this), name] {
        if (self)
            self->Invoke(name);
    });
}

void MenuBar1::EnableMenuItems()
{
    // A pass begun from inside another one, by a window's or the application's enabling code,
    // returns here instead of recursing. The flag is cleared only at the end, so an early return
    // added in between would block all later passes.
    if (mEnabling)
        return;
    mEnabling = true;
    // Starting from the defaults drops what the previous window or control set. The steps after
    // this run in order of rising precedence, since a later one overwrites an earlier one.
    for (auto it = mAutoEnable.constBegin(); it != mAutoEnable.constEnd(); ++it)
        it.key()->setEnabled(it.value());

    QWidget* front = FrontmostWindow();
    if (front) {
        if (QWidget* control = TextEditCommands::TextControlOf(front->focusWidget())) {
            for (const char* name : {"EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"})
                if (QAction* item = mItems.value(QString::fromLatin1(name)))
                    item->setEnabled(TextEditCommands::Allows(control, item->objectName()));
        }
        // MenuEnabler is not a QObject, so qobject_cast cannot find it and dynamic_cast is needed.
        if (auto* enabler = dynamic_cast<MenuEnabler*>(front))
            enabler->EnableMenuItems();
    }
    if (App* app = TheApp()) {
        app->Event_EnableMenuItems();
        // The Undo item's refresh records the edits made since the engine's last poll first, so
        // that Ctrl+Z right after typing finds the item enabled and undoes that typing.
        if (app->IsOpened()) {
            PalimpsestInternals::UndoMenuEnable();
            PalimpsestInternals::RedoMenuEnable();
        }
    }
    mEnabling = false;
}

void MenuBar1::SetChecked(QAction* item, bool checked)
{
    if (!item)
        return;
    // Made checkable first, since a mark shows only on a checkable action. Setting it from code
    // emits toggled but not triggered, so no command runs.
    item->setCheckable(true);
    item->setChecked(checked);
}

// Spares ordinary typing an enabling pass on each key press. The keypad flag is dropped so that a
// key from the numeric pad matches the same stored combination.
bool MenuBar1::isMenuKey(const QKeyEvent* event) const
{
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return mMenuKeys.contains(QKeyCombination(modifiers, Qt::Key(event->key())).toCombined());
}

bool MenuBar1::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        // Qt forwards activation to child widgets as well, so without the isWindow test a button
        // or text field could be recorded as the frontmost window.
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->isWindow()) {
            mLastActivated = widget;
            EnableMenuItems();
        }
        break;
    case QEvent::WindowDeactivate:
        // A window that stops being frontmost is polled no more: its edits of the last second
        // become steps now rather than part of its recorded state.
        if (auto* widget = qobject_cast<QWidget*>(watched);
            widget && widget->isWindow() && TheApp() && TheApp()->IsOpened())
            Palimpsest::CheckPendingChanges(widget);
        break;
    case QEvent::ShortcutOverride:
        // A key equivalent acts on the items' state of this moment, as a menu opened now would.
        if (isMenuKey(static_cast<QKeyEvent*>(event)))
            EnableMenuItems();
        break;
    default:
        break;
    }
    // The filter only observes: returning true would swallow the event for its receiver.
    return false;
}

static MenuBar1* applicationMenuBar()
{
    App* app = TheApp();
    return app ? app->MenuBar() : nullptr;
}

// Looks the item up anew on each call, so callers must be ready for null while no application or
// menu bar exists.
static QAction* applicationItem(const char* name)
{
    MenuBar1* bar = applicationMenuBar();
    return bar ? bar->Item(QString::fromLatin1(name)) : nullptr;
}

QMenu* WindowsMenu()
{
    MenuBar1* bar = applicationMenuBar();
    return bar ? bar->Menu(QStringLiteral("WindowsMenu")) : nullptr;
}

QAction* WindowsKestrel()
{
    return applicationItem("WindowsKestrel");
}
QAction* EditClear()
{
    return applicationItem("EditClear");
}
QAction* myEditCopy()
{
    return applicationItem("myEditCopy");
}
QAction* EditPaste()
{
    return applicationItem("EditPaste");
}
QAction* EditCopy()
{
    return applicationItem("EditCopy");
}
QAction* EditCut()
{
    return applicationItem("EditCut");
}
QAction* FileClose()
{
    return applicationItem("FileClose");
}
QAction* FileSave()
{
    return applicationItem("FileSave");
}
