/*
 * Lets the user tick entitlements in a list and type values for those that take text. The list
 * itself is the model: a row's tick and tag hold its state, and row numbers are indexes into
 * EntitlementTable::Entries(). LoadDict writes a dictionary into ticks and tags, and TheDict
 * builds one back from them together with the unlisted keys kept aside. A user's tick or text edit
 * updates the tag where needed and then refreshes Dict.
 */
#include "editors/widgets/EntitlementsEdit.h"

#include "controls/widgets/ProjectListBox.h"
#include "support/Failure.h"
#include "support/FileTypes.h"
#include "support/PlistIO.h"
#include "undo/Palimpsest.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStyleOptionViewItem>
#include <QUrl>

namespace {

// Serves as initial size, minimum size and reference for the edge locks. The fixed geometries in
// the constructor are laid out within it: Listbox1 starts at 1 and is 524 high, ending at 525.
// Change them together.
constexpr QSize kDesignSize(743, 525);

// Path of the first dragged URL, or empty when there is none or it is not a local file. Further
// URLs are ignored.
QString droppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().isEmpty() || !data->urls().first().isLocalFile())
        return QString();
    return data->urls().first().toLocalFile();
}

} // namespace

EntitlementsEdit::EntitlementsEdit(QWidget* parent) : QWidget(parent), mLocks(kDesignSize)
{
    setObjectName(QStringLiteral("EntitlementsEdit"));
    resize(kDesignSize);
    setMinimumSize(kDesignSize);
    setAcceptDrops(true);

    mListbox1 = new ProjectListBox(1, this);
    mListbox1->setObjectName(QStringLiteral("Listbox1"));
    mListbox1->setGeometry(0, 1, 402, 524);
    mListbox1->setHeaderHidden(true);
    mListbox1->SetColumnType(0, ListBoxCellType::CheckBox);
    mListbox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    mGroupBox1 = new QGroupBox(this);
    mGroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    mGroupBox1->setGeometry(414, 10, 309, 166);
    QFont bold = mGroupBox1->font();
    bold.setBold(true);
    mGroupBox1->setFont(bold);
    mLabel1 = new QLabel(QStringLiteral("Mouse over an item in the list for more info."), mGroupBox1);
    mLabel1->setObjectName(QStringLiteral("Label1"));
    mLabel1->setGeometry(9, 20, 292, 135);
    mLabel1->setWordWrap(true);
    mLabel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont normal = mLabel1->font();
    normal.setBold(false);
    mLabel1->setFont(normal);

    mTextArea1 = new QPlainTextEdit(this);
    mTextArea1->setObjectName(QStringLiteral("TextArea1"));
    mTextArea1->setGeometry(422, 181, 301, 288);
    mTextArea1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mTextArea1->hide();
    mLabel2 = new QLabel(QStringLiteral("Enter one item per line."), this);
    mLabel2->setObjectName(QStringLiteral("Label2"));
    mLabel2->setGeometry(422, 485, 301, 20);
    mLabel2->hide();

    mLocks.Lock(mListbox1, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    mLocks.Lock(mGroupBox1, Qt::TopEdge | Qt::RightEdge);
    mLocks.Lock(mTextArea1, Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    mLocks.Lock(mLabel2, Qt::RightEdge | Qt::BottomEdge);

    const QList<EntitlementTable::Entry>& entries = EntitlementTable::Entries();
    // Set before the rows are added, so that it is already in place for them. The lambda captures
    // nothing and checks the row against the table.
    mListbox1->OnRowInserted = [](QTreeWidgetItem* item, int row) {
        const QList<EntitlementTable::Entry>& table = EntitlementTable::Entries();
        if (row >= 0 && row < table.size())
            item->setToolTip(0, table.at(row).Description);
    };
    // Rows are added in table order. The other methods use a row number directly as a table index,
    // so the list must not be sorted or reordered.
    for (const EntitlementTable::Entry& entry : entries) {
        const int row = mListbox1->AddRow();
        mListbox1->SetCell(row, 0, EntitlementTable::ShortName(entry.Key));
    }
    // Appends the suffix to the style option only; the cell keeps the plain short name.
    mListbox1->OnCellStyle = [this](QStyleOptionViewItem* option, int row, int) {
        if (HoldsFalse(row))
            option->text += QStringLiteral(" = false");
    };

    // Connected after the rows are filled in, so that building the list triggers none of these
    // slots.
    connect(mListbox1, &ProjectListBox::CheckChanged, this, &EntitlementsEdit::Listbox1_CellAction);
    connect(mListbox1, &ProjectListBox::SelectionChanged, this, &EntitlementsEdit::Listbox1_Change);
    connect(mListbox1, &ProjectListBox::RowHovered, this, &EntitlementsEdit::ShowRowInfo);
    connect(mTextArea1, &QPlainTextEdit::textChanged, this, &EntitlementsEdit::TextArea1_TextChange);
}

EntitlementsEdit::~EntitlementsEdit()
{
    // The list outlives this object's own part while QWidget deletes the children.
    mListbox1->OnCellStyle = nullptr;
}

void EntitlementsEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    mLocks.Apply(size());
}

bool EntitlementsEdit::IsBooleanRow(int row)
{
    const QList<EntitlementTable::Entry>& entries = EntitlementTable::Entries();
    return row >= 0 && row < entries.size() && entries.at(row).Type == QLatin1Char('b');
}

bool EntitlementsEdit::HoldsFalse(int row) const
{
    // A boolean row's tag is false for an entitlement loaded as false, absent otherwise.
    const QVariant tag = mListbox1->RowTag(row);
    // The type check matters: an absent tag also converts to false, and without the check each
    // untagged boolean row would count as denied.
    return IsBooleanRow(row) && tag.typeId() == QMetaType::Bool && !tag.toBool();
}

// Takes a snapshot of the rows, one state per row in row order, for EntitlementTable to work on. A
// boolean row passes its tag on as the denied flag and never as a value; for other rows a valid
// tag is the value, even if its text is empty.
QList<EntitlementTable::RowState> EntitlementsEdit::States() const
{
    QList<EntitlementTable::RowState> states;
    for (int r = 0; r < mListbox1->RowCount(); ++r) {
        const QVariant value = mListbox1->RowTag(r);
        if (IsBooleanRow(r))
            states.append({mListbox1->CellCheck(r, 0), false, QString(), HoldsFalse(r)});
        else
            states.append({mListbox1->CellCheck(r, 0), value.isValid(), value.toString()});
    }
    return states;
}

// Computed from the rows on each call, so it reflects the list even when Dict has not been
// refreshed yet.
PlistValue EntitlementsEdit::TheDict() const
{
    return CatchAll(QStringLiteral("EntitlementsEdit.TheDict"),
                    [this] { return EntitlementTable::Build(States(), mUnlisted); });
}

void EntitlementsEdit::LoadDict(const PlistValue& entitlements)
{
    CatchAll(QStringLiteral("EntitlementsEdit.LoadDict"), [&] {
        // Loading starts from the present states, which Load changes in place, and the result is
        // then copied back to the rows.
        QList<EntitlementTable::RowState> states = States();
        EntitlementTable::Load(entitlements, states);
        for (int r = 0; r < states.size() && r < mListbox1->RowCount(); ++r) {
            mListbox1->SetCellCheck(r, 0, states.at(r).Ticked);
            // A boolean row's tag is rewritten either way, so a denial from an earlier load does
            // not linger. For other rows the tag is replaced only when the state has a value.
            if (IsBooleanRow(r))
                mListbox1->SetRowTag(r, states.at(r).False ? QVariant(false) : QVariant());
            else if (states.at(r).HasValue)
                mListbox1->SetRowTag(r, states.at(r).Value);
        }
        // Keys the table does not offer go back to the files as they came.
        const PlistValue unlisted = EntitlementTable::Unlisted(entitlements);
        // insert needs a dictionary to work on. Once there is one it is kept, so loads add up:
        // after {x: 1} and then {x: 2, y: 3}, with neither key in the table, it holds x 2 and y 3.
        if (!mUnlisted.isDictionary())
            mUnlisted = PlistValue::dictionary();
        const PlistValue::Dict others = unlisted.toDict();
        for (auto it = others.cbegin(); it != others.cend(); ++it)
            mUnlisted.insert(it.key(), it.value());
    });
}

void EntitlementsEdit::Listbox1_Change()
{
    CatchAll(QStringLiteral("EntitlementsEdit.Listbox1.Change"), [this] {
        const int row = mListbox1->SelectedIndex();
        // With no selection the text area keeps its content; TextArea1_TextChange checks the
        // selection too and tags no row then.
        if (row < 0)
            return;
        const QList<EntitlementTable::Entry>& entries = EntitlementTable::Entries();
        // A row beyond the table gets a null type, which hides the text area and its hint.
        const QChar type = row < entries.size() ? entries.at(row).Type : QChar();
        const bool valued = type == QLatin1Char('a') || type == QLatin1Char('s');
        mTextArea1->setVisible(valued);
        mLabel2->setVisible(valued);
        const QVariant value = mListbox1->RowTag(row);
        // setPlainText emits textChanged at once. Without this flag, merely selecting a row that
        // has no value would tag it with an empty string, and States would then report a value for
        // it.
        mFilling = true;
        mTextArea1->setPlainText(valued && value.isValid() ? value.toString() : QString());
        mFilling = false;
        // The area now shows this row's value: an undo of an edit made to another row's value
        // would write it into this one.
        Palimpsest::DeleteUndos(mTextArea1);
    });
}

// Handles a changed tick. The tag has to be cleared before TheDict runs, as States reads the
// denial from it: a row loaded as false, then unticked and ticked again, is no longer built as
// false.
void EntitlementsEdit::Listbox1_CellAction(int row)
{
    // Unticked, a denied entitlement is gone; ticked again, it is granted.
    if (!mListbox1->CellCheck(row, 0) && HoldsFalse(row))
        mListbox1->SetRowTag(row, QVariant());
    // Refreshed before the signal, so that a receiver reading Dict finds the new ticks in it.
    Dict = TheDict();
    Q_EMIT TicksChanged();
}

// Runs on each edit of the text and stores it in the selected row's tag, which keeps the value
// when another row is selected.
void EntitlementsEdit::TextArea1_TextChange()
{
    if (mFilling)
        return;
    CatchAll(QStringLiteral("EntitlementsEdit.TextArea1.TextChange"), [this] {
        const int row = mListbox1->SelectedIndex();
        // The text is kept as typed. Erasing everything leaves an empty string, which is still a
        // valid tag and so still counts as a value.
        if (row >= 0)
            mListbox1->SetRowTag(row, mTextArea1->toPlainText());
        Dict = TheDict();
    });
}

// Follows the mouse, not the selection, so the box may describe another row than the one being
// edited.
void EntitlementsEdit::ShowRowInfo(int row)
{
    const QList<EntitlementTable::Entry>& entries = EntitlementTable::Entries();
    // Outside the rows of the table the last description stays visible.
    if (row < 0 || row >= entries.size())
        return;
    mGroupBox1->setTitle(entries.at(row).Key);
    mLabel1->setText(entries.at(row).Description);
}

// Loads a dropped property list on top of what the pane already holds. A file that cannot be read,
// or whose root is not a dictionary, changes nothing and gives no message here.
void EntitlementsEdit::DropFile(const QString& path)
{
    CatchAll(QStringLiteral("EntitlementsEdit.DropObject"), [&] {
        const Result<PlistValue> dropped = PlistIO::ReadPlistFile(path);
        if (dropped && dropped->isDictionary())
            LoadDict(*dropped);
    });
}

void EntitlementsEdit::dragEnterEvent(QDragEnterEvent* event)
{
    const QString file = droppedFile(event->mimeData());
    // Qt delivers no drop to a widget that did not accept the drag on entry, so this is where
    // files of other types are turned away.
    if (!file.isEmpty() && FileTypes1::Plist().Accepts(file))
        event->acceptProposedAction();
}

void EntitlementsEdit::dropEvent(QDropEvent* event)
{
    const QString file = droppedFile(event->mimeData());
    if (file.isEmpty())
        return;
    // The file type is not tested again; DropFile still insists on a readable dictionary.
    DropFile(file);
    event->acceptProposedAction();
}
