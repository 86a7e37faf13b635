#pragma once

#include <cstdint>
#include <vector>

namespace corvane {

// Memory that a flood of output needed goes back to the system once the
// flood is over, so that a recorder left open all day holds little more
// than an idle one.
namespace SpareMemory {

// The whole pages of the storage past the contents of `bytes` go back to
// the system; the storage stays reserved, and a page touched again later
// comes back zeroed (those bytes hold nothing). The allocator's own free
// memory goes back through FreedMemory::returnNow().
void releaseBeyondContents(std::vector<std::uint8_t>& bytes);

} // namespace SpareMemory

} // namespace corvane
