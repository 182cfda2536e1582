/*
 * Remembers, for each parent widget, its radio buttons and the selection last recorded, so that a
 * switch between buttons can be seen as one change and put back. SetUp has to run first, or the
 * other calls find no group. SelectedGet then reads the live buttons while Recorded gives the
 * stored one; the two differ until SetRecorded brings them together. Widgets are held as QPointer,
 * so a destroyed one reads as null.
 */
#include "undo/widgets/RadioGroups.h"

#include <QButtonGroup>
#include <QRadioButton>

void RadioGroups::SetUp(QRadioButton* button)
{
    QWidget* parent = button ? button->parentWidget() : nullptr;
    if (!parent)
        return;
    // An entry whose parent has gone is stale, even if a new widget took its address.
    if (const auto it = mGroups.constFind(parent); it != mGroups.constEnd() && it->Parent)
        return;
    // Only direct children count, and the first checked one becomes the selection that later
    // comparisons start from.
    Group group;
    group.Parent = parent;
    for (QRadioButton* member : parent->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) {
        group.Buttons.append(member);
        if (member->isChecked() && !group.Selected)
            group.Selected = member;
    }
    if (!group.Buttons.isEmpty())
        mGroups.insert(parent, group);
}

// Gives a pointer into mGroups, to be used before anything is inserted or erased there. A group
// whose parent has gone counts as not registered.
const RadioGroups::Group* RadioGroups::Find(const QRadioButton* button) const
{
    if (!button)
        return nullptr;
    const auto it = mGroups.constFind(button->parentWidget());
    if (it == mGroups.constEnd() || !it->Parent)
        return nullptr;
    return &*it;
}

bool RadioGroups::HasGroup(const QRadioButton* button) const
{
    return Find(button) != nullptr;
}

QRadioButton* RadioGroups::SelectedGet(const QRadioButton* button) const
{
    if (const Group* group = Find(button))
        for (const QPointer<QRadioButton>& member : group->Buttons)
            if (member && member->isChecked())
                return member;
    return nullptr;
}

QRadioButton* RadioGroups::Recorded(const QRadioButton* button) const
{
    const Group* group = Find(button);
    return group ? group->Selected.data() : nullptr;
}

void RadioGroups::SetRecorded(const QRadioButton* button, QRadioButton* selected)
{
    // Find comes first because operator[] would create an empty group for an unknown parent.
    if (Find(button))
        mGroups[button->parentWidget()].Selected = selected;
}

void RadioGroups::SelectedSet(const QRadioButton* button, QRadioButton* target)
{
    const Group* group = Find(button);
    if (!group)
        return;
    for (const QPointer<QRadioButton>& member : group->Buttons) {
        if (!member || member == target)
            continue;
        // An exclusive group refuses to uncheck its checked button; a restore to "none" must.
        QButtonGroup* buttons = member->group();
        // Kept so that the button's exclusivity can be set back right after it is unchecked.
        const bool exclusive = buttons ? buttons->exclusive() : member->autoExclusive();
        if (buttons)
            buttons->setExclusive(false);
        else
            member->setAutoExclusive(false);
        member->setChecked(false);
        if (buttons)
            buttons->setExclusive(exclusive);
        else
            member->setAutoExclusive(exclusive);
    }
    if (target && group->Buttons.contains(target)) {
        target->setChecked(true);
        target->setFocus();
    }
}

void RadioGroups::Forget(const QObject* button)
{
    // erase returns the next entry, so the iterator steps forward only when the group stays.
    // Members already destroyed are swept out of the groups along the way.
    for (auto it = mGroups.begin(); it != mGroups.end();) {
        it->Buttons.removeIf([button](const QPointer<QRadioButton>& member) {
            return !member || static_cast<const QObject*>(member.data()) == button;
        });
        if (it->Buttons.isEmpty() || !it->Parent)
            it = mGroups.erase(it);
        else
            ++it;
    }
}

void RadioGroups::ForgetWindow(const QWidget* window)
{
    for (auto it = mGroups.begin(); it != mGroups.end();) {
        if (!it->Parent || it->Parent->window() == window)
            it = mGroups.erase(it);
        else
            ++it;
    }
}
