/*
 * Reads the system clock as fractional Unix seconds and shifts them to 2001.
 */
#include "core/base/Date.hpp"

#include <chrono>

namespace corvane {

Date Date::now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return fromUnixTime(std::chrono::duration<double>(since).count());
}

} // namespace corvane
