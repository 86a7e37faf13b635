#pragma once

// The order in which the application's own windows were last active, for the
// stand-in's answer to "activate this application": the most recent of them
// that can come forward is brought to the front, as activating an
// application brings back the window the user was in. Which windows count
// is the caller's to say (visible, titled, not the stand-in's own window).
//
// - A window activated again moves to the front; none is listed twice.
// - Forgetting a window that is not listed changes nothing.
// - With no window that counts, there is none to bring forward.

#include <algorithm>
#include <optional>
#include <vector>

namespace corvane {

template <class Window> class ActivationOrder {
public:
    // The window became active: it is now the most recent.
    void activated(const Window& window) {
        forget(window);
        order_.insert(order_.begin(), window);
    }
    // The window went away.
    void forget(const Window& window) { std::erase(order_, window); }
    // The most recently active window that `counts` accepts.
    template <class Counts> std::optional<Window> mostRecent(Counts counts) const {
        const auto found = std::find_if(order_.begin(), order_.end(), counts);
        if (found == order_.end()) return std::nullopt;
        return *found;
    }

private:
    std::vector<Window> order_; // most recent first
};

} // namespace corvane
