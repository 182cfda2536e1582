#pragma once

#include <QByteArray>
#include <QString>

// The three items of the "IDE Items" menu, in the IDE's clipboard container format
// (IdeClipboardContainer), and putting one on the clipboard.
namespace IdeItems {

// The clipboard type the IDE reads its items from.
QString MimeType();

// The build script the IDE runs after each build: it asks Kestrel to update, sign and package
// the application just built. Lines end in a carriage return.
QString BuildScriptText();
// The same for a debug build: update, then sign with the debug entitlements.
QString DebugBuildScriptText();

// The script items as put on the clipboard: the container followed by zero bytes up to 4096.
QByteArray BuildScript();
QByteArray DebugBuildScript();

// The class SSFolderitem as an IDE project item, so that developers can use the same
// security-scoped file reference in their own applications.
QByteArray SecurityScopedFolderItemClass();

// Replaces the clipboard's contents with the item, under MimeType().
void PutOnClipboard(const QByteArray& item);

} // namespace IdeItems
