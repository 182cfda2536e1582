/*
 * Keeps an editable table of Info.plist entries and, in step with it, the entry structure built
 * from its rows. The table is the master copy: editList fills it through AppendRow, and typing,
 * menus, drags and buttons change it, after which UpdateList builds mList anew from the rows.
 * Clicks are split by column: the info column leads to the key's help, while type and value cells
 * may open a menu. The look of a row (tooltips, grey text, cell types) is derived from its cell
 * text, so it has to be set again when the key or the type changes.
 */
#include "editors/widgets/plistEdit.h"

#include "controls/widgets/ProjectListBox.h"
#include "editors/IconFiles.h"
#include "editors/InfoPlistCatalogue.h"
#include "editors/widgets/EditorParts.h"
#include "support/Failure.h"
#include "undo/Palimpsest.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolTip>

#include <utility>

namespace {

// Serves as first size, minimum size and starting size of mLocks. The geometry numbers in the
// constructor are laid out against it: the list ends at 48 + 300 = 348, and the buttons start at
// 352.
constexpr QSize kDesignSize(700, 400);

// Ignores case, so a key typed as "cfbundleiconfile" still gets the icon menu. The second argument
// is read as Latin-1, which suits plain key names.
bool sameKey(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

} // namespace

// The "Add Common Values" pop-up: the keys already listed are disabled as it opens.
class plistEdit::CommonKeysBox final : public QComboBox
{
public:
    CommonKeysBox(plistEdit* owner, QWidget* parent) : QComboBox(parent), mOwner(owner) {}

    // The enabled states must be set before the base class opens the list, or it would show those
    // of the previous opening.
    void showPopup() override
    {
        CatchAll(QStringLiteral("plistEdit.PopupMenu1.MouseDown"), [this] { mOwner->UpdateCommonKeys(); });
        QComboBox::showPopup();
    }

private:
    plistEdit* mOwner;
};

plistEdit::plistEdit(QWidget* parent) : QWidget(parent), mLocks(kDesignSize)
{
    setObjectName(QStringLiteral("plistEdit"));
    resize(kDesignSize);
    setMinimumSize(kDesignSize);

    mLabel1 = new QLabel(QStringLiteral("Add/Modify items included in your app's Info.plist file."), this);
    mLabel1->setObjectName(QStringLiteral("Label1"));
    mLabel1->setGeometry(20, 14, 660, 22);
    mLabel1->setWordWrap(true);

    mItemList = new ProjectListBox(4, this);
    mItemList->setObjectName(QStringLiteral("ItemList"));
    mItemList->setGeometry(0, 48, 700, 300);
    mItemList->setHeaderLabels(
        {QStringLiteral("Key"), QStringLiteral("Type"), QStringLiteral("Value"), QStringLiteral(" ")});
    // Key and value take typed text; the type is chosen from the menu in DoCellClick instead.
    // ShowRowKind overrides these column settings for single cells.
    mItemList->SetColumnType(ColumnKey, ListBoxCellType::Editable);
    mItemList->SetColumnType(ColumnValue, ListBoxCellType::Editable);
    mItemList->SetDragReorder(true);
    mItemList->SetRowHeight(20);
    QHeaderView* header = mItemList->header();
    header->setStretchLastSection(false);
    // The key column takes whatever width the other three leave: of 700 pixels about 700 - 100 -
    // 250 - 18 = 332, less any frame or scroll bar.
    header->setSectionResizeMode(ColumnKey, QHeaderView::Stretch);
    header->setSectionResizeMode(ColumnType, QHeaderView::Interactive);
    header->setSectionResizeMode(ColumnValue, QHeaderView::Interactive);
    header->setSectionResizeMode(ColumnInfo, QHeaderView::Fixed);
    header->resizeSection(ColumnType, 100);
    header->resizeSection(ColumnValue, 250);
    header->resizeSection(ColumnInfo, 18);

    mButtonAdd1 = EditorParts::SmallButton(this, QStringLiteral("ButtonAdd1"), QStringLiteral("+"));
    mButtonAdd1->move(20, 352);
    mButtonRemove = EditorParts::SmallButton(this, QStringLiteral("buttonRemove"), QStringLiteral("-"));
    mButtonRemove->move(40, 352);

    mPopupMenu1 = new CommonKeysBox(this, this);
    // A command, not a setting: it adds a row and goes back to its title.
    Palimpsest::IgnoreUndos(mPopupMenu1, true);
    mPopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    mPopupMenu1->setGeometry(63, 350, 193, 24);
    // Each key carries its type as item data, which PopupMenu1_Change reads back when the key is
    // chosen.
    for (const InfoPlistCatalogue::CommonKey& key : InfoPlistCatalogue::CommonKeys()) {
        if (key.IsSeparator())
            mPopupMenu1->insertSeparator(mPopupMenu1->count());
        else
            mPopupMenu1->addItem(key.Text, key.Type);
    }
    mPopupMenu1->setCurrentIndex(0);

    mLocks.Lock(mLabel1, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    mLocks.Lock(mItemList, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    for (QWidget* w :
         {static_cast<QWidget*>(mButtonAdd1), static_cast<QWidget*>(mButtonRemove), static_cast<QWidget*>(mPopupMenu1)})
        mLocks.Lock(w, Qt::LeftEdge | Qt::BottomEdge);
    setTabOrder(mItemList, mButtonRemove);
    setTabOrder(mButtonRemove, mButtonAdd1);
    setTabOrder(mButtonAdd1, mPopupMenu1);

    // The info column is taken out first, so DoCellClick never sees a valid row with that column.
    mItemList->OnCellClick = [this](int row, int column, const QPoint& globalPos) {
        if (row >= 0 && column == ColumnInfo)
            return ShowHelp(row, globalPos);
        return DoCellClick(row, column);
    };
    mItemList->OnCellPaint = [this](QPainter* painter, const QStyleOptionViewItem& option, int row, int column) {
        if (column != ColumnInfo || row < 0 || row >= mItemList->RowCount())
            return false;
        // The badge is 12 pixels across and starts 3 below the top of the cell, so it fits the row
        // height of 20 and the column width of 18. Circle and letter use the same rectangle, which
        // keeps the "i" centred.
        const QPoint origin = option.rect.topLeft();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0x33, 0x33, 0xAA));
        painter->drawEllipse(QRect(origin + QPoint(0, 3), QSize(12, 12)));
        QFont font = painter->font();
        font.setItalic(true);
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(Qt::white);
        painter->drawText(QRect(origin + QPoint(0, 3), QSize(12, 12)), Qt::AlignCenter, QStringLiteral("i"));
        return true;
    };
    mItemList->OnEditorOpen = [this](QLineEdit* editor, int row, int column) {
        // The version of a release is three groups of digits; typing keeps to that shape, while a
        // stored value of another shape is shown as it is.
        if (column == ColumnValue && sameKey(mItemList->Cell(row, ColumnKey), "CFBundleShortVersionString"))
            editor->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]{1,13}\\.[0-9]{1,14}\\.[0-9]{1,16}")), editor));
        else
            editor->setValidator(nullptr);
    };
    // Tooltips, colours and cell types depend on the texts of the row, so an inserted row has them
    // worked out from its cells.
    mItemList->OnRowInserted = [this](QTreeWidgetItem*, int row) {
        SetKeyHelp(row);
        ShowRowKind(row);
    };
    // The help of the info badge waits for the button to come up: a tip closes at a release.
    mItemList->viewport()->installEventFilter(this);

    connect(mItemList, &ProjectListBox::CellTextChanged, this, &plistEdit::ItemList_CellTextChange);
    connect(mItemList, &ProjectListBox::SelectionChanged, this, &plistEdit::ItemList_Change);
    connect(mItemList, &ProjectListBox::RowsChanged, this, [this] {
        // Whatever changed the rows (a drag, a restore), the entries follow what is shown.
        if (!mFilling)
            UpdateList();
    });
    connect(mItemList, &ProjectListBox::RowHovered, this, [] { QToolTip::hideText(); });
    connect(mButtonAdd1, &QPushButton::clicked, this, &plistEdit::ButtonAdd1_Action);
    connect(mButtonRemove, &QPushButton::clicked, this, &plistEdit::buttonRemove_Action);
    // The activated signal comes only from a choice by the user, so the handler can set the index
    // back to 0 without calling itself again.
    connect(mPopupMenu1, &QComboBox::activated, this, &plistEdit::PopupMenu1_Change);
}

void plistEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    mLocks.Apply(size());
}

// Second half of the help display: ShowHelp stores text and position, and the release of the
// button shows them. The exchange empties mPendingHelp at once, so one click gives one tip. The
// zero timer puts the display after the handling of this release, which would otherwise close the
// tip; with this object as its context, it is dropped if the widget goes away first. The event
// itself is passed on.
bool plistEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mItemList->viewport() && event->type() == QEvent::MouseButtonRelease && !mPendingHelp.isEmpty()) {
        QTimer::singleShot(0, this, [this, help = std::exchange(mPendingHelp, QString()), at = mPendingHelpAt] {
            QToolTip::showText(at, help, mItemList);
        });
    }
    return QWidget::eventFilter(watched, event);
}

QList<PlistEntries::Row> plistEdit::Rows() const
{
    QList<PlistEntries::Row> rows;
    for (int r = 0; r < mItemList->RowCount(); ++r)
        rows.append({mItemList->Cell(r, ColumnKey), mItemList->Cell(r, ColumnType), mItemList->Cell(r, ColumnValue)});
    return rows;
}

// Builds the whole structure anew instead of patching it, so an extra call does no harm and row
// order is picked up without special handling.
void plistEdit::UpdateList()
{
    mList = PlistEntries::Build(Rows());
}

// The cells are filled before SetKeyHelp and ShowRowKind because both read them back. The entries
// are not rebuilt here; callers do that with UpdateList once their rows are in. Returns the index
// of the new row.
int plistEdit::AppendRow(const PlistEntries::Row& row)
{
    const int index = mItemList->AddRow();
    mItemList->SetCell(index, ColumnKey, row.Key);
    mItemList->SetCell(index, ColumnType, row.Type);
    mItemList->SetCell(index, ColumnValue, row.Value);
    SetKeyHelp(index);
    ShowRowKind(index);
    return index;
}

// Replaces all rows. While mFilling is set, the RowsChanged handler leaves mList alone, so it is
// not rebuilt from a half-filled table; one UpdateList at the end covers everything.
void plistEdit::editList(const PlistValue& entries)
{
    CatchAll(QStringLiteral("plistEdit.editList"), [&] {
        mFilling = true;
        mItemList->DeleteAllRows();
        for (const PlistEntries::Row& row : PlistEntries::RowsFrom(entries))
            AppendRow(row);
        mFilling = false;
        UpdateList();
    });
}

void plistEdit::CommitPendingEdits()
{
    // Typed text is in the rows at every keystroke; only an open editor needs closing.
    if (mItemList->ActiveEditor()) {
        // The editor is closed first, so that the rebuild reads the committed text.
        mItemList->CommitEdit();
        UpdateList();
    }
}

void plistEdit::SetKeyHelp(int row)
{
    if (QTreeWidgetItem* item = mItemList->topLevelItem(row)) {
        const QString help = InfoPlistCatalogue::HelpFor(mItemList->Cell(row, ColumnKey));
        if (!help.isEmpty())
            item->setToolTip(ColumnKey, help);
    }
}

// Keeps the remove button usable only while a row is selected; an index of -1 means none.
void plistEdit::ItemList_Change()
{
    CatchAll(QStringLiteral("plistEdit.ItemList.Change"), [this] {
        mButtonRemove->setEnabled(mItemList->SelectedIndex() >= 0);
        UpdateList();
    });
}

void plistEdit::ItemList_CellTextChange(int row, int column)
{
    // The help text is looked up by key, so only a change in the key column calls for a new
    // tooltip.
    if (column == ColumnKey)
        SetKeyHelp(row);
    UpdateList();
}

// Sets the look of a row from its type. Rows whose type is shown only get cells that take no
// typing, a greyed value and a tooltip giving the reason. Every setting is also put back for other
// types, since the type menu can change a row from one kind to the other.
void plistEdit::ShowRowKind(int row)
{
    QTreeWidgetItem* item = mItemList->topLevelItem(row);
    if (!item)
        return;
    const QString type = mItemList->Cell(row, ColumnType);
    const bool shownOnly = PlistEntries::IsShownOnly(type);
    const ListBoxCellType cells = shownOnly ? ListBoxCellType::Normal : ListBoxCellType::Default;
    // Key and value are switched together, and a cell that already has the wanted type is not
    // touched.
    for (int column : {ColumnKey, ColumnValue})
        if (mItemList->CellType(row, column) != cells)
            mItemList->SetCellType(row, column, cells);
    const QString why =
        shownOnly
            ? QStringLiteral("This %1 is shown as the bundle holds it: the bundle update leaves it as it is, and it "
                             "cannot be edited here.")
                  .arg(type.toLower())
            : QString();
    item->setToolTip(ColumnValue, why);
    item->setToolTip(ColumnType, why);
    // An empty brush removes the item's own colour, so the normal text colour returns.
    item->setForeground(ColumnValue, shownOnly ? palette().brush(QPalette::Disabled, QPalette::Text) : QBrush());
}

// Shows nothing itself: it leaves the text and its place for eventFilter. The tip goes 50 left of
// and 15 below the click, so a click at (400, 200) gives (350, 215). The click counts as handled
// even when the key has no help.
bool plistEdit::ShowHelp(int row, const QPoint& globalPos)
{
    const QString help = InfoPlistCatalogue::HelpFor(mItemList->Cell(row, ColumnKey));
    if (!help.isEmpty()) {
        mPendingHelp = help;
        mPendingHelpAt = globalPos + QPoint(-50, 15);
    }
    return true;
}

// Opens the menu that suits the cell and returns whether the click was dealt with. The order of
// the tests matters: the type column comes first, then the two keys with menus of their own, and
// the Yes/No menu last, so those keys keep their menu whatever type the row has.
bool plistEdit::DoCellClick(int row, int column)
{
    return CatchAll(QStringLiteral("plistEdit.DoCellClick"), [&] {
        if (row < 0 || row >= mItemList->RowCount())
            return false;
        const QPoint at = mItemList->CellMenuPosition(row, column);
        if (column == ColumnType) {
            const QStringList types{QStringLiteral("Integer"), QStringLiteral("String"), QStringLiteral("Boolean")};
            // Compared in lower case, so a stored "string" ticks "String". A type outside the
            // three ticks nothing.
            const QString current = mItemList->Cell(row, ColumnType).toLower();
            QList<ListBoxMenuItem> items;
            for (const QString& t : types)
                items.append({t, t.toLower() == current});
            const int chosen = mItemList->PopUpMenu(items, at);
            // A negative result means the menu was dismissed, and the cell stays as it was.
            if (chosen >= 0) {
                mItemList->SetCell(row, ColumnType, types.at(chosen));
                // A new type can change whether the row is editable, so its look is worked out
                // again.
                ShowRowKind(row);
            }
            UpdateList();
            return true;
        }
        if (column != ColumnValue || PlistEntries::IsShownOnly(mItemList->Cell(row, ColumnType)))
            return false;
        const QString key = mItemList->Cell(row, ColumnKey);
        const QString value = mItemList->Cell(row, ColumnValue);
        if (sameKey(key, "LSApplicationCategoryType")) {
            const QList<InfoPlistCatalogue::Category> categories = InfoPlistCatalogue::Categories();
            QList<ListBoxMenuItem> items;
            // The menu shows titles while the cell holds identifiers. Entries without an
            // identifier are never ticked, not even when the value is empty, and choosing one
            // changes nothing.
            for (const InfoPlistCatalogue::Category& c : categories)
                items.append({c.Title, !c.Identifier.isEmpty() && c.Identifier == value});
            const int chosen = mItemList->PopUpMenu(items, at);
            if (chosen >= 0 && !categories.at(chosen).Identifier.isEmpty())
                mItemList->SetCell(row, ColumnValue, categories.at(chosen).Identifier);
            UpdateList();
            return true;
        }
        if (sameKey(key, "CFBundleIconFile")) {
            // Without a package there is no folder to offer, and none is made.
            const QString folder = IconFiles::IconsFolder(EditorParts::ProjectPackage(this));
            if (folder.isEmpty())
                return false;
            if (!QDir(folder).exists()) {
                // A missing folder is created with its parents, but this click opens no menu as
                // there is nothing to list yet. A later click finds the folder and goes on.
                QDir().mkpath(folder);
                return false;
            }
            const QStringList names = IconFiles::NamesIn(folder);
            QList<ListBoxMenuItem> items;
            for (const QString& name : names)
                items.append({name, name == value});
            const int chosen = mItemList->PopUpMenu(items, at);
            // Unlike the other menus, a dismissed one reports the click as not handled.
            if (chosen < 0)
                return false;
            mItemList->SetCell(row, ColumnValue, names.at(chosen));
            UpdateList();
            return true;
        }
        if (mItemList->Cell(row, ColumnType).compare(QLatin1String("Boolean"), Qt::CaseInsensitive) == 0) {
            const QStringList answers{QStringLiteral("Yes"), QStringLiteral("No")};
            QList<ListBoxMenuItem> items;
            // The tick ignores case, so "yes" marks "Yes"; a value that is neither answer marks
            // none.
            for (const QString& a : answers)
                items.append({a, a.compare(value, Qt::CaseInsensitive) == 0});
            const int chosen = mItemList->PopUpMenu(items, at);
            if (chosen >= 0)
                mItemList->SetCell(row, ColumnValue, answers.at(chosen));
            UpdateList();
            return true;
        }
        return false;
    });
}

// Adds a blank row and opens its key for typing. The row has to exist and be filled before it can
// be selected and edited.
void plistEdit::ButtonAdd1_Action()
{
    CatchAll(QStringLiteral("plistEdit.ButtonAdd1.Action"), [this] {
        const int row = AppendRow({});
        mItemList->SetSelectedIndex(row);
        mItemList->EditCell(row, ColumnKey);
        UpdateList();
    });
}

void plistEdit::buttonRemove_Action()
{
    CatchAll(QStringLiteral("plistEdit.buttonRemove.Action"), [this] {
        const int row = mItemList->SelectedIndex();
        if (row < 0)
            return;
        mItemList->RemoveRow(row);
        UpdateList();
    });
}

// Disables the keys that already have a row and enables the others again, so removing a row makes
// its key available the next time the list opens. Case is ignored: a row "cfbundlename" would
// disable an entry "CFBundleName".
void plistEdit::UpdateCommonKeys()
{
    auto* model = qobject_cast<QStandardItemModel*>(mPopupMenu1->model());
    if (!model)
        return;
    const QList<PlistEntries::Row> rows = Rows();
    // Starts at 1 because item 0 is the title of the box.
    for (int i = 1; i < mPopupMenu1->count(); ++i) {
        QStandardItem* item = model->item(i);
        // Qt marks the separators of a combo box with this description text; they are left
        // untouched.
        if (!item || mPopupMenu1->itemData(i, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator"))
            continue;
        const QString text = mPopupMenu1->itemText(i);
        bool listed = false;
        for (const PlistEntries::Row& row : rows)
            listed = listed || row.Key.compare(text, Qt::CaseInsensitive) == 0;
        item->setEnabled(!listed);
    }
}

// Adds a row for the chosen key, then returns to the title whatever was chosen, so the box never
// keeps a key as its current item. Indexes 0 and 1 add nothing, nor does an item without a type.
// The row is made from the key, its type and the bundle's information, or a null value when no
// BundleInfo callback is set.
void plistEdit::PopupMenu1_Change(int index)
{
    CatchAll(QStringLiteral("plistEdit.PopupMenu1.Change"), [&] {
        if (index > 1 && index < mPopupMenu1->count()) {
            const QString type = mPopupMenu1->itemData(index).toString();
            // A key the bundle holds shows what it holds, of whatever kind.
            if (!type.isEmpty())
                AppendRow(PlistEntries::CommonKeyRow(mPopupMenu1->itemText(index), type,
                                                     BundleInfo ? BundleInfo() : PlistValue()));
        }
        mPopupMenu1->setCurrentIndex(0);
        UpdateList();
    });
}
