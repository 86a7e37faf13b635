/*
 * Equality of two windows, in which composed and decomposed spellings of the same title match.
 */
#include "core/arrange/MatchWindow.hpp"

#include "core/base/Unicode.hpp"

namespace corvane {

bool operator==(const MatchWindow& a, const MatchWindow& b) {
    return a.id == b.id && canonicallyEqual(a.bundleID, b.bundleID) && canonicallyEqual(a.title, b.title) &&
           a.frame == b.frame;
}

} // namespace corvane
