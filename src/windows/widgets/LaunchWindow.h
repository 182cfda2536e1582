#pragma once

#include <QList>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include "windows/LaunchIntro.h"

class PaintCanvas;
class ProjectMenuItem;
class QLabel;
class QMimeData;
class QPushButton;

// The start window: the program's logo, a title and an instruction, the "Saved Projects",
// "Preferences", "About" and "Quit" buttons, and a drop target for application bundles. Its four
// groups slide into place once when the window is built. App::launchWindow() is its accessor.
class LaunchWindow final : public QMainWindow
{
    Q_OBJECT

public:
    explicit LaunchWindow(QWidget* parent = nullptr);
    ~LaunchWindow() override;

    // The instructions shown in the information box.
    static QString InstructionsText();
    // The one item, disabled, of the saved-projects menu when there is no saved project.
    static QString NoSavedProjectsText();

    PaintCanvas* Canvas1() const { return mCanvas1; }         // logo
    PaintCanvas* Canvas3() const { return mCanvas3; }         // right-hand panel
    PaintCanvas* Canvas5() const { return mCanvas5; }         // buttons bar
    PaintCanvas* Canvas6() const { return mCanvas6; }         // saved-projects bar
    PaintCanvas* Canvas7() const { return mCanvas7; }         // drop highlight
    QPushButton* PushButton1() const { return mPushButton1; } // "Preferences"
    QPushButton* PushButton2() const { return mPushButton2; } // "Quit"
    QPushButton* PushButton3() const { return mPushButton3; } // "About"
    QPushButton* PushButton4() const { return mPushButton4; } // "Saved Projects"
    QTimer* Timer1() { return &mTimer1; }
    QTimer* Timer2() { return &mTimer2; }
    QTimer* Timer3() { return &mTimer3; }
    QTimer* Timer4() { return &mTimer4; }
    QTimer* Timer5() { return &mTimer5; }

    // The intro's ticks; public so that tests can step them.
    void Timer1_Action();
    void Timer2_Action();
    void Timer3_Action();
    void Timer4_Action();
    void Timer5_Action();

    // Builds the saved-projects menu from the projects folder and pops it up over the button.
    // False when a menu is open already (the press is not handled).
    bool PushButton4_MouseDown();
    void PushButton1_Action();
    void PushButton2_Action();
    void PushButton3_Action();

    // True while the saved-projects menu is open.
    bool RecentsMenuOpen() const { return mRecentsMenuOpen; }
    // The menu of the latest press, or null.
    QMenu* ProjectsMenu() const { return mProjectsMenu; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildControls(QWidget* content);
    void Event_Open();
    void Event_Activate();
    void Event_Deactivate();
    void tick(QTimer& timer, QWidget* control, LaunchIntro::Slide slide);
    static QString firstApplication(const QMimeData* mime);

    PaintCanvas* mCanvas6 = nullptr;
    QPushButton* mPushButton4 = nullptr;
    PaintCanvas* mArrowCanvas = nullptr;
    PaintCanvas* mCanvas5 = nullptr;
    QPushButton* mPushButton2 = nullptr;
    QPushButton* mPushButton1 = nullptr;
    QPushButton* mPushButton3 = nullptr;
    PaintCanvas* mCanvas3 = nullptr;
    PaintCanvas* mCanvas4 = nullptr;
    PaintCanvas* mCanvas2 = nullptr;
    QLabel* mLabel1 = nullptr;
    QLabel* mLabel2 = nullptr;
    PaintCanvas* mCanvas1 = nullptr;
    QTimer mTimer1;
    QTimer mTimer2;
    QTimer mTimer3;
    QTimer mTimer4;
    QTimer mTimer5;
    PaintCanvas* mCanvas7 = nullptr;

    bool mRecentsMenuOpen = false;
    QPointer<QMenu> mProjectsMenu;
    QList<ProjectMenuItem*> mProjectMenuItems;
};
