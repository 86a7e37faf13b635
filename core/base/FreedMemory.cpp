#include "core/base/FreedMemory.hpp"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace corvane::FreedMemory {

void configure() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

void returnNow() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace corvane::FreedMemory
