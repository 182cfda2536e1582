#include "icons/widgets/FileSelect.h"

#include "platform/FileChooser.h"
#include "support/Base64Lines.h"
#include "support/Failure.h"
#include "support/SSFolderitem.h"

#include <QActionGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace {

constexpr QSize kDesignSize(604, 373);
constexpr int kRowHeight = 28;
constexpr int kIconSize = 18;
const QString kPrompt = QStringLiteral("Select Items to be added to your App's Resources Folder");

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
    b->setAutoDefault(false);
    return b;
}

int defaultMenu(const QStringList& items, int checked, const QPoint& at)
{
    QMenu menu;
    QList<QAction*> actions;
    for (int i = 0; i < items.size(); ++i) {
        QAction* action = menu.addAction(items.at(i));
        action->setCheckable(true);
        action->setChecked(i == checked);
        actions.append(action);
    }
    QAction* chosen = menu.exec(at);
    return chosen ? int(actions.indexOf(chosen)) : -1;
}

} // namespace

// A row and the entry it carries.
class FileSelect::ResourceRow final : public QTreeWidgetItem
{
public:
    explicit ResourceRow(PlistValue entry) : Entry(std::move(entry)) {}
    PlistValue Entry;
};

// The Name and Path columns show the item that the entry's "FilePath" names now; nothing when
// that path no longer leads to an item.
class FileSelect::EntryDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() != ColumnName && index.column() != ColumnPath)
            return;
        const auto* view = qobject_cast<const QTreeWidget*>(option->widget);
        const QTreeWidgetItem* row = view ? view->topLevelItem(index.row()) : nullptr;
        const QString path = RowEntry(row).value(QStringLiteral("FilePath")).toString();
        const QFileInfo item(path);
        const bool named = !path.isEmpty() && (item.exists() || item.isSymLink());
        if (index.column() == ColumnName) {
            option->text = named ? QStringLiteral("  ") + item.fileName() : QString();
        } else {
            option->text = named ? item.absoluteFilePath() : QString();
            // 11 points against the design's 13-point system font.
            option->font.setPointSizeF(option->font.pointSizeF() * 11 / 13);
        }
    }
};

class FileSelect::ItemListView final : public QTreeWidget
{
public:
    ItemListView(FileSelect* owner) : QTreeWidget(owner), mOwner(owner) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid() && event->button() == Qt::LeftButton && mOwner->DoCellClick(index.row(), index.column())) {
            event->accept();
            return;
        }
        QTreeWidget::mousePressEvent(event);
    }
    void dragEnterEvent(QDragEnterEvent* event) override { acceptFiles(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { acceptFiles(event); }
    void dropEvent(QDropEvent* event) override
    {
        QStringList paths;
        for (const QUrl& url : event->mimeData()->urls())
            if (url.isLocalFile())
                paths.append(url.toLocalFile());
        event->acceptProposedAction();
        mOwner->ItemList_DropObject(paths);
    }

private:
    static void acceptFiles(QDropEvent* event)
    {
        if (event->mimeData() && event->mimeData()->hasUrls())
            event->acceptProposedAction();
        else
            event->ignore();
    }

    FileSelect* mOwner;
};

FileSelect::FileSelect(QWidget* parent) : QWidget(parent), DestinationMenu(defaultMenu), mLocks(kDesignSize)
{
    setObjectName(QStringLiteral("FileSelect"));
    resize(kDesignSize);

    mItemList = new ItemListView(this);
    mItemList->setObjectName(QStringLiteral("ItemList"));
    mItemList->setGeometry(0, 55, 604, 266);
    mItemList->setColumnCount(4);
    mItemList->setHeaderLabels(
        {QStringLiteral(" "), QStringLiteral("Name"), QStringLiteral("Path"), QStringLiteral("Destination")});
    mItemList->setRootIsDecorated(false);
    mItemList->setUniformRowHeights(true);
    mItemList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mItemList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mItemList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mItemList->setIconSize(QSize(kIconSize, kIconSize));
    // A long path keeps its start and its name in view.
    mItemList->setTextElideMode(Qt::ElideMiddle);
    mItemList->setDragDropMode(QAbstractItemView::DropOnly);
    mItemList->setAcceptDrops(true);
    mItemList->setItemDelegate(new EntryDelegate(mItemList));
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
    mButtonRemove->setEnabled(false);

    mLocks.Lock(mItemList, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    mLocks.Lock(mLabel1, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    for (QPushButton* b : {mButtonAdd, mButtonAdd1, mButtonRemove})
        mLocks.Lock(b, Qt::LeftEdge | Qt::BottomEdge);

    connect(mButtonAdd, &QPushButton::clicked, this, &FileSelect::ButtonAdd_Action);
    connect(mButtonAdd1, &QPushButton::clicked, this, &FileSelect::ButtonAdd1_Action);
    connect(mButtonRemove, &QPushButton::clicked, this, &FileSelect::buttonRemove_Action);
    connect(mItemList, &QTreeWidget::itemSelectionChanged, this, &FileSelect::ItemList_Change);
    FitColumns();
}

FileSelect::~FileSelect() = default;

QStringList FileSelect::Destinations()
{
    return {QStringLiteral("Resources"), QStringLiteral("Frameworks"), QStringLiteral("Helpers"),
            QStringLiteral("PlugIns")};
}

PlistValue FileSelect::RowEntry(const QTreeWidgetItem* row)
{
    const auto* resource = dynamic_cast<const ResourceRow*>(row);
    return resource ? resource->Entry : PlistValue();
}

void FileSelect::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    mLocks.Apply(size());
    FitColumns();
}

void FileSelect::FitColumns()
{
    // "15,*,2*,100": the icon and destination columns fixed, Name and Path share the rest 1:2.
    const int width = mItemList->viewport()->width();
    const int rest = std::max(0, width - 15 - 100);
    mItemList->setColumnWidth(ColumnIcon, 15);
    mItemList->setColumnWidth(ColumnName, rest / 3);
    mItemList->setColumnWidth(ColumnPath, rest - rest / 3);
    mItemList->setColumnWidth(ColumnDestination, 100);
}

void FileSelect::AppendRow(const PlistValue& entry, const QString& destinationText, const QString& resolvedPath)
{
    auto* row = new ResourceRow(entry);
    row->setText(ColumnName, QStringLiteral(" "));
    row->setText(ColumnPath, QStringLiteral(" "));
    row->setText(ColumnDestination, destinationText);
    row->setIcon(ColumnIcon, iconFor(resolvedPath));
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren);
    mItemList->addTopLevelItem(row);
}

void FileSelect::AddItem(const QString& path, bool withDestination)
{
    // The bookmark is made now, while the item is at hand; a refused one is told to the user by
    // the file reference and leaves the entry without one.
    SSFolderitem item(QFileInfo(path).absoluteFilePath(), true);
    PlistValue entry = PlistValue::dictionary();
    entry.insert(QStringLiteral("FilePath"), PlistValue::string(item.NativePath()));
    entry.insert(QStringLiteral("Bookmark"), PlistValue::string(EncodeBase64Lines(item.Bookmark())));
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
        if (mItemList->selectedItems().isEmpty())
            return;
        for (int i = mItemList->topLevelItemCount() - 1; i >= 0; --i)
            if (mItemList->topLevelItem(i)->isSelected())
                delete mItemList->takeTopLevelItem(i);
        UpdateResourceList();
    });
}

void FileSelect::ItemList_Change()
{
    mButtonRemove->setEnabled(!mItemList->selectedItems().isEmpty());
    UpdateResourceList();
}

bool FileSelect::DoCellClick(int row, int column)
{
    return CatchAll(QStringLiteral("FileSelect.DoCellClick"), [&] {
        auto* resource = dynamic_cast<ResourceRow*>(mItemList->topLevelItem(row));
        if (!resource)
            return false;
        if (column != ColumnDestination) {
            UpdateResourceList();
            mItemList->viewport()->update(mItemList->visualItemRect(resource));
            return false;
        }
        const QStringList destinations = Destinations();
        const QString current = resource->Entry.value(QStringLiteral("DestinationFolder")).toString();
        int checked = -1;
        for (int i = 0; i < destinations.size(); ++i)
            if (destinations.at(i).compare(current, Qt::CaseInsensitive) == 0)
                checked = i;
        const int chosen = DestinationMenu ? DestinationMenu(destinations, checked, CellPosition(row, column)) : -1;
        // The row may have gone while the pop-up was open.
        resource = dynamic_cast<ResourceRow*>(mItemList->topLevelItem(row));
        if (chosen < 0 || chosen >= destinations.size() || !resource)
            return true;
        PlistValue changed = resource->Entry;
        changed.insert(QStringLiteral("DestinationFolder"), PlistValue::string(destinations.at(chosen)));
        resource->Entry = changed;
        resource->setText(ColumnDestination, destinations.at(chosen));
        UpdateResourceList();
        return true;
    });
}

QPoint FileSelect::CellPosition(int row, int column) const
{
    const QTreeWidgetItem* item = mItemList->topLevelItem(row);
    if (!item)
        return mItemList->viewport()->mapToGlobal(QPoint());
    const QRect cell = mItemList->visualRect(mItemList->model()->index(row, column));
    return mItemList->viewport()->mapToGlobal(cell.bottomLeft());
}

void FileSelect::editList(const PlistValue& entries)
{
    CatchAll(QStringLiteral("FileSelect.editList"), [&] {
        mItemList->clear();
        for (const PlistValue& element : entries.toArray()) {
            if (!element.isDictionary())
                continue;
            const SSFolderitem resolved(DecodeBase64Lines(element.value(QStringLiteral("Bookmark")).toString()), true);
            AppendRow(element, element.value(QStringLiteral("DestinationFolder")).toString(), resolved.NativePath());
        }
        UpdateResourceList();
    });
}

void FileSelect::UpdateResourceList()
{
    PlistValue::Array entries;
    entries.reserve(mItemList->topLevelItemCount());
    for (int i = 0; i < mItemList->topLevelItemCount(); ++i)
        entries.append(RowEntry(mItemList->topLevelItem(i)));
    mResourceList = PlistValue::array(entries);
}
