#pragma once

#include <QMainWindow>

class IconDrop;
class QLabel;
class QWidget;

// The about window: the program's logo, which drops in from above when the window opens, its name
// and its version as its own Info.plist gives it. A tool window that stays above the project
// windows, also when one of them is clicked. Instance() is the accessor of the one window.
class about final : public QMainWindow
{
    Q_OBJECT

public:
    explicit about(QWidget* parent = nullptr);

    // The open about window, built when there is none. The caller shows it.
    static about* Instance();

    QWidget* Canvas1() const { return mCanvas1; }
    QLabel* Label1() const { return mLabel1; }
    QLabel* Label2() const { return mLabel2; }
    IconDrop* Timer1() const { return mTimer1; }

private:
    QWidget* mCanvas1 = nullptr;
    QLabel* mLabel1 = nullptr;
    QLabel* mLabel2 = nullptr;
    IconDrop* mTimer1 = nullptr;
};
