/*
 * Keeps a list of files and folders to copy, one row each, fed by the two buttons, by drops and by
 * editList. A row's tag holds its entry, a dictionary of path, bookmark and destination, and is
 * the real data; the cells and the icon only show it. A change goes to the tag, and
 * UpdateResourceList then rebuilds mResourceList from the tags, so code that changes rows must end
 * with that call.
 */
#include "icons/widgets/FileSelect.h"

#include "platform/FileChooser.h"
#include "support/Base64Lines.h"
#include "support/Failure.h"
#include "support/SSFolderitem.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionViewItem>

namespace {

constexpr QSize kDesignSize(604, 373);
constexpr int kRowHeight = 28;
constexpr int kIconSize = 18;
const QString kPrompt = QStringLiteral("Select Items to be added to your App's Resources Folder");

// An empty path, or one that leads nowhere, gets the plain file icon. The provider is made at the
// first call and shared by the later ones.
QIcon iconFor(const QString& path)
{
    static QFileIconProvider provider;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return provider.icon(QAbstractFileIconProvider::File);
    return provider.icon(info);
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    // In a dialog, Return could otherwise press an auto-default button.
    b->setAutoDefault(false);
    return b;
}

} // namespace

FileSelect::FileSelect(QWidget* parent) : QWidget(parent), mLocks(kDesignSize)
{
    setObjectName(QStringLiteral("FileSelect"));
    resize(kDesignSize);

    mItemList = new ProjectListBox(4, this);
    mItemList->setObjectName(QStringLiteral("ItemList"));
    mItemList->setGeometry(0, 55, 604, 266);
    mItemList->setHeaderLabels(
        {QStringLiteral(" "), QStringLiteral("Name"), QStringLiteral("Path"), QStringLiteral("Destination")});
    mItemList->SetMultipleSelection(true);
    mItemList->SetRowHeight(kRowHeight);
    mItemList->SetAcceptFileDrops(true);
    mItemList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mItemList->setIconSize(QSize(kIconSize, kIconSize));
    // A long path keeps its start and its name in view.
    mItemList->setTextElideMode(Qt::ElideMiddle);
    // Captures the list and not this object, so unlike the two handlers after it, it need not be
    // cleared in the destructor.
    mItemList->OnRowInserted = [list = mItemList](QTreeWidgetItem* item, int) {
        // 11 points against the design's 13-point system font.
        QFont small = list->font();
        small.setPointSizeF(small.pointSizeF() * 11 / 13);
        item->setFont(ColumnPath, small);
    };
    mItemList->OnCellStyle = [this](QStyleOptionViewItem* option, int row, int column) {
        StyleCell(option, row, column);
    };
    mItemList->OnCellClick = [this](int row, int column, const QPoint&) {
        return row >= 0 && column >= 0 && DoCellClick(row, column);
    };
    // Returns the index picked; DoCellClick takes one outside the items as no choice. A checked
    // index of -1 marks no item.
    DestinationMenu = [list = mItemList](const QStringList& items, int checked, const QPoint& at) {
        QList<ListBoxMenuItem> menu;
        for (int i = 0; i < items.size(); ++i)
            menu.append({items.at(i), i == checked});
        return list->PopUpMenu(menu, at);
    };
    // FitColumns alone sets the widths: the user cannot drag or move a column, and the last one
    // does not stretch past its 100 pixels.
    mItemList->header()->setSectionsMovable(false);
    mItemList->header()->setSectionResizeMode(QHeaderView::Fixed);
    mItemList->header()->setStretchLastSection(false);

    mLabel1 =
        new QLabel(QStringLiteral("Select Files and Folders to be copied to the  application bundle.\nIf a folder "
                                  "exists, the contents of the source folder will be added to the existing "
                                  "folder."),
                   this);
    mLabel1->setObjectName(QStringLiteral("Label1"));
    mLabel1->setGeometry(20, 14, 564, 37);
    mLabel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mLabel1->setWordWrap(true);

    mButtonAdd = button(this, QStringLiteral("ButtonAdd"), QStringLiteral("Add Items"), QRect(42, 331, 97, 22));
    mButtonAdd1 = button(this, QStringLiteral("ButtonAdd1"), QStringLiteral("Add Folder"), QRect(151, 331, 97, 22));
    mButtonRemove =
        button(this, QStringLiteral("buttonRemove"), QStringLiteral("Remove Selected"), QRect(259, 331, 131, 22));
    // Stays off until ItemList_Change finds a selected row.
    mButtonRemove->setEnabled(false);

    mLocks.Lock(mItemList, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    mLocks.Lock(mLabel1, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    for (QPushButton* b : {mButtonAdd, mButtonAdd1, mButtonRemove})
        mLocks.Lock(b, Qt::LeftEdge | Qt::BottomEdge);

    connect(mButtonAdd, &QPushButton::clicked, this, &FileSelect::ButtonAdd_Action);
    connect(mButtonAdd1, &QPushButton::clicked, this, &FileSelect::ButtonAdd1_Action);
    connect(mButtonRemove, &QPushButton::clicked, this, &FileSelect::buttonRemove_Action);
    connect(mItemList, &ProjectListBox::SelectionChanged, this, &FileSelect::ItemList_Change);
    connect(mItemList, &ProjectListBox::FilesDropped, this, &FileSelect::ItemList_DropObject);
    // Rows put back by an undo are the entries from then on, as the rows a user adds.
    connect(mItemList, &ProjectListBox::RowsChanged, this, &FileSelect::UpdateResourceList);
    FitColumns();
}

FileSelect::~FileSelect()
{
    // The list outlives this object's own part while QWidget deletes the children.
    mItemList->OnCellStyle = nullptr;
    mItemList->OnCellClick = nullptr;
}

// The order is that of the menu, whose index DoCellClick turns back into a name; the names
// themselves are stored in the entries.
QStringList FileSelect::Destinations()
{
    return {QStringLiteral("Resources"), QStringLiteral("Frameworks"), QStringLiteral("Helpers"),
            QStringLiteral("PlugIns")};
}

// Gives a default PlistValue for a null row or one that is in no ProjectListBox.
PlistValue FileSelect::RowEntry(const QTreeWidgetItem* row)
{
    const auto* list = qobject_cast<const ProjectListBox*>(row ? row->treeWidget() : nullptr);
    if (!list)
        return PlistValue();
    return list->RowTag(list->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(row))).value<PlistValue>();
}

// Changes only the text in the option: the cells keep the blanks AppendRow gave them, and an item
// renamed or deleted since shows at the next call.
void FileSelect::StyleCell(QStyleOptionViewItem* option, int row, int column) const
{
    // The Name and Path columns show the item that the entry's "FilePath" names now; nothing
    // when that path no longer leads to an item.
    if (column != ColumnName && column != ColumnPath)
        return;
    const QString path = mItemList->RowTag(row).value<PlistValue>().value(QStringLiteral("FilePath")).toString();
    const QFileInfo item(path);
    // A link whose target is gone does not exist for QFileInfo, but it is an item that can still
    // be named.
    const bool named = !path.isEmpty() && (item.exists() || item.isSymLink());
    if (column == ColumnName)
        option->text = named ? QStringLiteral("  ") + item.fileName() : QString();
    else
        option->text = named ? item.absoluteFilePath() : QString();
}

void FileSelect::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The locks come first: FitColumns reads the list's width, which they change.
    mLocks.Apply(size());
    FitColumns();
}

void FileSelect::FitColumns()
{
    // "15,*,2*,100": the icon and destination columns fixed, Name and Path share the rest 1:2.
    const int width = mItemList->viewport()->width();
    // Path takes what the third leaves over, so no pixel is lost: a width of 605 leaves 490, which
    // is 163 for Name and 327 for Path. A width below 115 gives both 0.
    const int rest = std::max(0, width - 15 - 100);
    mItemList->setColumnWidth(ColumnIcon, 15);
    mItemList->setColumnWidth(ColumnName, rest / 3);
    mItemList->setColumnWidth(ColumnPath, rest - rest / 3);
    mItemList->setColumnWidth(ColumnDestination, 100);
}

// Does not rebuild mResourceList: callers add their rows and then call UpdateResourceList once.
// The resolved path serves only for the icon.
void FileSelect::AppendRow(const PlistValue& entry, const QString& destinationText, const QString& resolvedPath)
{
    const int row = mItemList->AddRow();
    mItemList->SetRowTag(row, QVariant::fromValue(entry));
    mItemList->SetCell(row, ColumnName, QStringLiteral(" "));
    mItemList->SetCell(row, ColumnPath, QStringLiteral(" "));
    mItemList->SetCell(row, ColumnDestination, destinationText);
    mItemList->SetRowPicture(row, iconFor(resolvedPath));
}

void FileSelect::AddItem(const QString& path, bool withDestination)
{
    // The bookmark is made now, while the item is at hand; a refused one is told to the user by
    // the file reference and leaves the entry without one.
    SSFolderitem item(QFileInfo(path).absoluteFilePath(), true);
    PlistValue entry = PlistValue::dictionary();
    entry.insert(QStringLiteral("FilePath"), PlistValue::string(item.NativePath()));
    // The bookmark is raw bytes, kept as Base64 text; editList decodes it again.
    entry.insert(QStringLiteral("Bookmark"), PlistValue::string(EncodeBase64Lines(item.Bookmark())));
    // A folder added by its own button has no such key until a destination is chosen in its row;
    // its cell shows a blank till then.
    if (withDestination)
        entry.insert(QStringLiteral("DestinationFolder"), PlistValue::string(QStringLiteral("Resources")));
    AppendRow(entry, withDestination ? QStringLiteral("Resources") : QStringLiteral(" "), item.NativePath());
}

void FileSelect::AddItems(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    for (const QString& path : paths)
        AddItem(path, true);
    UpdateResourceList();
}

void FileSelect::AddFolder(const QString& path)
{
    if (path.isEmpty())
        return;
    AddItem(path, false);
    UpdateResourceList();
}

void FileSelect::ItemList_DropObject(const QStringList& paths)
{
    // Dropped folders come through AddItems, so they get the destination Resources, unlike those
    // of the Add Folder button.
    CatchAll(QStringLiteral("FileSelect.ItemList.DropObject"), [&] { AddItems(paths); });
}

void FileSelect::ButtonAdd_Action()
{
    CatchAll(QStringLiteral("FileSelect.ButtonAdd.Action"),
             [&] { AddItems(FileChooser::Current().ChooseItemsToOpen(kPrompt)); });
}

void FileSelect::ButtonAdd1_Action()
{
    CatchAll(QStringLiteral("FileSelect.ButtonAdd1.Action"),
             [&] { AddFolder(FileChooser::Current().ChooseFolder(kPrompt)); });
}

void FileSelect::buttonRemove_Action()
{
    CatchAll(QStringLiteral("FileSelect.buttonRemove.Action"), [&] {
        const QList<int> selected = mItemList->SelectedRows();
        if (selected.isEmpty())
            return;
        // From the last row up, so that a removal does not shift the rows still to go: with 1 and
        // 3 selected, removing 1 first would make 3 into 2. This relies on SelectedRows giving
        // them in ascending order.
        for (auto row = selected.crbegin(); row != selected.crend(); ++row)
            mItemList->RemoveRow(*row);
        UpdateResourceList();
    });
}

void FileSelect::ItemList_Change()
{
    mButtonRemove->setEnabled(mItemList->SelectedIndex() >= 0);
    UpdateResourceList();
}

// For a row of the list, returns true for a click in the Destination column, whether or not
// something was chosen, and false for the other columns.
bool FileSelect::DoCellClick(int row, int column)
{
    return CatchAll(QStringLiteral("FileSelect.DoCellClick"), [&] {
        if (row < 0 || row >= mItemList->RowCount())
            return false;
        if (column != ColumnDestination) {
            UpdateResourceList();
            mItemList->viewport()->update(mItemList->visualItemRect(mItemList->topLevelItem(row)));
            return false;
        }
        const QStringList destinations = Destinations();
        const QString current =
            mItemList->RowTag(row).value<PlistValue>().value(QStringLiteral("DestinationFolder")).toString();
        // Stays -1 when the entry has no destination or an unknown one, so no item is checked.
        // Case is ignored: "resources" checks Resources.
        int checked = -1;
        for (int i = 0; i < destinations.size(); ++i)
            if (destinations.at(i).compare(current, Qt::CaseInsensitive) == 0)
                checked = i;
        const int chosen = DestinationMenu ? DestinationMenu(destinations, checked, CellPosition(row, column)) : -1;
        // The row may have gone while the pop-up was open.
        if (chosen < 0 || chosen >= destinations.size() || row >= mItemList->RowCount())
            return true;
        // The tag is read again, as the entry may have changed while the menu was open. value()
        // gives a copy, so the change counts only once SetRowTag has put it back.
        PlistValue changed = mItemList->RowTag(row).value<PlistValue>();
        changed.insert(QStringLiteral("DestinationFolder"), PlistValue::string(destinations.at(chosen)));
        mItemList->SetRowTag(row, QVariant::fromValue(changed));
        mItemList->SetCell(row, ColumnDestination, destinations.at(chosen));
        UpdateResourceList();
        return true;
    });
}

QPoint FileSelect::CellPosition(int row, int column) const
{
    return mItemList->CellMenuPosition(row, column);
}

void FileSelect::editList(const PlistValue& entries)
{
    CatchAll(QStringLiteral("FileSelect.editList"), [&] {
        mItemList->DeleteAllRows();
        for (const PlistValue& element : entries.toArray()) {
            // Elements that are no dictionary get no row, and so are missing from mResourceList
            // after the rebuild.
            if (!element.isDictionary())
                continue;
            // The bookmark is resolved for the icon alone. The entry keeps its stored path, which
            // StyleCell shows, so the icon and the text can come from different paths.
            const SSFolderitem resolved(DecodeBase64Lines(element.value(QStringLiteral("Bookmark")).toString()), true);
            AppendRow(element, element.value(QStringLiteral("DestinationFolder")).toString(), resolved.NativePath());
        }
        UpdateResourceList();
    });
}

// Builds the whole array anew from the tags, in row order, so a repeated call gives the same
// result and a list without rows gives an empty array.
void FileSelect::UpdateResourceList()
{
    PlistValue::Array entries;
    entries.reserve(mItemList->RowCount());
    for (int row = 0; row < mItemList->RowCount(); ++row)
        entries.append(mItemList->RowTag(row).value<PlistValue>());
    mResourceList = PlistValue::array(entries);
}
