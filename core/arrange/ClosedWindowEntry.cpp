#include "core/arrange/ClosedWindowEntry.hpp"

#include "core/base/Unicode.hpp"

namespace corvane {

std::string ClosedWindowEntry::id() const {
    if (const auto* m = source.asMinimized()) return "minimized:" + std::to_string(m->window);
    if (const auto* m = source.asMember()) return "member:" + m->member.uuidString();
    return "recent:" + source.asRecent()->id.uuidString();
}

bool operator==(const ClosedWindowEntry& a, const ClosedWindowEntry& b) {
    const auto sameDirectory = [&] {
        if (!a.directory || !b.directory) return a.directory.has_value() == b.directory.has_value();
        return canonicallyEqual(*a.directory, *b.directory);
    };
    return a.source == b.source && canonicallyEqual(a.bundleID, b.bundleID) &&
           canonicallyEqual(a.title, b.title) && sameDirectory() && a.projectIDs == b.projectIDs;
}

} // namespace corvane
