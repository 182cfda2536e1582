#pragma once

#include "support/PlistValue.h"

#include <QImage>
#include <QString>
#include <QStringList>

// The texts of the Summary pane's cards, built from the project's values. Each line ends with a
// carriage return; an empty text means the card has nothing to show. Values of an unexpected kind
// (a document type that is not a dictionary, a path that is not text) are skipped.
namespace SummaryTexts {

// "App Bundle: " and "Destination: " lines with the paths in their shell form; empty paths give
// no line.
QString PathsText(const QString& bundlePath, const QString& destinationPath);
// key=value per entry; values that are not scalars are left out.
QString PlistText(const PlistValue& entries);
// name, rank and role per document type, separated by single spaces.
QString FileTypesText(const PlistValue& documentTypes);
// The "FilePath" of each copied file.
QString ResourcesText(const PlistValue& resources);
// The keys alone.
QString EntitlementsText(const PlistValue& entitlements);
// One line per name.
QString LinesText(const QStringList& lines);

// What the cards are made from, copied from the project window at once, so that the texts can be
// made on another thread.
struct CardInputs
{
    QString BundlePath;
    QString DestinationPath;
    PlistValue Entries;
    PlistValue DocumentTypes;
    PlistValue Resources;
    PlistValue Entitlements;
    QStringList SignedItems; // the names of the ticked rows of the signing list
};
// The texts of the six cards, in stacking order: File Paths, Info.plist Entries, File Types,
// Resources, Entitlements, CodeSigning.
QStringList CardTexts(const CardInputs& inputs);

// A scalar as the pane shows it: text unchanged, True/False, a number in decimal. False for a
// dictionary, array, date or data.
bool ScalarText(const PlistValue& value, QString* text);

// The card text as Qt lays it out: carriage returns become line breaks, and the one after the
// last line is dropped so that it adds no empty line.
QString DisplayText(const QString& cardText);

// The project's icon file: Icons/<CFBundleIconFile> inside the package, when the entry is text
// naming a plain file (no folders, not "." or ".."). Empty otherwise.
QString IconFilePath(const QString& packagePath, const PlistValue& entries);
// The icon family's picture at `width` pixels (the smallest at least that wide, scaled; else the
// largest), or a null image when the file cannot be read or holds no picture.
QImage ReadIconPicture(const QString& icnsPath, int width);

} // namespace SummaryTexts
