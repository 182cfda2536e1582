#pragma once

#include "undo/UndoHost.h"

#include <QString>

#include <optional>

// The one span a text control's undo step keeps: where the change begins ("ChangeStart"), how many
// characters of the current text belong to it ("ChangeLength") and the text that stood there
// before ("ChangeText", a null QVariant when the change only inserted). Positions count UTF-16
// units and never fall inside a surrogate pair.
namespace PalimpsestInternals {

// The span that turns current back into recorded; nullopt when the two are the same.
std::optional<UndoDict> GetTextDifference(const QString& recorded, const QString& current);
// text with the span applied; text unchanged when the span lacks one of its three keys. A span
// beyond the text is clamped to it.
QString SetStringByDictionary(const UndoDict& span, const QString& text);

} // namespace PalimpsestInternals
