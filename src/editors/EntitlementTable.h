#pragma once

#include "support/PlistValue.h"

#include <QList>
#include <QString>
#include <QStringList>

// The fixed table of entitlements the Entitlements pane offers, and how its rows' ticks and value
// texts become the entitlements dictionary and back.
namespace EntitlementTable {

struct Entry
{
    QString Key;
    QChar Type; // 'b' boolean, 'a' array of strings, 's' string
    QString Description;
};

const QList<Entry>& Entries();
// The key without "com.apple.security." or "com.apple.developer.".
QString ShortName(const QString& key);

struct RowState
{
    bool Ticked = false;
    bool HasValue = false;
    QString Value;
    // A boolean row whose entitlement was loaded as false: it stays false (a denied entitlement
    // is not granted by being read and written back).
    bool False = false;
};

// The dictionary of the ticked rows, in table order (a later row of a key wins), and then the
// entries of `unlisted`, the keys no row has, as they were loaded.
PlistValue Build(const QList<RowState>& rows, const PlistValue& unlisted = PlistValue());
// Ticks the rows whose keys the dictionary holds and loads their value texts (and a boolean
// row's false); never unticks. Of two rows sharing a key, only the one whose type fits the stored
// value is ticked.
void Load(const PlistValue& entitlements, QList<RowState>& rows);
// The entries of the dictionary whose keys no row of the table has (null counts as empty).
PlistValue Unlisted(const PlistValue& entitlements);

} // namespace EntitlementTable
