// Text helpers. Strings are UTF-8 std::string throughout.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

bool isValidUtf8(std::string_view text);

// The text with each maximal invalid byte sequence replaced by U+FFFD, so a
// string from outside can always be written and read back. Valid text comes
// back unchanged.
std::string repairedUtf8(std::string_view text);

} // namespace corvane
