#pragma once

#include <QHash>
#include <QList>
#include <QPointer>

class QObject;
class QRadioButton;
class QWidget;

// The radio buttons that exclude each other (those with the same parent widget) and the button
// that was selected when the group's selection was last recorded. A change of selection is one
// change of the group, reported by whichever of its buttons is compared first.
class RadioGroups final
{
public:
    // Registers the button's group once; buttons that join the parent later do not join it.
    void SetUp(QRadioButton* button);
    bool HasGroup(const QRadioButton* button) const;
    // The group's checked button now; null when none is or the group is not registered.
    QRadioButton* SelectedGet(const QRadioButton* button) const;
    // Checks target (null: none) and unchecks the rest of the group; target takes the focus.
    void SelectedSet(const QRadioButton* button, QRadioButton* target);
    // The selection recorded last, and its update.
    QRadioButton* Recorded(const QRadioButton* button) const;
    void SetRecorded(const QRadioButton* button, QRadioButton* selected);

    // A button that has gone leaves its group; a group without buttons is dropped.
    void Forget(const QObject* button);
    // Drops the groups of a window that has closed.
    void ForgetWindow(const QWidget* window);
    int Count() const { return int(mGroups.size()); }

private:
    struct Group
    {
        QPointer<QWidget> Parent;
        QList<QPointer<QRadioButton>> Buttons;
        QPointer<QRadioButton> Selected;
    };
    const Group* Find(const QRadioButton* button) const;

    QHash<const QWidget*, Group> mGroups;
};
