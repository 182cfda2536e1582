#pragma once

#include <QString>
#include <QStringList>

// The code-signing identities that security find-identity lists under its Mac App Store policy.
namespace SigningIdentities {

// The tool and its arguments: security find-identity -p macappstore -v.
QString SecurityProgram();
QStringList FindIdentityArguments();

// The identity names of the tool's output for a pop-up of the given type (0: installer identities,
// any other value: application identities): from each line that holds "Installer" (or
// "Application"), the text between its first two double quotes when that is not empty; in the
// order first printed, each name once.
QStringList ParseIdentities(const QString& output, int type);

} // namespace SigningIdentities
