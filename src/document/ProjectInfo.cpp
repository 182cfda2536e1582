/*
 * Converts between ProjectContent and the root dictionary a project is stored as, and offers pure
 * helpers for entitlements and property lists. Build and Read share the key names below, so a key
 * changed for one changes for both, and projects already saved under the old name no longer match.
 * Values are built up in local copies and returned; no state is kept between calls, which can come
 * in any order.
 */
#include "document/ProjectInfo.h"

#include "support/xmlValueHandler.h"

#include <array>
#include <utility>

namespace ProjectInfo {

using namespace xmlValueHandler;

namespace {

const QString AppBookmarkKey = QStringLiteral("AppBookmark");
const QString PlistEntriesKey = QStringLiteral("plistEntries");
const QString DocumentTypesKey = QStringLiteral("CFBundleDocumentTypes");
const QString ImportedKey = QStringLiteral("UTImportedTypeDeclarations");
const QString ExportedKey = QStringLiteral("UTExportedTypeDeclarations");
const QString ResourceFilesKey = QStringLiteral("ResourceFiles");
const QString CodeSigningKey = QStringLiteral("CodeSigning");
const QString InstallerKey = QStringLiteral("Installer");
const QString WindowFrameKey = QStringLiteral("WindowFrame");

// Older projects kept these Info.plist values at the top level, in this order.
const std::array<std::pair<QLatin1String, QLatin1String>, 5> OlderKeys{{
    {QLatin1String("Version"), QLatin1String("CFBundleVersion")},
    {QLatin1String("ShortVersion"), QLatin1String("CFBundleShortVersionString")},
    {QLatin1String("BundleIdentifier"), QLatin1String("CFBundleIdentifier")},
    {QLatin1String("CFBundleIconFile"), QLatin1String("CFBundleIconFile")},
    {QLatin1String("Category"), QLatin1String("LSApplicationCategoryType")},
}};

} // namespace

PlistValue Build(const ProjectContent& content)
{
    PlistValue root = PlistValue::dictionary();
    if (content.AppBookmark)
        AddString(root, AppBookmarkKey, *content.AppBookmark);
    // A value that is not a dictionary is replaced by an empty one, so the key is written whatever
    // the caller filled in.
    root.insert(PlistEntriesKey, content.plistEntries.isDictionary() ? content.plistEntries : PlistValue::dictionary());
    AddArray(root, DocumentTypesKey, content.CFBundleDocumentTypes);
    AddArray(root, ImportedKey, content.UTImportedTypeDeclarations);
    AddArray(root, ExportedKey, content.UTExportedTypeDeclarations);
    AddArray(root, ResourceFilesKey, content.ResourceFiles);
    // An absent setting becomes a null value here and so an empty dictionary below. The difference
    // is lost on saving: Read then finds the key and returns an empty dictionary, not an absent
    // one.
    const PlistValue signing = content.CodeSigning.value_or(PlistValue());
    root.insert(CodeSigningKey, signing.isDictionary() ? signing : PlistValue::dictionary());
    root.insert(InstallerKey, content.Installer.isDictionary() ? content.Installer : PlistValue::dictionary());
    if (content.WindowFrame)
        AddString(root, WindowFrameKey, FormatWindowFrame(*content.WindowFrame));
    return root;
}

ProjectContent Read(const PlistValue& root)
{
    ProjectContent content;
    const QString bookmark = XMLGetString(root, AppBookmarkKey);
    if (!bookmark.isEmpty())
        content.AppBookmark = bookmark;
    content.ResourceFiles = XMLGetArray(root, ResourceFilesKey);
    content.plistEntries = XMLGetDictionary(root, PlistEntriesKey);
    // Has to follow the assignment of plistEntries, which would otherwise wipe these values out.
    // With a top-level "Version" of 1.2 and a CFBundleVersion of 1.0 in the entries,
    // CFBundleVersion ends up as 1.2. Build writes none of these keys at the top level.
    for (const auto& [older, key] : OlderKeys)
        if (root.contains(older))
            content.plistEntries.insert(key, root.value(older));
    content.CFBundleDocumentTypes = XMLGetArray(root, DocumentTypesKey);
    content.UTExportedTypeDeclarations = XMLGetArray(root, ExportedKey);
    content.UTImportedTypeDeclarations = XMLGetArray(root, ImportedKey);
    if (root.contains(CodeSigningKey))
        content.CodeSigning = XMLGetDictionary(root, CodeSigningKey);
    content.Installer = XMLGetDictionary(root, InstallerKey);
    // Text that does not parse leaves the frame unset, the same as a missing key.
    if (root.contains(WindowFrameKey))
        content.WindowFrame = ParseWindowFrame(XMLGetString(root, WindowFrameKey));
    return content;
}

std::optional<QRect> ParseWindowFrame(const QString& text)
{
    // Empty parts are kept, so "10 20  300 400" with its double space splits into five and is
    // refused.
    const QStringList parts = text.split(QLatin1Char(' '));
    if (parts.size() != 4)
        return std::nullopt;
    std::array<int, 4> numbers{};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[size_t(i)] = parts[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

QString FormatWindowFrame(const QRect& frame)
{
    // Writes width and height, not right and bottom, to match the QRect constructor used in
    // ParseWindowFrame.
    return QStringLiteral("%1 %2 %3 %4").arg(frame.left()).arg(frame.top()).arg(frame.width()).arg(frame.height());
}

PlistValue PlainEntries(const PlistValue& infoPlist)
{
    PlistValue plain = PlistValue::dictionary();
    for (const QString& key : infoPlist.keys()) {
        const PlistValue v = infoPlist.value(key);
        if (v.isString() || v.isBoolean() || v.isNumber())
            plain.insert(key, v);
    }
    return plain;
}

PlistValue DebugEntitlements(const PlistValue& entitlements)
{
    PlistValue debug = entitlements.isDictionary() ? entitlements : PlistValue::dictionary();
    // Replaces an existing entry too, so a stored false becomes true; the caller's value is not
    // modified.
    debug.insert(QStringLiteral("com.apple.security.network.client"), PlistValue::boolean(true));
    return debug;
}

PlistValue WithChanges(const PlistValue& base, const PlistValue& from, const PlistValue& to)
{
    // Unless all three are dictionaries there are no keys to merge, so a changed value is taken
    // whole from to, even over a differing base.
    if (!base.isDictionary() || !from.isDictionary() || !to.isDictionary())
        return from == to ? base : to;
    PlistValue result = base;
    // The union of both key sets, so that removed and added keys are both visited. Keys found only
    // in base are never visited and survive.
    QStringList keys = from.keys();
    for (const QString& key : to.keys())
        if (!keys.contains(key))
            keys.append(key);
    for (const QString& key : std::as_const(keys)) {
        if (from.value(key) == to.value(key))
            continue;
        // Recursion keeps nested edits apart: base {a:1, b:9}, from {a:1, b:2} and to {a:5, b:2}
        // give {a:5, b:9}, since b did not change between from and to.
        if (!to.contains(key))
            result.remove(key);
        else
            result.insert(key, WithChanges(base.value(key), from.value(key), to.value(key)));
    }
    return result;
}

} // namespace ProjectInfo
