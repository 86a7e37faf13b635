#pragma once

#include <string>

namespace corvane {

// The system's general clipboard. Main loop only.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Replaces what the clipboard holds with the text (UTF-8), as plain text.
    virtual void setText(const std::string& text) = 0;
};

} // namespace corvane
