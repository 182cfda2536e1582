#pragma once

#include <QString>

// The texts the code-signing job shows on its activity row.
namespace SigningTexts {

QString Starting();                             // "Codesigning..."
QString NoIdentityMessage();                    // the message box when no identity is chosen
QString NoIdentityTitle();                      // "No app signing certificate selected"
QString BundleAccessFailedTitle();              // "Error accessing bundle for signing."
QString CopyingCached(const QString& itemName); // "Copying cached version of <name>"
QString Signing(const QString& itemName);       // "Signing <name>"
// The title while the run goes on after a failed signing command: the title, "  Error ", the output.
QString WithError(const QString& title, const QString& output);
QString ItemsSigned(int count); // "<count> items signed"
// The log's line for an item whose codesign was killed by a cancel.
QString SigningStopped(const QString& itemPath); // "<path>: signing stopped before it ended"
QString Verifying();                             // "Verifying"
QString SignedAndVerified();                     // "All items signed and verified"

} // namespace SigningTexts
