#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// What the project window's toolbar holds: the identifiers it allows and shows by default, and
// which job button an identifier asks for. The toolbar builds its items from these.
namespace ToolbarItems {

enum class JobButton { BundleUpdate, CodeSign, Package };

struct Item
{
    // The identifier of the item made, which differs from the one asked for.
    QString ItemIdentifier;
    JobButton Button;
};

// The standard flexible space; the toolbar makes it itself.
QString FlexibleSpace();

// "UpdateBundle", "SignBundle", "BuildInstaller", then the flexible space.
QStringList AllowedItemIdentifiers();
// The three job buttons between two flexible spaces.
QStringList DefaultItemIdentifiers();

// The item for an identifier asked for, letter case ignored; none for the flexible space or any
// other identifier.
std::optional<Item> ItemFor(const QString& identifier);

// The size a job button shows its picture at.
QSize ImageSize(JobButton button);

} // namespace ToolbarItems
