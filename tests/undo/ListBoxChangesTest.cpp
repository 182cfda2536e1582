/*
 * Rows go through a full cycle here: GetListBoxState turns them into a dictionary,
 * GetListboxStateChange compares a recorded dictionary with a current one, and ApplyListboxChange
 * works the result into a row list and a selected index, both passed by reference. A change holds
 * a position and a length in the current rows, plus the recorded rows that belong there. It must
 * therefore be applied to the rows it was computed against. Short letter strings stand for whole
 * lists, which keeps the expected values readable.
 */
#include "undo/ListBoxChanges.h"

#include <QObject>
#include <QPixmap>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace PalimpsestInternals;

namespace {

const QList<ListBoxCellType> kTextColumn{ListBoxCellType::Normal};

// Sets the text alone, so cells made here can differ in nothing else.
ListBoxCell Cell(const QString& text)
{
    ListBoxCell cell;
    cell.Text = text;
    return cell;
}

// One row per letter, its only cell holding the letter.
QList<ListBoxRow> Rows(const char* letters)
{
    QList<ListBoxRow> rows;
    // The loop ends at the terminating zero, so "" gives an empty list and "AB" gives two rows.
    for (const char* c = letters; *c; ++c)
        rows.append(ListBoxRow{QVariant(), QIcon(), {Cell(QString(QLatin1Char(*c)))}});
    return rows;
}

// Reverses Rows, so a list can be compared with the string it was built from. A row without cells
// adds nothing.
QString Letters(const QList<ListBoxRow>& rows)
{
    QString letters;
    for (const ListBoxRow& row : rows)
        letters += row.Cells.value(0).Text;
    return letters;
}

// Does the same for rows in dictionary form. A key missing at any level ends in an empty string,
// so a malformed row shows up as a missing letter and doesn't stop the test.
QString Letters(const QVariantList& rowDicts)
{
    QString letters;
    for (const QVariant& row : rowDicts)
        letters += row.toMap()
                       .value(QStringLiteral("Cells"))
                       .toList()
                       .value(0)
                       .toMap()
                       .value(QStringLiteral("Text"))
                       .toString();
    return letters;
}

// Captures one-column rows. An index of -1 stands for no selected row.
UndoDict State(const QList<ListBoxRow>& rows, int listIndex = -1)
{
    return GetListBoxState(rows, kTextColumn, listIndex);
}

} // namespace

// Checks the position of each change and then its effect. For "ABC" -> "AXC" the shared A and C
// leave row 1 alone, so the start is 1, the length is 1 and the rows to put back are "B".
TEST(ListBoxChangesTest, ChangeIsTheOneRunOfRowsThatDiffers)
{
    struct Case
    {
        const char* recorded;
        const char* current;
        int start;
        int length;
        const char* changedRows; // nullptr: no "ChangedRows"
    };
    // Start and length count current rows, so a pure deletion has length 0. In "ABAB" -> "AB" both
    // ends share "AB" and the beginning wins, so the deleted pair is placed at row 2 and not at
    // row 0.
    const Case cases[] = {
        {"AB", "ABC", 2, 1, nullptr}, {"ABC", "AXC", 1, 1, "B"},  {"ABC", "AC", 1, 0, "B"},
        {"ABC", "BC", 0, 0, "A"},     {"ABC", "A", 1, 0, "BC"},   {"AB", "", 0, 0, "AB"},
        {"", "AB", 0, 2, nullptr},    {"A", "AA", 1, 1, nullptr}, {"AB", "XYZ", 0, 3, "AB"},
        {"ABCD", "AXYD", 1, 2, "BC"}, {"ABAB", "AB", 2, 0, "AB"},
    };
    for (const Case& c : cases) {
        // The two states get different indexes, 0 and 1, so the checks below can tell which one
        // the change carries.
        const UndoDict recorded = State(Rows(c.recorded), 0);
        const std::optional<UndoDict> change = GetListboxStateChange(recorded, State(Rows(c.current), 1));
        ASSERT_TRUE(change) << c.recorded << " -> " << c.current;
        EXPECT_EQ(change->value(QStringLiteral("ChangeStart")).toInt(), c.start) << c.recorded << " -> " << c.current;
        EXPECT_EQ(change->value(QStringLiteral("ChangeLength")).toInt(), c.length) << c.recorded << " -> " << c.current;
        // A pure insertion has no recorded rows to put back, and then the key itself must be
        // absent, not just empty.
        EXPECT_EQ(change->contains(QStringLiteral("ChangedRows")), c.changedRows != nullptr)
            << c.recorded << " -> " << c.current;
        if (c.changedRows) {
            EXPECT_EQ(Letters(change->value(QStringLiteral("ChangedRows")).toList()), QLatin1String(c.changedRows))
                << c.recorded << " -> " << c.current;
        }
        EXPECT_EQ(change->value(QStringLiteral("ListIndex")).toInt(), 0);

        // The restore turns the rows shown now back into the recorded ones, with the recorded
        // selection.
        QList<ListBoxRow> rows = Rows(c.current);
        int listIndex = 1;
        ApplyListboxChange(rows, listIndex, *change);
        EXPECT_EQ(Letters(rows), QLatin1String(c.recorded)) << c.recorded << " -> " << c.current;
        // The change carries index 0, but when the recorded list was empty there is no row 0 to
        // select, so the result is -1.
        EXPECT_EQ(listIndex, QByteArray(c.recorded).isEmpty() ? -1 : 0);
    }
}

// Each case compares two one-row states and asks only whether a change is reported. Text is
// compared without regard to case and one object tag counts as good as another, while tags holding
// plain values, lists or dictionaries are compared by content.
TEST(ListBoxChangesTest, WhatCountsAsNoChange)
{
    QObject first, second;
    const QPixmap pixels(4, 4);
    // Copies of this one icon count as the same picture. An icon built anew from the same pixmap
    // does not, although it looks alike.
    const QIcon picture(pixels);
    struct Case
    {
        const char* name;
        ListBoxRow recorded;
        ListBoxRow current;
        bool changed;
    };
    const auto row = [](const QString& text, const QVariant& tag = {}, const QIcon& icon = {}) {
        return ListBoxRow{tag, icon, {Cell(text)}};
    };
    const Case cases[] = {
        {"same row", row(QStringLiteral("abc")), row(QStringLiteral("abc")), false},
        {"letter case only", row(QStringLiteral("abc")), row(QStringLiteral("ABC")), false},
        {"another text", row(QStringLiteral("abc")), row(QStringLiteral("abd")), true},
        {"one object tag for another", row(QStringLiteral("a"), QVariant::fromValue(&first)),
         row(QStringLiteral("a"), QVariant::fromValue(&second)), false},
        {"a value inside a dictionary tag",
         row(QStringLiteral("a"), QVariantMap{{QStringLiteral("k"), QStringLiteral("one")}}),
         row(QStringLiteral("a"), QVariantMap{{QStringLiteral("k"), QStringLiteral("two")}}), true},
        {"a dictionary tag with another key", row(QStringLiteral("a"), QVariantMap{{QStringLiteral("k"), 1}}),
         row(QStringLiteral("a"), QVariantMap{{QStringLiteral("j"), 1}}), true},
        {"a tag of another type", row(QStringLiteral("a"), 1), row(QStringLiteral("a"), QStringLiteral("1")), true},
        {"a tag added", row(QStringLiteral("a")), row(QStringLiteral("a"), 1), true},
        {"the same picture", row(QStringLiteral("a"), {}, picture), row(QStringLiteral("a"), {}, picture), false},
        {"an equal-looking new picture", row(QStringLiteral("a"), {}, picture),
         row(QStringLiteral("a"), {}, QIcon(pixels)), true},
        {"a list tag with another element", row(QStringLiteral("a"), QVariantList{1, 2}),
         row(QStringLiteral("a"), QVariantList{1, 3}), true},
    };
    for (const Case& c : cases) {
        const std::optional<UndoDict> change = GetListboxStateChange(State({c.recorded}), State({c.current}));
        EXPECT_EQ(bool(change), c.changed) << c.name;
    }

    // Another selected row alone is no change.
    EXPECT_FALSE(GetListboxStateChange(State(Rows("AB"), 0), State(Rows("AB"), 1)));
    // Nor is a state without rows.
    EXPECT_FALSE(GetListboxStateChange(UndoDict{}, State(Rows("AB"))));
}

// A cell of type Default follows its column, while a cell's own type overrides it. The second cell
// sits in a Normal column and is still captured as a check box.
TEST(ListBoxChangesTest, CheckCellsAreCapturedAndPutBack)
{
    const QList<ListBoxCellType> columns{ListBoxCellType::CheckBox, ListBoxCellType::Normal, ListBoxCellType::Normal};
    ListBoxRow recorded;
    recorded.Tag = QStringLiteral("row");
    // The number at the end of each cell is its check state: 1 in the check-box column, 2 in the
    // cell with a check-box type of its own.
    recorded.Cells = {ListBoxCell{QString(), QVariant(), ListBoxCellType::Default, 1},
                      ListBoxCell{QStringLiteral("mixed"), 7, ListBoxCellType::CheckBox, 2},
                      Cell(QStringLiteral("plain"))};
    const UndoDict state = GetListBoxState({recorded}, columns, 0);
    const QVariantList cells =
        state.value(QStringLiteral("Rows")).toList().at(0).toMap().value(QStringLiteral("Cells")).toList();
    ASSERT_EQ(cells.size(), 3);
    // A check-box column adds "Checked"; a check-box cell adds its three-valued "State".
    EXPECT_EQ(cells.at(0).toMap().keys(), (QStringList{QStringLiteral("Checked"), QStringLiteral("Text")}));
    EXPECT_TRUE(cells.at(0).toMap().value(QStringLiteral("Checked")).toBool());
    // The map returns its keys sorted, so the expected lists are alphabetical. The tag 7 adds a
    // "Tag" key here, which the untagged first cell lacks.
    EXPECT_EQ(cells.at(1).toMap().keys(),
              (QStringList{QStringLiteral("State"), QStringLiteral("Tag"), QStringLiteral("Text")}));
    EXPECT_EQ(cells.at(1).toMap().value(QStringLiteral("State")).toInt(), 2);

    // Only the two check states differ from the recorded row, so a reported change must come from
    // them.
    ListBoxRow unticked = recorded;
    unticked.Cells[0].CheckState = 0;
    unticked.Cells[1].CheckState = 0;
    const std::optional<UndoDict> change = GetListboxStateChange(state, GetListBoxState({unticked}, columns, 0));
    ASSERT_TRUE(change);
    QList<ListBoxRow> rows{unticked};
    // Starting at -1 shows that the final 0 comes from the change.
    int listIndex = -1;
    ApplyListboxChange(rows, listIndex, *change);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].Tag, recorded.Tag);
    EXPECT_EQ(rows[0].Cells[0].CheckState, 1);
    EXPECT_EQ(rows[0].Cells[1], recorded.Cells[1]);
    EXPECT_EQ(rows[0].Cells[2].Text, QStringLiteral("plain"));
    EXPECT_EQ(listIndex, 0);
}

// The changes are written by hand so that their ranges don't fit the rows they are applied to.
TEST(ListBoxChangesTest, AChangeAgainstRowsThatHaveGoneIsClamped)
{
    struct Case
    {
        const char* name;
        int start;
        int length;
        const char* changedRows;
        int listIndex;
        const char* rowsNow;
        const char* expected;
        int expectedIndex;
    };
    // Start 5 in two rows becomes 2, nothing is removed and X is appended; index 6 then points
    // past the three rows and becomes -1. Length 9 from row 1 of "ABC" removes just B and C. Start
    // -3 and length -1 both act as 0, so X goes in front.
    const Case cases[] = {
        {"start beyond the end", 5, 1, "X", 6, "AB", "ABX", -1},
        {"length beyond the end", 1, 9, "X", 1, "ABC", "AX", 1},
        {"negative start and length", -3, -1, "X", 0, "AB", "XAB", 0},
        {"nothing to remove", 0, 2, nullptr, -1, "", "", -1},
    };
    for (const Case& c : cases) {
        UndoDict change{{QStringLiteral("ChangeStart"), c.start},
                        {QStringLiteral("ChangeLength"), c.length},
                        {QStringLiteral("ListIndex"), c.listIndex}};
        // The rows are taken from a real capture, so they have the layout that ApplyListboxChange
        // reads.
        if (c.changedRows)
            change.insert(QStringLiteral("ChangedRows"), State(Rows(c.changedRows)).value(QStringLiteral("Rows")));
        QList<ListBoxRow> rows = Rows(c.rowsNow);
        int listIndex = 0;
        ApplyListboxChange(rows, listIndex, change);
        EXPECT_EQ(Letters(rows), QLatin1String(c.expected)) << c.name;
        EXPECT_EQ(listIndex, c.expectedIndex) << c.name;
    }
}

// The fixed seed repeats the same pairs on every run. Lists of 0 to 7 rows over three letters make
// repeated runs frequent, which is where matching from both ends could overlap.
TEST(ListBoxChangesTest, ApplyingTheChangeGivesBackTheRecordedRows)
{
    QRandomGenerator random(5);
    const auto randomRows = [&] {
        QByteArray letters;
        const int n = random.bounded(8);
        for (int i = 0; i < n; ++i)
            letters += char('A' + random.bounded(3));
        return letters;
    };
    for (int round = 0; round < 2000; ++round) {
        const QByteArray recorded = randomRows();
        const QByteArray current = randomRows();
        const std::optional<UndoDict> change = GetListboxStateChange(State(Rows(recorded)), State(Rows(current)));
        // Unequal strings must give a change and equal ones none. This holds because the letters
        // are all capitals; a difference in case alone would not count.
        ASSERT_EQ(bool(change), recorded != current) << recorded.data() << " -> " << current.data();
        if (!change)
            continue;
        QList<ListBoxRow> rows = Rows(current);
        int listIndex = 0;
        ApplyListboxChange(rows, listIndex, *change);
        ASSERT_EQ(Letters(rows), QLatin1String(recorded)) << recorded.data() << " -> " << current.data();
    }
}
