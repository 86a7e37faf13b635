#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Decoding bytes as UTF-8 with every ill-formed sequence replaced by U+FFFD,
// one replacement per maximal ill-formed subpart (the common recommendation,
// which other decoders of stored text follow too).
namespace Utf8Repair {

bool isValid(std::string_view bytes);
std::string repaired(std::string_view bytes);

} // namespace Utf8Repair

} // namespace corvane
