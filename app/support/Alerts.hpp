#pragma once

#include "app/support/Token.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace corvane {

// A question put to the user in an alert window.
struct Alert {
    enum class Style { informational, warning, critical };
    struct Button {
        std::string title;
        bool destructive = false; // drawn as a destructive action

        bool operator==(const Button&) const = default;
    };

    Style style = Style::warning;
    std::string message;         // the bold first line
    std::string informativeText; // the smaller text under it
    std::vector<Button> buttons; // the first is the default; none means one "OK"

    bool operator==(const Alert&) const = default;
};

// Shows alerts without ever blocking the caller: the main loop keeps running
// (timers, refreshes, hotkeys) while an alert is up, and the answer comes
// later through a callback, never inside show(). The application is brought
// to the front first. Main loop only.
class Alerts {
public:
    // Index into Alert::buttons of the button the user chose; a dismissal
    // without a choice (Escape) answers the last button, as Cancel would.
    using Answer = std::function<void(std::size_t button)>;

    virtual ~Alerts() = default;

    // Shows the alert; `answer` runs on the main loop once the user chose.
    // Destroying the token closes an alert still shown, without an answer, so
    // an owner that goes away is never called back; after the answer it does
    // nothing.
    virtual Token show(Alert alert, Answer answer) = 0;
};

} // namespace corvane
