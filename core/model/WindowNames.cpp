/*
 * Keeps the names in one string-keyed map, where the key prefixes hold members and windows apart.
 * Setting a name writes it under all the given keys at once, and lookup tries the members before
 * the window, so a name can outlive its window through a member's key.
 */
#include "core/model/WindowNames.hpp"

#include "core/base/Unicode.hpp"

#include <algorithm>

namespace corvane {

std::string WindowNames::keyMember(const Uuid& member) {
    return "member:" + member.uuidString();
}

std::string WindowNames::keyWindow(std::uint32_t window) {
    return "window:" + std::to_string(window);
}

std::optional<std::string> WindowNames::name(std::optional<std::uint32_t> window,
                                             const std::vector<Uuid>& members) const {
    // The caller's order decides: the first member with an entry wins, even when a later one has
    // another name.
    for (const auto& m : members)
        if (const auto it = names.find(keyMember(m)); it != names.end()) return it->second;
    if (window)
        if (const auto it = names.find(keyWindow(*window)); it != names.end()) return it->second;
    return std::nullopt;
}

void WindowNames::set(std::string_view name, std::optional<std::uint32_t> window,
                      const std::vector<Uuid>& members) {
    const std::string trimmed(trimmingWhitespaceAndNewlines(name));
    std::vector<std::string> keys;
    for (const auto& m : members)
        keys.push_back(keyMember(m));
    if (window) keys.push_back(keyWindow(*window));
    for (const auto& k : keys) {
        // Erasing a key that has no entry does nothing, so no check is needed first.
        if (trimmed.empty())
            names.erase(k);
        else
            names.insert_or_assign(k, trimmed);
    }
}

void WindowNames::carryOver(std::uint32_t window, const Uuid& member) {
    const auto named = names.find(keyWindow(window));
    if (named == names.end()) return;
    // emplace leaves an existing entry alone; insert_or_assign would overwrite the member's own
    // name.
    names.emplace(keyMember(member), named->second);
}

bool operator==(const WindowNames& a, const WindowNames& b) {
    // Both maps are sorted by key, so equal contents line up pair by pair. Passing both ends makes
    // maps of different size unequal.
    return std::equal(a.names.begin(), a.names.end(), b.names.begin(), b.names.end(),
                      [](const auto& x, const auto& y) {
                          return x.first == y.first && canonicallyEqual(x.second, y.second);
                      });
}

JsonValue JsonCoding<WindowNames>::encode(const WindowNames& n) {
    return JsonValue::Object{{"names", toJSON(n.names)}};
}

WindowNames JsonCoding<WindowNames>::decode(const JsonReader& r) {
    return WindowNames{r.decode<std::map<std::string, std::string>>("names")};
}

} // namespace corvane
