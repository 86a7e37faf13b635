// The names the user gave to windows, under a key for a project member
// ("member:" + upper-case UUID) or for a window number ("window:" + decimal).
// A member's name lasts as long as the member; a window's name means
// something only while that window exists. Saved as "names.json".
//
// JSON: {"names": {key: name, ...}}, read strictly: "names" must be an
// object and every name a string, or nothing is read.
#pragma once

#include "core/base/JsonCoding.hpp"
#include "core/base/Uuid.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct WindowNames {
    // Names are stored trimmed and never empty.
    std::map<std::string, std::string> names;

    static std::string keyMember(const Uuid& member);
    static std::string keyWindow(std::uint32_t window);

    // The name of the first member that has one, else the window's name.
    std::optional<std::string> name(std::optional<std::uint32_t> window,
                                    const std::vector<Uuid>& members) const;

    // Trims white space and line breaks; stores the name under every
    // member's key and the window's key, or removes those keys when nothing
    // is left. Without members and window nothing changes.
    void set(std::string_view name, std::optional<std::uint32_t> window, const std::vector<Uuid>& members);

    // Gives a member without a name the name of its window (a window the
    // user named before adding it to a project). The window keeps its name.
    void carryOver(std::uint32_t window, const Uuid& member);

    // Names compare as text (canonical equivalence); keys exactly.
    friend bool operator==(const WindowNames& a, const WindowNames& b);
};

template <> struct JsonCoding<WindowNames> {
    static JsonValue encode(const WindowNames& n);
    static WindowNames decode(const JsonReader& r);
};

} // namespace corvane
