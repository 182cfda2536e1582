#pragma once

#include "support/PlistValue.h"

#include <QByteArray>

// The XML form of a property list as the platform writes it: XML header and DOCTYPE, tab
// indentation, dictionary keys in sorted order, base64 data in lines whose length shrinks with the
// indentation, a line feed at the end. A CR in text is written as "&#13;" so that XML readers
// keep it. Null values and invalid dates have no XML form and are left out of their container; a
// null root gives an empty plist element.
namespace PlistXmlWriter {

QByteArray Write(const PlistValue& root);

} // namespace PlistXmlWriter
