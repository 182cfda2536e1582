#pragma once

#include "support/PlistValue.h"
#include "support/Result.h"

#include <cstdint>
#include <string_view>

// Reads the binary form of a property list straight into values, without recursion. An object
// that several containers reference is converted once and shared (the values' containers are
// implicitly shared), so a small file whose references fan out costs little; the tree it stands
// for is still limited, since every reader of the value (the XML writer first) walks it whole.
namespace BinaryPlistReader {

// Checks the trailer, the offset table and every object reachable from the root: each lies inside
// the data, references name objects and form no cycle, dictionary keys are strings; the tree the
// references describe nests no deeper than maxDepth and holds at most maxNodes values.
Result<PlistValue> Read(std::string_view bytes, int maxDepth, std::uint64_t maxNodes);

} // namespace BinaryPlistReader
