/*
 * Holds fixed texts for editing an Info.plist: common keys with their types, application
 * categories with their identifiers, and help paragraphs for keys. Each set starts as constant
 * data, is made available as one delimited text, and is split again into records by the function
 * that returns a list or hash. The delimiters therefore have to agree between writer and reader:
 * carriage return and tab for keys, newline and tab for categories, double slash and newlines for
 * help. Only the help hash is kept between calls; the lists are built anew each time.
 */
#include "editors/InfoPlistCatalogue.h"

namespace InfoPlistCatalogue {

namespace {

// Each row is a key and the name of its value type. The opening caption and the "-" rows between
// groups have an empty type, which sets them apart from real keys. A tab or carriage return inside
// a text would break the split in CommonKeys.
const char* const kCommonKeys[][2] = {
    {"Add Common Values", ""},
    {"-", ""},
    {"CFBundleIdentifier", "String"},
    {"CFBundleVersion", "String"},
    {"CFBundleShortVersionString", "String"},
    {"CFBundleIconFile", "String"},
    {"LSApplicationCategoryType", "String"},
    {"-", ""},
    {"CFAppleHelpAnchor", "String"},
    {"CFBundleAllowMixedLocalizations", "Boolean"},
    {"CFBundleDevelopmentRegion", "String"},
    {"CFBundleDisplayName", "String"},
    {"CFBundleHelpBookFolder", "String"},
    {"CFBundleHelpBookName", "String"},
    {"CFBundlePackageType", "String"},
    {"CFBundleSignature", "String"},
    {"-", ""},
    {"LSArchitecturePriority", "String"},
    {"LSBackgroundOnly", "Boolean"},
    {"LSFileQuarantineEnabled", "Boolean"},
    {"LSMinimumSystemVersion", "String"},
    {"LSMinimumSystemVersionByArchitecture", "String"},
    {"LSMultipleInstancesProhibited", "Boolean"},
    {"LSUIElement", "Boolean"},
    {"LSUIPresentationMode", "String"},
    {"LSVisibleInClassic", "Boolean"},
    {"-", ""},
    {"NSHighResolutionCapable", "Boolean"},
    {"NSHighResolutionMagnifyAllowed", "Boolean"},
    {"NSDockTilePlugIn", "String"},
    {"NSHumanReadableCopyright", "String"},
    {"ATSApplicationFontsPath", "String"},
    {"CSResourcesFileMapped", "Boolean"},
    {"NSAppleScriptEnabled", "Boolean"},
    {"OSAScriptingDefinition", "String"},
};

// Titles only: CategoriesText derives each identifier from its title, so a change in a title's
// spelling also changes the identifier. The order here is the order of the resulting list.
const char* const kGeneralCategories[] = {
    "Business",
    "Developer Tools",
    "Education",
    "Entertainment",
    "Finance",
    "Games",
    "Graphics & Design",
    "Healthcare & Fitness",
    "Lifestyle",
    "Medical",
    "Music",
    "News",
    "Photography",
    "Productivity",
    "Reference",
    "Social Networking",
    "Sports",
    "Travel",
    "Utilities",
    "Video",
    "Weather",
};

// Each title ends in Games, which keeps its identifier apart from a general one: Sports gives
// public.app-category.sports, while Sports Games gives public.app-category.sports-games.
const char* const kGamesCategories[] = {
    "Action Games", "Adventure Games", "Arcade Games",      "Board Games",        "Card Games",
    "Casino Games", "Dice Games",      "Educational Games", "Family Games",       "Kids Games",
    "Music Games",  "Puzzle Games",    "Racing Games",      "Role Playing Games", "Simulation Games",
    "Sports Games", "Strategy Games",  "Trivia Games",      "Word Games",
};

// Lower-cases a title, joins its words with hyphens and adds the common prefix. Graphics & Design
// becomes graphics & design, then graphics-design, and comes out as
// public.app-category.graphics-design.
QString identifierOf(const QString& title)
{
    QString id = title.toLower();
    // This has to come before the single spaces are replaced: afterwards the ampersand would have
    // no spaces around it, would not match, and would stay in the result as graphics-&-design.
    id.replace(QLatin1String(" & "), QLatin1String("-"));
    id.replace(QLatin1Char(' '), QLatin1Char('-'));
    return QStringLiteral("public.app-category.") + id;
}

// Our own short reference paragraphs, one per key.
const char kHelpSource[] = "//\nCFAppleHelpAnchor\n"
                           "CFAppleHelpAnchor (String - OS X) names the help file, without its extension, that opens "
                           "first when the user asks for the application's help book.\n"
                           "//\nCFBundleAllowMixedLocalizations\n"
                           "CFBundleAllowMixedLocalizations (Boolean - OS X, iOS) lets the application show texts of "
                           "the system's frameworks in the user's language even where the application itself has no "
                           "such localization.\n"
                           "//\nCFBundleDisplayName\n"
                           "CFBundleDisplayName (String - OS X, iOS) is the name shown to the user, for example in the "
                           "Finder; it may be localized. Keep it close to the bundle's file name.\n"
                           "//\nCFBundleExecutable\n"
                           "CFBundleExecutable (String - OS X, iOS) is the file name of the bundle's main executable "
                           "inside Contents/MacOS. The build sets it; it is not edited here.\n"
                           "//\nCFBundleHelpBookFolder\n"
                           "CFBundleHelpBookFolder (String - OS X) is the folder inside the localized resources that "
                           "holds the application's help book.\n"
                           "//\nCFBundleHelpBookName\n"
                           "CFBundleHelpBookName (String - OS X) is the name of the help book, as its title page "
                           "declares it.\n"
                           "//\nCFBundleIconFile\n"
                           "CFBundleIconFile (String - OS X) names the .icns file in the bundle's Resources folder "
                           "that holds the application's icon. The extension may be left out.\n"
                           "//\nCFBundleIdentifier\n"
                           "CFBundleIdentifier (String - OS X, iOS) identifies the bundle uniquely, in reverse-DNS "
                           "form such as com.example.MyApp. Use letters, digits, hyphens and dots only.\n"
                           "//\nCFBundleInfoDictionaryVersion\n"
                           "CFBundleInfoDictionaryVersion (String - OS X, iOS) is the version of the Info.plist "
                           "format, normally 6.0.\n"
                           "//\nCFBundleLocalizations\n"
                           "CFBundleLocalizations (Array - OS X, iOS) lists the languages the application supports "
                           "beyond those found in its resources.\n"
                           "//\nCFBundleName\n"
                           "CFBundleName (String - OS X, iOS) is the short name of the bundle, at most 15 characters, "
                           "shown in the menu bar and the About window.\n"
                           "//\nCFBundlePackageType\n"
                           "CFBundlePackageType (String - OS X, iOS) is the four-letter type code of the bundle; "
                           "APPL for an application, FMWK for a framework.\n"
                           "//\nCFBundleShortVersionString\n"
                           "CFBundleShortVersionString (String - OS X, iOS) is the release version shown to the user: "
                           "three whole numbers separated by dots, such as 1.4.2.\n"
                           "//\nCFBundleSignature\n"
                           "CFBundleSignature (String - OS X) is the four-letter creator code of the bundle; ???? "
                           "when it has none.\n"
                           "//\nCFBundleSpokenName\n"
                           "CFBundleSpokenName (String - OS X, iOS) says how the application's name is read out by "
                           "speech, where that differs from its written name.\n"
                           "//\nCFBundleVersion\n"
                           "CFBundleVersion (String - OS X, iOS) is the build version: up to three whole numbers "
                           "separated by dots, raised with every build you hand out.\n"
                           "//\nLSApplicationCategoryType\n"
                           "LSApplicationCategoryType (String - OS X) is the category of the application in the "
                           "store, a public.app-category identifier such as public.app-category.games. Click the "
                           "value to choose one.\n"
                           "//\nLSBackgroundOnly\n"
                           "LSBackgroundOnly (Boolean - OS X) makes the application run in the background only, "
                           "without a Dock icon or menu bar.\n"
                           "//\nLSMinimumSystemVersion\n"
                           "LSMinimumSystemVersion (String - OS X) is the lowest system version the application runs "
                           "on, written as numbers separated by dots, such as 10.9.0.\n"
                           "//\nLSUIElement\n"
                           "LSUIElement (Boolean - OS X) makes the application an agent: it shows no Dock icon and no "
                           "menu bar, but may show windows.\n"
                           "//\nNSAppleScriptEnabled\n"
                           "NSAppleScriptEnabled (Boolean - OS X) says whether the application can be scripted with "
                           "AppleScript.\n"
                           "//\nNSHumanReadableCopyright\n"
                           "NSHumanReadableCopyright (String - OS X) is the copyright line shown in the About window, "
                           "for example \u00a9 2024 Example Ltd. All rights reserved.\n"
                           "//\nNSSupportsAutomaticTermination\n"
                           "NSSupportsAutomaticTermination (Boolean - OS X) lets the system quit the application "
                           "quietly while it has no visible windows.\n"
                           "//\nNSSupportsSuddenTermination\n"
                           "NSSupportsSuddenTermination (Boolean - OS X) lets the system end the application at once "
                           "at log-out or shut-down, without asking it first.\n"
                           "//\nNSUbiquitousContainers\n"
                           "NSUbiquitousContainers (Dictionary - OS X, iOS) describes the application's iCloud "
                           "containers, one entry per container identifier.\n"
                           "//\nNSUbiquitousContainerIsDocumentScopePublic\n"
                           "NSUbiquitousContainerIsDocumentScopePublic (Boolean - OS X, iOS) shows the container's "
                           "Documents folder to the user in iCloud Drive.\n"
                           "//\nNSUbiquitousContainerName\n"
                           "NSUbiquitousContainerName (String - OS X, iOS) is the name iCloud Drive shows for the "
                           "container.\n"
                           "//\nNSUbiquitousContainerSupportedFolderLevels\n"
                           "NSUbiquitousContainerSupportedFolderLevels (String - OS X, iOS) is None, One or Any: how "
                           "deep the user may nest folders in the container.\n"
                           "//\nNSUbiquitousDisplaySet\n"
                           "NSUbiquitousDisplaySet (String - OS X, iOS) names the group of applications whose "
                           "documents are shown together in iCloud.\n"
                           "//\nNSUserActivityTypes\n"
                           "NSUserActivityTypes (Array - OS X, iOS) lists the activity types the application can "
                           "continue from another device, in reverse-DNS form.\n"
                           "//\nNSUserNotificationAlertStyle\n"
                           "NSUserNotificationAlertStyle (String - OS X) is banner or alert: how the application's "
                           "notifications appear by default.\n"
                           "//\nCFBundleGetInfoString\n"
                           "Obsolete. Use NSHumanReadableCopyright instead.\n";

} // namespace

// Writes one row per table entry with the type after a tab, so CFBundleVersion is followed by a
// tab and String. Rows without a type still get their tab, so each row splits into exactly two
// parts.
QString CommonKeysText()
{
    QStringList rows;
    for (const auto& row : kCommonKeys)
        rows.append(QString::fromUtf8(row[0]) + QLatin1Char('\t') + QString::fromUtf8(row[1]));
    // The carriage return goes between rows only, so CommonKeys finds no empty row at the end when
    // it splits the text.
    return rows.join(QLatin1Char('\r'));
}

QString CategoriesText()
{
    // A heading line starts with a hyphen and has no tab; Categories tells it from a category by
    // the missing second part.
    QStringList lines{QStringLiteral("-General Categories")};
    // Developer Tools, for example, gives its title, a tab and
    // public.app-category.developer-tools.
    for (const char* title : kGeneralCategories)
        lines.append(QString::fromUtf8(title) + QLatin1Char('\t') + identifierOf(QString::fromUtf8(title)));
    // Starts the second group. Group membership is given by position alone: a category belongs to
    // the nearest heading above it.
    lines.append(QStringLiteral("-Games Categories"));
    for (const char* title : kGamesCategories)
        lines.append(QString::fromUtf8(title) + QLatin1Char('\t') + identifierOf(QString::fromUtf8(title)));
    return lines.join(QLatin1Char('\n'));
}

// An entry is a double slash and a newline, then the key on a line of its own, then the paragraph.
// HelpDictionary cuts at a double slash wherever it stands, so a paragraph must not contain one,
// as a web address would.
QString HelpSourceText()
{
    return QString::fromUtf8(kHelpSource);
}

// Parses the text instead of reading the table, so the list and the text cannot disagree. The
// caption and the "-" rows are in the list as well; a caller that wants only keys has to pass over
// the items with an empty type.
QList<CommonKey> CommonKeys()
{
    QList<CommonKey> keys;
    for (const QString& row : CommonKeysText().split(QLatin1Char('\r'))) {
        const QStringList parts = row.split(QLatin1Char('\t'));
        // QStringList::value gives an empty string for an index that is not there, so a row
        // without a tab would yield an empty type instead of failing.
        keys.append({parts.value(0), parts.value(1)});
    }
    return keys;
}

// Returns headings and categories together, in text order. A heading keeps its hyphen in the title
// and has an empty identifier: the first item is -General Categories with none, the second is
// Business with public.app-category.business.
QList<Category> Categories()
{
    QList<Category> categories;
    for (const QString& line : CategoriesText().split(QLatin1Char('\n'))) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        // The size is tested before at(1), which, unlike value, requires the index to exist.
        categories.append({parts.value(0), parts.size() == 2 ? parts.at(1) : QString()});
    }
    return categories;
}

// Parsed on the first call and then shared, so later lookups do not search the text again and the
// returned reference stays valid until the program ends.
const QHash<QString, QString>& HelpDictionary()
{
    // Keys are stored lower-cased: the lookups ignore letter case.
    static const QHash<QString, QString> dictionary = [] {
        QHash<QString, QString> d;
        for (const QString& piece : HelpSourceText().split(QStringLiteral("//"))) {
            // The text begins with a double slash, so the first piece of the split is empty and
            // holds no entry.
            if (piece.isEmpty())
                continue;
            // A piece is a newline, the key, a newline and the paragraph. For CFBundleName the
            // first newline is at 0, so keyStart is 1 and keyEnd is 13: the key is the 12
            // characters from 1, and the paragraph starts at 14.
            const qsizetype keyStart = piece.indexOf(QLatin1Char('\n')) + 1;
            const qsizetype keyEnd = piece.indexOf(QLatin1Char('\n'), keyStart);
            // Without any newline indexOf gives -1 and keyStart becomes 0; without a second one
            // keyEnd is -1. Either way the piece has no complete key line and is left out.
            if (keyStart <= 0 || keyEnd < 0)
                continue;
            // The paragraph keeps its closing newline. If a key stood in the text twice, the later
            // paragraph would replace the earlier one.
            d.insert(piece.mid(keyStart, keyEnd - keyStart).toLower(), piece.mid(keyEnd + 1));
        }
        return d;
    }();
    return dictionary;
}

// Lower-cases the key to match the stored form, so cfbundlename finds the paragraph of
// CFBundleName. A key without a paragraph gives an empty string, not an error; that includes some
// of the common keys, such as LSArchitecturePriority.
QString HelpFor(const QString& key)
{
    return HelpDictionary().value(key.toLower());
}

} // namespace InfoPlistCatalogue
