/*
 * Pins down the text helpers with literal UTF-8 bytes: validation and repair, conversions, case
 * mapping, trimming, character properties, grapheme clusters, canonical comparison and regular
 * expressions. Most tests walk a table of inputs with expected results. Many literals are split,
 * as in "a\xFF" "b", because a hex escape would otherwise swallow a following letter that is also
 * a hex digit.
 */
#include "core/base/Unicode.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace corvane {
namespace {

TEST(Unicode, Utf8ValidationAndRepair) {
    struct Case {
        std::string in;
        bool valid;
        std::string repaired;
    };
    // The number of replacements matters as much as their presence. E2 97 is a proper start of a
    // three-byte form, so it gives one U+FFFD, while in ED A0 80 the second byte may not follow
    // ED, so each of the three bytes gets its own. The NUL case passes a length because a plain
    // literal would end at the NUL.
    const Case cases[] = {
        {"plain", true, "plain"},
        {"\xC3\xA9\xE2\x97\x90\xF0\x9F\x87\xA9", true, "\xC3\xA9\xE2\x97\x90\xF0\x9F\x87\xA9"},
        {"a\xFF" "b", false, "a\xEF\xBF\xBD" "b"},
        {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},          // overlong
        {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // surrogate
        {"\xE2\x97", false, "\xEF\xBF\xBD"},                       // truncated: one replacement
        {"\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // beyond U+10FFFF
        {std::string("\0", 1), true, std::string("\0", 1)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isValidUtf8(c.in), c.valid) << c.in;
        EXPECT_EQ(repairedUtf8(c.in), c.repaired) << c.in;
        // Whatever the input was, the repaired text must itself pass validation.
        EXPECT_TRUE(isValidUtf8(repairedUtf8(c.in)));
    }
    // The edges of the two- and three-byte forms.
    const std::pair<std::string, bool> edges[] = {
        {"\xC2\x80", true},     {"\xDF\xBF", true},     {"\xC1\xBF", false}, {"x\xC3", false},
        {"\xE0\xA0\x80", true}, {"\xE0\x9F\xBF", false}, {"\xED\x9F\xBF", true}, {"\xEF\xBF\xBF", true},
        {"\xE1\x80", false},     {"\xE1\x80x", false},     {"\xC3\xA9\xC3", false},
    };
    // The pairs sit on either side of a limit: C2 80 is U+0080, the first two-byte scalar, while
    // C1 BF is overlong; E0 A0 80 is U+0800, while E0 9F BF is overlong; ED 9F BF is U+D7FF, the
    // last scalar before the surrogates.
    for (const auto& [text, valid] : edges) EXPECT_EQ(isValidUtf8(text), valid) << text;
    // Decoding doesn't fail on a bad byte: FF becomes one U+FFFD in the result.
    EXPECT_EQ(unicodeScalars("a\xC3\xA9\xFF"), (std::u32string{U'a', U'\u00E9', U'\uFFFD'}));
    EXPECT_EQ(utf8(U"\u00E9\U0001F1E9"), "\xC3\xA9\xF0\x9F\x87\xA9");
    EXPECT_EQ(utf8FromUtf16(u"\u00E9\U0001F1E9"), "\xC3\xA9\xF0\x9F\x87\xA9");
    // A high surrogate with no low one after it becomes U+FFFD. It is built from a number because
    // a literal can't name a surrogate.
    EXPECT_EQ(utf8FromUtf16(std::u16string{u'a', char16_t(0xD800), u'b'}), "a\xEF\xBF\xBD" "b");
}

TEST(Unicode, CaseMappingIsPerScalarWithoutContext) {
    struct Case {
        const char* in;
        const char* lower;
        const char* upper;
    };
    const Case cases[] = {
        {"Api Server", "api server", "API SERVER"},
        {"\xC3\x80" "B", "\xC3\xA0" "b", "\xC3\x80" "B"},
        // A final capital sigma maps to the plain small sigma, not the final form.
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"},
        // Full mappings that change length: İ -> i + combining dot, ß -> SS.
        {"\xC4\xB0", "i\xCC\x87", "\xC4\xB0"},
        {"\xC3\x9F", "\xC3\x9F", "SS"},
        {"~/Src/X-1", "~/src/x-1", "~/SRC/X-1"},
    };
    for (const auto& c : cases) {
        // Byte lengths may change, so callers can't carry offsets over from the original: the two
        // bytes of İ become three in lower case.
        EXPECT_EQ(lowercased(c.in), c.lower) << c.in;
        EXPECT_EQ(uppercased(c.in), c.upper) << c.in;
    }
}

TEST(Unicode, TrimmingSets) {
    struct Case {
        const char* in;
        const char* spacesAndTabs;
        const char* whitespaceAndNewlines;
    };
    // Trimming works on scalars, not bytes: U+00A0 and U+3000 count as spaces in both sets, but
    // CR, LF, U+2028 and U+0085 only in the second. In the third case the outermost scalars are
    // line breaks, so the first function stops at once and keeps the spaces inside them.
    const Case cases[] = {
        {" \t\xC2\xA0x y\xE3\x80\x80 ", "x y", "x y"},
        {"\nx\n", "\nx\n", "x"},
        {"\r\xE2\x80\xA8 x \xC2\x85", "\r\xE2\x80\xA8 x \xC2\x85", "x"},
        {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx"}, // zero-width space is no white space
        {"   ", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trimmingSpacesAndTabs(c.in), c.spacesAndTabs) << c.in;
        EXPECT_EQ(trimmingWhitespaceAndNewlines(c.in), c.whitespaceAndNewlines) << c.in;
    }
}

TEST(Unicode, Properties) {
    struct Case {
        char32_t c;
        bool alphabetic, numeric, letterMarkOrNumber;
    };
    // The three properties overlap and none implies another's value: U+4E00 is a letter that also
    // has a numeric value, U+216B is a Roman numeral and counts as both, and the combining accent
    // U+0301 is a mark, so only the last column holds.
    const Case cases[] = {
        {U'a', true, false, true},       {U'\u00E9', true, false, true}, {U'\u4E2D', true, false, true}, {U'\u4E00', true, true, true},
        {U'1', false, true, true},       {U'\u00BD', false, true, true}, {U'\u0663', false, true, true},
        {U'\u216B', true, true, true},   {U'\u0301', false, false, true}, {U'\u2733', false, false, false},
        {U'~', false, false, false},     {U' ', false, false, false},     {U'_', false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isAlphabetic(c.c), c.alphabetic) << std::hex << static_cast<unsigned>(c.c);
        EXPECT_EQ(isNumeric(c.c), c.numeric) << std::hex << static_cast<unsigned>(c.c);
        EXPECT_EQ(isLetterMarkOrNumber(c.c), c.letterMarkOrNumber) << std::hex << static_cast<unsigned>(c.c);
    }
}

TEST(Unicode, CharactersAreGraphemeClusters) {
    // The sign U+2733 and the variation selector after it form one character, so six bytes of it
    // plus a space and an "x" count as three.
    const auto chars = characters("\xE2\x9C\xB3\xEF\xB8\x8E x");
    ASSERT_EQ(chars.size(), 3u);
    EXPECT_EQ(chars[0], "\xE2\x9C\xB3\xEF\xB8\x8E");
    EXPECT_EQ(chars[1], " ");
    EXPECT_EQ(characterCount("e\xCC\x81"), 1u);
    // Two regional indicators pair up into a single flag.
    EXPECT_EQ(characterCount("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"), 1u);
    EXPECT_EQ(characterCount("\r\n"), 1u);
    EXPECT_EQ(characterCount("ab"), 2u);
    EXPECT_EQ(characterCount(""), 0u);
    EXPECT_TRUE(characters("").empty());
}

TEST(Unicode, CanonicalEquivalence) {
    EXPECT_TRUE(canonicallyEqual("caf\xC3\xA9", "cafe\xCC\x81"));
    EXPECT_FALSE(canonicallyEqual("cafe", "caf\xC3\xA9"));
    EXPECT_EQ(nfc("cafe\xCC\x81"), "caf\xC3\xA9");
    EXPECT_TRUE(containsCanonically("my caf\xC3\xA9 bar", "cafe\xCC\x81"));
    EXPECT_TRUE(containsCanonically("api server logs", "api server"));
    // The "e" is only part of the character "e + accent".
    EXPECT_FALSE(containsCanonically("cafe\xCC\x81", "cafe"));
    // The first "cafe" is refused because it ends inside a character, so the search has to go on
    // to the second.
    EXPECT_TRUE(containsCanonically("cafe\xCC\x81 cafe", "cafe"));
    EXPECT_TRUE(containsCanonically("abc", ""));
    EXPECT_FALSE(containsCanonically("ab", "abc"));
}

TEST(Unicode, RegularExpressions) {
    const Regex size(R"(\b\d+\s*[×x]\s*\d+\b)");
    // Only the size itself is replaced. The space before it stays, which is why two spaces end the
    // result.
    EXPECT_EQ(size.replaceAll("-zsh \xE2\x80\x94 80\xC3\x97" "24", " "), "-zsh \xE2\x80\x94  ");
    EXPECT_EQ(size.replaceAll("vim 120 x 40 ok", " "), "vim   ok");
    const Regex dash(R"((^|\s)-(?=\w))");
    // $1 puts back the white space before the dash, or nothing at the start of the text. The dash
    // in "c-d" has neither before it and stays.
    EXPECT_EQ(dash.replaceAll("-zsh a -b c-d", "$1"), "zsh a b c-d");
    // \d and \w are Unicode-aware.
    EXPECT_TRUE(Regex(R"(^\d+$)").search("\xD9\xA3\xD9\xA4"));
    EXPECT_TRUE(Regex(R"(^\w+$)").search("\xC3\xA9t\xC3\xA9"));

    const Regex directory(R"((~|/)[^\s—–|:()]*)");
    const auto m = directory.firstMatch("\xC3\xA9@host: ~/src/Project \xE2\x80\x94 zsh");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text, "~/src/Project");
    // The offset counts bytes: two for "é", six for "@host:" and one for the space make 9, where
    // counting characters would give 8.
    EXPECT_EQ(m->offset, 9u);
    EXPECT_FALSE(directory.firstMatch("no path here"));
    EXPECT_THROW(Regex("(unclosed"), std::invalid_argument);
}

} // namespace
} // namespace corvane
