/*
 * Every query reads one constant table, so an entry added there reaches the id set and the bundle
 * lookup without further edits.
 */
#include "core/arrange/TerminalApp.hpp"

namespace corvane {

const std::vector<TerminalApp>& TerminalApp::all() {
    // Function-local statics: built once, thread-safe on first use.
    static const std::vector<TerminalApp> table{
        {"terminal", "Terminal", {"com.apple.Terminal"}},
        {"iterm2", "iTerm2", {"com.googlecode.iterm2"}},
        {"ghostty", "Ghostty", {"com.mitchellh.ghostty"}},
        {"warp", "Warp", {"dev.warp.Warp-Stable", "dev.warp.Warp", "dev.warp.Warp-Preview"}},
        {"kitty", "kitty", {"net.kovidgoyal.kitty"}},
        {"alacritty", "Alacritty", {"org.alacritty", "io.alacritty"}},
        {"wezterm", "WezTerm", {"com.github.wez.wezterm"}},
    };
    return table;
}

const std::set<std::string>& TerminalApp::allIDs() {
    // The initialiser runs on the first call only, and later calls return the same set.
    static const std::set<std::string> ids = [] {
        std::set<std::string> s;
        for (const auto& app : all()) s.insert(app.id);
        return s;
    }();
    return ids;
}

// Returns a copy of the entry: "dev.warp.Warp" gives the one with id "warp", while "dev.warp.warp"
// gives nullopt.
std::optional<TerminalApp> TerminalApp::app(std::string_view bundleID) {
    for (const auto& app : all())
        for (const auto& b : app.bundleIDs)
            if (b == bundleID) return app;
    return std::nullopt;
}

} // namespace corvane
