/*
 * Keeps the list of closed windows by comparing two window lists. update() puts vanished windows
 * at the front and trims the end, so the order of entries is also their age. Entries leave by
 * window number through forgetExisting(), or by their own id through remove().
 */
#include "core/arrange/RecentlyClosedWindows.hpp"

#include <algorithm>

namespace corvane {

namespace {

void keepAtMost(std::vector<RecentWindow>& entries, std::size_t count) {
    if (entries.size() > count)
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(count), entries.end());
}

} // namespace

RecentlyClosedWindows::RecentlyClosedWindows(std::vector<RecentWindow> entries)
    : entries(std::move(entries)) {
    // The parameter hides the member and has been moved from, so this-> is needed to trim the real
    // list.
    keepAtMost(this->entries, capacity);
}

void RecentlyClosedWindows::update(const std::vector<MatchWindow>& previous,
                                   const std::vector<MatchWindow>& current,
                                   const std::set<std::uint32_t>& stillExisting, Date date) {
    // A set of the current numbers spares a scan of the whole list for each previous window.
    std::set<std::uint32_t> present;
    for (const auto& window : current)
        present.insert(window.id);
    for (const auto& window : previous) {
        // A window missing from the current list but still existing elsewhere has not been closed.
        if (present.contains(window.id) || stillExisting.contains(window.id)) continue;
        // This also sees entries added earlier in the loop, so a number repeated in `previous` is
        // recorded once.
        const bool listed = std::any_of(entries.begin(), entries.end(),
                                        [&](const RecentWindow& e) { return e.windowID == window.id; });
        if (listed) continue;
        // Each insertion goes to the front, so if windows 5 and 7 vanish in that order, 7 ends up
        // ahead of 5.
        entries.insert(entries.begin(), RecentWindow{.id = Uuid::random(),
                                                     .windowID = window.id,
                                                     .bundleID = window.bundleID,
                                                     .title = window.title,
                                                     .frame = window.frame,
                                                     .closedAt = date});
    }
    // Trimming after the loop drops from the old end, so the newly added entries are the last to
    // go.
    keepAtMost(entries, capacity);
}

bool RecentlyClosedWindows::forgetExisting(const std::set<std::uint32_t>& ids) {
    return std::erase_if(entries, [&](const RecentWindow& e) { return ids.contains(e.windowID); }) > 0;
}

void RecentlyClosedWindows::remove(const Uuid& id) {
    std::erase_if(entries, [&](const RecentWindow& e) { return e.id == id; });
}

std::optional<RecentWindow> RecentlyClosedWindows::entry(const Uuid& id) const {
    const auto it =
        std::find_if(entries.begin(), entries.end(), [&](const RecentWindow& e) { return e.id == id; });
    if (it == entries.end()) return std::nullopt;
    // Returns a copy, which stays valid when the list changes later.
    return *it;
}

JsonValue JsonCoding<RecentlyClosedWindows>::encode(const RecentlyClosedWindows& list) {
    JsonValue::Object object;
    object.emplace("entries", toJSON(list.entries));
    return object;
}

RecentlyClosedWindows JsonCoding<RecentlyClosedWindows>::decode(const JsonReader& reader) {
    RecentlyClosedWindows list;
    // Decoded as stored, not through the constructor, so nothing is cut.
    if (auto entries = reader.decodeIfPresent<std::vector<RecentWindow>>("entries"))
        list.entries = std::move(*entries);
    return list;
}

} // namespace corvane
