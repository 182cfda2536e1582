/*
 * Checks a single row: how its setters trim and compare texts, how its height and text positions
 * follow its state, and how it ends. A row from Create joins its list only when the event loop
 * runs, so tests that use Create directly examine it before adoption, while AddRow returns it once
 * adopted. Several behaviours depend on that difference: before adoption a row has no bar, keeps
 * progress without announcing it and refuses the mini bar. The last tests cover rows whose list,
 * or whose last outside pointer, goes away early.
 */
#include "activity/ActivityListLayout.h"
#include "activity/ActivityTestSupport.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QSignalSpy>

using ActivityRowTest = ActivityListTest;
using JobTestSupport::RunUntil;

// The title ends before the first line break. The status keeps two lines together with the break
// after the second, so "a\nb\nc" becomes "a\nb\n" and only the third line is lost.
TEST_F(ActivityRowTest, TitleKeepsOneLineAndStatusTwo)
{
    RowPointer row = Taskloom_ActivityListItem::Create(mList.get());
    const struct
    {
        const char* given;
        const char* title;
        const char* status;
    } cases[] = {
        {"plain", "plain", "plain"}, {"a\nb", "a", "a\nb"},      {"a\nb\n", "a", "a\nb\n"},
        {"a\nb\nc", "a", "a\nb\n"},  {"\nlater", "", "\nlater"},
    };
    for (const auto& c : cases) {
        // Several cases give the same title, and a text equal to the current one is ignored. The
        // reset makes every case a real change, so a result left over from the case before cannot
        // pass.
        row->SetLabel(QStringLiteral("reset"));
        row->SetProgressLabel(QStringLiteral("reset"));
        row->SetLabel(QString::fromUtf8(c.given));
        row->SetProgressLabel(QString::fromUtf8(c.given));
        EXPECT_EQ(row->Label(), QString::fromUtf8(c.title)) << c.given;
        EXPECT_EQ(row->ProgressLabel(), QString::fromUtf8(c.status)) << c.given;
    }
}

// The setters compare without regard to case, so the first spelling stays and no Changed signal
// goes out. Setting the progress to its present value is just as quiet.
TEST_F(ActivityRowTest, TextsThatDifferOnlyInCaseChangeNothing)
{
    RowPointer row = Taskloom_ActivityListItem::Create(mList.get());
    row->SetLabel(QStringLiteral("Signing"));
    row->SetProgressLabel(QStringLiteral("Copying Icons"));
    QSignalSpy changed(row.get(), &Taskloom_ActivityListItem::Changed);
    row->SetLabel(QStringLiteral("SIGNING"));
    row->SetProgressLabel(QStringLiteral("copying icons"));
    row->SetProgress(row->Progress());
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(row->Label(), QStringLiteral("Signing"));
}

TEST_F(ActivityRowTest, RunningRowFollowsItsStatusHeightAndEndedRowIsTwentyHigh)
{
    RowPointer row = AddRow();
    EXPECT_EQ(row->Height(), 60);
    const QFontMetrics metrics(TextShape::MakeFont(QString(), TextShape::DefaultSize));
    const auto fitted = [&](const QString& text) {
        // The expected height is 42 + 3 plus the measured text. The box is 10000 wide and over a
        // million high, so only the line breaks in the text itself make new lines.
        return 42 + 3 + metrics.boundingRect(QRect(0, 0, 10000, 1 << 20), Qt::TextWordWrap, text).height();
    };
    row->SetProgressLabel(QStringLiteral("one line"));
    EXPECT_EQ(row->Height(), fitted(QStringLiteral("one line")));
    row->SetProgressLabel(QStringLiteral("first\nsecond"));
    const int twoLines = row->Height();
    EXPECT_EQ(twoLines, fitted(QStringLiteral("first\nsecond")));
    EXPECT_GT(twoLines, fitted(QStringLiteral("one line")));
    // The height must also shrink again, not merely grow to the tallest status seen so far.
    row->SetProgressLabel(QStringLiteral("short"));
    EXPECT_LT(row->Height(), twoLines);

    row->DoFinish();
    EXPECT_EQ(row->Height(), ActivityListLayout::EndedRowHeight);
    // Once the row has ended, a two-line status no longer changes its height.
    row->SetProgressLabel(QStringLiteral("first\nsecond"));
    EXPECT_EQ(row->Height(), ActivityListLayout::EndedRowHeight);
}

TEST_F(ActivityRowTest, ProgressBeforeAdoptionIsStoredQuietlyAndShownAtTheFirstRefresh)
{
    RowPointer row = Taskloom_ActivityListItem::Create(mList.get());
    QSignalSpy changed(row.get(), &Taskloom_ActivityListItem::Changed);
    row->SetProgress(0.25);
    EXPECT_EQ(changed.size(), 0);
    // Adoption gives the row its bar, and a later refresh fills it, so the wait covers both the
    // bar and the end of the armed refresh before the value is read.
    ASSERT_TRUE(
        RunUntil([&] { return row->myProgressBar && !mList->IsRefreshArmed() && mList->DisplayPassCount() > 1; }));
    EXPECT_EQ(row->myProgressBar->Value(), 250);
    EXPECT_EQ(row->myProgressBar->Maximum(), 1000);
}

// Making a row pauseable also makes it cancelable, and while it is pauseable a request to clear
// that is dropped, not remembered. That is why the flag is still set after SetPauseable(false) and
// needs a second SetCancelable(false).
TEST_F(ActivityRowTest, CancelableAndPauseableFlags)
{
    RowPointer row = Taskloom_ActivityListItem::Create(mList.get());
    row->SetPauseable(true);
    EXPECT_TRUE(row->Cancelable()) << "a pauseable row is cancelable";
    row->SetCancelable(false);
    EXPECT_TRUE(row->Cancelable()) << "ignored while pauseable";
    row->SetPauseable(false);
    EXPECT_TRUE(row->Cancelable()) << "left as it was";
    row->SetCancelable(false);
    EXPECT_FALSE(row->Cancelable());
}

TEST_F(ActivityRowTest, CancellingAPausedRowResumesItFirst)
{
    RowPointer row = Taskloom_ActivityListItem::Create(mList.get());
    row->SetPaused(true);
    // A paused row does not count as running, though it has not ended either.
    EXPECT_FALSE(row->Running);
    QStringList events;
    // The handlers run inside the emit, so they see the row's state at that very moment: not yet
    // cancelled when Resume is sent, and running again when CancelRequested follows.
    QObject::connect(row.get(), &Taskloom_ActivityListItem::Resume, [&] {
        events << QStringLiteral("Resume");
        EXPECT_FALSE(row->Canceled());
    });
    QObject::connect(row.get(), &Taskloom_ActivityListItem::CancelRequested, [&] {
        events << QStringLiteral("Cancel");
        EXPECT_TRUE(row->Running);
    });
    row->Cancel();
    EXPECT_EQ(events, (QStringList{QStringLiteral("Resume"), QStringLiteral("Cancel")}));
    EXPECT_TRUE(row->Canceled());
    EXPECT_FALSE(row->Paused());
}

// A finish without arguments shows "Finished", a message is cut to its first line, and an empty
// message stays empty and does not fall back to the default. In each case the row takes the ended
// height and its status moves to y 4.
TEST_F(ActivityRowTest, EndingsShowTheirStatus)
{
    const QString file = QStringLiteral("/tmp/Result.pkg");
    const struct
    {
        const char* name;
        std::function<void(Taskloom_ActivityListItem&)> end;
        QString status;
        QString theFile;
    } cases[] = {
        {"finish", [](Taskloom_ActivityListItem& r) { r.DoFinish(); }, QStringLiteral("Finished"), QString()},
        {"finish with file", [&](Taskloom_ActivityListItem& r) { r.DoFinishWithFile(file); },
         QStringLiteral("Finished"), file},
        {"message", [&](Taskloom_ActivityListItem& r) { r.DoFinish(QStringLiteral("Done\nand more"), file); },
         QStringLiteral("Done"), file},
        {"empty message", [](Taskloom_ActivityListItem& r) { r.DoFinish(QString(), QString()); }, QString(), QString()},
        {"cancel", [](Taskloom_ActivityListItem& r) { r.DoCancel(); }, QStringLiteral("Cancelled"), QString()},
    };
    for (const auto& c : cases) {
        RowPointer row = Taskloom_ActivityListItem::Create(mList.get());
        // Gives the row a status that no ending produces, so an ending that failed to set its own,
        // even the empty one, would show.
        row->SetProgressLabel(QStringLiteral("working"));
        c.end(*row);
        EXPECT_FALSE(row->Running) << c.name;
        EXPECT_EQ(row->Height(), ActivityListLayout::EndedRowHeight) << c.name;
        EXPECT_EQ(row->ProgressLabel(), c.status) << c.name;
        EXPECT_EQ(row->TheFile(), c.theFile) << c.name;
        EXPECT_EQ(row->mcProcessProgressLabelText.Anchor.y(), 4) << c.name;
    }

    RowPointer kept = Taskloom_ActivityListItem::Create(mList.get());
    kept->SetTheFile(file);
    // An empty file name means that none was given; it must not wipe the one set earlier.
    kept->DoFinish(QStringLiteral("Built"), QString());
    EXPECT_EQ(kept->TheFile(), file) << "a finish without a file keeps the one set";
}

// An ended row is one line: a title too long for it ends in an ellipsis before the status.
TEST_F(ActivityRowTest, ALongTitleStopsShortOfTheStatusBesideIt)
{
    const QString title = QStringLiteral("Signing com.example.AVeryLongApplicationNameThatGoesOnAndOn.app with "
                                         "every framework, plug-in and helper it carries inside it");
    const struct
    {
        const char* name;
        std::function<void(Taskloom_ActivityListItem&)> end;
    } cases[] = {
        {"finished", [](Taskloom_ActivityListItem& r) { r.DoFinish(); }},
        {"failed", [](Taskloom_ActivityListItem& r) { r.DoFinish(QStringLiteral("Failed"), QString()); }},
        {"with a file", [](Taskloom_ActivityListItem& r) { r.DoFinishWithFile(QStringLiteral("/tmp/Foo.pkg")); }},
        {"cancelled", [](Taskloom_ActivityListItem& r) { r.DoCancel(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RowPointer row = AddRow();
        ASSERT_GT(row->Width(), 0);
        row->SetLabel(title);
        c.end(*row);
        // These refer to the row's own shapes, not to copies, so they follow each new layout.
        const TextShape& shown = row->mcProcessLabelText;
        const TextShape& status = row->mcProcessProgressLabelText;
        EXPECT_TRUE(shown.ShownText().endsWith(QChar(0x2026))) << qPrintable(shown.ShownText());
        const double titleRight = shown.Anchor.x() + QFontMetricsF(shown.Font()).horizontalAdvance(shown.ShownText());
        // The status of an ended row is anchored at its right edge, so its left edge is the anchor
        // less the text width. The title has to end before that point.
        EXPECT_LT(titleRight, status.Anchor.x() - status.TextWidth());
        // Wider, the row shows more of the title.
        const QString before = shown.ShownText();
        row->SetWidth(row->Width() + 200);
        EXPECT_GT(row->mcProcessLabelText.ShownText().size(), before.size());
    }
    // A title that fits is shown whole.
    RowPointer row = AddRow();
    row->SetLabel(QStringLiteral("Short"));
    row->DoFinish();
    EXPECT_EQ(row->mcProcessLabelText.ShownText(), QStringLiteral("Short"));
}

// Unlike the text setters, this one announces a change even for the value already set. Alignment 1
// anchors the status 15 px short of the row's right edge, 485 for a width of 500, and 0 puts it at
// the title's left edge.
TEST_F(ActivityRowTest, ProgressLabelAlignAlwaysRelaysTheRow)
{
    RowPointer row = AddRow();
    row->SetProgressLabelAlign(1);
    QSignalSpy changed(row.get(), &Taskloom_ActivityListItem::Changed);
    row->SetProgressLabelAlign(1);
    EXPECT_GT(changed.size(), 0);
    EXPECT_EQ(row->mcProcessProgressLabelText.Anchor.x(), row->Width() - 15);
    row->SetProgressLabelAlign(0);
    EXPECT_EQ(row->mcProcessProgressLabelText.HorizontalAlignment, TextShape::Horizontal::Left);
    EXPECT_EQ(row->mcProcessProgressLabelText.Anchor.x(), row->mcProcessLabelText.Anchor.x());
}

// Before the row has a bar the request is refused and not kept, so the height stays 60. With a bar
// the row shrinks to 50, its status moves up from 40 to 35 and the bar becomes 15 high; switching
// it off restores the row's height and the status position.
TEST_F(ActivityRowTest, MiniProgressBarActsOnlyOnceTheRowHasABar)
{
    RowPointer unlisted = Taskloom_ActivityListItem::Create(mList.get());
    unlisted->SetMiniProgressBar(true);
    EXPECT_FALSE(unlisted->MiniProgressBar());
    EXPECT_EQ(unlisted->Height(), 60);

    RowPointer row = AddRow();
    row->SetMiniProgressBar(true);
    EXPECT_TRUE(row->MiniProgressBar());
    EXPECT_EQ(row->Height(), 50);
    EXPECT_EQ(row->mcProcessProgressLabelText.Anchor.y(), 35);
    EXPECT_EQ(row->myProgressBar->Height(), 15);
    row->SetMiniProgressBar(false);
    EXPECT_EQ(row->Height(), 60);
    EXPECT_EQ(row->mcProcessProgressLabelText.Anchor.y(), 40);
}

TEST_F(ActivityRowTest, RowWhoseListWentAwayIsNeverShownAndEndsQuietly)
{
    auto list = std::make_unique<Taskloom_ActivityList>();
    RowPointer row = Taskloom_ActivityListItem::Create(list.get());
    // The list goes before the event loop has run, so the adoption is still pending. The wait
    // below gives it the chance to run without a list.
    list.reset();
    QTest::qWait(5);
    // The row does not keep its list alive, and its pointer to the list reads as null once the
    // list is gone. Both endings must cope with that, and the row still stops running.
    EXPECT_EQ(row->TargetList(), nullptr);
    row->DoFinish();
    row->DoCancel();
    QTest::qWait(5);
    EXPECT_FALSE(row->Running);
}

// The test gives up its pointer before the event loop has run, so the row must be kept alive until
// the list adopts it. It arrives already ended, with its label and final status intact.
TEST_F(ActivityRowTest, RowEndedAndDroppedBeforeItsListTookItStillJoinsTheList)
{
    std::weak_ptr<Taskloom_ActivityListItem> watch;
    {
        RowPointer row = Taskloom_ActivityListItem::Create(mList.get());
        row->SetLabel(QStringLiteral("Quick"));
        row->DoFinish();
        watch = row;
    }
    ASSERT_TRUE(RunUntil([&] { return mList->ProcessItems().size() == 1; }));
    EXPECT_EQ(mList->ProcessItems().first()->Label(), QStringLiteral("Quick"));
    EXPECT_EQ(mList->ProcessItems().first()->ProgressLabel(), QStringLiteral("Finished"));
}

// A plain TEST is used because the fixture would make a list of its own, and this case needs none
// alive; the first check confirms that. With no list given either, Create throws Failure and
// returns no row.
TEST(ActivityRowWithoutList, MakingARowWithNoListAliveFails)
{
    ASSERT_EQ(Taskloom_ActivityList::FirstLive(), nullptr);
    EXPECT_THROW(Taskloom_ActivityListItem::Create(nullptr), Failure);
}
