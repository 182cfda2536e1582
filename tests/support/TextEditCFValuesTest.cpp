/*
 * These tests pin down how GetCFValue and SetCFValue carry property-list values in and out of Qt
 * input widgets. A multi-line text area reads as an array of its non-empty lines, while a line
 * edit and a combo box read as one string. Values of an unsuitable kind either empty the widget or
 * throw Failure, depending on the widget, and the tests also fix what the widget holds after a
 * throw.
 */
#include "support/widgets/TextEditCFValues.h"
#include "support/Failure.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace TextEditCFValues;

namespace {

PlistValue str(const char* s)
{
    return PlistValue::string(QString::fromUtf8(s));
}

// Builds the array that a text area is expected to yield, one string per line.
PlistValue lines(std::initializer_list<const char*> texts)
{
    PlistValue::Array a;
    for (const char* t : texts)
        a.append(str(t));
    return PlistValue::array(a);
}

} // namespace

TEST(TextEditCFValues, TextAreaLinesBecomeAStringArray)
{
    struct Case
    {
        const char* what;
        QString text;
        PlistValue expected;
    };
    const Case cases[] = {
        {"CR LF once, two CRs once, a CR at the end", QStringLiteral("one\r\ntwo\r\rthree\r"),
         lines({"one", "two", "three"})},
        {"only blank lines", QStringLiteral("\n\r\n\r"), PlistValue::array()},
        {"empty", QString(), PlistValue::array()},
        {"spaces are kept", QStringLiteral("  \n a b "), lines({"  ", " a b "})},
    };
    QPlainTextEdit area;
    for (const Case& c : cases) {
        area.setPlainText(c.text);
        EXPECT_EQ(GetCFValue(&area), c.expected) << c.what;
    }
}

TEST(TextEditCFValues, TextAreaShowsAnArrayOneElementPerLine)
{
    QPlainTextEdit area;
    area.setPlainText(QStringLiteral("one\r\ntwo\r\rthree\r"));
    const PlistValue read = GetCFValue(&area);
    // Reading drops the blank lines, so writing the value back leaves three blocks where the text
    // had more, and a second read gives the same value.
    SetCFValue(&area, read);
    EXPECT_EQ(area.blockCount(), 3);
    EXPECT_EQ(area.toPlainText(), QStringLiteral("one\ntwo\nthree"));
    EXPECT_EQ(GetCFValue(&area), read);

    // A line typed with Shift+Return is a line of its own too.
    area.clear();
    QTest::keyClicks(&area, QStringLiteral("a"));
    // Shift+Return puts a line separator inside the current block, so splitting the text by blocks
    // would give one line instead of two.
    QTest::keyClick(&area, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&area, QStringLiteral("b"));
    EXPECT_EQ(GetCFValue(&area), lines({"a", "b"}));
}

TEST(TextEditCFValues, OtherValuesLeaveTheControlEmpty)
{
    QPlainTextEdit area;
    QLineEdit field;
    for (const PlistValue& v : {PlistValue(), PlistValue::integer(3), PlistValue::boolean(true),
                                PlistValue::dictionary({{QStringLiteral("a"), str("b")}})}) {
        // Both widgets are filled first, to show that an unsuitable value clears the old text and
        // does not merely skip the write.
        area.setPlainText(QStringLiteral("old"));
        field.setText(QStringLiteral("old"));
        SetCFValue(&area, v);
        SetCFValue(&field, v);
        EXPECT_TRUE(area.toPlainText().isEmpty());
        EXPECT_TRUE(field.text().isEmpty());
    }
    SetCFValue(&area, str("just text"));
    EXPECT_EQ(area.toPlainText(), QStringLiteral("just text"));
}

TEST(TextEditCFValues, AnElementThatIsNotAStringFailsAfterTheOnesBeforeIt)
{
    QPlainTextEdit area;
    const PlistValue bad = PlistValue::array({str("one"), str("two"), PlistValue::integer(3), str("four")});
    EXPECT_THROW(SetCFValue(&area, bad), Failure);
    // Elements are written as they are met, and the separator goes in before the next one is
    // checked. The number therefore leaves a trailing line break behind, and "four" is not
    // reached.
    EXPECT_EQ(area.toPlainText(), QStringLiteral("one\ntwo\n"));

    QLineEdit field;
    EXPECT_THROW(SetCFValue(&field, bad), Failure);
    // The line edit shows the same partial result, with a carriage return as its separator.
    EXPECT_EQ(field.text(), QStringLiteral("one\rtwo\r"));
}

TEST(TextEditCFValues, TextFieldIsAString)
{
    QLineEdit field;
    EXPECT_EQ(GetCFValue(&field), PlistValue::string(QString()));
    SetCFValue(&field, str("org.example.app"));
    EXPECT_EQ(GetCFValue(&field), str("org.example.app"));
}

TEST(TextEditCFValues, ComboBoxTakesOnlyAString)
{
    QComboBox box;
    box.setEditable(true);
    box.addItems({QStringLiteral("Editor"), QStringLiteral("Viewer")});
    // "Shell" is not among the rows; an editable box takes it as free text.
    SetCFValue(&box, str("Shell"));
    EXPECT_EQ(GetCFValue(&box), str("Shell"));
    SetCFValue(&box, PlistValue());
    EXPECT_EQ(GetCFValue(&box), PlistValue::string(QString()));

    SetCFValue(&box, str("Viewer"));
    EXPECT_THROW(SetCFValue(&box, PlistValue::integer(1)), Failure);
    // The box held "Viewer" and is now empty, so it was cleared before the throw.
    EXPECT_EQ(GetCFValue(&box), PlistValue::string(QString()));

    QComboBox popup;
    popup.addItems({QStringLiteral("Editor"), QStringLiteral("Viewer")});
    // A box that is not editable selects the row with that text, and a null value leaves no row
    // selected.
    SetCFValue(&popup, str("Viewer"));
    EXPECT_EQ(popup.currentIndex(), 1);
    SetCFValue(&popup, PlistValue());
    EXPECT_EQ(popup.currentIndex(), -1);
}
