#pragma once

#include "windows/IconDropMotion.h"

#include <QPointer>
#include <QTimer>

class QWidget;

// A timer that drops a control onto its floor (IconDropMotion), moving the control's top on each
// tick. It is off until init; the period is the timer's own.
class IconDrop final : public QTimer
{
    Q_OBJECT

public:
    explicit IconDrop(QObject* parent = nullptr);

    // Animates control from its current top, in repeating mode.
    void init(QWidget* control);

    IconDropMotion Motion;
    QWidget* Parent() const { return mParent; }

    void Action();

private:
    QPointer<QWidget> mParent;
};
