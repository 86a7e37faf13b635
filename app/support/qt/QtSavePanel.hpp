#pragma once

#include "app/support/SavePanel.hpp"

namespace corvane {

// The save panel on Qt: a file dialog opened without blocking (the event
// loop keeps running), proposing the name in the user's documents folder and
// allowing the one file type; the answer comes from the dialog's signals.
class QtSavePanel final : public SavePanel {
public:
    Token show(Request request, Answer answer) override;
};

} // namespace corvane
