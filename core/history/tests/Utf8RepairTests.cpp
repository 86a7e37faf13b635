/*
 * Runs a table of byte strings through the UTF-8 repair and checks both the repaired text and the
 * validity test against it.
 */
#include "core/history/Utf8Repair.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(Utf8RepairTest, IllFormedSequencesBecomeOneReplacementPerMaximalSubpart) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string input;
        std::string expected;
    };
    // A sequence cut short gives one replacement for its bytes so far, as e2 82 does, while ed a0
    // 80 gives three because a0 can't follow ed. "a\xFF" is a separate literal since the b would
    // otherwise be read as a hex digit.
    const Case cases[] = {
        {"", ""},
        {"plain ascii", "plain ascii"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a\xFF" "b", "a" + r + "b"},
        {"\xC0\x80", r + r},                    // overlong
        {"\xED\xA0\x80", r + r + r},            // surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},    // above U+10FFFF
        {"x\xE2\x82", "x" + r},                 // cut short at the end
        {"\xF0\x9F\x98" "A", r + "A"},          // cut short before ASCII
        {"\x80\x80", r + r},                    // lone continuation bytes
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8Repair::repaired(c.input), c.expected);
        // Text counts as valid exactly when repair leaves it unchanged.
        EXPECT_EQ(Utf8Repair::isValid(c.input), c.input == c.expected);
    }
}

} // namespace
} // namespace corvane
