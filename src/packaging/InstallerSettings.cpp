/*
 * Converts the installer settings between a project's property list and the InstallerSettings
 * structure. Reading fills gaps with defaults, so a missing or foreign value still yields usable
 * settings; writing stores the current values under the same keys. The two menu lists here also
 * give BackgroundPlacement its indexes.
 */
#include "packaging/InstallerSettings.h"

#include "support/Base64Lines.h"
#include "support/GeneralMethods.h"
#include "support/xmlValueHandler.h"

#include <QFileInfo>

namespace {

// Reading and writing share these keys, and their exact spelling is part of the stored format: a
// changed letter would leave the values in existing projects unread.
const QString kCert = QStringLiteral("InstallerSigningCerificate");
const QString kName = QStringLiteral("InstallerName");
const QString kPath = QStringLiteral("InstallerPath");
const QString kTitle = QStringLiteral("InstallerTitle");
const QString kAppStore = QStringLiteral("AppStoreCompatible");
const QString kScale = QStringLiteral("BackgroundScale");
const QString kAlign = QStringLiteral("BackgroundAlign");
const QString kBookmark = QStringLiteral("DestinationBookmark");

} // namespace

const QStringList& InstallerAlignItems()
{
    // The order is relied on: BackgroundAlignmentNamed uses a text's index here to pick from its
    // own table, so a new or moved item must change there as well.
    static const QStringList items = {
        QStringLiteral("Center"),    QStringLiteral("Left"),        QStringLiteral("Right"),
        QStringLiteral("Top"),       QStringLiteral("Bottom"),      QStringLiteral("Top Left"),
        QStringLiteral("Top Right"), QStringLiteral("Bottom Left"), QStringLiteral("Bottom Right")};
    return items;
}

const QStringList& InstallerScaleItems()
{
    // The index of a text is cast straight to BackgroundScaling, so this order must match the
    // enumerators.
    static const QStringList items = {QStringLiteral("To Fit"), QStringLiteral("None"), QStringLiteral("Proportional")};
    return items;
}

// Returns the list's own spelling, so a stored "top left" comes back as "Top Left" and later exact
// lookups find it. A text that is not in the list yields current.
QString MatchingMenuItem(const QStringList& items, const QString& stored, const QString& current)
{
    for (const QString& item : items) {
        if (item.compare(stored, Qt::CaseInsensitive) == 0)
            return item;
    }
    return current;
}

InstallerSettings InstallerSettings::FromDictionary(const PlistValue& stored, const QString& packagePath,
                                                    const QString& defaultDestinationBookmark)
{
    using namespace xmlValueHandler;
    // Anything but a dictionary is read as an empty one, which leads to the defaults below.
    const PlistValue settings = stored.isDictionary() ? stored : PlistValue::dictionary();
    InstallerSettings s;
    s.InstallerCert = XMLGetString(settings, kCert);
    s.DestName = XMLGetString(settings, kName);
    // A package called "Demo" before its extension gives "Demo.pkg"; without a package path the
    // name stays empty.
    if (s.DestName.isEmpty() && !packagePath.isEmpty())
        s.DestName = GeneralMethods::NameWithoutExtension(QFileInfo(packagePath).fileName()) + QStringLiteral(".pkg");
    s.InstallerPath = XMLGetString(settings, kPath);
    if (s.InstallerPath.isEmpty())
        s.InstallerPath = QStringLiteral("/Applications");
    s.DestinationBookmark = DecodeBase64Lines(XMLGetString(settings, kBookmark));
    // The project's own bookmark wins; the default also steps in when the stored text decodes to
    // nothing.
    if (s.DestinationBookmark.isEmpty())
        s.DestinationBookmark = DecodeBase64Lines(defaultDestinationBookmark);
    s.AppStoreCompatible = XMLGetBoolean(settings, kAppStore);
    s.InstallerTitle = XMLGetString(settings, kTitle);
    // The member's initial value goes in as the fallback, so an unknown text leaves the default
    // scaling, and likewise the alignment.
    s.Scale = MatchingMenuItem(InstallerScaleItems(), XMLGetString(settings, kScale), s.Scale);
    s.Align = MatchingMenuItem(InstallerAlignItems(), XMLGetString(settings, kAlign), s.Align);
    return s;
}

PlistValue InstallerSettings::ToDictionary() const
{
    using namespace xmlValueHandler;
    PlistValue d = PlistValue::dictionary();
    AddString(d, kCert, InstallerCert);
    AddString(d, kName, DestName);
    AddString(d, kPath, InstallerPath);
    AddString(d, kTitle, InstallerTitle);
    AddBoolean(d, kAppStore, AppStoreCompatible);
    AddString(d, kScale, Scale);
    AddString(d, kAlign, Align);
    // An empty bookmark gets no key, so the next read turns to the default bookmark.
    if (!DestinationBookmark.isEmpty())
        AddString(d, kBookmark, EncodeBase64Lines(DestinationBookmark));
    return d;
}
