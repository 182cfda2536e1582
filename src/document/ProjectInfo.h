#pragma once

#include "support/PlistValue.h"

#include <QRect>
#include <QString>

#include <optional>

// The project as the project document stores it: what the window gathers from its panes to save,
// and what it hands back to them after loading. The entries of the arrays and settings belong to
// the panes that edit them and pass through untouched.
struct ProjectContent
{
    // Base64 text (lines of 76) of the target bundle's bookmark; absent when there is no target.
    std::optional<QString> AppBookmark;
    PlistValue plistEntries = PlistValue::dictionary();
    PlistValue CFBundleDocumentTypes = PlistValue::array();
    PlistValue UTImportedTypeDeclarations = PlistValue::array();
    PlistValue UTExportedTypeDeclarations = PlistValue::array();
    PlistValue ResourceFiles = PlistValue::array();
    // When reading, absent unless the document holds "CodeSigning"; the CodeSign pane then keeps
    // its own settings.
    std::optional<PlistValue> CodeSigning;
    PlistValue Installer = PlistValue::dictionary();
    std::optional<QRect> WindowFrame;
};

// The root dictionary of the project's Info.xml ("ProjectInfo").
namespace ProjectInfo {

// The dictionary to write. Empty arrays are left out; "plistEntries", "CodeSigning" (an empty
// dictionary when not given), "Installer" and "WindowFrame" (when given) are always there.
PlistValue Build(const ProjectContent& content);

// What a stored dictionary holds. A missing key or a value of the wrong kind reads as the empty
// value of the wanted kind. The Info.plist values that older projects kept at the top level are
// copied into plistEntries, replacing what it holds under the same key.
ProjectContent Read(const PlistValue& root);

// "left top width height", four integers separated by single spaces; anything else gives nothing.
std::optional<QRect> ParseWindowFrame(const QString& text);
QString FormatWindowFrame(const QRect& frame);

// The top-level entries of an Info.plist whose values are strings, Booleans or numbers.
PlistValue PlainEntries(const PlistValue& infoPlist);

// The entitlements of a debug signing: the same, plus network client access.
PlistValue DebugEntitlements(const PlistValue& entitlements);

// base with the change that turned from into to carried over: where from and to differ, base
// takes what to holds (a key to lacks goes). Dictionaries are compared key by key, so base keeps
// everything else, also where it differs from both.
PlistValue WithChanges(const PlistValue& base, const PlistValue& from, const PlistValue& to);

} // namespace ProjectInfo
