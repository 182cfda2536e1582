#pragma once

#include "support/PlistValue.h"
#include "support/Result.h"

#include <string_view>

// Reads the XML form of a property list. Strict about values (a number, date or base64 text that
// does not parse is an error, never a silent zero), without recursion, and refusing containers
// nested deeper than maxNesting. The root may be wrapped in <plist> or stand alone.
namespace PlistXmlReader {

Result<PlistValue> Read(std::string_view xml, int maxNesting);

} // namespace PlistXmlReader
