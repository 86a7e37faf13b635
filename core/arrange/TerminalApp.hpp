// The fixed table of supported terminal applications: a stable lower-case id
// (what settings store), a display name, and every bundle identifier the
// application is recognised by. The table is built once, safely from any
// thread, and never changes; its order is the order lists show.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct TerminalApp {
    std::string id;
    std::string name;
    std::vector<std::string> bundleIDs;

    // Terminal, iTerm2, Ghostty, Warp, kitty, Alacritty, WezTerm.
    static const std::vector<TerminalApp>& all();
    // The ids of all().
    static const std::set<std::string>& allIDs();
    // The first application of all() with exactly this bundle identifier
    // (case-sensitive, no trimming).
    static std::optional<TerminalApp> app(std::string_view bundleID);

    friend bool operator==(const TerminalApp&, const TerminalApp&) = default;
};

} // namespace corvane

template <>
struct std::hash<corvane::TerminalApp> {
    // id, name, the number of bundle identifiers, then each of them.
    std::size_t operator()(const corvane::TerminalApp& app) const noexcept {
        std::size_t h = 0;
        const auto mix = [&h](std::size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
        mix(std::hash<std::string>{}(app.id));
        mix(std::hash<std::string>{}(app.name));
        mix(app.bundleIDs.size());
        for (const auto& b : app.bundleIDs) mix(std::hash<std::string>{}(b));
        return h;
    }
};
