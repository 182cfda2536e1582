#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QVariant>

// What a project list box holds, as plain values: enough to rebuild every row exactly (the undo
// engine captures and restores it), and nothing that lives only on a widget item.
enum class ListBoxCellType {
    Default = 0, // the column's type
    Normal = 1,
    CheckBox = 2,
    Editable = 3,
};

struct ListBoxCell
{
    QString Text;
    QVariant Tag;
    ListBoxCellType Type = ListBoxCellType::Default;
    // 0 unchecked, 1 checked, 2 mixed, as the framework numbers them; only for check cells.
    int CheckState = 0;

    friend bool operator==(const ListBoxCell&, const ListBoxCell&) = default;
};

struct ListBoxRow
{
    QVariant Tag;
    QIcon Picture;
    QList<ListBoxCell> Cells;
};

// One item of a cell's pop-up menu.
struct ListBoxMenuItem
{
    QString Text;
    bool Checked = false;
    bool Enabled = true;
    bool Separator = false;

    static ListBoxMenuItem separator() { return {QString(), false, false, true}; }
};
