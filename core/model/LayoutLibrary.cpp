/*
 * Picks an unused default name and converts the library to and from JSON, where one unreadable
 * layout fails the whole document.
 */
#include "core/model/LayoutLibrary.hpp"

#include <set>

namespace corvane {

std::string LayoutLibrary::nextDefaultName() const {
    std::set<std::string> names;
    for (const auto& l : layouts)
        names.insert(l.name);
    // Ends because the names are finite: two layouts, one of them called "Layout 3", give "Layout
    // 4".
    for (std::size_t n = layouts.size() + 1;; ++n) {
        std::string candidate = "Layout " + std::to_string(n);
        if (!names.contains(candidate)) return candidate;
    }
}

JsonValue JsonCoding<LayoutLibrary>::encode(const LayoutLibrary& l) {
    return JsonValue::Object{{"version", l.version}, {"layouts", toJSON(l.layouts)}};
}

LayoutLibrary JsonCoding<LayoutLibrary>::decode(const JsonReader& r) {
    return LayoutLibrary{r.decode<std::int64_t>("version"), r.decode<std::vector<SavedLayout>>("layouts")};
}

} // namespace corvane
