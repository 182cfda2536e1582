/*
 * Edits a list of document types, one dictionary per list row, kept as the row's tag. Choosing a
 * row runs FileTypesBox_Change, which fills the fields from that dictionary; a change in a field
 * goes the other way through WriteField, which alters one key, stores the dictionary back in the
 * row and calls UpdateTheArray. mFilling keeps the two directions apart: while it is set, the
 * signals that the fields send write nothing. Loading, adding and removing rows end in
 * UpdateTheArray as well, so the tags are the data and mTheArray is rebuilt from them.
 */
#include "editors/widgets/FileTypesEdit.h"

#include "controls/widgets/ProjectListBox.h"
#include "editors/EntryKeys.h"
#include "editors/TextLines.h"
#include "editors/widgets/EditorParts.h"
#include "editors/widgets/IconSelect.h"
#include "support/Failure.h"
#include "support/xmlValueHandler.h"
#include "undo/Palimpsest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionViewItem>

namespace {

// The positions in the constructor are laid out for this size: GroupBox1 ends at 222 + 481 = 703
// and at 10 + 500 = 510, which leaves 10 on the right and at the bottom. A new size needs new
// positions.
constexpr QSize kDesignSize(713, 520);
constexpr QSize kListGroupSize(180, 500);

// The caller gives the horizontal alignment; the vertical centring is added here. The parent owns
// the label, so callers may drop the result.
QLabel* label(QWidget* parent, const QString& name, const QString& text, const QRect& at, Qt::Alignment align)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(at);
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

// The texts come in index order, so an index found in this list can go straight to setCurrentIndex
// of the same box.
QStringList rowTexts(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

} // namespace

// The fields are built before mFileTypesBox, which WriteField reads, so nothing may change a
// connected field until the list exists. The text areas are connected as soon as ArrayField makes
// them; the other controls are connected at the end, after their starting values are set.
FileTypesEdit::FileTypesEdit(QWidget* parent) : QWidget(parent), mLocks(kDesignSize)
{
    setObjectName(QStringLiteral("FileTypesEdit"));
    resize(kDesignSize);
    setMinimumSize(kDesignSize);

    mGroupBox1 = new QGroupBox(QStringLiteral("Info"), this);
    mGroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    mGroupBox1->setGeometry(222, 10, 481, 500);
    // No row is selected yet; FileTypesBox_Change enables the group once one is.
    mGroupBox1->setEnabled(false);

    const Qt::Alignment right = Qt::AlignRight;
    mCFBundleTypeName = new QLineEdit(mGroupBox1);
    mCFBundleTypeName->setObjectName(QStringLiteral("CFBundleTypeName"));
    mCFBundleTypeName->setGeometry(170, 28, 295, 24);
    mCFBundleTypeName->setToolTip(QStringLiteral("Specifies the name of the document type."));
    mCFBundleTypeIconFile = new IconSelect(mGroupBox1);
    mCFBundleTypeIconFile->setObjectName(QStringLiteral("CFBundleTypeIconFile"));
    mCFBundleTypeIconFile->setGeometry(170, 60, 295, 24);
    // An editable combo box completes typed text from its rows by default. Each change of the text
    // is written to the entry, so a completion would be stored as though it had been typed.
    mCFBundleTypeIconFile->setCompleter(nullptr);
    mCFBundleTypeIconFile->setToolTip(QStringLiteral("The name of an icon resource file with the document icon"));
    label(mGroupBox1, QStringLiteral("CFBundleTypeIconFilelabel"), QStringLiteral("CFBundleTypeIconFile:"),
          QRect(8, 62, 158, 20), right);
    label(mGroupBox1, QStringLiteral("Label4"), QStringLiteral("CFBundleTypeRole:"), QRect(8, 94, 158, 20), right);
    label(mGroupBox1, QStringLiteral("CFBundleTypeNamelabel"), QStringLiteral("CFBundleTypeName:"),
          QRect(8, 30, 158, 20), right);

    mCFBundleTypeRole = new QComboBox(mGroupBox1);
    // For this popup and for LSHandlerRank the object name is also the dictionary key that the
    // change handler writes, so renaming the control would change the saved key.
    mCFBundleTypeRole->setObjectName(QStringLiteral("CFBundleTypeRole"));
    mCFBundleTypeRole->setGeometry(170, 92, 295, 24);
    mCFBundleTypeRole->addItems(
        {QStringLiteral("Editor"), QStringLiteral("Viewer"), QStringLiteral("Shell"), QStringLiteral("None")});
    // Filling an empty combo box makes its first row current, and an entry without a role would
    // then look like an Editor. With -1 the box shows no choice.
    mCFBundleTypeRole->setCurrentIndex(-1);
    mCFBundleTypeRole->setToolTip(
        QStringLiteral("This key specifies the app\u2019s role with respect to the type. The value can be Editor, "
                       "Viewer, Shell, or None. This key is required."));
    mLSHandlerRank = new QComboBox(mGroupBox1);
    mLSHandlerRank->setObjectName(QStringLiteral("LSHandlerRank"));
    mLSHandlerRank->setGeometry(170, 124, 295, 24);
    mLSHandlerRank->addItems({QStringLiteral("Owner"), QStringLiteral("Alternate"), QStringLiteral("None")});
    mLSHandlerRank->setCurrentIndex(-1);
    mLSHandlerRank->setToolTip(QStringLiteral(
        "How this application ranks among the applications that declare the type. Owner: it creates files of this "
        "type. Alternate: it is a secondary viewer or editor. None: it is never used to open such files, but accepts "
        "them when dropped on it. Default: the system decides. Owner goes before Alternate, Alternate before None."));
    label(mGroupBox1, QStringLiteral("Label9"), QStringLiteral("LSHandlerRank:"), QRect(8, 126, 158, 20), right);

    mLSTypeIsPackage = new QCheckBox(QStringLiteral("LSTypeIsPackage"), mGroupBox1);
    mLSTypeIsPackage->setObjectName(QStringLiteral("LSTypeIsPackage"));
    mLSTypeIsPackage->setGeometry(170, 156, 295, 22);
    mLSTypeIsPackage->setToolTip(
        QStringLiteral("When true, documents of this type are folders that the Finder shows as single files. The key "
                       "is ignored when LSItemContentTypes is present."));

    // The four list fields stand in two columns, 12 to 232 and 246 to 466, and each label lies 22
    // above its area: 186 and 208 in the upper pair, 340 and 362 in the lower.
    label(mGroupBox1, QStringLiteral("Label6"), QStringLiteral("CFBundleTypeMIMETypes:"), QRect(12, 186, 220, 20),
          Qt::AlignLeft);
    label(mGroupBox1, QStringLiteral("Label5"), QStringLiteral("CFBundleTypeExtensions:"), QRect(246, 186, 220, 20),
          Qt::AlignLeft);
    label(mGroupBox1, QStringLiteral("Label10"), QStringLiteral("LSItemContentTypes:"), QRect(12, 340, 220, 20),
          Qt::AlignLeft);
    label(mGroupBox1, QStringLiteral("Label8"), QStringLiteral("CFBundleTypeOSTypes:"), QRect(246, 340, 220, 20),
          Qt::AlignLeft);
    mCFBundleTypeMIMETypes =
        ArrayField(QStringLiteral("CFBundleTypeMIMETypes"),
                   QStringLiteral("The MIME types of the document type, one per line. Ignored when "
                                  "LSItemContentTypes is present.\n\nDeprecated: use LSItemContentTypes."));
    mCFBundleTypeMIMETypes->setGeometry(12, 208, 220, 124);
    mCFBundleTypeExtensions = ArrayField(
        QStringLiteral("CFBundleTypeExtensions"),
        QStringLiteral("The file name extensions of the document type, one per line, without the leading period; a "
                       "single * stands for any extension. Ignored when LSItemContentTypes is present; deprecated."));
    mCFBundleTypeExtensions->setGeometry(246, 208, 220, 124);
    mLSItemContentTypes = ArrayField(
        QStringLiteral("LSItemContentTypes"),
        QStringLiteral("The uniform type identifiers of the supported file types, spelled out in full (public.png, "
                       "say), one per line. Add NSExportableTypes with it. When present it takes precedence over the "
                       "extensions, MIME types and OS types."));
    mLSItemContentTypes->setGeometry(12, 362, 220, 124);
    mCFBundleTypeOSTypes = ArrayField(QStringLiteral("CFBundleTypeOSTypes"), QString());
    mCFBundleTypeOSTypes->setGeometry(246, 362, 220, 124);

    mGroupBox2 = new QGroupBox(QStringLiteral("File Types"), this);
    mGroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    mGroupBox2->setGeometry(10, 10, kListGroupSize.width(), kListGroupSize.height());
    mFileTypesBox = new ProjectListBox(1, mGroupBox2);
    mFileTypesBox->setObjectName(QStringLiteral("FileTypesBox"));
    mFileTypesBox->setHeaderHidden(true);
    // Choosing a document type is no edit to undo.
    Palimpsest::IgnoreUndos(mFileTypesBox, true);
    mFileTypesBox->setGeometry(8, 24, 164, 440);
    mPushButton1 = EditorParts::SmallButton(mGroupBox2, QStringLiteral("PushButton1"), QStringLiteral("+"));
    mPushButton1->move(8, 470);
    mPushButton2 = EditorParts::SmallButton(mGroupBox2, QStringLiteral("PushButton2"), QStringLiteral("-"));
    mPushButton2->move(30, 470);

    mLocks.Lock(mGroupBox1, Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    mLocks.Lock(mGroupBox2, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);

    // Each call puts its second widget right after its first, so the pairs have to form one chain
    // in this order. The chain is not the order on screen: the MIME types come between the icon
    // and the role.
    setTabOrder(mCFBundleTypeName, mCFBundleTypeIconFile);
    setTabOrder(mCFBundleTypeIconFile, mCFBundleTypeMIMETypes);
    setTabOrder(mCFBundleTypeMIMETypes, mCFBundleTypeRole);
    setTabOrder(mCFBundleTypeRole, mLSHandlerRank);
    setTabOrder(mLSHandlerRank, mLSTypeIsPackage);
    setTabOrder(mLSTypeIsPackage, mLSItemContentTypes);
    setTabOrder(mLSItemContentTypes, mCFBundleTypeOSTypes);
    setTabOrder(mCFBundleTypeOSTypes, mCFBundleTypeExtensions);
    setTabOrder(mCFBundleTypeExtensions, mFileTypesBox);
    setTabOrder(mFileTypesBox, mPushButton1);
    setTabOrder(mPushButton1, mPushButton2);

    // A row's label is its entry's name, drawn from the entry; the row's own text is a space.
    mFileTypesBox->OnCellPaint = [this](QPainter* painter, const QStyleOptionViewItem& option, int row, int) {
        if (row < 0 || row >= mFileTypesBox->RowCount())
            return false;
        // The name is read from the tag at each paint, so a renamed entry needs a repaint but no
        // new cell text.
        const QString name = xmlValueHandler::XMLGetString(Entry(row), QStringLiteral("CFBundleTypeName"));
        painter->setPen(
            option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(name, Qt::ElideRight, option.rect.width()));
        return true;
    };

    connect(mFileTypesBox, &ProjectListBox::SelectionChanged, this, &FileTypesEdit::FileTypesBox_Change);
    connect(mPushButton1, &QPushButton::clicked, this, &FileTypesEdit::PushButton1_Action);
    connect(mPushButton2, &QPushButton::clicked, this, &FileTypesEdit::PushButton2_Action);
    // textChanged also fires when an undo or other code sets the text, so the entry follows those
    // changes too; mFilling holds back the ones that come from filling the field.
    connect(mCFBundleTypeName, &QLineEdit::textChanged, this, [this](const QString& text) {
        WriteField(QStringLiteral("FileTypesEdit.CFBundleTypeName.TextChange"), [&](PlistValue& entry) {
            EntryKeys::Write(entry, mShown, QStringLiteral("CFBundleTypeName"), PlistValue::string(text));
        });
    });
    connect(mCFBundleTypeIconFile, &QComboBox::editTextChanged, this, [this](const QString& text) {
        WriteField(QStringLiteral("FileTypesEdit.CFBundleTypeIconFile.TextChanged"), [&](PlistValue& entry) {
            EntryKeys::Write(entry, mShown, QStringLiteral("CFBundleTypeIconFile"), PlistValue::string(text));
        });
    });
    // These two write the key themselves instead of going through EntryKeys. Index 1 of
    // LSHandlerRank, for example, stores the string Alternate under LSHandlerRank. The connected
    // lambda holds popup by value because it outlives the loop.
    for (QComboBox* popup : {mCFBundleTypeRole, mLSHandlerRank}) {
        connect(popup, &QComboBox::currentIndexChanged, this, [this, popup](int index) {
            WriteField(QStringLiteral("FileTypesEdit.%1.Change").arg(popup->objectName()), [&](PlistValue& entry) {
                // No row shown (an undo back to a type without the key) leaves the key out.
                if (index < 0)
                    entry.remove(popup->objectName());
                else
                    xmlValueHandler::AddString(entry, popup->objectName(), popup->itemText(index));
            });
        });
    }
    // toggled reports a tick set by an undo as well as one set by a click; clicked would miss the
    // first.
    connect(mLSTypeIsPackage, &QCheckBox::toggled, this, [this](bool ticked) {
        WriteField(QStringLiteral("FileTypesEdit.LSTypeIsPackage.Action"), [&](PlistValue& entry) {
            EntryKeys::Write(entry, mShown, QStringLiteral("LSTypeIsPackage"), PlistValue::boolean(ticked));
        });
    });
}

// Makes a text area bound to one array key, which is also its object name. The handler outlives
// this call, so it holds area and key by value. mGroupBox1 must exist before the first call.
QPlainTextEdit* FileTypesEdit::ArrayField(const QString& key, const QString& help)
{
    auto* area = new QPlainTextEdit(mGroupBox1);
    area->setObjectName(key);
    // Tab moves on along the constructor's focus chain; otherwise it would be typed into the value
    // and the chain would stop here.
    area->setTabChangesFocus(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (!help.isEmpty())
        area->setToolTip(help);
    connect(area, &QPlainTextEdit::textChanged, this, [this, area, key] {
        WriteField(QStringLiteral("FileTypesEdit.%1.TextChange").arg(key), [&](PlistValue& entry) {
            // The whole array is built anew from the text at each change: the lines jpg and jpeg
            // become an array of two strings. A text that yields no lines removes the key, so no
            // empty array is stored.
            const PlistValue lines = PlistValue::stringArray(TextLines::Split(area->toPlainText()));
            if (lines.size() == 0)
                entry.remove(key);
            else
                xmlValueHandler::AddArray(entry, key, lines);
        });
    });
    return area;
}

void FileTypesEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Apply comes first because the list and the buttons are placed from the group's size after
    // the locks have acted.
    mLocks.Apply(size());
    // The list follows its group; the buttons stay at the group's bottom left.
    const QSize group = mGroupBox2->size();
    // At the design height and width this gives back the constructor's numbers: 180 - 16 = 164 and
    // 500 - 60 = 440 for the list, 500 - 30 = 470 for the buttons. Change both places together.
    mFileTypesBox->resize(group.width() - 16, group.height() - 60);
    mPushButton1->move(8, group.height() - 30);
    mPushButton2->move(30, group.height() - 30);
}

// A row whose tag is unset or of another type yields a default-constructed value, so a caller that
// needs a dictionary tests for one.
PlistValue FileTypesEdit::Entry(int row) const
{
    return mFileTypesBox->RowTag(row).value<PlistValue>();
}

// The common path of the field handlers: write changes the dictionary it is given, and this method
// finds the row and stores the result. With no row selected the change is dropped.
void FileTypesEdit::WriteField(const QString& location, const std::function<void(PlistValue& entry)>& write)
{
    if (mFilling)
        return;
    CatchAll(location, [&] {
        const int row = mFileTypesBox->SelectedIndex();
        if (row < 0)
            return;
        PlistValue entry = Entry(row);
        write(entry);
        // The tag has to be stored before the rebuild, which reads the tags; the other way round
        // mTheArray would stay one change behind the fields.
        mFileTypesBox->SetRowTag(row, QVariant::fromValue(entry));
        UpdateTheArray();
    });
}

void FileTypesEdit::FileTypesBox_Change()
{
    CatchAll(QStringLiteral("FileTypesEdit.FileTypesBox.Change"), [this] {
        const int row = mFileTypesBox->SelectedIndex();
        // Set before the first setter below. Without it each setter would send its change signal
        // and write the field back into the row just selected, even where the field cannot show
        // the stored value exactly.
        mFilling = true;
        // No selection, or a tag that is not a dictionary, counts as an empty dictionary, which
        // clears the fields instead of leaving the values of the row shown before.
        const PlistValue entry = row >= 0 ? Entry(row) : PlistValue::dictionary();
        const PlistValue shown = entry.isDictionary() ? entry : PlistValue::dictionary();
        // Kept for the handlers that write through EntryKeys, which compare against the entry as
        // it was at selection and not as edited since.
        mShown = shown;
        mGroupBox1->setEnabled(row >= 0);
        mCFBundleTypeExtensions->setPlainText(TextLines::Join(shown.value(QStringLiteral("CFBundleTypeExtensions"))));
        mCFBundleTypeIconFile->setEditText(
            xmlValueHandler::XMLGetString(shown, QStringLiteral("CFBundleTypeIconFile")));
        mCFBundleTypeMIMETypes->setPlainText(TextLines::Join(shown.value(QStringLiteral("CFBundleTypeMIMETypes"))));
        mLSItemContentTypes->setPlainText(TextLines::Join(shown.value(QStringLiteral("LSItemContentTypes"))));
        mCFBundleTypeName->setText(xmlValueHandler::XMLGetString(shown, QStringLiteral("CFBundleTypeName")));
        mCFBundleTypeOSTypes->setPlainText(TextLines::Join(shown.value(QStringLiteral("CFBundleTypeOSTypes"))));
        mLSTypeIsPackage->setChecked(xmlValueHandler::XMLGetBoolean(shown, QStringLiteral("LSTypeIsPackage")));
        // The box's own texts are searched, so the result is an index into this box. Showing a
        // role does not alter the stored one, as the change handler returns while mFilling is set.
        mCFBundleTypeRole->setCurrentIndex(xmlValueHandler::XMLGetMatchingIndexPopupMenu(
            shown, QStringLiteral("CFBundleTypeRole"), rowTexts(mCFBundleTypeRole)));
        mLSHandlerRank->setCurrentIndex(xmlValueHandler::XMLGetMatchingIndexPopupMenu(
            shown, QStringLiteral("LSHandlerRank"), rowTexts(mLSHandlerRank)));
        mFilling = false;
        // Neither the filling nor an edit of the type shown before can be undone now.
        Palimpsest::DeleteUndos(this);
    });
    // If a call above throws, the reset inside is skipped; this one keeps the later edits from
    // being ignored.
    mFilling = false;
}

void FileTypesEdit::PushButton1_Action()
{
    CatchAll(QStringLiteral("FileTypesEdit.PushButton1.Action"), [this] {
        const int row = mFileTypesBox->AddRow();
        mFileTypesBox->SetCell(row, 0, QStringLiteral(" "));
        PlistValue entry = PlistValue::dictionary();
        entry.insert(QStringLiteral("CFBundleTypeName"), PlistValue::string(QStringLiteral("New File Type")));
        // The tag is stored before the row is selected, because FileTypesBox_Change fills the
        // fields and mShown from it; selected first, the new row would show an empty name.
        mFileTypesBox->SetRowTag(row, QVariant::fromValue(entry));
        mFileTypesBox->SetSelectedIndex(row);
        UpdateTheArray();
    });
}

// With no row selected nothing is removed, and the array is rebuilt with the same entries.
void FileTypesEdit::PushButton2_Action()
{
    CatchAll(QStringLiteral("FileTypesEdit.PushButton2.Action"), [this] {
        const int row = mFileTypesBox->SelectedIndex();
        if (row >= 0)
            mFileTypesBox->RemoveRow(row);
        UpdateTheArray();
    });
}

void FileTypesEdit::LoadList(const PlistValue& documentTypes)
{
    CatchAll(QStringLiteral("FileTypesEdit.LoadList"), [&] {
        if (!documentTypes.isArray())
            return;
        // Reached for an array alone, so null leaves the old rows in place while an empty array
        // clears them.
        mFileTypesBox->DeleteAllRows();
        int skipped = 0;
        for (const PlistValue& element : documentTypes.toArray()) {
            // A damaged target is no reason to stop: what is not a dictionary is left out.
            if (!element.isDictionary()) {
                ++skipped;
                continue;
            }
            // The index comes from AddRow and not from the position in the array, as the two part
            // after a skipped element: for dictionary, string, dictionary the third element
            // becomes row 1 and skipped ends at 1.
            const int row = mFileTypesBox->AddRow();
            mFileTypesBox->SetCell(row, 0, QStringLiteral(" "));
            mFileTypesBox->SetRowTag(row, QVariant::fromValue(element));
        }
        if (mFileTypesBox->RowCount() > 0)
            mFileTypesBox->SetSelectedIndex(0);
        // Selecting a row writes nothing, so without this call TheArray would still return the
        // entries from before the load.
        UpdateTheArray();
        EditorParts::TellSkipped(this, QStringLiteral("CFBundleDocumentTypes"), skipped);
    });
}

// Builds a new array from the tags in row order and assigns it at the end, so a failure on the way
// leaves the previous array whole. With no rows the result is an empty array, not null.
void FileTypesEdit::UpdateTheArray()
{
    CatchAll(QStringLiteral("FileTypesEdit.UpdateTheArray"), [this] {
        PlistValue array = PlistValue::array();
        for (int r = 0; r < mFileTypesBox->RowCount(); ++r)
            array.append(Entry(r));
        // The row labels are drawn from the tags; this asks for the repaint that shows a changed
        // name.
        mFileTypesBox->viewport()->update();
        mTheArray = array;
    });
}
