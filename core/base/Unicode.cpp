/*
 * Decodes, repairs, maps, trims and segments UTF-8 text, using ICU for character properties, case
 * mapping, normalisation, grapheme boundaries and regular expressions. The hand-written loops rest
 * on scan, which takes at least one byte per call, so advancing by its length ends even on invalid
 * input. Where ICU accepts UTF-8 it gets the bytes directly; case mapping and regular expressions
 * go through UnicodeString. Canonical search combines several parts: both strings are normalised,
 * compared as bytes, and a hit counts only if it starts and ends on grapheme boundaries.
 */
#include "core/base/Unicode.hpp"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace corvane {

namespace {

struct Scan {
    std::size_t length; // bytes taken: the sequence, or its maximal invalid prefix
    bool valid;
    char32_t scalar;    // U+FFFD when invalid
};

// Reads one UTF-8 sequence at text[i]. An invalid one reports the longest
// prefix that could still have begun a valid sequence, which is what one
// U+FFFD replaces.
Scan scan(std::string_view text, std::size_t i) {
    // i must be below text.size(), because the first byte is read without a check.
    const unsigned char b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) return {1, true, b0};
    std::size_t expected;
    char32_t scalar;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        expected = 2;
        scalar = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        expected = 3;
        scalar = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0; // no overlong forms
        if (b0 == 0xED) hi = 0x9F; // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        expected = 4;
        scalar = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90; // no overlong forms
        if (b0 == 0xF4) hi = 0x8F; // nothing beyond U+10FFFF
    } else {
        // Continuation bytes, the leads 0xC0 and 0xC1 (always overlong) and 0xF5 to 0xFF (beyond
        // U+10FFFF) cannot begin a sequence, so each is consumed alone.
        return {1, false, 0xFFFD};
    }
    std::size_t n = 1;
    while (n < expected && i + n < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[i + n]);
        // The offending byte is not consumed, so the next scan starts with it. In E2 82 41 the
        // first two bytes form one invalid prefix of length 2 and 'A' survives; in E0 80 the
        // second byte is outside the narrowed range, so each byte is invalid by itself.
        if (n == 1 ? (b < lo || b > hi) : (b & 0xC0) != 0x80) break;
        // Each continuation byte adds six low bits: for E2 82 AC the value goes from 0x2 to 0x82
        // to 0x20AC.
        scalar = scalar << 6 | (b & 0x3F);
        ++n;
    }
    // Covers both a wrong byte and text that ends in the middle of a sequence.
    if (n != expected) return {n, false, 0xFFFD};
    return {n, true, scalar};
}

// ICU lengths are int32_t, so the text must be shorter than 2^31 bytes. Invalid sequences turn
// into U+FFFD during the conversion.
icu::UnicodeString toUnicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Map needs two overloads: one takes and returns a char and handles ASCII without ICU, the other
// edits a UnicodeString in place. Invalid bytes reach the second as U+FFFD. A mapping may lengthen
// the text, so the reserved size is only a first estimate.
template <class Map>
std::string mapScalars(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Scan s = scan(text, i);
        i += s.length;
        if (s.scalar < 0x80) {
            out.push_back(static_cast<char>(map(static_cast<char>(s.scalar))));
            continue;
        }
        // One scalar alone, so no mapping sees a neighbour; the root locale
        // keeps language-specific rules out.
        icu::UnicodeString one(static_cast<UChar32>(s.scalar));
        map(one);
        one.toUTF8String(out);
    }
    return out;
}

// One forward pass records where the first kept scalar starts and where the last one ends, so
// matches in between stay. For "  a b " begin becomes 2 and end moves from 3 to 5, which leaves "a
// b".
template <class Test>
std::string_view trimming(std::string_view text, Test test) {
    std::size_t begin = text.size(); // first byte kept
    std::size_t end = 0;             // one past the last byte kept
    for (std::size_t i = 0; i < text.size();) {
        const Scan s = scan(text, i);
        if (!test(s.scalar)) {
            // text.size() doubles as the mark for nothing kept yet; i is below it inside the loop,
            // so a real start cannot be mistaken for it.
            if (begin == text.size()) begin = i;
            end = i + s.length;
        }
        i += s.length;
    }
    // When every scalar was trimmed, or the text is empty, end is still 0 and the subtraction
    // below would wrap around.
    if (begin >= end) return text.substr(0, 0);
    return text.substr(begin, end - begin);
}

// The instance belongs to ICU and must not be deleted, hence the plain reference.
const icu::Normalizer2& nfcNormalizer() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || !n) throw std::runtime_error("ICU has no NFC data");
    return *n;
}

// Byte offsets of the grapheme boundaries of UTF-8 text, 0 and size included.
std::vector<std::size_t> characterBoundaries(std::string_view text) {
    // The iterator starts at offset 0 and next() reports only later boundaries, so 0 is put in by
    // hand. Empty text yields just that entry.
    std::vector<std::size_t> out{0};
    if (text.empty()) return out;
    UErrorCode status = U_ZERO_ERROR;
    // Creating an iterator loads rules; keep one per thread.
    thread_local std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (!iterator) throw std::runtime_error("ICU has no character break rules");
    // Boundaries are reported in the native index of the UText, which is the byte offset for
    // UTF-8, so the results need no conversion.
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    iterator->setText(ut, status);
    // One check serves both calls above, since ICU functions return without acting when handed a
    // failed status.
    if (U_FAILURE(status)) {
        // Nothing closes the UText automatically, so each way out after opening it has to.
        utext_close(ut);
        throw std::runtime_error("ICU could not segment text");
    }
    for (int32_t b = iterator->next(); b != icu::BreakIterator::DONE; b = iterator->next())
        out.push_back(static_cast<std::size_t>(b));
    utext_close(ut);
    return out;
}

} // namespace

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // ASCII runs are common and need no decoding, and neither do well-formed
        // sequences of two and three bytes (no overlong form, no surrogate).
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        const unsigned char b0 = byte(i);
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        // The shortcuts only accept. A sequence they do not recognise, including one cut off by
        // the end of the text, falls through to scan below.
        if (b0 >= 0xC2 && b0 <= 0xDF && i + 1 < text.size() && (byte(i + 1) & 0xC0) == 0x80) {
            i += 2;
            continue;
        }
        if (b0 >= 0xE0 && b0 <= 0xEF && i + 2 < text.size() && (byte(i + 2) & 0xC0) == 0x80) {
            // The second byte carries the limits that exclude overlong forms after E0 and
            // surrogates after ED, the same ones scan applies.
            const unsigned char b1 = byte(i + 1);
            const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
            const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
            if (b1 >= lo && b1 <= hi) {
                i += 3;
                continue;
            }
        }
        // Four-byte sequences and everything malformed arrive here, so a false result is always
        // scan's verdict.
        const Scan s = scan(text, i);
        if (!s.valid) return false;
        i += s.length;
    }
    return true;
}

std::string repairedUtf8(std::string_view text) {
    if (isValidUtf8(text)) return std::string(text);
    std::string out;
    // An invalid byte can grow to the three bytes of U+FFFD, so a little room is added; more
    // replacements simply make the string grow.
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) {
        const Scan s = scan(text, i);
        if (s.valid)
            out.append(text.substr(i, s.length));
        else
            out += "\xEF\xBF\xBD";
        i += s.length;
    }
    return out;
}

std::u32string unicodeScalars(std::string_view text) {
    std::u32string out;
    // Each scalar takes at least one byte of input, so the byte count is an upper bound and the
    // loop does not reallocate.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Scan s = scan(text, i);
        out.push_back(s.scalar);
        i += s.length;
    }
    return out;
}

void appendUtf8(std::string& out, char32_t c) {
    // Surrogates and values past the Unicode range have no UTF-8 form; replacing them first keeps
    // the branches below from producing invalid output.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // Shifts bind tighter than & and |. For U+00E9 the top bits are 3 and the low six are
        // 0x29, giving C3 A9.
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | c >> 18));
        out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string utf8(std::u32string_view scalars) {
    std::string out;
    out.reserve(scalars.size());
    for (char32_t c : scalars) appendUtf8(out, c);
    return out;
}

std::string utf8FromUtf16(std::u16string_view units) {
    return toUtf8(icu::UnicodeString(units.data(), static_cast<int32_t>(units.size())));
}

std::string lowercased(std::string_view text) {
    // Overload resolution in mapScalars picks the member: char for ASCII, UnicodeString for the
    // rest.
    struct {
        char operator()(char c) const { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
        void operator()(icu::UnicodeString& s) const { s.toLower(icu::Locale::getRoot()); }
    } map;
    return mapScalars(text, map);
}

std::string uppercased(std::string_view text) {
    struct {
        char operator()(char c) const { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
        // The result can be longer than its source: ß becomes "SS".
        void operator()(icu::UnicodeString& s) const { s.toUpper(icu::Locale::getRoot()); }
    } map;
    return mapScalars(text, map);
}

bool isSpaceOrTab(char32_t c) {
    // Tab is a control character by category, so the space separator test alone would miss it.
    return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isWhitespaceOrNewline(char32_t c) {
    // These are control characters too, and the category switch below would not accept them.
    if ((c >= 0x0A && c <= 0x0D) || c == 0x85) return true;
    switch (u_charType(static_cast<UChar32>(c))) {
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR: return true;
    default: return c == U'\t';
    }
}

std::string_view trimmingSpacesAndTabs(std::string_view text) { return trimming(text, isSpaceOrTab); }

std::string_view trimmingWhitespaceAndNewlines(std::string_view text) {
    return trimming(text, isWhitespaceOrNewline);
}

bool isAlphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }

bool isNumeric(char32_t c) {
    // This takes in more than decimal digits, for example the fraction ½.
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isLetterMarkOrNumber(char32_t c) {
    // Turns the category into a single bit, so one test covers the three groups.
    const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
    return (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

std::vector<std::string_view> characters(std::string_view text) {
    const auto bounds = characterBoundaries(text);
    std::vector<std::string_view> out;
    out.reserve(bounds.size());
    // Each neighbouring pair of boundaries encloses one character: "e" followed by U+0301 is a
    // single view of three bytes. For empty text the only boundary is 0 and the loop does not run.
    for (std::size_t i = 1; i < bounds.size(); ++i) out.push_back(text.substr(bounds[i - 1], bounds[i] - bounds[i - 1]));
    return out;
}

// The boundary list holds at least the 0, so the subtraction cannot wrap; empty text counts 0.
std::size_t characterCount(std::string_view text) { return characterBoundaries(text).size() - 1; }

std::string nfc(std::string_view text) {
    // Must outlive text, which is redirected to it when the input needs repair.
    std::string repaired;
    if (!isValidUtf8(text)) {
        repaired = repairedUtf8(text);
        text = repaired;
    }
    const auto& n = nfcNormalizer();
    const icu::StringPiece piece(text.data(), static_cast<int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    // Text already in NFC is the cheap case and is returned as a copy without being rebuilt.
    if (n.isNormalizedUTF8(piece, status) && U_SUCCESS(status)) return std::string(text);
    // A failure left over from the check would make normalizeUTF8 do nothing, so the status starts
    // afresh.
    status = U_ZERO_ERROR;
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    n.normalizeUTF8(0, piece, sink, nullptr, status);
    // If ICU fails, the caller gets the text unnormalised, though with invalid bytes already
    // repaired.
    if (U_FAILURE(status)) return std::string(text);
    return out;
}

// Identical bytes settle the answer without two normalisations. Otherwise é as C3 A9 equals e
// followed by CC 81, because both normalise to the former.
bool canonicallyEqual(std::string_view a, std::string_view b) { return a == b || nfc(a) == nfc(b); }

bool canonicallyEqualIfPresent(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    // Once both presence flags agree, an absent a means an absent b, so *b is read only when both
    // hold a value.
    return a.has_value() == b.has_value() && (!a || canonicallyEqual(*a, *b));
}

bool containsCanonically(std::string_view text, std::string_view needle) {
    if (needle.empty()) return true;
    const std::string hay = nfc(text);
    const std::string pin = nfc(needle);
    std::size_t at = hay.find(pin);
    // Leaving here spares the segmentation, which only matters once the bytes have been found.
    if (at == std::string::npos) return false;
    const auto bounds = characterBoundaries(hay);
    const auto isBoundary = [&](std::size_t offset) {
        // Binary search relies on the boundaries being in ascending order, as the iterator
        // delivers them.
        return std::binary_search(bounds.begin(), bounds.end(), offset);
    };
    // A hit inside a cluster is rejected and the search resumes one byte later. Looking for "x" in
    // x, U+0302, x, the hit at 0 ends at 1, inside the first cluster; the hit at 3 ends at 4 and
    // both are boundaries.
    for (; at != std::string::npos; at = hay.find(pin, at + 1))
        if (isBoundary(at) && isBoundary(at + pin.size())) return true;
    return false;
}

// Defined here so that the header needs no ICU types.
struct Regex::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

Regex::Regex(std::string_view pattern) : compiled_(std::make_unique<Compiled>()) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    compiled_->pattern.reset(icu::RegexPattern::compile(toUnicode(pattern), 0, where, status));
    if (U_FAILURE(status) || !compiled_->pattern)
        throw std::invalid_argument("bad regular expression: " + std::string(pattern));
}

// Defaulted here rather than in the header because destroying a unique_ptr to Compiled needs the
// complete type. After a move the source holds no pattern and must be assigned a new one before it
// searches again.
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

bool Regex::search(std::string_view text) const { return firstMatch(text).has_value(); }

std::optional<Regex::Match> Regex::firstMatch(std::string_view text) const {
    // The matcher refers to this string instead of copying it, so it needs a name and must be
    // declared before m, which is then destroyed first.
    const icu::UnicodeString input = toUnicode(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(compiled_->pattern->matcher(input, status));
    // A failed status counts as no match, so callers cannot tell an ICU error from absence.
    if (U_FAILURE(status) || !m->find(status) || U_FAILURE(status)) return std::nullopt;
    // These count UTF-16 units. For "a" in "éa" start is 1, but the prefix é takes two bytes in
    // UTF-8, so the reported offset is 2.
    const int32_t start = m->start(status);
    const int32_t end = m->end(status);
    if (U_FAILURE(status)) return std::nullopt;
    // Offsets are UTF-16 units; convert through the text before the match.
    return Match{toUtf8(input.tempSubString(0, start)).size(), toUtf8(input.tempSubString(start, end - start))};
}

std::string Regex::replaceAll(std::string_view text, std::string_view replacement) const {
    const icu::UnicodeString input = toUnicode(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(compiled_->pattern->matcher(input, status));
    // Without a matcher the text comes back as it was, whereas a failure during replacement
    // throws.
    if (U_FAILURE(status)) return std::string(text);
    const icu::UnicodeString result = m->replaceAll(toUnicode(replacement), status);
    // One cause is a template that names a group the pattern lacks, such as $2 with a single
    // group.
    if (U_FAILURE(status)) throw std::invalid_argument("bad replacement template: " + std::string(replacement));
    return toUtf8(result);
}

} // namespace corvane
