#pragma once

#include "app/support/Clipboard.hpp"

namespace corvane {

// The application's clipboard on Qt.
class QtClipboard final : public Clipboard {
public:
    void setText(const std::string& text) override;
};

} // namespace corvane
