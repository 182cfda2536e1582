#pragma once

#include "controls/ListBoxState.h"
#include "undo/UndoHost.h"

#include <QList>
#include <QVariant>

#include <optional>

// A list box's state for the undo engine ("Rows": one dictionary per row with "Tag", "Picture" and
// "Cells"; "ListIndex": the selected row) and the change between two such states: the one run of
// rows that differs ("ChangeStart", "ChangeLength", "ChangedRows", "ListIndex").
namespace PalimpsestInternals {

// columnTypes: the type of each column (a check-box column adds "Checked" to its cells).
UndoDict GetListBoxState(const QList<ListBoxRow>& rows, const QList<ListBoxCellType>& columnTypes, int listIndex);
// nullopt when the rows are the same (a different selection alone is no change).
std::optional<UndoDict> GetListboxStateChange(const UndoDict& recorded, const UndoDict& current);
// Applies a change to the rows a list box shows now; the row count is clamped, so a change made
// against rows that have gone since never fails. Sets listIndex to the recorded selection.
void ApplyListboxChange(QList<ListBoxRow>& rows, int& listIndex, const UndoDict& change);

// Equality of state values as the comparison needs it (texts ignore case, pictures by identity).
bool CompareVariants(const QVariant& a, const QVariant& b);
bool CompareDictionaries(const QVariantMap& a, const QVariantMap& b);
bool CompareVariantArrays(const QVariantList& a, const QVariantList& b);

} // namespace PalimpsestInternals
