#pragma once

#include <QList>
#include <QSize>

class QWidget;

// The edges of its container a control is locked to: when the container changes size, a control
// locked to both edges of a direction grows and shrinks with it, one locked to the far edge only
// (right, bottom) moves with it, and one locked to the near edge only stays put.
class EdgeLocks final
{
public:
    // The container's size when the controls were placed.
    explicit EdgeLocks(QSize laidOutSize) : mLaidOutSize(laidOutSize) {}

    void Lock(QWidget* control, Qt::Edges edges);
    // Moves and sizes the locked controls for the container's new size.
    void Apply(QSize size);

private:
    struct Entry
    {
        QWidget* Control;
        Qt::Edges Edges;
    };
    QList<Entry> mEntries;
    QSize mLaidOutSize;
};
