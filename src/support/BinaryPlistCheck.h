#pragma once

#include "support/Result.h"

#include <cstddef>
#include <cstdint>

// libplist expands a binary object each time it is referenced and recurses once per nesting level
// while building and freeing its tree, so a small damaged or hostile file could exhaust the stack
// or the memory. This walk runs before libplist sees the bytes.
namespace BinaryPlistCheck {

// Checks the trailer, the offset table and every object reachable from the root: each lies inside
// the data, references name objects and form no cycle, the tree libplist would build nests no
// deeper than maxDepth and holds at most maxNodes nodes.
Status Check(const char* data, std::size_t size, int maxDepth, std::uint64_t maxNodes);

} // namespace BinaryPlistCheck
