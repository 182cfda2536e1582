/*
 * Checks the preferences window from outside: what it shows from stored values and what Save,
 * Cancel, Escape, Return and closing leave in the preferences. The fixture replaces the "security"
 * tool with a shell script and the folder dialog with a list of answers, so no real signing
 * identities or dialogs take part. Stored values and scripts have to be in place before the window
 * is constructed, because the window reads them from then on. The identity list arrives later from
 * a child process, so tests that depend on it wait through Filled() before touching the pop-ups.
 * Closing deletes the window, which QPointer makes visible as a null pointer.
 */
#include "windows/widgets/prefWin.h"

#include "StandInStarter.h"
#include "app/widgets/App.h"
#include "app/widgets/MenuBar1.h"
#include "common/HangCeiling.h"
#include "common/ScriptedPrompter.h"
#include "platform/FileChooser.h"
#include "signing/widgets/SigningCerificateBox.h"
#include "support/Base64Lines.h"
#include "support/Preferences.h"
#include "support/SSFolderitem.h"
#include "undo/PalimpsestInternals.h"
#include "windows/widgets/LaunchWindow.h"
#include "windows/widgets/about.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The shell's printf reuses its format for each argument, so this prints five lines. The
// application pop-up gets AA, CC and DD as rows 0, 1 and 2, and the installer pop-up gets BB; the
// index checks below rest on this order. AA and DD differ only in letter case, which gives one
// stored name two matches.
const QByteArray Listing = "printf '%s\\n' "
                           "'  1) AA \"Developer ID Application: Ann (A1)\"' "
                           "'  2) BB \"Developer ID Installer: Ann (A1)\"' "
                           "'  3) CC \"3rd Party Mac Developer Application: Bob (B2)\"' "
                           "'  4) DD \"Developer ID Application: ANN (A1)\"' "
                           "'     4 valid identities found'\n";

// Answers the folder dialogs from a script; an empty answer is a cancelled dialog.
class FolderAnswers final : public FileChooser
{
public:
    QString ChooseItemToOpen(const FileType&) override { return {}; }
    // Takes answers from the front, one per dialog, and an exhausted list also counts as
    // cancelled. The prompt is recorded in either case.
    QString ChooseFolder(const QString& prompt) override
    {
        Prompts.append(prompt);
        return Answers.isEmpty() ? QString() : Answers.takeFirst();
    }
    QStringList Answers;
    QStringList Prompts;
};

class PrefWinTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application object outlives a single test, so it is opened only by the first one
        // that finds it closed.
        if (!TheApp()->IsOpened())
            TheApp()->Event_Open();
        // Preferences also outlive a test; emptying the three keys keeps one test's saved defaults
        // out of the next.
        for (const char* key : {"DefaultDevAppCert", "DefaultDevInstCert", "DefaultDestinationBookmark"})
            Preferences::prefaddstringvalue(QString::fromLatin1(key), QString());
        ASSERT_TRUE(mDir.isValid());
        mTools = std::make_unique<StandInStarter>(mDir.path());
        mTools->Script(QStringLiteral("security"), Listing);
        auto chooser = std::make_unique<FolderAnswers>();
        // Ownership passes to FileChooser in the next statement, so the raw pointer for scripting
        // answers has to be taken first. It is valid only until TearDown puts the previous chooser
        // back.
        mChooser = chooser.get();
        mPreviousChooser = FileChooser::Install(std::move(chooser));
    }
    void TearDown() override { FileChooser::Install(std::move(mPreviousChooser)); }

    static QString stored(const char* key) { return Preferences::prefgetstringvalue(QString::fromLatin1(key)); }
    static void store(const char* key, const QString& value)
    {
        Preferences::prefaddstringvalue(QString::fromLatin1(key), value);
    }
    // Runs the event loop until both pop-ups have finished filling, or gives up at the ceiling.
    // Filled does not mean that the query succeeded: a missing or failing tool also ends here, and
    // Answered() tells the two apart.
    static bool Filled(prefWin* w)
    {
        return QTest::qWaitFor([w] { return w->AppCertField()->IsFilled() && w->InstCertField()->IsFilled(); },
                               HangCeilingMs);
    }
    // Gives a folder in the form the preference holds, a bookmark encoded as Base64 lines. Take it
    // while the folder still exists; a test that needs a vanished folder deletes it afterwards.
    static QString BookmarkText(const QString& path)
    {
        SSFolderitem item(path, false);
        return EncodeBase64Lines(item.Bookmark());
    }

    // Declared before mTools so that it is destroyed after it: the starter is uninstalled first,
    // and only then does the directory holding its scripts go away.
    QTemporaryDir mDir;
    std::unique_ptr<StandInStarter> mTools;
    FolderAnswers* mChooser = nullptr;
    std::unique_ptr<FileChooser> mPreviousChooser;
    ScriptedPrompter mPrompter;
};

} // namespace

TEST_F(PrefWinTest, ShowsTheStoredDefaultsAndSaveStoresAllThree)
{
    QTemporaryDir folder;
    const QString bookmark = BookmarkText(folder.path());
    ASSERT_FALSE(bookmark.isEmpty());
    store("DefaultDevAppCert", QStringLiteral("developer id application: ann (a1)"));
    store("DefaultDevInstCert", QStringLiteral("Developer ID Installer: Ann (A1)"));
    store("DefaultDestinationBookmark", bookmark);

    QPointer<prefWin> w = new prefWin;
    ASSERT_TRUE(Filled(w));
    // Letter case is ignored, and of two matching rows the later one is selected.
    EXPECT_EQ(w->AppCertField()->currentIndex(), 2);
    EXPECT_EQ(w->InstCertField()->Text(), QStringLiteral("Developer ID Installer: Ann (A1)"));
    EXPECT_EQ(w->DefDest()->text(), folder.path());
    EXPECT_EQ(w->DefaultDestinationBookmark, bookmark);
    EXPECT_FALSE(w->isModal());

    w->show();
    // Row 1 is CC, the "3rd Party" entry, so Save has to write a name different from the stored
    // one.
    w->AppCertField()->setCurrentIndex(1);
    w->InstCertField()->setCurrentIndex(-1);
    QTest::mouseClick(w->PushButton1(), Qt::LeftButton);
    EXPECT_EQ(stored("DefaultDevAppCert"), QStringLiteral("3rd Party Mac Developer Application: Bob (B2)"));
    EXPECT_EQ(stored("DefaultDevInstCert"), QString()); // no selection clears the default
    // No folder was chosen, so Save writes back the bookmark it was given.
    EXPECT_EQ(stored("DefaultDestinationBookmark"), bookmark);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, HangCeilingMs)); // Save closes the window
}

TEST_F(PrefWinTest, NothingStoredOrNotListedStoresEmptyNames)
{
    // This name is absent from the listing, while the installer and folder keys stay empty from
    // SetUp. The test so covers both an unlisted and an unset default.
    store("DefaultDevAppCert", QStringLiteral("Developer ID Application: Gone (G0)"));
    auto* w = new prefWin;
    EXPECT_EQ(w->DefDest()->text(), QStringLiteral("No Folder Selected"));
    ASSERT_TRUE(Filled(w));
    EXPECT_EQ(w->AppCertField()->currentIndex(), -1);
    // The query answered: a name it does not list is cleared, as the pop-up shows.
    w->PushButton1_Action();
    for (const char* key : {"DefaultDevAppCert", "DefaultDevInstCert", "DefaultDestinationBookmark"})
        EXPECT_TRUE(stored(key).isEmpty()) << key;
}

TEST_F(PrefWinTest, SaveKeepsStoredNamesUntilTheQueryHasAnswered)
{
    const struct
    {
        // Names the case in failure messages, since all three run through the same checks.
        const char* what;
        QByteArray script; // empty: the tool is missing
    } cases[] = {
        {"still running", "exec sleep 600\n"},
        {"missing", {}},
        {"failing", "echo 'security: no keychain' >&2; exit 1\n"},
    };
    for (const auto& c : cases) {
        if (c.script.isEmpty())
            mTools->Missing(QStringLiteral("security"));
        else
            mTools->Script(QStringLiteral("security"), c.script);
        // Stored again on each pass, so a name lost in one case cannot make the next one fail too.
        store("DefaultDevAppCert", QStringLiteral("Developer ID Application: Ann (A1)"));
        store("DefaultDevInstCert", QStringLiteral("Developer ID Installer: Ann (A1)"));
        auto* w = new prefWin;
        // Only the sleeping script starts with "exec", and its pop-ups would not fill before the
        // ceiling. The other two end by themselves and are waited for, so that Save is tried after
        // the failure has been noticed.
        if (!c.script.startsWith("exec")) {
            ASSERT_TRUE(Filled(w)) << c.what;
        }
        EXPECT_FALSE(w->AppCertField()->Answered()) << c.what;
        w->PushButton1_Action();
        EXPECT_EQ(stored("DefaultDevAppCert"), QStringLiteral("Developer ID Application: Ann (A1)")) << c.what;
        EXPECT_EQ(stored("DefaultDevInstCert"), QStringLiteral("Developer ID Installer: Ann (A1)")) << c.what;
    }
}

TEST_F(PrefWinTest, SelectChangesTheFolderOnlyWhenItCanBeBookmarked)
{
    QTemporaryDir first;
    QTemporaryDir second;
    const QString bookmark = BookmarkText(first.path());
    store("DefaultDestinationBookmark", bookmark);
    // Never created, so choosing it gives a path for which no bookmark can be made.
    const QString gone = mDir.path() + QStringLiteral("/gone");

    QPointer<prefWin> w = new prefWin;
    // Cancelled dialog; a folder that can no longer be bookmarked: label and property stay.
    mChooser->Answers = {QString(), gone};
    // The first press takes the cancelled answer, the second takes the folder that does not exist.
    w->PushButton3_Action();
    w->PushButton3_Action();
    EXPECT_EQ(w->DefDest()->text(), first.path());
    EXPECT_EQ(w->DefaultDestinationBookmark, bookmark);
    // One message for two presses: the failed bookmark is reported, the cancelled dialog stays
    // silent.
    EXPECT_EQ(mPrompter.Messages().size(), 1) << "the reason is shown";
    EXPECT_EQ(mChooser->Prompts.value(0),
              QStringLiteral("Select a default folder to write the intsaller package into."));

    // A new folder shows at once but reaches the preferences only with "Save".
    mChooser->Answers = {second.path()};
    w->PushButton3_Action();
    EXPECT_EQ(w->DefDest()->text(), second.path());
    // Decoding the property back to a path shows that the bookmark follows the label, and not just
    // that its text changed.
    EXPECT_EQ(SSFolderitem(DecodeBase64Lines(w->DefaultDestinationBookmark)).NativePath(), second.path());
    EXPECT_EQ(stored("DefaultDestinationBookmark"), bookmark);
    w->PushButton2()->click(); // Cancel
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, HangCeilingMs));
    EXPECT_EQ(stored("DefaultDestinationBookmark"), bookmark);
}

TEST_F(PrefWinTest, AStoredFolderThatIsGoneShowsAsMissing)
{
    const QString path = mDir.path() + QStringLiteral("/Packages");
    ASSERT_TRUE(QDir().mkpath(path));
    // Taken before the folder is removed, so the window can still name the lost path in its label.
    const QString bookmark = BookmarkText(path);
    ASSERT_TRUE(QDir(path).removeRecursively());
    store("DefaultDestinationBookmark", bookmark);
    auto* w = new prefWin;
    EXPECT_EQ(w->DefDest()->text(), prefWin::MissingFolderText(path));
    // Saved back unchanged unless another folder is chosen.
    w->PushButton1_Action();
    EXPECT_EQ(stored("DefaultDestinationBookmark"), bookmark);

    // No path can be recovered from this value, so the label is the missing-folder text for an
    // empty path.
    store("DefaultDestinationBookmark", QStringLiteral("bm90IGEgYm9va21hcms="));
    auto* damaged = new prefWin;
    EXPECT_EQ(damaged->DefDest()->text(), prefWin::MissingFolderText(QString()));
    damaged->close();
}

TEST_F(PrefWinTest, ReturnSavesEscapeAndTheWindowManagerCancel)
{
    enum class Way { Return, Escape, Close };
    for (const Way way : {Way::Return, Way::Escape, Way::Close}) {
        // Bob is stored and row 0, Ann, gets selected, so the saved name tells Save from Cancel:
        // Ann after Return, Bob after the other two. Storing again on each pass undoes what the
        // Return pass saved.
        store("DefaultDevAppCert", QStringLiteral("3rd Party Mac Developer Application: Bob (B2)"));
        QPointer<prefWin> w = new prefWin;
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w, HangCeilingMs));
        ASSERT_TRUE(Filled(w));
        w->AppCertField()->setCurrentIndex(0);
        // Return means "Save" whichever control has the focus.
        w->PushButton3()->setFocus();
        switch (way) {
        case Way::Return:
            QTest::keyClick(w->PushButton3(), Qt::Key_Return);
            break;
        case Way::Escape:
            QTest::keyClick(w->AppCertField(), Qt::Key_Escape);
            break;
        case Way::Close:
            w->close();
            break;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, HangCeilingMs));
        EXPECT_EQ(stored("DefaultDevAppCert"), way == Way::Return
                                                   ? QStringLiteral("Developer ID Application: Ann (A1)")
                                                   : QStringLiteral("3rd Party Mac Developer Application: Bob (B2)"))
            << int(way);
    }
}

// Tab runs down the form and then to the buttons, Save last.
TEST_F(PrefWinTest, TabRunsDownTheFormToSave)
{
    // Lives on the stack and is never closed, because closing a window of this class deletes it.
    prefWin w;
    const QList<QWidget*> expected = {w.AppCertField(), w.InstCertField(), w.PushButton3(), w.PushButton2(),
                                      w.PushButton1()};
    // Five controls make four neighbouring pairs; the step from Save back to the start is not
    // checked.
    for (qsizetype i = 0; i + 1 < expected.size(); ++i) {
        QWidget* next = expected[i]->nextInFocusChain();
        // The focus chain also holds widgets that Tab skips, such as labels, so these are passed
        // over. The chain is a ring: coming back to the starting control ends the search, and the
        // comparison then fails instead of looping forever.
        while (next && next != expected[i] && !(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        EXPECT_EQ(next, expected[i + 1]) << qPrintable(expected[i]->objectName());
    }
}

TEST_F(PrefWinTest, StartWindowButtonsReuseTheOpenWindows)
{
    LaunchWindow start;
    start.show();
    QTest::mouseClick(start.PushButton1(), Qt::LeftButton);
    QPointer<prefWin> prefs = prefWin::Instance();
    EXPECT_TRUE(prefs->isVisible());
    QTest::mouseClick(start.PushButton1(), Qt::LeftButton);
    // The same pointer after a second press means that the open window was reused.
    EXPECT_EQ(prefWin::Instance(), prefs.data());

    QTest::mouseClick(start.PushButton3(), Qt::LeftButton);
    QPointer<about> shown = about::Instance();
    EXPECT_TRUE(shown->isVisible());
    QTest::mouseClick(start.PushButton3(), Qt::LeftButton);
    EXPECT_EQ(about::Instance(), shown.data());

    // Closed windows are gone; the next press builds new ones.
    prefs->close();
    shown->close();
    // Deletion happens in the event loop after close(), so wait for it; otherwise the next press
    // could still meet the old windows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return prefs.isNull() && shown.isNull(); }, HangCeilingMs));
    QTest::mouseClick(start.PushButton1(), Qt::LeftButton);
    EXPECT_TRUE(prefWin::Instance()->isVisible());
    prefWin::Instance()->close();
}

TEST_F(PrefWinTest, DefaultsSelectedWhenTheListAnswersAreNoStepToUndo)
{
    const QString app = QStringLiteral("3rd Party Mac Developer Application: Bob (B2)");
    const QString installer = QStringLiteral("Developer ID Installer: Ann (A1)");
    store("DefaultDevAppCert", app);
    store("DefaultDevInstCert", installer);
    // The list answers once the engine has met the empty pop-ups.
    const QByteArray hold = QFile::encodeName(mDir.path() + QStringLiteral("/hold"));
    const int lock = ::open(hold.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    mTools->Script(QStringLiteral("security"), "flock '" + hold + "' true\n" + Listing);
    QPointer<prefWin> w = new prefWin;
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, HangCeilingMs));
    QApplication::setActiveWindow(w);
    // This pass sees the pop-ups still empty. Closing the descriptor then releases the script, and
    // the second pass sees the defaults selected, a change that must not become an undo step.
    PalimpsestInternals::CheckForUndos();
    ::close(lock);
    ASSERT_TRUE(Filled(w));
    PalimpsestInternals::CheckForUndos();

    EXPECT_EQ(w->AppCertField()->Text(), app);
    EXPECT_EQ(w->InstCertField()->Text(), installer);
    EXPECT_FALSE(w->isWindowModified());
    // Brings the menu up to date before the item's text is read.
    TheApp()->MenuBar()->EnableMenuItems();
    QAction* undo = nullptr;
    // Looked up by object name, because the visible text is what is being tested.
    for (QAction* item : TheApp()->MenuBar()->Menu(QStringLiteral("EditMenu"))->actions())
        if (item->objectName() == QLatin1String("UndoMenuItem"))
            undo = item;
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->text(), QStringLiteral("Cannot Undo"));
    // Undo has nothing of this window to take back; "Save" keeps both names.
    QTest::keyClick(w->AppCertField(), Qt::Key_Z, Qt::ControlModifier);
    // Had the key press taken the pop-ups back to their empty state, Save would now store empty
    // names and the last two checks would fail.
    QTest::mouseClick(w->PushButton1(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, HangCeilingMs));
    EXPECT_EQ(stored("DefaultDevAppCert"), app);
    EXPECT_EQ(stored("DefaultDevInstCert"), installer);
}
