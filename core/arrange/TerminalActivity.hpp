// Whether a terminal is busy, told from the spinner or hourglass glyph that
// shells and tools put into the window title while a command runs.
#pragma once

#include <string_view>

namespace corvane::TerminalActivity {

// True when the title holds one of ◐ ◓ ◑ ◒ ◴ ◵ ◶ ◷ ⏳ ⌛ anywhere.
bool isBusy(std::string_view title);

} // namespace corvane::TerminalActivity
