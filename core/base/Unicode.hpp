// Text helpers over ICU, with the semantics the title and name rules need.
// Strings are UTF-8 std::string throughout; invalid bytes read as U+FFFD.
// - "Characters" are extended grapheme clusters (a symbol with a variation
//   selector is one character).
// - Case mapping is each scalar's full mapping on its own, without context
//   or locale (a final capital sigma becomes σ, not ς).
// - Equality of titles and names is canonical equivalence.
// - Regular expressions are ICU's, Unicode-aware (\b \d \s \w), with offsets
//   and results in UTF-8.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

bool isValidUtf8(std::string_view text);

// The text with each maximal invalid byte sequence replaced by U+FFFD, so a
// string from outside can always be written and read back. Valid text comes
// back unchanged.
std::string repairedUtf8(std::string_view text);

// Unicode scalars of UTF-8 text and back.
std::u32string unicodeScalars(std::string_view text);
std::string utf8(std::u32string_view scalars);
void appendUtf8(std::string& out, char32_t scalar);
// UTF-16 text as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8FromUtf16(std::u16string_view units);

std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);

// General category Zs, or tab.
bool isSpaceOrTab(char32_t c);
// General categories Zs, Zl, Zp, or U+000A to U+000D, or U+0085.
bool isWhitespaceOrNewline(char32_t c);
// Trim scalars of those sets from both ends (views into the argument).
std::string_view trimmingSpacesAndTabs(std::string_view text);
std::string_view trimmingWhitespaceAndNewlines(std::string_view text);

// The Alphabetic property.
bool isAlphabetic(char32_t c);
// Numeric_Type is not None.
bool isNumeric(char32_t c);
// General category L*, M* or N*.
bool isLetterMarkOrNumber(char32_t c);

// Extended grapheme clusters, in order.
std::vector<std::string_view> characters(std::string_view text);
std::size_t characterCount(std::string_view text);

// Canonical composition (NFC).
std::string nfc(std::string_view text);
// Canonical equivalence: the same bytes, or the same NFC form.
bool canonicallyEqual(std::string_view a, std::string_view b);
// Both absent, or both present and canonically equal.
bool canonicallyEqualIfPresent(const std::optional<std::string>& a, const std::optional<std::string>& b);
// Whether the needle occurs in the text as a run of whole characters, up to
// canonical equivalence. An empty needle is always contained.
bool containsCanonically(std::string_view text, std::string_view needle);

// A compiled ICU regular expression (default flags: ^ and $ anchor the whole
// text). Safe to share between threads.
class Regex {
public:
    // Throws std::invalid_argument for a pattern ICU rejects.
    explicit Regex(std::string_view pattern);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    struct Match {
        std::size_t offset; // UTF-8 byte offset of the match (in the repaired text, if it had invalid bytes)
        std::string text;
    };

    bool search(std::string_view text) const;
    std::optional<Match> firstMatch(std::string_view text) const;
    // Every match replaced by the template ($1 refers to a group).
    std::string replaceAll(std::string_view text, std::string_view replacement) const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
};

} // namespace corvane
