// The saved-layouts document "layouts.json": the layouts in the user's order.
//
// JSON, read strictly: {"version": integer, "layouts": [...]}, both
// required; the version is not checked and is written back as read.
#pragma once

#include "core/base/JsonCoding.hpp"
#include "core/model/SavedLayout.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

struct LayoutLibrary {
    std::int64_t version = 1;
    std::vector<SavedLayout> layouts{};

    // "Layout N" for the first N, counting from the number of layouts plus 1,
    // that no layout has as its name (names compared exactly).
    std::string nextDefaultName() const;

    friend bool operator==(const LayoutLibrary&, const LayoutLibrary&) = default;
};

template <> struct JsonCoding<LayoutLibrary> {
    static JsonValue encode(const LayoutLibrary& l);
    static LayoutLibrary decode(const JsonReader& r);
};

} // namespace corvane
