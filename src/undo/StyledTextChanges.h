#pragma once

#include "support/StyledText.h"
#include "undo/UndoHost.h"

#include <QByteArray>

#include <optional>

class QTextDocument;

Q_DECLARE_METATYPE(StyledText)

// The undo state of a styled text area: its text with normalised attribute runs ("TextDataRef", a
// StyledText) and its selection ("SelStart", "SelLength", UTF-16 units). A change keeps one span of
// styled text ("CocoaChangeDict": "CharChangeStart", "CharChangelength", "ChangeString") and is
// "Typing" or "Formatting". The StyledText holds its attribute runs, so the state keeps no separate
// copy of them.
namespace PalimpsestInternals {

UndoDict GetTextAreaStateDictionary(const QTextDocument& document, int selStart, int selLength);
// Compares the document with the recorded state; nullopt when the same characters carry the same
// attributes. A change brings recorded up to date. A recorded state without "TextDataRef" counts
// as a first capture: no change, and the current text is recorded.
std::optional<UndoDict> GetTextAreaChangesDictionary(const QTextDocument& document, int selStart, int selLength,
                                                     UndoDict& recorded);
// The span that turns current back into recorded, found run by run and narrowed to characters
// only inside a single differing run whose attributes stayed the same ("CharChangeStart",
// "CharChangelength", "ChangeString" and "UndoType"). The texts must differ.
UndoDict CocoaGetStyleDifference(const StyledText& recorded, const StyledText& current);
// Puts the change's span back into the document in one edit block; the span is clamped to the
// document's text, so a restore never fails.
void CocoaSetTextareaStyleByDictionary(QTextDocument& document, const UndoDict& change);
// The RTF document of the whole text, the same bytes for the same content.
QByteArray CocoaRTFFromTextarea(const QTextDocument& document);

} // namespace PalimpsestInternals
