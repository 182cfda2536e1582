#pragma once

#include <QString>
#include <QStringList>

// A file type of the open dialogs and drop targets.
struct FileType
{
    QString Name;       // "special/any" matches every item
    QString Extensions; // comma-separated, each with its leading dot; empty means none
    QString MacType;
    QString MacCreator;

    bool MatchesAny() const { return Name == QLatin1String("special/any"); }
    QStringList ExtensionList() const;
    // Whether an item at this path is of the type (extensions compared without regard to case).
    bool Accepts(const QString& path) const;
    // The filter of a file dialog: "app (*.app)", or "All files (*)" for the any type.
    QString DialogFilter() const;
};

// The two file-type sets, built once at start-up.
namespace FileTypes {

void Build();

} // namespace FileTypes

namespace FileTypes1 {
const FileType& Any();
const FileType& App();
const FileType& Plist();
} // namespace FileTypes1

namespace FileTypes11 {
const FileType& Any();
} // namespace FileTypes11
