// The short display form of a terminal window title, for window chips and
// member rows: "⠂ make — ~/src/app — 120×40" shows as "make — ~/src/app".
#pragma once

#include <string>
#include <string_view>

namespace corvane::WindowTitle {

// The parts between " — ", trimmed: a trailing size part ("120×40",
// "80x24") dropped, then a third or later last part dropped, a leading
// status symbol and its space removed from each part, empty parts dropped,
// the rest joined with " — ". The title itself when nothing is left.
std::string short_(std::string_view title);

} // namespace corvane::WindowTitle
