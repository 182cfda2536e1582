/*
 * Edits two lists of type declarations, exported and imported, each on its own tab, through one
 * shared set of fields. List_Change fills the fields from the chosen row's tag, and
 * AddToCurrentDict writes one field back into the row that SelectedEntry finds, then rebuilds both
 * result arrays. Text fields are written when they lose the focus, so the tab switch and the add
 * and remove actions call CommitPendingEdits before they touch rows or selection. mFilling stops
 * the fields from writing while they are being filled, and mShown keeps the declaration as it was
 * when chosen.
 */
#include "editors/widgets/FileTypesEdit1.h"

#include "controls/widgets/ProjectListBox.h"
#include "editors/EntryKeys.h"
#include "editors/TextLines.h"
#include "editors/TypeDeclarationProvider.h"
#include "editors/widgets/EditorParts.h"
#include "editors/widgets/IconSelect.h"
#include "support/Failure.h"
#include "support/xmlValueHandler.h"
#include "undo/Palimpsest.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr QSize kDesignSize(670, 537);
// The value under this key is a dictionary of its own, one level down; the three tag areas write
// into it and the other fields write beside it.
const QString kTags = QStringLiteral("UTTypeTagSpecification");

// The tag areas are named after their tag class without its punctuation.
QString tagClassOf(const QString& fieldName)
{
    if (fieldName == QLatin1String("comappleostype"))
        return QStringLiteral("com.apple.ostype");
    if (fieldName == QLatin1String("publicmimetype"))
        return QStringLiteral("public.mime-type");
    if (fieldName == QLatin1String("publicfilenameextension"))
        return QStringLiteral("public.filename-extension");
    // For any other field there is no tag class, which AddToCurrentDict takes to mean that the
    // field's name is itself a key of the declaration.
    return QString();
}

// Text is aligned to the top so that a label taller than one line, such as the wrapped one for the
// extensions, starts level with its field.
QLabel* label(QWidget* parent, const QString& name, const QString& text, const QRect& at)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(at);
    l->setAlignment(Qt::AlignRight | Qt::AlignTop);
    return l;
}

// A value may be a single string or an array of strings. Both are shown as lines, but
// AddToCurrentDict makes an array from the area's text in either case.
QString shownText(const PlistValue& value)
{
    return value.isString() ? value.toString() : TextLines::Join(value);
}

} // namespace

FileTypesEdit1::FileTypesEdit1(QWidget* parent) : QWidget(parent), mLocks(kDesignSize)
{
    setObjectName(QStringLiteral("FileTypesEdit1"));
    resize(kDesignSize);
    setMinimumSize(kDesignSize);
    // Without this Qt sends the pane no drag events, and neither dragEnterEvent nor dropEvent
    // would run.
    setAcceptDrops(true);

    // Geometry of the design, each control placed within its parent group.
    mGroupBox1 = new QGroupBox(QStringLiteral("UTType"), this);
    mGroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    mGroupBox1->setGeometry(161, 18, 489, 506);
    // Stays disabled until List_Change sees a selected row.
    mGroupBox1->setEnabled(false);
    mGroupBox2 = new QGroupBox(QStringLiteral("UTTypeTagSpecification"), mGroupBox1);
    mGroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    mGroupBox2->setGeometry(11, 227, 469, 270);
    // The name given here is what tagClassOf looks up, so a new tag area needs a line there too.
    // The position counts from GroupBox2, not from the pane.
    auto tagArea = [this](const QString& name, const QRect& at, const QString& help) {
        auto* area = new QPlainTextEdit(mGroupBox2);
        area->setObjectName(name);
        area->setGeometry(at);
        area->setTabChangesFocus(true);
        area->setToolTip(help);
        // The filter is what saves the area's text: eventFilter writes it when the area loses the
        // focus.
        area->installEventFilter(this);
        return area;
    };
    label(mGroupBox2, QStringLiteral("Label8"), QStringLiteral("public.filename-extension:"), QRect(0, 156, 143, 48))
        ->setWordWrap(true);
    label(mGroupBox2, QStringLiteral("Label7"), QStringLiteral("public.mime-type:"), QRect(0, 86, 143, 20));
    label(mGroupBox2, QStringLiteral("Label6"), QStringLiteral("com.apple.ostype:"), QRect(0, 33, 143, 20));
    mPublicfilenameextension =
        tagArea(QStringLiteral("publicfilenameextension"), QRect(147, 156, 304, 101),
                QStringLiteral("Known filename extensions for this type. ie jpeg, jpg (do not include a dot)"));
    mPublicmimetype = tagArea(QStringLiteral("publicmimetype"), QRect(147, 85, 305, 59),
                              QStringLiteral("A standard mime-type for this type. ie image/jpeg"));
    mComappleostype = tagArea(QStringLiteral("comappleostype"), QRect(147, 32, 304, 43),
                              QStringLiteral("A four-letter OSType for backward compatibility."));
    mComappleostype->setFrameShape(QFrame::NoFrame);

    // The name doubles as the key of the declaration: List_Change reads the value under it and
    // AddToCurrentDict writes it there.
    auto field = [this](const QString& name, int top, const QString& help) {
        auto* line = new QLineEdit(mGroupBox1);
        line->setObjectName(name);
        line->setGeometry(157, top, 323, 22);
        line->setToolTip(help);
        line->installEventFilter(this);
        return line;
    };
    label(mGroupBox1, QStringLiteral("UTTypeDescriptionLabel"), QStringLiteral("UTTypeDescription:"),
          QRect(0, 28, 152, 20));
    mUTTypeDescription =
        field(QStringLiteral("UTTypeDescription"), 24, QStringLiteral("A user-visible description of this type."));
    mUTTypeIdentifier =
        field(QStringLiteral("UTTypeIdentifier"), 58,
              QStringLiteral("The UTI for the declared type. This key is required for UTI declarations."));
    label(mGroupBox1, QStringLiteral("UTTypeIdentifierLabel"), QStringLiteral("UTTypeIdentifier:"),
          QRect(0, 62, 152, 20));
    label(mGroupBox1, QStringLiteral("Label3"), QStringLiteral("UTTypeReferenceURL:"), QRect(0, 96, 152, 20));
    mUTTypeReferenceURL = field(QStringLiteral("UTTypeReferenceURL"), 92,
                                QStringLiteral("The URL of a reference document describing this type."));
    // No event filter here: this field is written at each change of its text, by the connection
    // near the end of the constructor.
    mUTTypeIconFile = new IconSelect(mGroupBox1);
    mUTTypeIconFile->setObjectName(QStringLiteral("UTTypeIconFile"));
    mUTTypeIconFile->setGeometry(157, 126, 323, 24);
    mUTTypeIconFile->setToolTip(QStringLiteral("The name of the bundle icon resource to associate with this UTI."));
    label(mGroupBox1, QStringLiteral("Label4"), QStringLiteral("UTTypeIconFile:"), QRect(0, 130, 152, 20));
    label(mGroupBox1, QStringLiteral("Label5"), QStringLiteral("UTTypeConformsTo:"), QRect(0, 164, 152, 20));
    mUTTypeConformsTo = new QPlainTextEdit(mGroupBox1);
    mUTTypeConformsTo->setObjectName(QStringLiteral("UTTypeConformsTo"));
    mUTTypeConformsTo->setGeometry(157, 161, 323, 63);
    mUTTypeConformsTo->setTabChangesFocus(true);
    mUTTypeConformsTo->setToolTip(QStringLiteral("The UTIs to which this identifier conforms."));
    mUTTypeConformsTo->installEventFilter(this);

    mTabPanel1 = new QTabWidget(this);
    mTabPanel1->setObjectName(QStringLiteral("TabPanel1"));
    mTabPanel1->setGeometry(9, 11, 140, 459);
    // 10 points as the design's platform counts them, so that both tabs fit the panel's width.
    QFont tabFont = mTabPanel1->font();
    tabFont.setPixelSize(10);
    mTabPanel1->tabBar()->setFont(tabFont);
    auto* exportedPage = new QWidget;
    auto* importedPage = new QWidget;
    // The order matters: DropFiles takes index 0 for the exported list and any other index for the
    // imported one.
    mTabPanel1->addTab(exportedPage, QStringLiteral("Exported"));
    mTabPanel1->addTab(importedPage, QStringLiteral("Imported"));
    mExported = MakeList(exportedPage, QStringLiteral("UTExportedTypeDeclarations"), &mAddExported, &mRemoveExported,
                         QStringLiteral("AddExportedButton"), QStringLiteral("RemoveExportedButton"));
    mImported = MakeList(importedPage, QStringLiteral("UTImportedTypeDeclarations"), &mAddImported, &mRemoveImported,
                         QStringLiteral("AddImportedButton"), QStringLiteral("RemoveImportedButton"));

    mLabel1 = new QLabel(QStringLiteral("Drop a file above to prepopulate values"), this);
    mLabel1->setObjectName(QStringLiteral("Label1"));
    mLabel1->setGeometry(9, 474, 140, 48);
    mLabel1->setAlignment(Qt::AlignCenter);
    mLabel1->setWordWrap(true);
    QFont bold = mLabel1->font();
    bold.setBold(true);
    // 11 points as the design's platform counts them: 11 pixels. Larger, the text needs four
    // lines and the pane has room for three.
    bold.setPixelSize(11);
    // The font is set before the height is measured, since heightForWidth depends on it. The
    // height is then held between 48 and 537 - 474 = 63, so a text that needs 55 gets 55 and one
    // that needs 70 gets 63.
    mLabel1->setFont(bold);
    // As tall as the wrapped text needs, in the room between the tab panel and the pane's bottom.
    mLabel1->resize(mLabel1->width(),
                    std::clamp(mLabel1->heightForWidth(mLabel1->width()), 48, kDesignSize.height() - mLabel1->y()));

    mLocks.Lock(mGroupBox1, Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    mLocks.Lock(mTabPanel1, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    mLocks.Lock(mLabel1, Qt::LeftEdge | Qt::BottomEdge);

    setTabOrder(mUTTypeDescription, mUTTypeIdentifier);
    setTabOrder(mUTTypeIdentifier, mUTTypeReferenceURL);
    setTabOrder(mUTTypeReferenceURL, mUTTypeIconFile);
    setTabOrder(mUTTypeIconFile, mUTTypeConformsTo);
    setTabOrder(mUTTypeConformsTo, mComappleostype);
    setTabOrder(mComappleostype, mPublicmimetype);
    setTabOrder(mPublicmimetype, mPublicfilenameextension);
    setTabOrder(mPublicfilenameextension, mTabPanel1);

    // A field is written when it is left. One changed while it has no focus (an undo, say) is
    // written at once, so that the declaration holds what is shown.
    for (QLineEdit* line : {mUTTypeDescription, mUTTypeIdentifier, mUTTypeReferenceURL})
        connect(line, &QLineEdit::textChanged, this, [this, line] {
            // While the user types, the line has the focus and the declaration lags behind;
            // eventFilter or CommitPendingEdits brings it up to date.
            if (!mFilling && !line->hasFocus())
                AddToCurrentDict(line);
        });
    for (QPlainTextEdit* area : {mUTTypeConformsTo, mComappleostype, mPublicmimetype, mPublicfilenameextension})
        connect(area, &QPlainTextEdit::textChanged, this, [this, area] {
            if (!mFilling && !area->hasFocus())
                AddToCurrentDict(area);
        });

    // Connected after both tabs are added: adding the first tab already emits currentChanged, and
    // TabPanel1_Change uses the lists and fields, which have to exist by then.
    connect(mTabPanel1, &QTabWidget::currentChanged, this, &FileTypesEdit1::TabPanel1_Change);
    // Typing and choosing a row both change the edit text, so this one signal covers both, and no
    // icon name is left waiting for a commit.
    connect(mUTTypeIconFile, &QComboBox::editTextChanged, this, [this] {
        if (!mFilling)
            AddToCurrentDict(mUTTypeIconFile);
    });
    connect(mAddExported, &QPushButton::clicked, this, &FileTypesEdit1::AddExportedButton_Action);
    connect(mAddImported, &QPushButton::clicked, this, &FileTypesEdit1::AddImportedButton_Action);
    connect(mRemoveExported, &QPushButton::clicked, this, &FileTypesEdit1::RemoveExportedButton_Action);
    connect(mRemoveImported, &QPushButton::clicked, this, &FileTypesEdit1::RemoveImportedButton_Action);
}

// Fills one tab page with a list and its two buttons. The buttons go back through add and remove,
// which are written without a check and so must point to real variables. The page has a layout, so
// the list grows with the tab panel and resizeEvent need not place it.
ProjectListBox* FileTypesEdit1::MakeList(QWidget* page, const QString& name, QPushButton** add, QPushButton** remove,
                                         const QString& addName, const QString& removeName)
{
    auto* list = new ProjectListBox(1, page);
    list->setObjectName(name);
    list->setHeaderHidden(true);
    *add = EditorParts::SmallButton(page, addName, QStringLiteral("+"));
    *remove = EditorParts::SmallButton(page, removeName, QStringLiteral("-"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(5);
    buttons->addWidget(*add);
    buttons->addWidget(*remove);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    layout->addWidget(list);
    layout->addLayout(buttons);
    // A row shows its description, else its identifier.
    list->OnCellPaint = [list](QPainter* painter, const QStyleOptionViewItem& option, int row, int) {
        if (row < 0 || row >= list->RowCount())
            return false;
        // The tag is read at each paint, so the label follows an edit as soon as Rebuild asks for
        // a repaint. A tag that is not a dictionary gives an empty label.
        const PlistValue entry = list->RowTag(row).value<PlistValue>();
        QString text = entry.isDictionary() ? xmlValueHandler::XMLGetString(entry, QStringLiteral("UTTypeDescription"))
                                            : QString();
        if (text.isEmpty() && entry.isDictionary())
            text = xmlValueHandler::XMLGetString(entry, QStringLiteral("UTTypeIdentifier"));
        painter->setPen(
            option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(text, Qt::ElideRight, option.rect.width()));
        return true;
    };
    // The lambda carries its list along, because both lists share List_Change and the handler must
    // know which one to read.
    connect(list, &ProjectListBox::SelectionChanged, this, [this, list] { List_Change(list); });
    // Choosing a declaration is no edit to undo.
    Palimpsest::IgnoreUndos(list, true);
    return list;
}

void FileTypesEdit1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    mLocks.Apply(size());
}

// Writes a watched field when it loses the focus, which also happens when the window is left or a
// menu opens. The event is passed on and not swallowed, so the field still does its own work on
// losing the focus.
bool FileTypesEdit1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && !mFilling)
        if (auto* field = qobject_cast<QWidget*>(watched))
            AddToCurrentDict(field);
    return QWidget::eventFilter(watched, event);
}

// The exported list is asked first, so its selection wins if both lists have one. With no
// selection at all the result is the imported list with a negative index; callers test the row, as
// the list is set in either case.
std::pair<ProjectListBox*, int> FileTypesEdit1::SelectedEntry() const
{
    if (mExported->SelectedIndex() >= 0)
        return {mExported, mExported->SelectedIndex()};
    return {mImported, mImported->SelectedIndex()};
}

// Writes the one field that can still hold unsaved text, the one with the focus; the others were
// written when they were left or changed. With no field focused nothing matches and nothing is
// written. The icon field is not in the list because it never waits.
void FileTypesEdit1::CommitPendingEdits()
{
    QWidget* focused = focusWidget();
    for (QWidget* field : {static_cast<QWidget*>(mUTTypeDescription), static_cast<QWidget*>(mUTTypeIdentifier),
                           static_cast<QWidget*>(mUTTypeReferenceURL), static_cast<QWidget*>(mUTTypeConformsTo),
                           static_cast<QWidget*>(mComappleostype), static_cast<QWidget*>(mPublicmimetype),
                           static_cast<QWidget*>(mPublicfilenameextension)})
        if (field == focused)
            AddToCurrentDict(field);
}

// Writes one field into the selected declaration. Typing image/jpeg into publicmimetype, for
// example, stores an array with that string under public.mime-type inside UTTypeTagSpecification,
// while UTTypeIdentifier goes in as a plain string at the top level. With no row selected nothing
// happens.
void FileTypesEdit1::AddToCurrentDict(QWidget* field)
{
    const auto [list, row] = SelectedEntry();
    if (row < 0)
        return;
    // A value that cannot be written (a UTTypeTagSpecification that is not a dictionary) stays as it is.
    PlistValue entry = list->RowTag(row).value<PlistValue>();
    if (entry.isDictionary()) {
        const QString name = field->objectName();
        // The kind of control decides the kind of value: a line or the icon box gives a string, a
        // text area gives an array with its empty lines left out.
        PlistValue value;
        if (auto* line = qobject_cast<QLineEdit*>(field))
            value = PlistValue::string(line->text());
        else if (auto* area = qobject_cast<QPlainTextEdit*>(field))
            value = PlistValue::stringArray(TextLines::SplitSkippingEmpty(area->toPlainText()));
        else if (auto* box = qobject_cast<QComboBox*>(field))
            value = PlistValue::string(box->currentText());
        const QString tagClass = tagClassOf(name);
        if (!tagClass.isEmpty()) {
            const PlistValue stored = entry.value(kTags);
            // Null means that the declaration has no tags yet, and a new dictionary is begun; an
            // existing one is extended, so its other tag classes survive.
            if (stored.isNull() || stored.isDictionary()) {
                PlistValue tags = stored.isDictionary() ? stored : PlistValue::dictionary();
                // The first write changes the tag class, the second puts the dictionary under its
                // key in the declaration, which is needed above all when it was begun just now.
                // Each compares with the same level of mShown.
                EntryKeys::Write(tags, mShown.value(kTags), tagClass, value);
                EntryKeys::Write(entry, mShown, kTags, tags);
            }
        } else {
            EntryKeys::Write(entry, mShown, name, value);
        }
        list->SetRowTag(row, QVariant::fromValue(entry));
    }
    // Both arrays are rebuilt, whichever list was edited, and after the tag is stored, since they
    // are read from the tags.
    updateUTExportedTypes();
    updateUTImportedTypes();
}

void FileTypesEdit1::List_Change(ProjectListBox* list)
{
    const int row = list->SelectedIndex();
    mGroupBox1->setEnabled(row >= 0);
    // No row, or a tag that is not a dictionary, ends up as an empty dictionary on the next line,
    // so the fields are cleared and do not keep the last declaration's text.
    const PlistValue selected = row >= 0 ? list->RowTag(row).value<PlistValue>() : PlistValue();
    const PlistValue entry = selected.isDictionary() ? selected : PlistValue::dictionary();
    mShown = entry;
    const PlistValue tags = entry.value(kTags);
    // The fields filled here mostly lack the focus, and their change handlers would write at once.
    // With the flag set, a half-filled pane cannot overwrite the declaration just chosen.
    mFilling = true;
    for (QLineEdit* line : {mUTTypeDescription, mUTTypeIdentifier, mUTTypeReferenceURL}) {
        const PlistValue v = entry.value(line->objectName());
        line->setText(v.isString() ? v.toString() : QString());
    }
    mUTTypeConformsTo->setPlainText(shownText(entry.value(mUTTypeConformsTo->objectName())));
    // These areas read from the nested dictionary under their tag class; without such a dictionary
    // they are emptied.
    for (QPlainTextEdit* area : {mComappleostype, mPublicmimetype, mPublicfilenameextension})
        area->setPlainText(tags.isDictionary() ? shownText(tags.value(tagClassOf(area->objectName()))) : QString());
    const PlistValue icon = entry.value(QStringLiteral("UTTypeIconFile"));
    mUTTypeIconFile->setEditText(icon.isString() ? icon.toString() : QString());
    mFilling = false;
    // Neither the filling nor an edit of the declaration shown before can be undone now.
    Palimpsest::DeleteUndos(this);
}

void FileTypesEdit1::TabPanel1_Change()
{
    // What was typed belongs to the declaration shown before the switch.
    CommitPendingEdits();
    // Both selections are cleared, so that SelectedEntry cannot return a row on the tab that is
    // now hidden and send edits to it. This has to follow the commit, which still needs the old
    // selection to find its row.
    if (mImported->SelectedIndex() >= 0)
        mImported->SetSelectedIndex(-1);
    if (mExported->SelectedIndex() >= 0)
        mExported->SetSelectedIndex(-1);
}

// Collects the tags in row order into a new array; a list without rows gives an empty array. It
// also asks for a repaint, because the labels are drawn from the same tags.
PlistValue FileTypesEdit1::Rebuild(ProjectListBox* list)
{
    PlistValue array = PlistValue::array();
    for (int r = 0; r < list->RowCount(); ++r)
        array.append(list->RowTag(r).value<PlistValue>());
    list->viewport()->update();
    return array;
}

// The stored array does not follow the list by itself: code that changes a tag or a row has to
// call this, or its imported counterpart, afterwards.
void FileTypesEdit1::updateUTExportedTypes()
{
    mUTExportedTypes = Rebuild(mExported);
}

void FileTypesEdit1::updateUTImportedTypes()
{
    mUTImportedTypes = Rebuild(mImported);
}

void FileTypesEdit1::AddEntry(ProjectListBox* list)
{
    // The buttons take no focus: what is still in a field belongs to the declaration shown now.
    CommitPendingEdits();
    PlistValue entry = PlistValue::dictionary();
    // The new declaration starts without an identifier. Its row is labelled by this description,
    // and UTTypeIdentifier stays empty until the user fills it in.
    entry.insert(QStringLiteral("UTTypeDescription"), PlistValue::string(QStringLiteral("New Type")));
    entry.insert(QStringLiteral("UTTypeConformsTo"), PlistValue::stringArray({QStringLiteral("public.data")}));
    const int row = list->AddRow();
    // Stored before the row is selected, since List_Change reads the tag to fill the fields and
    // mShown.
    list->SetRowTag(row, QVariant::fromValue(entry));
    list->SetSelectedIndex(row);
    updateUTExportedTypes();
    updateUTImportedTypes();
}

void FileTypesEdit1::RemoveEntry(ProjectListBox* list)
{
    // Done while the selected index still means the declaration that was typed into; after the
    // removal the same index can belong to the next row.
    CommitPendingEdits();
    const int row = list->SelectedIndex();
    if (row >= 0)
        list->RemoveRow(row);
    updateUTExportedTypes();
    updateUTImportedTypes();
}

void FileTypesEdit1::AddExportedButton_Action()
{
    AddEntry(mExported);
}

void FileTypesEdit1::AddImportedButton_Action()
{
    CatchAll(QStringLiteral("FileTypesEdit1.AddImportedButton.Action"), [this] { AddEntry(mImported); });
}

void FileTypesEdit1::RemoveExportedButton_Action()
{
    CatchAll(QStringLiteral("FileTypesEdit1.RemoveExportedButton.Action"), [this] { RemoveEntry(mExported); });
}

void FileTypesEdit1::RemoveImportedButton_Action()
{
    CatchAll(QStringLiteral("FileTypesEdit1.RemoveImportedButton.Action"), [this] { RemoveEntry(mImported); });
}

// Replaces the rows of one list and leaves the selection and the result arrays to LoadList. The
// caller checks that entries is an array; key is passed on for the message about skipped elements.
void FileTypesEdit1::LoadInto(ProjectListBox* list, const PlistValue& entries, const QString& key)
{
    list->DeleteAllRows();
    int skipped = 0;
    for (const PlistValue& element : entries.toArray()) {
        // A damaged target opens all the same: what is not a dictionary is left out.
        if (!element.isDictionary()) {
            ++skipped;
            continue;
        }
        // Skipped elements shift the rows against the array, so the row number is taken from
        // AddRow: after one skipped element, element 3 becomes row 2.
        const int row = list->AddRow();
        list->SetCell(row, 0, QStringLiteral(" "));
        list->SetRowTag(row, QVariant::fromValue(element));
    }
    EditorParts::TellSkipped(this, key, skipped);
}

// The two arguments are independent: one that is not an array leaves its list as it was, while an
// empty array clears it.
void FileTypesEdit1::LoadList(const PlistValue& imported, const PlistValue& exported)
{
    CatchAll(QStringLiteral("FileTypesEdit1.LoadList"), [&] {
        if (imported.isArray())
            LoadInto(mImported, imported, QStringLiteral("UTImportedTypeDeclarations"));
        if (exported.isArray())
            LoadInto(mExported, exported, QStringLiteral("UTExportedTypeDeclarations"));
        // The first exported row is chosen, if there is one. With no exported rows this selects
        // nothing, even when imported rows were loaded.
        if (mExported->RowCount() > 0)
            mExported->SetSelectedIndex(0);
        // LoadInto changes rows alone, so the arrays are brought up to date here, once both lists
        // are filled.
        updateUTExportedTypes();
        updateUTImportedTypes();
    });
}

// Adds one row per recognised file to the list on the current tab. The selection is not moved, so
// the fields keep the declaration they show and no commit is needed. Nothing looks for duplicates:
// the same file dropped twice gives two rows.
void FileTypesEdit1::DropFiles(const QStringList& paths)
{
    ProjectListBox* target = mTabPanel1->currentIndex() == 0 ? mExported : mImported;
    for (const QString& path : paths) {
        // A file whose type is unknown adds nothing; the files after it are still looked at.
        const PlistValue declaration = TypeDeclarationProvider::Current().DeclarationForFile(path);
        if (!declaration.isDictionary())
            continue;
        const int row = target->AddRow();
        target->SetRowTag(row, QVariant::fromValue(declaration));
    }
    // One rebuild after the loop covers all the rows added, and it runs even when no file was
    // recognised.
    updateUTExportedTypes();
    updateUTImportedTypes();
}

// Qt delivers the drop only if the drag was accepted here. Any URL is let in at this stage;
// dropEvent sorts out which ones are files.
void FileTypesEdit1::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void FileTypesEdit1::dropEvent(QDropEvent* event)
{
    QStringList paths;
    // URLs that are not local files are passed over. A web link and one file dropped together give
    // one path; a web link alone gives an empty list, for which DropFiles adds no row.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    DropFiles(paths);
    event->acceptProposedAction();
}
