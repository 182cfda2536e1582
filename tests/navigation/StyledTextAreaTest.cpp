/*
 * Drives the rich text area and the font bar of its window through real clicks, focus changes, the
 * clipboard and RTF. The Harness builds a window in which two areas share one bar, and a plain
 * line edit gives the focus somewhere else to go. Most checks follow one path: focus an area,
 * select a range, press a bar button, then read the resulting format back from the document with
 * styleAt. An area has to be focused before a button is pressed, because the bar acts on its
 * current target. The RTF test needs no window and uses an area alone.
 */
#include "navigation/widgets/StyledTextArea.h"
#include "common/HangCeiling.h"
#include "navigation/widgets/FontBar.h"
#include "support/RtfWriter.h"
#include "support/StyledText.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A window with two styled areas bound to the font bar and a plain field to take the focus.
struct Harness
{
    // Owns the whole widget tree. The pointers below refer to children that the layout and the
    // central widget hand to the window, so they are valid only as long as the Harness.
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    StyledTextArea* first = nullptr;
    StyledTextArea* second = nullptr;
    QLineEdit* field = nullptr;

    Harness()
    {
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        first = new StyledTextArea;
        second = new StyledTextArea;
        field = new QLineEdit;
        for (StyledTextArea* area : {first, second}) {
            area->document()->setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 12));
            layout->addWidget(area);
        }
        layout->addWidget(field);
        window->setCentralWidget(central);
        window->resize(900, 500);
        window->show();
        window->activateWindow();
        // A constructor cannot use the ASSERT macros, because they return from the function. A
        // window that never appears is recorded as a failure here and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), HangCeilingMs));
        // Done last, when the areas already sit in the window, because the bar is found by window
        // and both areas must reach the same one.
        first->SetFontBar(true);
        second->SetFontBar(true);
    }

    FontBar* Bar() const { return FontBar::ForWindow(window.get(), false); }
    // Returns null when no button has that object name, and the callers pass the result on
    // unchecked, so a renamed button must be renamed in the tests too.
    QToolButton* Button(const char* name) const { return Bar()->findChild<QToolButton*>(QLatin1String(name)); }
};

// Waits because focus is only granted once the window is active. The reason travels with the focus
// events, and LostFocus depends on it, so a test that counts this signal should choose it
// deliberately.
void focus(QWidget* widget, Qt::FocusReason reason = Qt::MouseFocusReason)
{
    widget->setFocus(reason);
    EXPECT_TRUE(QTest::qWaitFor([&] { return widget->hasFocus(); }, HangCeilingMs));
}

// Positions lie between characters: 0 to 5 in "hello world" selects "hello". The first setPosition
// sets the anchor too, and KeepAnchor leaves it there while the cursor moves on.
void select(StyledTextArea* area, int from, int to)
{
    QTextCursor cursor(area->document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    area->setTextCursor(cursor);
}

// QTextCursor::charFormat describes the character before the cursor, hence the + 1: for the
// character at 0 the cursor stands at 1. The alignment comes from the paragraph, not the
// character.
TextStyle styleAt(const StyledTextArea* area, int position)
{
    QTextCursor cursor(area->document());
    cursor.setPosition(position + 1);
    return TextStyle::Of(cursor.charFormat(), area->document()->defaultFont(), cursor.blockFormat().alignment());
}

} // namespace

// The bar acts on the area focused last, also after the focus went to another control, and
// pressing its buttons never takes the focus from the area or counts as leaving it.
TEST(StyledTextArea, FontBarActsOnTheLastFocusedArea)
{
    Harness h;
    ASSERT_NE(h.Bar(), nullptr);
    EXPECT_FALSE(h.window->findChild<QToolBar*>(QStringLiteral("FontBarRow"))->isHidden());
    h.first->setPlainText(QStringLiteral("hello world"));
    h.second->setPlainText(QStringLiteral("second area"));
    QSignalSpy lost(h.first, &StyledTextArea::LostFocus);

    focus(h.first);
    // Only "hello" is selected, so position 0 must turn bold and position 6, the "w", must not.
    // The alignment belongs to the whole paragraph, so centring also shows at 6.
    select(h.first, 0, 5);
    EXPECT_EQ(h.Bar()->Target(), h.first);
    QTest::mouseClick(h.Button("FontBarBold"), Qt::LeftButton);
    QTest::mouseClick(h.Button("FontBarAlignCenter"), Qt::LeftButton);
    EXPECT_TRUE(h.first->hasFocus());
    EXPECT_EQ(lost.count(), 0);
    EXPECT_TRUE(styleAt(h.first, 0).bold);
    EXPECT_FALSE(styleAt(h.first, 6).bold);
    EXPECT_EQ(styleAt(h.first, 6).alignment, Qt::AlignHCenter);
    EXPECT_TRUE(h.Button("FontBarBold")->isChecked());

    focus(h.field, Qt::TabFocusReason);
    EXPECT_EQ(lost.count(), 1);
    // The selection is changed while the line edit has the focus. The italic must land in the
    // first area, which is still the bar's target.
    select(h.first, 6, 11);
    QTest::mouseClick(h.Button("FontBarItalic"), Qt::LeftButton);
    EXPECT_TRUE(styleAt(h.first, 7).italic);
    EXPECT_FALSE(styleAt(h.second, 0).italic);

    focus(h.second);
    EXPECT_EQ(h.Bar()->Target(), h.second);
    // The first area's bold must not linger: on a change of target the buttons show the style of
    // the new area.
    EXPECT_FALSE(h.Button("FontBarBold")->isChecked());

    // The colour comes through the chooser without a nested event loop.
    FontBar::SetColorChooser(
        [](QWidget*, const QColor&, std::function<void(QColor)> done) { done(QColor(0, 128, 0)); });
    h.second->selectAll();
    QTest::mouseClick(h.Button("FontBarColor"), Qt::LeftButton);
    EXPECT_EQ(styleAt(h.second, 2).color, QColor(0, 128, 0));
    // The chooser is static and would outlive this test, so the green one is replaced by one that
    // never calls done.
    FontBar::SetColorChooser([](QWidget*, const QColor&, std::function<void(QColor)>) {});

    // Both areas let go of the bar before the row is expected to hide and the target to become
    // null.
    h.first->SetFontBar(false);
    h.second->SetFontBar(false);
    EXPECT_TRUE(h.window->findChild<QToolBar*>(QStringLiteral("FontBarRow"))->isHidden());
    EXPECT_EQ(h.Bar()->Target(), nullptr);
}

// The focus leaves the area only when it goes to another control: not when the window goes to
// the back or a pop-up (the bar's family or size list) opens.
TEST(StyledTextArea, LostFocusOnlyWhenTheFocusMovesOn)
{
    Harness h;
    focus(h.first);
    QSignalSpy lost(h.first, &StyledTextArea::LostFocus);
    const struct
    {
        Qt::FocusReason reason;
        int raised;
    } cases[] = {{Qt::ActiveWindowFocusReason, 0}, {Qt::PopupFocusReason, 0}, {Qt::TabFocusReason, 1},
                 {Qt::BacktabFocusReason, 1},      {Qt::MouseFocusReason, 1}, {Qt::OtherFocusReason, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.reason));
        lost.clear();
        // The event is made by hand and the area really keeps the focus, so each row tests the
        // reason alone. Clearing the spy makes every count start from 0.
        QFocusEvent out(QEvent::FocusOut, c.reason);
        QApplication::sendEvent(h.first, &out);
        EXPECT_EQ(lost.count(), c.raised);
    }
}

// The bar is as wide as its items, centred in the window, which cannot become narrower.
TEST(StyledTextArea, FontBarFitsAndCentres)
{
    Harness h;
    FontBar* bar = h.Bar();
    const FontBarFit fit = bar->Fit();
    EXPECT_GT(fit.width, 200);
    EXPECT_EQ(bar->width(), fit.width);
    EXPECT_EQ(h.window->minimumWidth(), fit.width + 1);
    // The halves are taken as doubles and cut to an integer at the end. For a bar 601 wide in a
    // window 900 wide: 450 - 300.5 = 149.5, so x is 149.
    EXPECT_EQ(bar->mapTo(h.window.get(), QPoint(0, 0)).x(), int(h.window->width() / 2.0 - fit.width / 2.0));
    h.window->resize(1200, 500);
    // The row is laid out again some time after the resize, so the new position is waited for.
    // With 601 again, (1200 - 601) / 2 is 299.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->mapTo(h.window.get(), QPoint(0, 0)).x() == (1200 - fit.width) / 2; },
                                HangCeilingMs));
}

// Pasted (and so dropped) rich text keeps only what the RTF codec keeps: what is shown is what is saved.
TEST(StyledTextArea, PastedRichTextIsLimitedToWhatIsSaved)
{
    Harness h;
    focus(h.first);
    auto* mime = new QMimeData;
    mime->setHtml(QStringLiteral(
        "<p style='background-color:yellow; margin-left:40px'><span style='font-size:20pt; color:#c00; "
        "background-color:#0f0; font-weight:bold; letter-spacing:3px'>Big red</span> <a href='https://x'>link</a>"
        "<img src='data:image/png;base64,iVBORw0KGgo='/> <sup>up</sup></p><table><tr><td>cell</td></tr></table>"
        "<ul><li>item</li></ul>"));
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(mime);
    h.first->paste();
    QTextDocument* document = h.first->document();
    // In a document's plain text an inline image appears as this character, so its absence shows
    // that the image was dropped.
    EXPECT_FALSE(document->toPlainText().contains(QChar::ObjectReplacementCharacter));
    EXPECT_TRUE(document->toPlainText().contains(QStringLiteral("Big red")));
    // The character properties that may survive. Background, letter spacing, link and superscript
    // from the HTML above are not among them, so any fragment still carrying one fails below. A
    // format newly kept by the codec has to be added here.
    const QList<int> kept = {QTextFormat::FontFamilies,  QTextFormat::FontPointSize,  QTextFormat::FontWeight,
                             QTextFormat::FontItalic,    QTextFormat::FontUnderline,  QTextFormat::TextUnderlineStyle,
                             QTextFormat::FontStrikeOut, QTextFormat::ForegroundBrush};
    // Stepping from block to block also visits paragraphs inside tables and lists, so the cell and
    // the item are checked like the rest.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            for (const int property : it.fragment().charFormat().properties().keys())
                EXPECT_TRUE(kept.contains(property))
                    << "property " << property << " in " << it.fragment().text().toStdString();
        }
    }
    EXPECT_TRUE(styleAt(h.first, 0).bold);
    EXPECT_EQ(styleAt(h.first, 0).pointSize, 20.0);
    EXPECT_EQ(styleAt(h.first, 0).color, QColor(0xcc, 0, 0));
}

// The RTF the area gives and takes; a text that cannot be read leaves the area as it was.
TEST(StyledTextArea, RtfValueAndEditedFlag)
{
    StyledTextArea area;
    area.document()->setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    ASSERT_TRUE(area.SetRTFValue("{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\f0\\fs28 {\\b Bold} text}").ok());
    EXPECT_EQ(area.toPlainText(), QStringLiteral("Bold text"));
    // Loading a value replaces the text but does not count as an edit; only the insertion further
    // down does.
    EXPECT_FALSE(area.IsEdited());
    const QByteArray rtf = area.RTFValue();
    // Writing the same document twice must give the same bytes, so callers can compare values.
    EXPECT_EQ(area.RTFValue(), rtf);

    area.moveCursor(QTextCursor::End);
    area.insertPlainText(QStringLiteral("!"));
    EXPECT_TRUE(area.IsEdited());
    area.MarkSaved();
    EXPECT_FALSE(area.IsEdited());

    // The groups are never closed, so reading fails. The text with its "!" and the cleared edited
    // flag must both survive the attempt.
    EXPECT_FALSE(area.SetRTFValue("{\\rtf1 truncated {\\b").ok());
    EXPECT_EQ(area.toPlainText(), QStringLiteral("Bold text!"));
    EXPECT_FALSE(area.IsEdited());
}
