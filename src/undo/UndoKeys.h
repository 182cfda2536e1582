#pragma once

#include <QString>

// The keys of the state and change dictionaries that more than one kind of control writes: the
// text spans of text fields and text areas, the selection, and the words of the Edit menu.
namespace UndoKeys {

inline const QString kValue = QStringLiteral("Value");
inline const QString kIndex = QStringLiteral("Index");
inline const QString kSelStart = QStringLiteral("SelStart");
inline const QString kSelLength = QStringLiteral("SelLength");
inline const QString kUndoType = QStringLiteral("UndoType");
inline const QString kChangeStart = QStringLiteral("ChangeStart");
inline const QString kChangeLength = QStringLiteral("ChangeLength");
inline const QString kChangeText = QStringLiteral("ChangeText");

} // namespace UndoKeys
