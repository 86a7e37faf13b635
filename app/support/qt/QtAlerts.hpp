#pragma once

// Alerts as message boxes that never block: each is opened window-modal
// with open(), not exec(), so the main loop keeps running while it is up,
// and the answer arrives from the loop once a button is chosen.

#include "app/support/Alerts.hpp"

namespace corvane {

class QtAlerts final : public Alerts {
public:
    Token show(Alert alert, Answer answer) override;
};

} // namespace corvane
