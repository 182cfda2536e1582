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
};

// The dictionary of the ticked rows, in table order (a later row of a key wins).
PlistValue Build(const QList<RowState>& rows);
// Ticks the rows whose keys the dictionary holds and loads their value texts; never unticks. Of
// two rows sharing a key, only the one whose type fits the stored value is ticked.
void Load(const PlistValue& entitlements, QList<RowState>& rows);

} // namespace EntitlementTable
