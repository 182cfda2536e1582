#pragma once

#include "support/PlistValue.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// Binds text controls to property-list values. A text area holds a string array, one element per
// line. Failures go to the caller as Failure.
namespace TextEditCFValues {

// The field's whole text as a string, also when it is empty.
PlistValue GetCFValue(const QLineEdit* field);
// The area's lines as an array of strings; a CR counts as a line end and empty lines are dropped.
PlistValue GetCFValue(const QPlainTextEdit* area);
// The combo box's text as a string.
PlistValue GetCFValue(const QComboBox* box);

// Empty the control, then show a string as the text or an array's strings separated by CRs; any
// other value leaves the control empty. An array element that is not a string throws, after the
// elements before it are shown, each followed by a CR.
void SetCFValue(QLineEdit* field, const PlistValue& value);
void SetCFValue(QPlainTextEdit* area, const PlistValue& value);
// Empties the text, then shows a string; a value that is neither null nor a string throws.
void SetCFValue(QComboBox* box, const PlistValue& value);

} // namespace TextEditCFValues
