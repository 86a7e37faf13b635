#pragma once

#include "app/support/Token.hpp"

#include <functional>
#include <optional>
#include <string>

namespace corvane {

// Asks the user where to save a file. Like Alerts, it never blocks the
// caller: the main loop keeps running while the panel is up, and the answer
// comes later on the loop, never inside show(). The application is brought
// to the front first. Main loop only.
class SavePanel {
public:
    struct Request {
        std::string defaultName; // the proposed file name, extension included
        std::string extension;   // the allowed file type, by its extension ("txt")
        std::string typeName;    // how that type is called in the panel ("Plain Text")

        bool operator==(const Request&) const = default;
    };
    // The chosen file's path, or none when the user cancelled.
    using Answer = std::function<void(std::optional<std::string> path)>;

    virtual ~SavePanel() = default;

    // Destroying the token closes a panel still shown, without an answer.
    virtual Token show(Request request, Answer answer) = 0;
};

} // namespace corvane
