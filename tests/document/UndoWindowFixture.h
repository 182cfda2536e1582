#pragma once

#include "document/ProjectFixture.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <Qt>

#include <memory>

class MainWindow;
class ProjectListBox;
class QAction;
class QWidget;

// Undo in real project windows: the helpers of a user at the Edit menu and the keys.
namespace UndoWindow {

// The Edit menu's item of that object name ("UndoMenuItem", "RedoMenuItem").
QAction* editItem(const char* name);
// The user opens the Edit menu and chooses the item.
void choose(const char* name);
// A key as the user presses it: to the focused control, else to the window.
void press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers);
bool holdsFocus(QWidget* control);
// The ticks of a list's first column, "x" ticked and "." not.
QString checksOf(ProjectListBox* list);
// The user ticks a row: the check cell changes through the list's model, as a click does.
void tick(ProjectListBox* list, int row);

} // namespace UndoWindow

// Project windows whose identity pop-ups list two application identities and one installer
// identity, from a stand-in `security` on the command search path.
class IntegrationUndo : public ProjectWindowTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A project window for a new application (its project is saved as it is created), frontmost,
    // whose controls the engine has met: edits from here on are steps. The identities have been
    // listed unless they are held.
    MainWindow* OpenFrontmost(const QString& name);
    // Closes the window with the key; true when the save question was asked (it is answered
    // "Don't Save").
    bool CloseAsks(MainWindow* window);

    // The identity query answers only once AnswerIdentities is called: it came late.
    void HoldIdentities();
    void AnswerIdentities();

    std::unique_ptr<QTemporaryDir> mTools;
    QByteArray mPath;
    int mHold = -1;
};
