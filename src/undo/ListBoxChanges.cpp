/*
 * Turns list box rows into dictionaries and back, and reduces the difference between two such
 * states to one contiguous run of rows. GetListBoxState produces the states, GetListboxStateChange
 * compares them from both ends, and ApplyListboxChange cuts the run out of the live rows and puts
 * the recorded rows in its place. A change therefore leads from the current state back to the
 * recorded one: its start and length count rows of the current state, while its rows and selection
 * come from the recorded one. The Compare functions call each other to walk nested values. Nothing
 * is kept between calls.
 */
#include "undo/ListBoxChanges.h"

#include "undo/UndoKeys.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStringList>

#include <algorithm>

namespace PalimpsestInternals {

namespace {

using namespace UndoKeys;

const QString kRows = QStringLiteral("Rows");
const QString kListIndex = QStringLiteral("ListIndex");
const QString kTag = QStringLiteral("Tag");
const QString kPicture = QStringLiteral("Picture");
const QString kCells = QStringLiteral("Cells");
const QString kText = QStringLiteral("Text");
const QString kState = QStringLiteral("State");
const QString kChecked = QStringLiteral("Checked");
const QString kChangedRows = QStringLiteral("ChangedRows");

constexpr int kCheckedState = 1; // a cell's check state for "checked"

QVariantMap CellDictionary(const ListBoxCell& cell, ListBoxCellType columnType)
{
    // The two check keys depend on different types: State on the cell's own, Checked on its
    // column's. A check-box cell in a check-box column gets both, so a CheckState of 2 is stored
    // as State 2 and Checked false.
    QVariantMap dict;
    dict.insert(kText, cell.Text);
    if (!cell.Tag.isNull())
        dict.insert(kTag, cell.Tag);
    if (cell.Type == ListBoxCellType::CheckBox)
        dict.insert(kState, cell.CheckState);
    if (columnType == ListBoxCellType::CheckBox)
        dict.insert(kChecked, cell.CheckState == kCheckedState);
    return dict;
}

QVariantMap RowDictionary(const ListBoxRow& row, const QList<ListBoxCellType>& columnTypes)
{
    QVariantMap dict;
    if (!row.Tag.isNull())
        dict.insert(kTag, row.Tag);
    if (!row.Picture.isNull())
        dict.insert(kPicture, QVariant::fromValue(row.Picture));
    QVariantList cells;
    // The wider of the two counts decides, so short rows are padded: three column types and one
    // cell give three cell dictionaries, two of them from a default cell. Cells beyond the known
    // columns are treated as being in a Default column.
    const qsizetype columns = std::max(columnTypes.size(), row.Cells.size());
    cells.reserve(columns);
    for (qsizetype c = 0; c < columns; ++c)
        cells.append(CellDictionary(c < row.Cells.size() ? row.Cells.at(c) : ListBoxCell{},
                                    c < columnTypes.size() ? columnTypes.at(c) : ListBoxCellType::Default));
    dict.insert(kCells, cells);
    return dict;
}

// A new row set from a recorded row dictionary: what the dictionary leaves out stays at a new
// row's default.
ListBoxRow RowFromDictionary(const QVariantMap& dict)
{
    ListBoxRow row;
    row.Tag = dict.value(kTag);
    row.Picture = dict.value(kPicture).value<QIcon>();
    const QVariantList cells = dict.value(kCells).toList();
    row.Cells.reserve(cells.size());
    for (const QVariant& value : cells) {
        const QVariantMap cellDict = value.toMap();
        ListBoxCell cell;
        cell.Tag = cellDict.value(kTag);
        cell.Text = cellDict.value(kText).toString();
        // The presence of State is what restores the check-box type; a cell with Checked alone
        // keeps the default type and gets only its check state.
        if (cellDict.contains(kState)) {
            cell.Type = ListBoxCellType::CheckBox;
            cell.CheckState = cellDict.value(kState).toInt();
        } else if (cellDict.contains(kChecked)) {
            // The check mark alone cannot say "mixed": the three-valued state wins where both exist.
            cell.CheckState = cellDict.value(kChecked).toBool() ? kCheckedState : 0;
        }
        row.Cells.append(cell);
    }
    return row;
}

bool IsArray(const QVariant& value)
{
    // Both list types are accepted because toList also converts a QStringList, so one comparison
    // serves them.
    const int id = value.metaType().id();
    return id == QMetaType::QVariantList || id == QMetaType::QStringList;
}

} // namespace

UndoDict GetListBoxState(const QList<ListBoxRow>& rows, const QList<ListBoxCellType>& columnTypes, int listIndex)
{
    QVariantList rowList;
    rowList.reserve(rows.size());
    for (const ListBoxRow& row : rows)
        rowList.append(RowDictionary(row, columnTypes));
    UndoDict state;
    state.insert(kRows, rowList);
    state.insert(kListIndex, listIndex);
    return state;
}

std::optional<UndoDict> GetListboxStateChange(const UndoDict& recorded, const UndoDict& current)
{
    // Without rows on both sides there is nothing to compare, which is reported as no change.
    if (!recorded.contains(kRows) || !current.contains(kRows))
        return std::nullopt;
    const QVariantList was = recorded.value(kRows).toList();
    const QVariantList now = current.value(kRows).toList();

    // p ends as the number of equal leading rows and so as the index of the first row that
    // differs.
    qsizetype p = 0;
    while (p < was.size() && p < now.size() && CompareVariants(was.at(p), now.at(p)))
        ++p;
    if (p == was.size() && p == now.size())
        return std::nullopt;

    UndoDict change;
    // The recorded selection travels with the row change, so that applying it brings back both.
    change.insert(kListIndex, recorded.value(kListIndex, -1).toInt());
    change.insert(kChangeStart, int(p));
    // The recorded rows are a prefix of the current ones, so going back only removes rows. From A,
    // B to A, B, C the change is start 2, length 1, without ChangedRows.
    if (p == was.size()) {
        change.insert(kChangeLength, int(now.size() - p));
        return change;
    }
    // Rows were lost at the end: nothing is to be removed, and the recorded tail is inserted at p.
    if (p == now.size()) {
        change.insert(kChangeLength, 0);
        change.insert(kChangedRows, was.mid(p));
        return change;
    }
    // The trailing run is sought only after the leading one, so the two never overlap.
    const qsizetype limit = std::min(was.size(), now.size()) - p;
    // s counts equal trailing rows. From A, B, C, D to A, X, D: p is 1, the limit is 2 and s
    // becomes 1, so the length is 3 - 1 - 1 = 1 (X) and the changed rows are B and C.
    qsizetype s = 0;
    while (s < limit && CompareVariants(was.at(was.size() - 1 - s), now.at(now.size() - 1 - s)))
        ++s;
    change.insert(kChangeLength, int(now.size() - p - s));
    // When rows were only inserted in the middle, no recorded row is left for the run; the key is
    // then omitted, which reads as an empty list on applying.
    if (was.size() - s > p)
        change.insert(kChangedRows, was.mid(p, was.size() - s - p));
    return change;
}

void ApplyListboxChange(QList<ListBoxRow>& rows, int& listIndex, const UndoDict& change)
{
    // A change without a start leaves the rows alone and sets only the selection.
    if (change.contains(kChangeStart)) {
        // Rows may have gone since the change was recorded: the run is clamped to what is there.
        const qsizetype start = std::clamp<qsizetype>(change.value(kChangeStart).toInt(), 0, rows.size());
        // The start must be clamped first, as it keeps this upper bound from going negative. With
        // 5 rows, start 4 and length 3 only one row is removed.
        const qsizetype length = std::clamp<qsizetype>(change.value(kChangeLength).toInt(), 0, rows.size() - start);
        rows.remove(start, length);
        const QVariantList changed = change.value(kChangedRows).toList();
        // Adding k to the start keeps the recorded order.
        for (qsizetype k = 0; k < changed.size(); ++k)
            rows.insert(start + k, RowFromDictionary(changed.at(k).toMap()));
    }
    listIndex = change.value(kListIndex, -1).toInt();
    // Checked only now, against the row count after the change; an index that no longer fits
    // becomes -1.
    if (listIndex < -1 || listIndex >= rows.size())
        listIndex = -1;
}

bool CompareVariants(const QVariant& a, const QVariant& b)
{
    // The types must match exactly, so an int 1 and a string "1" differ. The cases below go from
    // special to general: containers and pictures have to be handled before the conversion to text
    // is tried.
    if (a.metaType() != b.metaType())
        return false;
    if (!a.isValid())
        return true;
    if (IsArray(a))
        return CompareVariantArrays(a.toList(), b.toList());
    const int id = a.metaType().id();
    if (id == QMetaType::QVariantMap)
        return CompareDictionaries(a.toMap(), b.toMap());
    // Pictures are the same only when they are the same picture.
    if (id == QMetaType::QIcon)
        return a.value<QIcon>().cacheKey() == b.value<QIcon>().cacheKey();
    if (id == QMetaType::QPixmap)
        return a.value<QPixmap>().cacheKey() == b.value<QPixmap>().cacheKey();
    if (id == QMetaType::QImage)
        return a.value<QImage>().cacheKey() == b.value<QImage>().cacheKey();
    // Any other object counts as unchanged: only its identity could tell, and a rebuilt list holds
    // new objects for the same content.
    if (a.metaType().flags().testFlag(QMetaType::PointerToQObject))
        return true;
    // Numbers and other convertible values are compared by their text too. "Abc" and "abc" count
    // as equal, so a row that differs only in case yields no change.
    if (a.canConvert<QString>() && b.canConvert<QString>())
        return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
    // A custom type without a text form counts as unchanged, like the objects above.
    if (id >= QMetaType::User)
        return true;
    return a == b;
}

bool CompareDictionaries(const QVariantMap& a, const QVariantMap& b)
{
    if (a.size() != b.size())
        return false;
    // The maps iterate in key order, so walking them in step pairs their entries; the equal sizes
    // checked above keep j within range.
    for (auto i = a.cbegin(), j = b.cbegin(); i != a.cend(); ++i, ++j) {
        if (i.key().compare(j.key(), Qt::CaseInsensitive) != 0 || !CompareVariants(i.value(), j.value()))
            return false;
    }
    return true;
}

bool CompareVariantArrays(const QVariantList& a, const QVariantList& b)
{
    // Position matters: the same values in another order are a difference.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!CompareVariants(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

} // namespace PalimpsestInternals
