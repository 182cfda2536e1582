/*
 * Builds the wording of the signing job from fixed text and the caller's names or counts, with no
 * state of its own.
 */
#include "signing/SigningTexts.h"

namespace SigningTexts {

QString Starting()
{
    return QStringLiteral("Codesigning...");
}

QString NoIdentityMessage()
{
    return QStringLiteral("Please select a signing certificate and try again");
}

QString NoIdentityTitle()
{
    return QStringLiteral("No app signing certificate selected");
}

QString BundleAccessFailedTitle()
{
    return QStringLiteral("Error accessing bundle for signing.");
}

QString CopyingCached(const QString& itemName)
{
    return QStringLiteral("Copying cached version of ") + itemName;
}

QString Signing(const QString& itemName)
{
    return QStringLiteral("Signing ") + itemName;
}

// The job passes its current label as the title, so a second failure is appended to the first:
// "Codesigning...  Error a  Error b".
QString WithError(const QString& title, const QString& output)
{
    return title + QStringLiteral("  Error ") + output;
}

QString ItemsSigned(int count)
{
    return QString::number(count) + QStringLiteral(" items signed");
}

// Takes the whole path, where the row's texts are given a short item name.
QString SigningStopped(const QString& itemPath)
{
    return itemPath + QStringLiteral(": signing stopped before it ended");
}

QString Verifying()
{
    return QStringLiteral("Verifying");
}

QString SignedAndVerified()
{
    return QStringLiteral("All items signed and verified");
}

} // namespace SigningTexts
