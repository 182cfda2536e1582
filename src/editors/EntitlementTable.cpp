/*
 * Converts between an entitlements dictionary and the ticks and texts of a fixed list of rows. The
 * static table is turned into Entry values once, and a row's index in it is the only link to its
 * RowState, so both lists must keep the same order. On reading, Load fills the rows while Unlisted
 * sets aside the keys the table does not know; on writing, Build joins the two again. Two keys
 * have two rows each, of different types, so reading and writing both have to settle which row
 * counts.
 */
#include "editors/EntitlementTable.h"

#include "editors/TextLines.h"
#include "support/xmlValueHandler.h"

#include <algorithm>

namespace EntitlementTable {

namespace {

// Plain C strings keep the table constant data; Entries converts it to Qt strings on first use.
struct RawEntry
{
    const char* Key;
    char Type;
    const char* Description;
};

// A row's position is its identity in Load and Build, so inserting or moving one breaks the match
// with any RowState list made for the old order. The two ubiquity keys stand here twice, first as
// 'b' and later as 'a' or 's', and that order decides which row wins in Build.
const RawEntry kEntries[] = {
    {"com.apple.security.app-sandbox", 'b', "Enables App Sandbox for a target in an Xcode project"},
    {"com.apple.security.application-groups", 'a',
     "Allows access to group containers that are shared among multiple apps produced by a single development team, "
     "and allows certain additional interprocess communication between the apps. This key can have multiple values"},
    {"com.apple.security.assets.movies.read-only", 'b',
     "Read-only access to the user\u2019s Movies folder and iTunes movies"},
    {"com.apple.security.assets.movies.read-write", 'b',
     "Read/write access to the user\u2019s Movies folder and iTunes movies"},
    {"com.apple.security.assets.music.read-only", 'b', "Read-only access to the user\u2019s Music folder"},
    {"com.apple.security.assets.music.read-write", 'b', "Read/write access to the user\u2019s Music folder"},
    {"com.apple.security.assets.pictures.read-only", 'b', "Read-only access to the user\u2019s Pictures folder"},
    {"com.apple.security.assets.pictures.read-write", 'b', "Read/write access to the user\u2019s Pictures folder"},
    {"com.apple.security.device.bluetooth", 'b', "Interaction with Bluetooth devices"},
    {"com.apple.security.device.camera", 'b',
     "Capture of movies and still images using the built-in camera, if available"},
    {"com.apple.security.device.firewire", 'b',
     "Interaction with FireWire devices (currently, does not support interaction with audio/video devices such as DV "
     "cameras)"},
    {"com.apple.security.device.microphone", 'b',
     "Recording of audio using the built-in microphone, if available, along with access to audio input using any "
     "Core Audio API that supports audio input"},
    {"com.apple.security.device.serial", 'b', "Interaction with serial devices"},
    {"com.apple.security.device.usb", 'b', "Interaction with USB devices, including HID devices such as joysticks"},
    {"com.apple.security.files.downloads.read-write", 'b', "Read/write access to the user\u2019s Downloads folder"},
    {"com.apple.security.files.bookmarks.app-scope", 'b', "Use of app-scoped bookmarks and URLs"},
    {"com.apple.security.files.bookmarks.document-scope", 'b', "Use of document-scoped bookmarks and URLs"},
    {"com.apple.security.files.user-selected.read-only", 'b',
     "Read-only access to files the user has selected using an Open or Save dialog"},
    {"com.apple.security.files.user-selected.read-write", 'b',
     "Read/write access to files the user has selected using an Open or Save dialog"},
    {"com.apple.security.inherit", 'b', "Child process inheritance of the parent\u2019s sandbox"},
    {"com.apple.security.network.client", 'b', "Outgoing network socket for connecting to other machines"},
    {"com.apple.security.network.server", 'b',
     "Incoming network socket for listening for requests from other machines"},
    {"com.apple.security.personal-information.addressbook", 'b',
     "Read/write access to contacts in the user\u2019s address book; allows apps to infer the default address book if "
     "more than one is present on a system"},
    {"com.apple.security.personal-information.calendars", 'b', "Read/write access to the user\u2019s calendars"},
    {"com.apple.security.personal-information.location", 'b',
     "Use of the Core Location framework for determining the computer\u2019s geographical location"},
    {"com.apple.security.print", 'b', "Printing"},
    {"com.apple.security.temporary-exception.apple-events", 'a',
     "Enables sending of Apple events to one or more destination apps. This key can have multiple values in the "
     "reverse-domain format"},
    {"com.apple.security.temporary-exception.mach-lookup.global-name", 'a',
     "Enables lookup of one or more global Mach services. This key can have multiple values"},
    {"com.apple.security.temporary-exception.files.home-relative-path.read-only", 'a',
     "Enables read-only access to the specified files or subdirectories in the user\u2019s home directory. This key "
     "can have multiple values."},
    {"com.apple.security.temporary-exception.files.home-relative-path.read-write", 'a',
     "Enables read/write access to the specified files or subdirectories in the user\u2019s home directory. This key "
     "can have multiple values."},
    {"com.apple.security.temporary-exception.files.absolute-path.read-only", 'a',
     "Enables read-only access to the specified files or directories at specified absolute paths. This key can have "
     "multiple values."},
    {"com.apple.security.temporary-exception.files.absolute-path.read-write", 'a',
     "Enables read/write access to the specified files or directories at specified absolute paths. This key can have "
     "multiple values."},
    {"com.apple.security.temporary-exception.shared-preference.read-only", 'a',
     "Enables read-only access to the contents of the specified preference domain or domains in the user\u2019s home "
     "directory. This key can have multiple values."},
    {"com.apple.security.temporary-exception.shared-preference.read-write", 'a',
     "Enables read/write access to the contents of the specified preference domain or domains in the user\u2019s home "
     "directory. This key can have multiple values."},
    {"com.apple.developer.aps-environment", 'b', "Receive push notifications in OS X"},
    {"com.apple.developer.ubiquity-container-identifiers", 'b', "iCloud document storage"},
    {"com.apple.developer.ubiquity-kvstore-identifier", 'b', "iCloud key-value storage"},
    {"com.apple.developer.ubiquity-container-identifiers", 'a',
     "iCloud Containers. This key can have multiple values."},
    {"com.apple.developer.ubiquity-kvstore-identifier", 's', "iCloud Key-Value Store"},
};

// Tells whether a stored value suits a row's type. The 'b' type is handled by the default case and
// takes whatever is neither array nor string, so a number fits it as well as a boolean.
bool fits(QChar type, const PlistValue& v)
{
    switch (type.unicode()) {
    case 'a':
        return v.isArray();
    case 's':
        return v.isString();
    default:
        return !v.isArray() && !v.isString();
    }
}

// Counts the rows with this key, adding each comparison as 0 or 1. The app-sandbox key gives 1 and
// is not shared; ubiquity-kvstore-identifier gives 2 and is, which makes Load check the kind of
// the stored value.
bool keyShared(const QString& key)
{
    int n = 0;
    for (const Entry& e : Entries())
        n += e.Key == key;
    return n > 1;
}

} // namespace

const QList<Entry>& Entries()
{
    // The lambda runs on the first call only and the list lives until the program ends, so the
    // returned reference stays valid and the indexes do not change.
    static const QList<Entry> entries = [] {
        QList<Entry> list;
        // Some descriptions hold typographic apostrophes, so the texts are read as UTF-8; the type
        // is a single ASCII letter.
        for (const RawEntry& raw : kEntries)
            list.append({QString::fromUtf8(raw.Key), QChar(QLatin1Char(raw.Type)), QString::fromUtf8(raw.Description)});
        return list;
    }();
    return entries;
}

QString ShortName(const QString& key)
{
    // com.apple.security.network.client becomes network.client. A key with neither prefix comes
    // back unchanged, and the two rows of a shared key get the same short name.
    QString name = key;
    name.remove(QStringLiteral("com.apple.security."));
    name.remove(QStringLiteral("com.apple.developer."));
    return name;
}

PlistValue Build(const QList<RowState>& rows, const PlistValue& unlisted)
{
    PlistValue dict = PlistValue::dictionary();
    const QList<Entry>& entries = Entries();
    // Stops at the end of the shorter list, so missing rows count as unticked and surplus rows are
    // ignored.
    for (qsizetype i = 0; i < entries.size() && i < rows.size(); ++i) {
        const RowState& row = rows.at(i);
        if (!row.Ticked)
            continue;
        const Entry& entry = entries.at(i);
        // A ticked row normally writes true; it writes false only when Load found the entitlement
        // stored as false.
        if (entry.Type == QLatin1Char('b'))
            dict.insert(entry.Key, PlistValue::boolean(!row.False));
        else if (entry.Type == QLatin1Char('a'))
            dict.insert(entry.Key, xmlValueHandler::StringArrayToCFArray(TextLines::Split(row.Value)));
        else if (entry.Type == QLatin1Char('s'))
            dict.insert(entry.Key, PlistValue::string(row.Value));
    }
    // Comes after the rows so that the table has precedence: a key already written by a ticked row
    // is not replaced. A null or other non-dictionary value adds nothing.
    if (unlisted.isDictionary()) {
        const PlistValue::Dict others = unlisted.toDict();
        for (auto it = others.cbegin(); it != others.cend(); ++it)
            if (!dict.contains(it.key()))
                dict.insert(it.key(), it.value());
    }
    return dict;
}

// Compares with the whole table, whether or not a row is ticked. If a key of the table were passed
// on here, Build would put it back after the user had unticked its row.
PlistValue Unlisted(const PlistValue& entitlements)
{
    PlistValue unlisted = PlistValue::dictionary();
    if (!entitlements.isDictionary())
        return unlisted;
    const PlistValue::Dict all = entitlements.toDict();
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        const bool listed = std::any_of(Entries().cbegin(), Entries().cend(),
                                        [&it](const Entry& entry) { return entry.Key == it.key(); });
        if (!listed)
            unlisted.insert(it.key(), it.value());
    }
    return unlisted;
}

// Anything but a dictionary leaves the rows exactly as they were, their number included.
void Load(const PlistValue& entitlements, QList<RowState>& rows)
{
    if (!entitlements.isDictionary())
        return;
    const QList<Entry>& entries = Entries();
    // Rows already there keep their state and missing ones are added unticked, so each table index
    // is valid in the loop below.
    rows.resize(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries.at(i);
        // An absent key leaves its row alone, so loading a second dictionary adds to the first.
        // Rows that are to mirror one dictionary must start out fresh.
        if (!entitlements.contains(entry.Key))
            continue;
        // With true stored under ubiquity-container-identifiers, the 'b' row is ticked and the 'a'
        // row skipped; with an array it is the other way round. Build then writes back the kind
        // that was loaded. A key with a single row skips this test.
        const PlistValue stored = entitlements.value(entry.Key);
        // Rows sharing a key take the stored value only when its kind is theirs, so a stored true
        // does not come back as the other row's empty array.
        if (keyShared(entry.Key) && !fits(entry.Type, stored))
            continue;
        RowState& row = rows[i];
        row.Ticked = true;
        if (entry.Type == QLatin1Char('b')) {
            // Set afresh on each load, so a stored true clears a false left by an earlier one.
            row.False = stored.isBoolean() && !stored.toBool();
        } else if (entry.Type == QLatin1Char('a')) {
            row.Value = TextLines::Join(stored);
            // Marks the text as loaded even when it is empty; Build does not look at this flag.
            row.HasValue = true;
        } else if (entry.Type == QLatin1Char('s')) {
            row.Value = stored.toString();
            row.HasValue = true;
        }
    }
}

} // namespace EntitlementTable
