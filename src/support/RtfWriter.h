#pragma once

#include <QByteArray>

class QTextDocument;
class StyledText;

// Writes styled text as an RTF document. The output depends only on the text and its kept
// attributes (fonts and colours are numbered in order of first use), so the same content always
// gives the same bytes. Characters outside ASCII are written as \uN with a one-character
// Windows-1252 fallback for older readers.
namespace RtfWriter {

QByteArray Write(const StyledText& text);
QByteArray Write(const QTextDocument& document);

} // namespace RtfWriter
