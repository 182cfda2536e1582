/*
 * Reads and writes dictionary entries by kind, so that callers need not check types or catch
 * exceptions. Readers run inside CatchAll under a location naming the operation, and a dictionary
 * of the wrong kind becomes a Failure thrown within it. The two container readers share
 * containerOf, while the writers run inside swallowing, which drops exceptions without a report.
 */
#include "support/xmlValueHandler.h"

#include "support/Failure.h"

namespace {

// The readers are given a dictionary by every caller; anything else is a caller's error.
const PlistValue& requireDictionary(const PlistValue& dict)
{
    if (!dict.isDictionary())
        throw Failure(QStringLiteral("A dictionary was expected but none was given."));
    return dict;
}

QString location(const char* operation)
{
    return QStringLiteral("xmlValueHandler.") + QLatin1String(operation);
}

// The value under key when it has the wanted kind, else an empty one of that kind.
PlistValue containerOf(const char* operation, const PlistValue& dict, const QString& key, PlistValue::Type type,
                       const PlistValue& empty)
{
    // The kind is checked twice: inside for what the dictionary stores, and after CatchAll for
    // what comes back when the body threw. Callers thus get the wanted kind on both paths.
    PlistValue v = CatchAll(location(operation), [&] {
        const PlistValue stored = requireDictionary(dict).value(key);
        return stored.type() == type ? stored : empty;
    });
    return v.type() == type ? v : empty;
}

// Writers leave the dictionary as it was on any failure and report nothing.
template <typename F> void swallowing(F&& body)
{
    try {
        body();
    } catch (...) {
    }
}

} // namespace

namespace xmlValueHandler {

QString XMLGetString(const PlistValue& dict, const QString& key)
{
    return CatchAll(location("XMLGetString"), [&] { return requireDictionary(dict).value(key).toString(); });
}

bool XMLGetBoolean(const PlistValue& dict, const QString& key)
{
    return CatchAll(location("XMLGetBoolean"), [&] {
        const PlistValue v = requireDictionary(dict).value(key);
        // A boolean decides by itself; only a value of another kind is tried as a number. The
        // number 1 reads as true, while 0 and 2 read as false.
        return v.isBoolean() ? v.toBool() : v.isNumber() && v.toInteger() == 1;
    });
}

PlistValue XMLGetArray(const PlistValue& dict, const QString& key)
{
    return containerOf("XMLGetArray", dict, key, PlistValue::Type::Array, PlistValue::array());
}

PlistValue XMLGetDictionary(const PlistValue& dict, const QString& key)
{
    return containerOf("XMLGetDictionary", dict, key, PlistValue::Type::Dictionary, PlistValue::dictionary());
}

int XMLGetMatchingIndexPopupMenu(const PlistValue& dict, const QString& key, const QStringList& rowTexts)
{
    // The index lives outside the guarded body, so a failure there leaves it at -1, the same
    // answer as when no row matches.
    int index = -1;
    CatchAll(location("XMLGetMatchingIndexPopupMenu"), [&] {
        // A missing key is looked up as an empty string, so it matches a row whose text is empty:
        // with rows "A" and "" the result is 1.
        const QString wanted = requireDictionary(dict).value(key).toString();
        for (int row = 0; row < rowTexts.size(); ++row) {
            if (QString::compare(rowTexts.at(row), wanted, Qt::CaseInsensitive) == 0) {
                index = row;
                return;
            }
        }
    });
    return index;
}

void AddString(PlistValue& dict, const QString& key, const QString& value)
{
    swallowing([&] { dict.insert(key, PlistValue::string(value)); });
}

void AddBoolean(PlistValue& dict, const QString& key, bool value)
{
    swallowing([&] { dict.insert(key, PlistValue::boolean(value)); });
}

void AddDictionary(PlistValue& dict, const QString& key, const PlistValue& value)
{
    swallowing([&] {
        // The test comes before the insert, so a value of the wrong kind leaves an entry already
        // under the key untouched.
        if (value.isDictionary())
            dict.insert(key, value);
    });
}

void AddArray(PlistValue& dict, const QString& key, const PlistValue& array)
{
    swallowing([&] {
        if (!array.isArray())
            return;
        // An empty array is never stored, so afterwards a reader cannot tell it from a missing
        // key; XMLGetArray gives an empty array for both.
        if (array.size() == 0)
            dict.remove(key);
        else
            dict.insert(key, array);
    });
}

QStringList CFArrayToStringArray(const PlistValue& array)
{
    return CatchAll(location("CFArrayToStringArray"), [&] {
        // This list has one element, unlike the list for an empty array, which has none; callers
        // can tell the two apart by size.
        if (!array.isArray())
            return QStringList{QString()};
        QStringList strings;
        for (const PlistValue& v : array.toArray()) {
            if (v.isString())
                strings.append(v.toString());
        }
        return strings;
    });
}

PlistValue StringArrayToCFArray(const QStringList& strings)
{
    const PlistValue a = CatchAll(location("StringArrayToCFArray"), [&] { return PlistValue::stringArray(strings); });
    // Whatever CatchAll returns after a failure, the caller still gets an array.
    return a.isArray() ? a : PlistValue::array();
}

} // namespace xmlValueHandler
