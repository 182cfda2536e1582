#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// The program's windows from front to back. Qt does not report the stacking order, so it is kept
// here: a window comes to the front when it is first shown and each time it is activated.
class WindowOrder final : public QObject
{
    Q_OBJECT

public:
    // The order, watching the application's windows from the first call on (windows already
    // open then are taken in no particular order).
    static WindowOrder& Instance();

    // Every top-level window still alive, frontmost first.
    QList<QWidget*> Windows();

    // For a window the program brings forward itself, before its activation arrives.
    void BringToFront(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowOrder();
    void Forget(QWidget* window);

    QList<QPointer<QWidget>> mOrder;
};
