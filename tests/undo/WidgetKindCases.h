/*
 * Holds the table that drives the tests run once per kind of control, and the helpers its rows are
 * built from. A test picks a row by index, makes the control, edits it and reads its value as text
 * before and after, so one test body serves controls of different classes. The functions of a row
 * cast the plain widget back to the class its make function creates, so they may only be given a
 * widget from the same row.
 */
#pragma once

#include "controls/widgets/ProjectListBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

// One row per kind of control the undo engine tracks: how to make it, how the user edits it, its
// value as text, the words of its change, and the notification its pane listens to.
namespace WidgetKindCases {

// Text given to the constructor leaves the cursor behind it: for "abc" the selection starts at 3
// with length 0.
inline QLineEdit* Field(QWidget* parent, const QString& text)
{
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(QStringLiteral("field"));
    return field;
}

// Makes one row per letter, with the letter in column 0 and an untouched check box in column 1.
// AddRow returns the index of the new row, which SetCell needs.
inline ProjectListBox* List(QWidget* parent, const QStringList& letters)
{
    auto* list = new ProjectListBox(2, parent);
    list->SetColumnType(1, ListBoxCellType::CheckBox);
    for (const QString& letter : letters)
        list->SetCell(list->AddRow(), 0, letter);
    return list;
}

// Joins letter and check state row by row without separators: A, B and C, all unchecked, read
// "A0B0C0".
inline QString ListValue(QWidget* w)
{
    auto* list = static_cast<ProjectListBox*>(w);
    QString value;
    for (int row = 0; row < list->RowCount(); ++row)
        value += list->Cell(row, 0) + QString::number(list->CellState(row, 1));
    return value;
}

// The styled text as characters with a mark for each bold one.
inline QString StyledValue(QWidget* w)
{
    QString value;
    // With "world" bold, "hello world" reads "hello w*o*r*l*d*", so a change of format alone shows
    // in the value. Breaks between blocks leave no mark.
    for (QTextBlock block = static_cast<QTextEdit*>(w)->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            for (QChar c : it.fragment().text())
                value +=
                    it.fragment().charFormat().fontWeight() >= QFont::Bold ? QString(c) + QLatin1Char('*') : QString(c);
    return value;
}

// Takes the class to cast to from the signal's own type. For an inherited signal that is the base
// class: QCheckBox::toggled gives QAbstractButton. The slot ignores the signal's arguments, so
// signals of different signatures fit. The widget is the connection's context, and the counter has
// to live for as long as the signal can fire.
template <typename Signal> std::function<void(QWidget*, int*)> Counting(Signal signal)
{
    return [signal](QWidget* w, int* count) {
        using Class = typename QtPrivate::FunctionPointer<Signal>::Object;
        QObject::connect(static_cast<Class*>(w), signal, w, [count] { ++*count; });
    };
}

// Functions take and return plain widgets so that controls of different classes fit in one table.
struct KindCase
{
    // Also the source of the test name, so it must differ from the other rows even after
    // punctuation has been replaced.
    const char* name;
    // The parent owns the new control; the tests do not delete it.
    std::function<QWidget*(QWidget* parent)> make;
    std::function<void(QWidget*)> edit; // as the user would
    std::function<QString(QWidget*)> value;
    QString undoType;                           // empty: the change carries none
    std::function<void(QWidget*, int*)> listen; // counts the notification the panes listen to
};

// Builds the table on the first call and returns the same one afterwards. The rows hold functions
// rather than widgets, so counting them creates no controls. A row's position is its test
// parameter.
inline const std::vector<KindCase>& Cases()
{
    static const std::vector<KindCase> cases{
        {"text field", [](QWidget* p) { return Field(p, QStringLiteral("abc")); },
         [](QWidget* w) {
             // Typing after the first letter turns "abc" into "aXYbc", a change with kept text on
             // both sides.
             static_cast<QLineEdit*>(w)->setCursorPosition(1);
             QTest::keyClicks(w, QStringLiteral("XY"));
         },
         [](QWidget* w) { return static_cast<QLineEdit*>(w)->text(); }, QStringLiteral("Typing"),
         Counting(&QLineEdit::textEdited)},
        {"plain text area", [](QWidget* p) { return new QPlainTextEdit(QStringLiteral("one\ntwo"), p); },
         [](QWidget* w) {
             auto* area = static_cast<QPlainTextEdit*>(w);
             // Adds characters and a new line at the end: "one\ntwo" becomes "one\ntwos!\n".
             area->moveCursor(QTextCursor::End);
             QTest::keyClicks(w, QStringLiteral("s!"));
             QTest::keyClick(w, Qt::Key_Return);
         },
         [](QWidget* w) { return static_cast<QPlainTextEdit*>(w)->toPlainText(); }, QStringLiteral("Typing"),
         Counting(&QPlainTextEdit::textChanged)},
        {"styled text area, typing",
         [](QWidget* p) {
             auto* area = new QTextEdit(p);
             area->setPlainText(QStringLiteral("hello"));
             return area;
         },
         [](QWidget* w) {
             static_cast<QTextEdit*>(w)->moveCursor(QTextCursor::End);
             QTest::keyClicks(w, QStringLiteral(" world"));
         },
         StyledValue, QStringLiteral("Typing"), Counting(&QTextEdit::textChanged)},
        {"styled text area, formatting",
         [](QWidget* p) {
             auto* area = new QTextEdit(p);
             area->setPlainText(QStringLiteral("hello world"));
             return area;
         },
         [](QWidget* w) {
             auto* area = static_cast<QTextEdit*>(w);
             QTextCursor cursor(area->document());
             // Positions 6 to 11 cover "world". The letters stay the same and only their weight
             // changes, which is why this row reads its value with StyledValue.
             cursor.setPosition(6);
             cursor.setPosition(11, QTextCursor::KeepAnchor);
             area->setTextCursor(cursor);
             area->setFontWeight(QFont::Bold);
         },
         StyledValue, QStringLiteral("Formatting"), Counting(&QTextEdit::textChanged)},
        {"combo box",
         [](QWidget* p) {
             auto* combo = new QComboBox(p);
             combo->setEditable(true);
             combo->addItems({QStringLiteral("alpha"), QStringLiteral("beta")});
             return combo;
         },
         [](QWidget* w) {
             auto* combo = static_cast<QComboBox*>(w);
             // With the whole text selected, the typed "gamma" replaces "alpha" instead of joining
             // it. The keys go to the inner line edit, which holds the text.
             combo->lineEdit()->selectAll();
             QTest::keyClicks(combo->lineEdit(), QStringLiteral("gamma"));
         },
         [](QWidget* w) { return static_cast<QComboBox*>(w)->currentText(); }, QStringLiteral("ComboBox Value Change"),
         Counting(&QComboBox::editTextChanged)},
        {"pop-up menu",
         [](QWidget* p) {
             // The value goes from "0" to "2". Qt sends activated for a user's choice but not for
             // setCurrentIndex, so a restore has to cause that signal itself to be counted.
             auto* popup = new QComboBox(p);
             popup->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
             return popup;
         },
         [](QWidget* w) { static_cast<QComboBox*>(w)->setCurrentIndex(2); },
         [](QWidget* w) { return QString::number(static_cast<QComboBox*>(w)->currentIndex()); },
         QStringLiteral("Popup Menu Change"), Counting(&QComboBox::activated)},
        {"check box", [](QWidget* p) { return new QCheckBox(QStringLiteral("Verify"), p); },
         [](QWidget* w) { static_cast<QCheckBox*>(w)->click(); },
         [](QWidget* w) { return QString::number(static_cast<QCheckBox*>(w)->checkState()); },
         QStringLiteral("Checkbox Change"), Counting(&QCheckBox::toggled)},
        {"mixed check box",
         [](QWidget* p) {
             auto* box = new QCheckBox(QStringLiteral("Some"), p);
             box->setTristate(true);
             // Going from partly checked to checked changes the value from "1" to "2". Qt counts
             // both as checked, so toggled stays silent and the row listens to stateChanged.
             box->setCheckState(Qt::PartiallyChecked);
             return box;
         },
         [](QWidget* w) { static_cast<QCheckBox*>(w)->setCheckState(Qt::Checked); },
         [](QWidget* w) { return QString::number(static_cast<QCheckBox*>(w)->checkState()); },
         QStringLiteral("Checkbox Change"), Counting(&QCheckBox::stateChanged)},
        {"slider",
         [](QWidget* p) {
             auto* slider = new QSlider(Qt::Horizontal, p);
             slider->setRange(0, 100);
             // The edit goes from 10 down to 0, so a value of zero must be recorded and restored
             // like any other.
             slider->setValue(10);
             return slider;
         },
         [](QWidget* w) { static_cast<QSlider*>(w)->setValue(0); },
         [](QWidget* w) { return QString::number(static_cast<QSlider*>(w)->value()); },
         QStringLiteral("Slider Value Change"), Counting(&QSlider::valueChanged)},
        {"list box",
         [](QWidget* p) {
             return List(p, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
         },
         [](QWidget* w) {
             auto* list = static_cast<ProjectListBox*>(w);
             // Removes B and ticks A in one edit, so "A0B0C0" becomes "A1C0" and one change has to
             // cover both.
             list->RemoveRow(1);
             list->SetCellState(0, 1, 1);
         },
         ListValue, QString(), Counting(&ProjectListBox::RowsChanged)},
    };
    return cases;
}

// A case's name as a test name.
inline std::string CaseName(const ::testing::TestParamInfo<size_t>& info)
{
    // Test names may hold only letters, digits and underscores: "check box" becomes "check_box",
    // and "styled text area, typing" gets two underscores for the comma and space. The cast is
    // needed because isalnum is undefined for negative char values.
    std::string name = Cases().at(info.param).name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

} // namespace WidgetKindCases
