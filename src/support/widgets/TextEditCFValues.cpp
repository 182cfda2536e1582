/*
 * Carries values between text controls and property lists in both directions. The setters for line
 * fields and text areas share showValue, which turns a string or an array into one text and
 * differs only in the function that shows it. Combo boxes go their own way, because clearing and
 * setting them depends on whether they are editable.
 */
#include "support/widgets/TextEditCFValues.h"

#include "support/Failure.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// Empties the control through show, then shows the value's text through it.
template <typename Show> void showValue(const PlistValue& value, Show&& show)
{
    // Clearing comes first so that the early return for other kinds of value leaves an empty
    // control, not the previous text.
    show(QString());
    if (value.isString()) {
        show(value.toString());
        return;
    }
    if (!value.isArray())
        return;
    const PlistValue::Array items = value.toArray();
    QString text;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!items.at(i).isString()) {
            show(text);
            throw Failure(QStringLiteral("Element %1 of the array is not a string.").arg(i));
        }
        text += items.at(i).toString();
        if (i + 1 < items.size())
            text += QLatin1Char('\r');
    }
    show(text);
}

} // namespace

namespace TextEditCFValues {

PlistValue GetCFValue(const QLineEdit* field)
{
    return PlistValue::string(field->text());
}

PlistValue GetCFValue(const QPlainTextEdit* area)
{
    QString text = area->toPlainText();
    // After this only line feeds separate lines, so one split finds them all: "a", CR, CR, "b"
    // gives two elements.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return PlistValue::stringArray(text.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
}

PlistValue GetCFValue(const QComboBox* box)
{
    return PlistValue::string(box->currentText());
}

void SetCFValue(QLineEdit* field, const PlistValue& value)
{
    showValue(value, [field](const QString& text) { field->setText(text); });
}

void SetCFValue(QPlainTextEdit* area, const PlistValue& value)
{
    // The area turns each CR into a paragraph break, which GetCFValue reads back as a line end.
    showValue(value, [area](const QString& text) { area->setPlainText(text); });
}

void SetCFValue(QComboBox* box, const PlistValue& value)
{
    // A box that is not editable has no edit text to empty; it shows nothing only when no row is
    // selected.
    if (box->isEditable())
        box->setEditText(QString());
    else
        box->setCurrentIndex(-1);
    if (value.isNull())
        return;
    if (!value.isString())
        throw Failure(QStringLiteral("A combo box can show only a string."));
    // On a box that is not editable this selects the row with that text; when there is none, the
    // box keeps the empty selection made above.
    box->setCurrentText(value.toString());
}

} // namespace TextEditCFValues
