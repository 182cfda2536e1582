#pragma once

#include "support/Result.h"
#include "support/StyledText.h"

#include <QByteArray>
#include <QFont>

class QTextDocument;

// Reads an RTF document into styled text: the text, fonts, sizes, bold, italic, underline,
// strike-through, colours and paragraph alignment. Understands \uN with \ucN fallbacks, \'hh
// bytes in the code page of the font (\fcharsetN) or the document (\ansicpgN, \mac, \pc, \pca),
// and skips \binN data, {\*...} destinations and the destinations it does not show (pictures,
// headers, the style sheet, ...); unknown control words are ignored. Refuses what is not RTF,
// unbalanced or truncated groups, nesting deeper than MaxDepth and \bin past the end.
namespace RtfReader {

inline constexpr int MaxDepth = 256;

// Text whose font or size the document does not name takes the family of defaultFont and 12 pt.
Result<StyledText> Read(const QByteArray& rtf, const QFont& defaultFont);
// Replaces the document's content; on a failure the document is left as it was.
Status ReadInto(QTextDocument& document, const QByteArray& rtf);

} // namespace RtfReader
