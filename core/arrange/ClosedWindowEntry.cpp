/*
 * Builds an entry's text identity from the one case its source holds, and compares entries by all
 * their fields, so two entries with equal ids can still be unequal.
 */
#include "core/arrange/ClosedWindowEntry.hpp"

#include "core/base/Unicode.hpp"

namespace corvane {

std::string ClosedWindowEntry::id() const {
    if (const auto* m = source.asMinimized()) return "minimized:" + std::to_string(m->window);
    if (const auto* m = source.asMember()) return "member:" + m->member.uuidString();
    // Both other cases are ruled out by now, so this pointer is not null.
    return "recent:" + source.asRecent()->id.uuidString();
}

bool operator==(const ClosedWindowEntry& a, const ClosedWindowEntry& b) {
    return a.source == b.source && canonicallyEqual(a.bundleID, b.bundleID) &&
           canonicallyEqual(a.title, b.title) && canonicallyEqualIfPresent(a.directory, b.directory) &&
           a.projectIDs == b.projectIDs;
}

} // namespace corvane
