/*
 * Compares two targets field by field; texts that differ only in their Unicode composition count
 * as equal.
 */
#include "core/arrange/MatchTarget.hpp"

#include "core/base/Unicode.hpp"

namespace corvane {

bool operator==(const MatchTarget& a, const MatchTarget& b) {
    return a.id == b.id && canonicallyEqual(a.bundleID, b.bundleID) && canonicallyEqual(a.title, b.title) &&
           canonicallyEqualIfPresent(a.directory, b.directory) && a.frame == b.frame;
}

} // namespace corvane
