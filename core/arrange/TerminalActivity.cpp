/*
 * Reports a title as busy once it contains one of a fixed set of characters, at any position; an
 * empty title is not busy.
 */
#include "core/arrange/TerminalActivity.hpp"

#include "core/base/Unicode.hpp"

#include <algorithm>
#include <array>

namespace corvane::TerminalActivity {

namespace {
constexpr std::array<char32_t, 10> spinners{U'\u25D0', U'\u25D3', U'\u25D1', U'\u25D2', U'\u25F4',
                                            U'\u25F5', U'\u25F6', U'\u25F7', U'\u23F3', U'\u231B'};
} // namespace

bool isBusy(std::string_view title) {
    // Compares whole code points, since a spinner takes several bytes in UTF-8.
    for (char32_t c : unicodeScalars(title))
        if (std::find(spinners.begin(), spinners.end(), c) != spinners.end()) return true;
    return false;
}

} // namespace corvane::TerminalActivity
