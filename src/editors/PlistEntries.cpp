/*
 * Converts between the editable rows of a property list table and a plist dictionary, holding no
 * state of its own. RowsFrom turns loaded entries into rows and Build turns rows back, but the
 * trip is lossless only for strings, booleans and 32-bit integers. What RowsFrom labels "Array",
 * "Dictionary" or "Number" matches no branch of Build and drops out there. CommonKeyRow sends a
 * single entry through RowsFrom, so an added row looks just like a loaded one.
 */
#include "editors/PlistEntries.h"

#include "support/PlistIO.h"

#include <algorithm>
#include <limits>

namespace PlistEntries {

bool IsExecutableKey(const QString& key)
{
    return key.compare(QLatin1String("CFBundleExecutable"), Qt::CaseInsensitive) == 0;
}

// Reads the leading number and ignores what follows it: " 12abc" gives 12, while "-" and "abc"
// give 0.
qint32 ParseInteger(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text.at(i).unicode() - '0');
        // The limit is one above the largest qint32, so that -2147483648 can still be read
        // exactly. The 64-bit value cannot overflow, since it is at most 2147483648 before another
        // digit is added. "-99999999999" stops at 9999999999 and is clamped to -2147483648.
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1)
            break; // clamped below; more digits cannot bring it back
    }
    if (negative)
        value = -value;
    return qint32(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

PlistValue Build(const QList<Row>& rows)
{
    PlistValue list = PlistValue::dictionary();
    for (const Row& row : rows) {
        if (IsExecutableKey(row.Key))
            continue;
        // Type names match in any case, as in IsShownOnly; the two must agree on which types are
        // stored.
        const QString type = row.Type.toLower();
        if (type == QLatin1String("integer"))
            list.insert(row.Key, PlistValue::integer(ParseInteger(row.Value)));
        else if (type == QLatin1String("string"))
            list.insert(row.Key, PlistValue::string(row.Value));
        else if (type == QLatin1String("boolean"))
            list.insert(row.Key, PlistValue::boolean(row.Value.toLower() == QLatin1String("yes")));
    }
    return list;
}

QList<Row> RowsFrom(const PlistValue& entries)
{
    QList<Row> rows;
    if (!entries.isDictionary())
        return rows;
    for (const QString& key : entries.keys()) {
        if (IsExecutableKey(key))
            continue;
        const PlistValue v = entries.value(key);
        Row row{key, QString(), QString()};
        switch (v.type()) {
        case PlistValue::Type::Integer:
            // Build would clamp a larger number, turning 3000000000 into 2147483647. Labelled
            // "Number" instead, it is never written back altered.
            if (v.toInteger() >= std::numeric_limits<qint32>::min() &&
                v.toInteger() <= std::numeric_limits<qint32>::max()) {
                row.Type = QStringLiteral("Integer");
                row.Value = QString::number(v.toInteger());
            } else {
                row.Type = QStringLiteral("Number");
                row.Value = QString::number(v.toInteger());
            }
            break;
        case PlistValue::Type::Real:
            row.Type = QStringLiteral("Number");
            // 17 significant digits identify a double exactly, at the price of showing 0.1 as
            // 0.10000000000000001.
            row.Value = QString::number(v.toReal(), 'g', 17);
            break;
        case PlistValue::Type::String:
            row.Type = QStringLiteral("String");
            row.Value = v.toString();
            break;
        case PlistValue::Type::Boolean:
            row.Type = QStringLiteral("Boolean");
            row.Value = v.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
            break;
        case PlistValue::Type::Array:
            row.Type = QStringLiteral("Array");
            row.Value = QString::fromUtf8(PlistIO::WriteXml(v));
            break;
        case PlistValue::Type::Dictionary:
            row.Type = QStringLiteral("Dictionary");
            row.Value = QString::fromUtf8(PlistIO::WriteXml(v));
            break;
        // A value of another type still gets its row, with Type and Value empty.
        default:
            break;
        }
        rows.append(row);
    }
    return rows;
}

bool IsShownOnly(const QString& type)
{
    for (const char* shown : {"Array", "Dictionary", "Number"})
        if (type.compare(QLatin1String(shown), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

Row CommonKeyRow(const QString& key, const QString& type, const PlistValue& bundleInfo)
{
    if (bundleInfo.isDictionary() && bundleInfo.contains(key)) {
        PlistValue held = PlistValue::dictionary();
        held.insert(key, bundleInfo.value(key));
        const QList<Row> rows = RowsFrom(held);
        // The list is empty when the key is the executable one, which RowsFrom leaves out; the
        // blank row below is then returned.
        if (!rows.isEmpty())
            return rows.first();
    }
    return {key, type, QString()};
}

} // namespace PlistEntries
