/*
 * Gives back a vector's unused tail by rounding it inward to page boundaries for madvise.
 */
#include "recorder/SpareMemory.hpp"

#include <sys/mman.h>
#include <unistd.h>

namespace corvane::SpareMemory {

void releaseBeyondContents(std::vector<std::uint8_t>& bytes) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data() + bytes.size());
    const auto end = reinterpret_cast<std::uintptr_t>(bytes.data() + bytes.capacity());
    // Rounded inward, since discarding a shared page would wipe live bytes: with 4096-byte pages,
    // 5000 to 13000 becomes 8192 to 12288.
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t last = end / page * page;
    // A tail within one page leaves last below first, and the unsigned length would wrap.
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

} // namespace corvane::SpareMemory
