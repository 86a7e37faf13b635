// The terminal windows that were closed, newest first, at most 200: the
// document "closed.json". Fed from discovery: windows that vanished from the
// window list are added, windows whose number is back are forgotten.
#pragma once

#include "core/arrange/MatchWindow.hpp"
#include "core/arrange/RecentWindow.hpp"
#include "core/base/Date.hpp"
#include "core/base/JsonCoding.hpp"
#include "core/base/Uuid.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace corvane {

struct RecentlyClosedWindows {
    static constexpr std::size_t capacity = 200;

    // Newest first.
    std::vector<RecentWindow> entries;

    RecentlyClosedWindows() = default;
    // Keeps the first 200 entries.
    explicit RecentlyClosedWindows(std::vector<RecentWindow> entries);

    // Adds an entry, at the front, for each window of `previous` (in its
    // order) whose number is neither in `current` nor in `stillExisting` and
    // not listed yet; then drops the oldest beyond 200.
    void update(const std::vector<MatchWindow>& previous, const std::vector<MatchWindow>& current,
                const std::set<std::uint32_t>& stillExisting, Date date);

    // Removes every entry whose window number is in `ids`; whether any was.
    bool forgetExisting(const std::set<std::uint32_t>& ids);
    // Removes every entry with this id.
    void remove(const Uuid& id);
    // The first entry with this id.
    std::optional<RecentWindow> entry(const Uuid& id) const;
    void clear() { entries.clear(); }

    friend bool operator==(const RecentlyClosedWindows&, const RecentlyClosedWindows&) = default;
};

// {"entries": [...]}, always written; a missing (or null) "entries" reads as
// no entries. Each entry is strict. Reading does not cut the list to 200.
template <> struct JsonCoding<RecentlyClosedWindows> {
    static JsonValue encode(const RecentlyClosedWindows& list);
    static RecentlyClosedWindows decode(const JsonReader& reader);
};

} // namespace corvane
