#pragma once

#include <QByteArray>
#include <QString>

// Binary values kept in the project document and the preferences (bookmarks) are stored as Base64
// text in lines of 76 characters. Lines are separated by a line feed (LF) alone, with none after
// the last line: a carriage return would not survive an XML reader, which turns CR LF into LF.

// The Base64 text of bytes, broken into lines of 76 characters.
QString EncodeBase64Lines(const QByteArray& bytes);

// The bytes of Base64 text. Line breaks and other white space anywhere are ignored and missing
// "=" padding is accepted; any other character that is not Base64, or text that cannot be whole
// Base64, gives empty bytes.
QByteArray DecodeBase64Lines(const QString& text);
