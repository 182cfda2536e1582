#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;
class QWidget;

// The program's one set of menus and named items. Every top-level window shows a menu bar of its
// own built from these same menus, so a command, its enabling and its check mark exist once.
//
// A chosen item is carried out by name: the focused text control takes the standard editing
// items, then the frontmost window's handlers, then the application's. Before a menu opens, when a
// window becomes active and before a key equivalent is looked up, the enabling pass sets each
// item to its auto-enable default and lets the focused text control, the frontmost window
// (MenuEnabler) and the application adjust them.
class MenuBar1 final : public QObject
{
    Q_OBJECT

public:
    // True when the command was handled.
    using MenuHandler = std::function<bool()>;

    explicit MenuBar1(QObject* parent = nullptr);
    ~MenuBar1() override;

    // Gives the window a menu bar of the shared menus and returns it. A window that is not a
    // QMainWindow gets it through its layout; without a layout the caller places the bar.
    QMenuBar* Install(QMainWindow* window);
    QMenuBar* Install(QWidget* window);

    // The item of that name anywhere in the menus, or null.
    QAction* Item(const QString& name) const;
    // The menu of that name (FileMenu, EditMenu, WindowsMenu, ToolsMenu), or null.
    QMenu* Menu(const QString& name) const;
    // The top-level menus, in menu-bar order.
    const QList<QMenu*>& Menus() const { return mMenus; }

    // Binds an item name to an application handler; a later binding of the name replaces it.
    void AddMenuHandler(const QString& name, MenuHandler handler);
    // Binds item names to handlers of one window, consulted first while it is the frontmost window.
    // Names bound before keep their handlers unless the hash names them again; the bindings go
    // with the window.
    void SetWindowHandlers(QWidget* window, const QHash<QString, MenuHandler>& handlers);

    // Carries out the command of that name as choosing the item does; true when handled.
    bool Invoke(const QString& name);

    // The enabling pass.
    void EnableMenuItems();

    // The active window, else the window activated last that is still open.
    QWidget* FrontmostWindow() const;

    // Puts or removes an item's check mark. The mark belongs to the program: choosing a checkable
    // item does not toggle it.
    static void SetChecked(QAction* item, bool checked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ItemDefinition;
    QMenu* addMenu(const QString& name, const QString& text);
    QAction* addItem(QMenu* menu, const ItemDefinition& definition);
    void chosen(QAction* item);
    bool isMenuKey(const class QKeyEvent* event) const;

    QList<QMenu*> mMenus;
    QHash<QString, QAction*> mItems;
    QHash<QAction*, bool> mAutoEnable;
    QHash<QString, MenuHandler> mAppHandlers;
    QHash<QWidget*, QHash<QString, MenuHandler>> mWindowHandlers;
    QPointer<QWidget> mLastActivated;
    QSet<int> mMenuKeys;
    bool mEnabling = false;
};

// The items other parts of the program reach by name, from the application's menu bar; null when
// there is none.
QMenu* WindowsMenu();
QAction* WindowsKestrel();
QAction* EditClear();
QAction* myEditCopy();
QAction* EditPaste();
QAction* EditCopy();
QAction* EditCut();
QAction* FileClose();
QAction* FileSave();
