#include "core/history/ReprintFilter.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(ReprintFilterTest, Normalize) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"  \t ", ""},
        {"a", "a"},
        {"  a \t b  ", "a b"},
        {"x\t\ty  z", "x y z"},
        {"caf\xC3\xA9  ok", "caf\xC3\xA9 ok"},
        {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(ReprintFilter::normalize(input), expected) << input;
}

TEST(ReprintFilterTest, HasContent) {
    const std::pair<std::string, bool> cases[] = {
        {"", false},
        {"---- | ++ ====", false},
        {"\xE2\x94\x80\xE2\x94\x80\xE2\x94\x82", false}, // box drawing
        {"a", true},
        {"  7 ", true},
        {"\xC3\xA9", true},                              // é
        {"\xE6\xBC\xA2", true},                          // a CJK ideograph
        {"\xD9\xA3", true},                              // an Arabic-Indic digit
        {"\xC2\xBD", true},                              // one half: a numeric type
        {"\xE2\x86\x92 \xE2\x9C\x93", false},            // arrows and check marks
        {"\xFF\xFE", false},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(ReprintFilter::hasContent(input), expected) << input;
}

TEST(ReprintFilterTest, Find) {
    EXPECT_EQ(ReprintFilter::find("b", "abcb", 0), 1);
    EXPECT_EQ(ReprintFilter::find("b", "abcb", 2), 3);
    EXPECT_EQ(ReprintFilter::find("b", "abcb", 4), std::nullopt);
    EXPECT_EQ(ReprintFilter::find("", "abc", 0), std::nullopt);
    EXPECT_EQ(ReprintFilter::find("abcd", "abc", 0), std::nullopt);
    EXPECT_EQ(ReprintFilter::find("c", "abc", 9), std::nullopt);
}

TEST(ReprintFilterTest, ReprintModeRefusesLinesInOrderUntilANewOne) {
    ReprintFilter filter;
    for (const char* line : {"one", "two", "", "three"}) EXPECT_TRUE(filter.accept(line));
    EXPECT_EQ(filter.stream, "one two three ");
    filter.isReprinting = true;
    EXPECT_FALSE(filter.accept("one"));
    EXPECT_FALSE(filter.accept("  ---  ")); // no content
    EXPECT_FALSE(filter.accept("two"));
    // Not found after the last match: a new line, which ends reprint mode.
    EXPECT_TRUE(filter.accept("one"));
    EXPECT_FALSE(filter.isReprinting);
    EXPECT_EQ(filter.stream, "one two three one ");
}

TEST(ReprintFilterTest, TheStreamIsCutToHalfWhenFull) {
    ReprintFilter filter;
    filter.maxStream = 10;
    EXPECT_TRUE(filter.accept("abcd"));   // "abcd "
    EXPECT_TRUE(filter.accept("efgh"));   // 9 bytes before the space: not full yet
    EXPECT_EQ(filter.stream, "abcd efgh ");
    EXPECT_TRUE(filter.accept("ij"));     // 12 bytes before the space: cut to 5
    EXPECT_EQ(filter.stream, "h ij ");
}

} // namespace
} // namespace corvane
