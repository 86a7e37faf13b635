#include "core/arrange/MatchTarget.hpp"

#include "core/base/Unicode.hpp"

namespace corvane {

bool operator==(const MatchTarget& a, const MatchTarget& b) {
    const bool sameDirectory = a.directory.has_value() == b.directory.has_value() &&
                               (!a.directory || canonicallyEqual(*a.directory, *b.directory));
    return a.id == b.id && canonicallyEqual(a.bundleID, b.bundleID) && canonicallyEqual(a.title, b.title) &&
           sameDirectory && a.frame == b.frame;
}

} // namespace corvane
