/*
 * Drives a FileSelect pane the way a user would, with button clicks, cell clicks and drops, and
 * checks the property list that the pane reports through ResourceList. The two places where the
 * pane would wait for a person are replaced: the file dialog by a scripted chooser and the
 * destination menu by a callback. A test sets the next answer first, then triggers the action,
 * then reads back rows, entries and recorded calls. Files are created in a temporary directory
 * that belongs to the fixture.
 */
#include "icons/widgets/FileSelect.h"
#include "common/HangCeiling.h"
#include "common/Installed.h"
#include "common/TestEnvironment.h"
#include "platform/FileChooser.h"
#include "support/Base64Lines.h"
#include "support/SSFolderitem.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Answers "Add Items" and "Add Folder" from a script; records the prompts.
class ScriptedChooser final : public FileChooser
{
public:
    // The prompt is not recorded here, so a call to this method would leave no trace in Prompts.
    QString ChooseItemToOpen(const FileType&) override { return {}; }
    QStringList ChooseItemsToOpen(const QString& prompt) override
    {
        Prompts << prompt;
        return Items;
    }
    QString ChooseFolder(const QString& prompt) override
    {
        Prompts << prompt;
        return Folder;
    }
    // Answers stay in place until a test changes them, so a second click gets the same files
    // again. An empty list stands for a cancelled dialog.
    QStringList Items;
    QString Folder;
    QStringList Prompts;
};

PlistValue str(const QString& s)
{
    return PlistValue::string(s);
}

class FileSelectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // usable directory.
        ASSERT_TRUE(mDir.isValid());
        // Records what the pane offered and returns at once. The result is an index into the
        // items, or -1 for a dismissed menu.
        mPane.DestinationMenu = [this](const QStringList& items, int checked, const QPoint&) {
            MenuItems = items;
            MenuChecked = checked;
            return MenuAnswer;
        };
        mPane.resize(604, 373);
        mPane.show();
    }

    // Writes the name as the content. Calling it twice with one name yields the same path, which
    // is how a test gets duplicate entries. The check is non-fatal because ASSERT macros cannot be
    // used in a function that returns a value.
    QString File(const QString& name)
    {
        const QString path = mDir.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(TestEnvironment::WriteFile(path, name.toUtf8()));
        return path;
    }
    QTreeWidget* List() const { return mPane.ItemList(); }
    QStringList Column(int column) const
    {
        QStringList texts;
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            texts << List()->topLevelItem(i)->text(column);
        return texts;
    }
    // Decodes the stored text and resolves it back to a path, so tests compare where a bookmark
    // leads and not its encoded form.
    static QString BookmarkTarget(const PlistValue& entry)
    {
        return SSFolderitem(DecodeBase64Lines(entry.value(QStringLiteral("Bookmark")).toString()), true).NativePath();
    }

    QTemporaryDir mDir;
    FileSelect mPane;
    Installed<ScriptedChooser> mChooser;
    QStringList MenuItems;
    // Starts at -2 because -1 already means that the menu opened with nothing checked.
    int MenuChecked = -2;
    int MenuAnswer = -1;
};

} // namespace

// Two different files, one of them listed twice, plus a folder must give four rows: duplicates are
// kept.
TEST_F(FileSelectTest, AddedItemsCarryPathBookmarkAndDestination)
{
    // An untouched pane reports null, whereas editList with a null value leaves an empty array.
    EXPECT_TRUE(mPane.ResourceList().isNull());
    const QStringList files{File(QString::fromUtf8("a ä.txt")), File(QStringLiteral("b.txt")),
                            File(QStringLiteral("b.txt"))};
    mChooser->Items = files;
    mPane.ButtonAdd()->click();
    const QString folder = mDir.path() + QStringLiteral("/Folder");
    QDir().mkpath(folder);
    mChooser->Folder = folder;
    mPane.ButtonAdd1()->click();
    EXPECT_EQ(mChooser->Prompts,
              QStringList(2, QStringLiteral("Select Items to be added to your App's Resources Folder")));

    // The folder row shows a single space as its destination, matching the missing
    // DestinationFolder key checked further down.
    EXPECT_EQ(Column(FileSelect::ColumnDestination),
              (QStringList{QStringLiteral("Resources"), QStringLiteral("Resources"), QStringLiteral("Resources"),
                           QStringLiteral(" ")}));
    const PlistValue list = mPane.ResourceList();
    ASSERT_EQ(list.size(), 4);
    for (int i = 0; i < 3; ++i) {
        // Comparing the whole key list also catches an unexpected extra key.
        EXPECT_EQ(list.at(i).keys(), (QStringList{QStringLiteral("Bookmark"), QStringLiteral("DestinationFolder"),
                                                  QStringLiteral("FilePath")}));
        EXPECT_EQ(list.at(i).value(QStringLiteral("FilePath")), str(files.at(i)));
        EXPECT_EQ(list.at(i).value(QStringLiteral("DestinationFolder")), str(QStringLiteral("Resources")));
        EXPECT_EQ(BookmarkTarget(list.at(i)), files.at(i));
        // Lines of 76 characters.
        for (const QString& line : list.at(i).value(QStringLiteral("Bookmark")).toString().split(QLatin1Char('\n')))
            EXPECT_LE(line.size(), 76);
    }
    EXPECT_EQ(list.at(3).keys(), (QStringList{QStringLiteral("Bookmark"), QStringLiteral("FilePath")}));
    EXPECT_EQ(BookmarkTarget(list.at(3)), folder);

    // A cancelled dialog changes nothing.
    mChooser->Items.clear();
    mPane.ButtonAdd()->click();
    EXPECT_EQ(mPane.ResourceList().size(), 4);
}

TEST_F(FileSelectTest, DestinationPopUpReplacesTheEntry)
{
    // The first entry spells its destination in lower case and the second has none, so the column
    // shows the stored text as it is, or nothing.
    mPane.editList(PlistValue::array({
        PlistValue::dictionary({{QStringLiteral("FilePath"), str(File(QStringLiteral("x")))},
                                {QStringLiteral("DestinationFolder"), str(QStringLiteral("plugins"))},
                                {QStringLiteral("Own"), str(QStringLiteral("kept"))}}),
        PlistValue::dictionary({{QStringLiteral("FilePath"), str(File(QStringLiteral("y")))}}),
    }));
    EXPECT_EQ(Column(FileSelect::ColumnDestination), (QStringList{QStringLiteral("plugins"), QString()}));
    // Taken before the edits, to prove at the end that later menu choices do not reach into a list
    // already handed out.
    const PlistValue handedOut = mPane.ResourceList();

    // Row 0 holds "plugins" and expects index 3, the position of "PlugIns", so the match ignores
    // case. Row 1 has no destination and expects -1. The last case still expects 3 because the
    // dismissed menu left row 0 alone.
    const struct
    {
        int row, answer, checked;
        QString destination;
    } cases[] = {
        {0, -1, 3, QStringLiteral("plugins")}, // dismissed: nothing changes
        {1, 2, -1, QStringLiteral("Helpers")},
        {0, 1, 3, QStringLiteral("Frameworks")},
    };
    for (const auto& c : cases) {
        MenuAnswer = c.answer;
        // The click counts as handled even when the menu is dismissed.
        EXPECT_TRUE(mPane.DoCellClick(c.row, FileSelect::ColumnDestination));
        EXPECT_EQ(MenuItems, FileSelect::Destinations());
        EXPECT_EQ(MenuChecked, c.checked);
        EXPECT_EQ(List()->topLevelItem(c.row)->text(FileSelect::ColumnDestination), c.destination);
        EXPECT_EQ(mPane.ResourceList().at(c.row).value(QStringLiteral("DestinationFolder")), str(c.destination));
    }
    // Changing the destination must preserve keys that the pane does not use itself.
    EXPECT_EQ(mPane.ResourceList().at(0).value(QStringLiteral("Own")), str(QStringLiteral("kept")));
    EXPECT_EQ(handedOut.at(1).value(QStringLiteral("DestinationFolder")), PlistValue()) << "entries are values";
}

TEST_F(FileSelectTest, ClicksOnTheListSelectOrOpenThePopUp)
{
    mChooser->Items = {File(QStringLiteral("one")), File(QStringLiteral("two"))};
    mPane.ButtonAdd()->click();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mPane, HangCeilingMs));
    EXPECT_FALSE(mPane.buttonRemove()->isEnabled());
    // visualRect gives viewport coordinates, which is why the clicks are sent to the viewport and
    // not to the list.
    const auto cellCentre = [&](int row, int column) {
        return List()->visualRect(List()->model()->index(row, column)).center();
    };
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, cellCentre(1, FileSelect::ColumnName));
    EXPECT_EQ(List()->selectedItems(), QList<QTreeWidgetItem*>{List()->topLevelItem(1)});
    EXPECT_TRUE(mPane.buttonRemove()->isEnabled());

    MenuAnswer = 3;
    // Row 1 is selected and row 0 is clicked, so a selection change would show if the destination
    // click also reached the normal handling.
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, cellCentre(0, FileSelect::ColumnDestination));
    EXPECT_EQ(List()->selectedItems(), QList<QTreeWidgetItem*>{List()->topLevelItem(1)}) << "the click was taken";
    EXPECT_EQ(mPane.ResourceList().at(0).value(QStringLiteral("DestinationFolder")), str(QStringLiteral("PlugIns")));
}

TEST_F(FileSelectTest, RemoveSelectedKeepsTheOthersInOrder)
{
    QStringList files;
    for (int i = 0; i < 5; ++i)
        files << File(QStringLiteral("f%1").arg(i));
    mChooser->Items = files;
    mPane.ButtonAdd()->click();
    // The gap between the selected rows matters: once row 1 is gone, f3 sits at index 2, and
    // removing index 3 would take f4 instead.
    List()->topLevelItem(1)->setSelected(true);
    List()->topLevelItem(3)->setSelected(true);
    mPane.buttonRemove()->click();
    QStringList left;
    for (const PlistValue& entry : mPane.ResourceList().toArray())
        left << entry.value(QStringLiteral("FilePath")).toString();
    EXPECT_EQ(left, (QStringList{files.at(0), files.at(2), files.at(4)}));
    EXPECT_FALSE(mPane.buttonRemove()->isEnabled());
}

TEST_F(FileSelectTest, EditListKeepsDictionariesAsTheyAre)
{
    const PlistValue entry =
        PlistValue::dictionary({{QStringLiteral("FilePath"), str(QStringLiteral("/nowhere/x"))},
                                {QStringLiteral("Bookmark"), str(QStringLiteral("bm90IGEgYm9va21hcms="))},
                                {QStringLiteral("DestinationFolder"), str(QStringLiteral("Helpers"))}});
    const PlistValue other = PlistValue::dictionary({{QStringLiteral("Bookmark"), str(QStringLiteral("!!"))}});
    // Three elements go in and two rows come out: the plain string is dropped, while a dictionary
    // without FilePath still gets a row. Both dictionaries must come back unchanged, bookmark text
    // included.
    mPane.editList(PlistValue::array({str(QStringLiteral("not an entry")), entry, other}));
    EXPECT_EQ(List()->topLevelItemCount(), 2);
    EXPECT_EQ(mPane.ResourceList(), PlistValue::array({entry, other}));
    EXPECT_EQ(FileSelect::RowEntry(List()->topLevelItem(0)), entry);

    mPane.editList(PlistValue());
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    EXPECT_EQ(mPane.ResourceList(), PlistValue::array());
}

TEST_F(FileSelectTest, DroppedFilesAreAdded)
{
    const QString a = File(QStringLiteral("dropped a")), b = File(QStringLiteral("dropped b"));
    QMimeData mime;
    // The web address sits between two local files, so the test shows that it is skipped without
    // ending the loop or disturbing the order.
    mime.setUrls({QUrl::fromLocalFile(a), QUrl(QStringLiteral("https://example.org/x")), QUrl::fromLocalFile(b)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(List()->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(List()->viewport(), &drop);
    // Fatal, because the checks below index both rows.
    ASSERT_EQ(mPane.ResourceList().size(), 2);
    EXPECT_EQ(mPane.ResourceList().at(0).value(QStringLiteral("FilePath")), str(a));
    EXPECT_EQ(mPane.ResourceList().at(1).value(QStringLiteral("FilePath")), str(b));
    // Dropped files get the same default destination as files from the Add Items button.
    EXPECT_EQ(Column(FileSelect::ColumnDestination), QStringList(2, QStringLiteral("Resources")));
}
