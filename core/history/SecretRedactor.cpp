#include "core/history/SecretRedactor.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "core/base/ByteLanes.hpp"
#include "core/base/Unicode.hpp"

namespace corvane {

namespace {

constexpr bool isDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }
constexpr bool isUpper(std::uint8_t b) { return b >= 'A' && b <= 'Z'; }
constexpr bool isLower(std::uint8_t b) { return b >= 'a' && b <= 'z'; }
constexpr bool isAlnum(std::uint8_t b) { return isDigit(b) || isUpper(b) || isLower(b); }
constexpr bool isHex(std::uint8_t b) { return isDigit(b) || ((b | 0x20) >= 'a' && (b | 0x20) <= 'f'); }
constexpr bool isOctal(std::uint8_t b) { return b >= '0' && b <= '7'; }
// What a byte is in a key block: a key byte (base64, or a mask made
// already), and which kind of key byte.
enum : std::uint8_t { keyByte = 1, keyUpper = 2, keyLower = 4, keyDigit = 8, keyMask = 16 };
constexpr std::array<std::uint8_t, 256> keyByteClasses = [] {
    std::array<std::uint8_t, 256> classes{};
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        if (isAlnum(byte) || byte == '+' || byte == '/' || byte == '=' || byte == SecretRedactor::mask)
            classes[byte] |= keyByte;
        if (isUpper(byte)) classes[byte] |= keyUpper;
        if (isLower(byte)) classes[byte] |= keyLower;
        if (isDigit(byte)) classes[byte] |= keyDigit;
        if (byte == SecretRedactor::mask) classes[byte] |= keyMask;
    }
    return classes;
}();

// Whether a run of key bytes is a key run: long, as mixed as base64 (both
// cases and a digit, the digit not needed once it is long) or masked
// already, and with fewer "/" than a path.
bool isKeyRun(std::int64_t length, std::uint8_t classes, std::int64_t slashes) {
    if (length < SecretRedactor::longKeyRun || slashes * 8 > length) return false;
    if ((classes & keyMask) != 0) return true;
    return (classes & keyUpper) != 0 && (classes & keyLower) != 0 &&
           ((classes & keyDigit) != 0 || length >= SecretRedactor::plainKeyRun);
}

// Steps the state of escape sequences (0 none, 1 after ESC, 2 inside
// ESC [ ...) over byte b; true when b belongs to a sequence, which passes
// whole and is no part of a key block's line.
bool inSequence(std::uint8_t& state, std::uint8_t b) {
    if (state == 0 && b != 0x1B) return false;
    if (state == 2) {
        if (b >= 0x40 && b <= 0x7E) state = 0;
    } else if (state == 1) {
        state = b == '[' ? 2 : 0;
    } else {
        state = 1;
    }
    return true;
}

// Masks the key bytes of [from, to) outside escape sequences.
void maskKeyBytes(std::span<std::uint8_t> buffer, std::size_t from, std::size_t to) {
    std::uint8_t state = 0;
    for (std::size_t k = from; k < to; ++k)
        if (!inSequence(state, buffer[k]) && (keyByteClasses[buffer[k]] & keyByte) != 0)
            buffer[k] = SecretRedactor::mask;
}

// The names of the header lines a key's armour may hold before its body.
constexpr std::array<std::string_view, 4> keyHeaders = {"Proc-Type:", "DEK-Info:", "Version:", "Comment:"};

bool standsAt(std::span<const std::uint8_t> buffer, std::size_t i, std::string_view text) {
    if (i > buffer.size() || buffer.size() - i < text.size()) return false;
    // Texts are a few bytes and most differ early: no library call.
    for (std::size_t k = 0; k < text.size(); ++k)
        if (buffer[i + k] != static_cast<std::uint8_t>(text[k])) return false;
    return true;
}

// Whether the bytes from i to the end are the beginning of `text` (the whole
// of it allowed).
bool beginsText(std::span<const std::uint8_t> buffer, std::size_t i, std::string_view text) {
    const std::size_t rest = buffer.size() - i;
    return rest <= text.size() && std::memcmp(buffer.data() + i, text.data(), rest) == 0;
}

// For each byte, the patterns (bit k for row k) whose prefix begins with it.
static_assert(SecretRedactor::patterns.size() <= 32);
constexpr std::array<std::uint32_t, 256> patternsStartingWith = [] {
    std::array<std::uint32_t, 256> sets{};
    for (std::size_t k = 0; k < SecretRedactor::patterns.size(); ++k)
        sets[static_cast<std::uint8_t>(SecretRedactor::patterns[k].prefix.front())] |= std::uint32_t{1} << k;
    return sets;
}();

// For each byte, the patterns whose prefix has it second: with the first,
// most words that begin as a prefix does are ruled out at once.
constexpr std::array<std::uint32_t, 256> patternsWithSecond = [] {
    std::array<std::uint32_t, 256> sets{};
    for (std::size_t k = 0; k < SecretRedactor::patterns.size(); ++k)
        sets[static_cast<std::uint8_t>(SecretRedactor::patterns[k].prefix[1])] |= std::uint32_t{1} << k;
    return sets;
}();

// The patterns whose prefix may stand at i, by its first two bytes.
std::uint32_t patternsAt(std::span<const std::uint8_t> buffer, std::size_t i) {
    return i + 1 < buffer.size() ? patternsStartingWith[buffer[i]] & patternsWithSecond[buffer[i + 1]] : 0;
}

// Bytes that begin some token prefix: every other byte skips the table.
constexpr std::array<bool, 256> prefixStarts = [] {
    std::array<bool, 256> starts{};
    for (const auto& pattern : SecretRedactor::patterns) starts[static_cast<std::uint8_t>(pattern.prefix.front())] = true;
    return starts;
}();

// What a byte can begin in normal mode, whether it is outside the word
// set (so a prefix may start right after it), and whether it opens an
// escape written as text.
enum : std::uint8_t { startsPrefix = 1, notWord = 2, hyphen = 4, opensEscape = 8 };
constexpr std::array<std::uint8_t, 256> byteClasses = [] {
    std::array<std::uint8_t, 256> classes{};
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        if (prefixStarts[byte]) classes[byte] |= startsPrefix;
        if (!(isAlnum(byte) || byte == '-' || byte == '_')) classes[byte] |= notWord;
        if (byte == '-') classes[byte] |= hyphen;
        if (byte == '\\' || byte == '^' || byte == '%') classes[byte] |= opensEscape;
    }
    return classes;
}();

// Letters that follow a backslash in a string's escapes.
constexpr bool isEscapeLetter(std::uint8_t b) {
    return b == 'n' || b == 'r' || b == 't' || b == 'b' || b == 'f' || b == 'v' || b == 'a' || b == 'e';
}

// Whether an escape written as text ends right before i: "\n" and the
// other letters of string escapes, "\x3d", "\u0022", "\075", "^I" (the
// caret escapes that end in a word byte), "%3D".
bool afterEscape(const std::uint8_t* data, std::size_t i) {
    // Most bytes have no byte that opens an escape in reach before them.
    const auto opens = [&](std::size_t back) {
        return i >= back && (byteClasses[data[i - back]] & opensEscape) != 0;
    };
    if (!opens(2) && !opens(3) && !opens(4) && !opens(6)) return false;
    if (i >= 2) {
        const std::uint8_t a = data[i - 2];
        const std::uint8_t b = data[i - 1];
        if ((a == '\\' && isEscapeLetter(b)) || (a == '^' && (isUpper(b) || b == '_'))) return true;
    }
    if (i >= 3 && data[i - 3] == '%' && isHex(data[i - 2]) && isHex(data[i - 1])) return true;
    if (i >= 4 && data[i - 4] == '\\' &&
        ((data[i - 3] == 'x' && isHex(data[i - 2]) && isHex(data[i - 1])) ||
         (isOctal(data[i - 3]) && isOctal(data[i - 2]) && isOctal(data[i - 1]))))
        return true;
    return i >= 6 && data[i - 6] == '\\' && data[i - 5] == 'u' && isHex(data[i - 4]) && isHex(data[i - 3]) &&
           isHex(data[i - 2]) && isHex(data[i - 1]);
}

// The most bytes of an escape after its first (the "u0022" of "\u0022").
constexpr std::size_t longestEscapeTail = 5;

// The length of the escape written as text that starts at i, one of those
// `afterEscape` knows; 0 when none does.
std::size_t escapeAt(std::span<const std::uint8_t> buffer, std::size_t i) {
    const auto at = [&](std::size_t k) -> std::uint8_t { return i + k < buffer.size() ? buffer[i + k] : 0; };
    switch (buffer[i]) {
    case '^':
        return isUpper(at(1)) || at(1) == '_' ? 2 : 0;
    case '%':
        return isHex(at(1)) && isHex(at(2)) ? 3 : 0;
    case '\\':
        if (isEscapeLetter(at(1))) return 2;
        if (at(1) == 'x') return isHex(at(2)) && isHex(at(3)) ? 4 : 0;
        if (at(1) == 'u') return isHex(at(2)) && isHex(at(3)) && isHex(at(4)) && isHex(at(5)) ? 6 : 0;
        return isOctal(at(1)) && isOctal(at(2)) && isOctal(at(3)) ? 4 : 0;
    default:
        return 0;
    }
}

// Whether the bytes from s to the end are an escape cut short, which may yet
// end right before a token.
bool escapeCutShort(std::span<const std::uint8_t> buffer, std::size_t s) {
    const std::span<const std::uint8_t> rest = buffer.subspan(s + 1);
    const auto allOf = [&](std::size_t from, bool (*test)(std::uint8_t)) {
        return std::all_of(rest.begin() + static_cast<std::ptrdiff_t>(from), rest.end(), test);
    };
    switch (buffer[s]) {
    case '\\':
        if (rest.empty()) return true;
        if (rest[0] == 'u') return rest.size() <= 4 && allOf(1, isHex);
        if (rest[0] == 'x') return rest.size() <= 2 && allOf(1, isHex);
        return rest.size() <= 2 && allOf(0, isOctal);
    case '%':
        return rest.size() <= 1 && allOf(0, isHex);
    case '^':
        return rest.empty();
    default:
        return false;
    }
}

using lanes::Bytes;
using lanes::firstSetLane;
using lanes::load;

// The distinct first bytes of the prefixes.
constexpr std::size_t prefixFirstByteCount = [] {
    std::size_t count = 0;
    for (int b = 0; b < 256; ++b) count += prefixStarts[static_cast<std::size_t>(b)] ? 1 : 0;
    return count;
}();
constexpr auto prefixFirstBytes = [] {
    std::array<std::uint8_t, prefixFirstByteCount> bytes{};
    std::size_t count = 0;
    for (int b = 0; b < 256; ++b)
        if (prefixStarts[static_cast<std::size_t>(b)]) bytes[count++] = static_cast<std::uint8_t>(b);
    return bytes;
}();

// The lanes of `v` that hold one of the prefixes' first bytes.
template <std::size_t... k>
Bytes prefixFirstByteLanes(Bytes v, std::index_sequence<k...>) {
    return (reinterpret_cast<Bytes>(v == prefixFirstBytes[k]) | ...);
}

// Bytes read before a lane to tell whether an escape ends right before it.
constexpr std::size_t lookBehind = longestEscapeTail + 1;

// Of the sixteen bytes at `at` (with one readable byte before them and four
// after), those that are a prefix's first byte after a byte outside the
// word set, a byte that opens an escape ("\", "^" and "%": "\" and "^"
// differ in one bit only), or a hyphen with another four bytes on.
[[gnu::always_inline]] inline Bytes candidateLanes(const std::uint8_t* at, Bytes& openings) {
    const Bytes v = load(at);
    const Bytes before = load(at - 1);
    const Bytes starts = prefixFirstByteLanes(v, std::make_index_sequence<prefixFirstByteCount>());
    const Bytes lower = before | 0x20;
    const Bytes word = reinterpret_cast<Bytes>(before - '0' < 10) | reinterpret_cast<Bytes>(lower - 'a' < 26) |
                       reinterpret_cast<Bytes>(before == '-') | reinterpret_cast<Bytes>(before == '_');
    openings = reinterpret_cast<Bytes>((v | 2) == '^') | reinterpret_cast<Bytes>(v == '%');
    const Bytes hyphens = reinterpret_cast<Bytes>(v == '-') & reinterpret_cast<Bytes>(load(at + 4) == '-');
    return (starts & ~word) | openings | hyphens;
}

// The positions where normal mode has anything to do, in order: a complete
// begin line's opening with a byte after it, or a prefix's first byte at a
// word start or right after an escape. Everything between passes unchanged.
// What it learnt of the bytes before a position holds from one call to the
// next, as most calls go on right after the position the last one found.
class Candidates {
public:
    explicit Candidates(std::span<const std::uint8_t> buffer) : buffer_(buffer) {}

    // The first position from i on.
    std::size_t next(std::size_t i);

private:
    // Past the last place where an escape opened at i may end right before a
    // prefix's first byte (which sixteen bytes at a time would miss); 0 when
    // there is none.
    std::size_t escapeReach(std::size_t i) const {
        const std::size_t end = i + escapeAt(buffer_, i);
        if (end == i || end >= buffer_.size()) return 0;
        return (byteClasses[buffer_[end]] & startsPrefix) != 0 ? end + 1 : 0;
    }

    // The first of the lanes of the sixteen bytes at `at` that needs a closer
    // look: a byte that opens an escape that cannot end right before a
    // prefix's first byte needs none. 16 when none does.
    std::size_t wanted(Bytes lanes, Bytes openings, std::size_t at) const {
        std::size_t lane = firstSetLane(lanes);
        while (lane != 16 && openings[lane] != 0 && escapeReach(at + lane) == 0) {
            lanes[lane] = 0;
            lane = firstSetLane(lanes);
        }
        return lane;
    }

    std::span<const std::uint8_t> buffer_;
    std::size_t seen_ = 0;     // every byte before it was looked at
    std::size_t oneByOne_ = 0; // bytes before it are looked at one by one: an escape may end there
};

std::size_t Candidates::next(std::size_t i) {
    const std::size_t n = buffer_.size();
    const std::uint8_t* data = buffer_.data();
    const std::string_view begin = SecretRedactor::beginKey;
    if (i != seen_) {
        // Bytes skipped or read again: an escape may have opened just before.
        oneByOne_ = 0;
        for (std::size_t k = i > lookBehind ? i - lookBehind : 0; k < i; ++k)
            if ((byteClasses[data[k]] & opensEscape) != 0) oneByOne_ = std::max(oneByOne_, escapeReach(k));
    }
    for (; i < n; ++i) {
        // Sixteen bytes at a time: most hold no prefix's first byte at a word
        // start, no byte that opens an escape and no hyphen four bytes
        // before another.
        while (i > 0 && i >= oneByOne_ && n - i >= 20) {
            Bytes openings;
            const Bytes lanes = candidateLanes(data + i, openings);
            const std::size_t lane = wanted(lanes, openings, i);
            i += lane;
            if (lane != 16) break;
        }
        if (i >= n) break;
        const std::uint8_t c = byteClasses[data[i]];
        if ((c & startsPrefix) != 0 &&
            (i == 0 || (byteClasses[data[i - 1]] & notWord) != 0 || afterEscape(data, i)))
            break;
        // Hyphens are common in output; the fifth byte rules most out.
        if ((c & hyphen) != 0 && i + begin.size() < n && data[i + 4] == '-' &&
            std::memcmp(data + i, begin.data(), begin.size()) == 0)
            break;
        if ((c & opensEscape) != 0) oneByOne_ = std::max(oneByOne_, escapeReach(i));
    }
    // The byte found opens no escape.
    seen_ = std::min(i, n) + 1;
    return std::min(i, n);
}

// Whether any lane is set, and the sum of the lanes.
bool anyLane(Bytes lanes) { return firstSetLane(lanes) != 16; }
std::int64_t laneSum(Bytes lanes) {
    std::array<std::uint8_t, 16> each;
    std::memcpy(each.data(), &lanes, each.size());
    std::int64_t sum = 0;
    for (const std::uint8_t lane : each) sum += lane;
    return sum;
}

// The end of the run of key bytes from i, with the kinds of key byte in it
// or-ed into `classes` and its "/" added to `slashes`.
std::size_t keyRunEnd(std::span<const std::uint8_t> buffer, std::size_t i, std::uint8_t& classes,
                      std::int64_t& slashes) {
    const std::size_t n = buffer.size();
    // Sixteen bytes at a time while all are key bytes: a key's line is one run.
    Bytes upper{};
    Bytes lower{};
    Bytes digit{};
    Bytes masks{};
    Bytes slashCounts{}; // per lane, up to 255 blocks
    for (int blocks = 0; n - i >= 16; i += 16) {
        if (++blocks == 256) {
            slashes += laneSum(slashCounts);
            slashCounts = Bytes{};
            blocks = 1;
        }
        const Bytes v = load(buffer.data() + i);
        const Bytes u = reinterpret_cast<Bytes>(v - 'A' < 26);
        const Bytes l = reinterpret_cast<Bytes>(v - 'a' < 26);
        const Bytes d = reinterpret_cast<Bytes>(v - '0' < 10);
        const Bytes slash = reinterpret_cast<Bytes>(v == '/');
        const Bytes m = reinterpret_cast<Bytes>(v == SecretRedactor::mask);
        const Bytes key =
            u | l | d | slash | m | reinterpret_cast<Bytes>(v == '+') | reinterpret_cast<Bytes>(v == '=');
        if (anyLane(~key)) break;
        upper |= u;
        lower |= l;
        digit |= d;
        masks |= m;
        slashCounts -= slash; // a set lane is 0xFF
    }
    slashes += laneSum(slashCounts);
    classes |= static_cast<std::uint8_t>((anyLane(upper) ? keyUpper : 0) | (anyLane(lower) ? keyLower : 0) |
                                         (anyLane(digit) ? keyDigit : 0) | (anyLane(masks) ? keyMask : 0));
    for (; i < n; ++i) {
        const std::uint8_t c = keyByteClasses[buffer[i]];
        if ((c & keyByte) == 0) break;
        classes |= c;
        slashes += buffer[i] == '/' ? 1 : 0;
    }
    return i;
}

// Body bytes after the prefix of a private-key marker's search window.
constexpr std::size_t markerReach = 64;

// The ends of a begin or end line that name a private key.
constexpr std::array<std::string_view, 2> keyMarkers = {SecretRedactor::privateKeyMarker,
                                                        SecretRedactor::pgpPrivateKeyMarker};

// Where the private-key marker after the opening of a begin or end line at
// s ends: one that starts from `from` on within reach, before a line feed.
std::optional<std::size_t> markerEnd(std::span<const std::uint8_t> buffer, std::size_t s, std::size_t from) {
    std::size_t end = std::min(s + markerReach, buffer.size());
    if (from >= end) return std::nullopt;
    // Most begin lines in the way of the scan name no private key at all.
    const std::uint8_t* data = buffer.data();
    if (const void* feed = std::memchr(data + from, '\n', end - from))
        end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(feed) - data);
    for (std::size_t j = from; j < end; ++j) {
        const void* first = std::memchr(data + j, keyMarkers[0].front(), end - j);
        if (!first) break;
        j = static_cast<std::size_t>(static_cast<const std::uint8_t*>(first) - data);
        for (const std::string_view marker : keyMarkers)
            if (standsAt(buffer, j, marker)) return j + marker.size();
    }
    return std::nullopt;
}

// Whether a begin line starting at s could still open a key block once more
// output arrives: the buffer ends inside "-----BEGIN ", or after it without a
// line feed while a private-key marker can still complete within reach.
bool mayStillOpenKeyBlock(std::span<const std::uint8_t> buffer, std::size_t s) {
    const std::size_t n = buffer.size();
    const auto& begin = SecretRedactor::beginKey;
    if (n - s <= begin.size()) return beginsText(buffer, s, begin);
    if (!standsAt(buffer, s, begin)) return false;
    const std::size_t end = std::min(s + markerReach, n);
    for (std::size_t j = s + begin.size(); j < end; ++j) {
        if (buffer[j] == '\n') return false;
        for (const std::string_view marker : keyMarkers)
            if (standsAt(buffer, j, marker)) return false; // handled by the scan already
        for (const std::string_view marker : keyMarkers)
            if (beginsText(buffer, j, marker)) return true;
    }
    return n < s + markerReach;
}

// Longest tail that mayStillOpenKeyBlock can accept: the longer marker,
// starting at the last place in reach and lacking one byte.
constexpr std::size_t beginLineReach = markerReach - 1 + SecretRedactor::pgpPrivateKeyMarker.size() - 1;

// A token: the row of its pattern, where its body starts and ends.
struct Token {
    std::size_t pattern = 0;
    std::size_t body = 0;
    std::size_t end = 0;
};

// The token whose prefix stands at i, the first pattern it fits; none when
// its body is too short for every pattern whose prefix stands there.
[[gnu::always_inline]] inline std::optional<Token> tokenAt(std::span<const std::uint8_t> buffer,
                                                           std::size_t i) {
    const std::size_t n = buffer.size();
    for (std::uint32_t set = patternsAt(buffer, i); set != 0; set &= set - 1) {
        const auto p = static_cast<std::size_t>(std::countr_zero(set));
        const SecretRedactor::Pattern& pattern = SecretRedactor::patterns[p];
        if (!standsAt(buffer, i, pattern.prefix)) continue;
        const std::size_t body = i + pattern.prefix.size();
        std::size_t e = body;
        // Bytes masked already go on the body, as a secret read again.
        while (e < n &&
               (SecretRedactor::inBody(pattern.body, buffer[e]) || buffer[e] == SecretRedactor::mask))
            ++e;
        if (static_cast<std::int64_t>(e - body) >= pattern.minimum) return Token{p, body, e};
    }
    return std::nullopt;
}

// Masks a token's body but the bytes its pattern keeps.
void maskBody(std::span<std::uint8_t> buffer, const Token& token) {
    const std::size_t from = std::min(
        token.end, token.body + static_cast<std::size_t>(SecretRedactor::patterns[token.pattern].keep));
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(from),
              buffer.begin() + static_cast<std::ptrdiff_t>(token.end), SecretRedactor::mask);
}

// Whether the line [from, to) holds a header line's name.
bool holdsKeyHeader(std::span<const std::uint8_t> buffer, std::size_t from, std::size_t to) {
    const std::string_view line(reinterpret_cast<const char*>(buffer.data() + from), to - from);
    return std::ranges::any_of(keyHeaders,
                               [&](std::string_view name) { return line.find(name) != line.npos; });
}

} // namespace

bool SecretRedactor::inBody(BodyClass body, std::uint8_t b) {
    switch (body) {
    case BodyClass::token:
        return isAlnum(b) || b == '-' || b == '_';
    case BodyClass::alnum:
        return isAlnum(b);
    case BodyClass::upperDigit:
        return isUpper(b) || isDigit(b);
    }
    return false;
}

bool SecretRedactor::isWordByte(std::uint8_t b) { return isAlnum(b) || b == '-' || b == '_'; }

std::int64_t SecretRedactor::redact(std::span<std::uint8_t> piece) {
    if (carry_.empty()) {
        scan(piece);
        return 0;
    }
    const std::vector<std::uint8_t> carried = std::exchange(carry_, {});
    const std::size_t context = std::exchange(carriedContext_, 0);
    carryHasPrefix_ = false;
    carryHoldsLine_ = false;
    std::vector<std::uint8_t> buffer;
    buffer.reserve(carried.size() + piece.size());
    buffer.insert(buffer.end(), carried.begin(), carried.end());
    buffer.insert(buffer.end(), piece.begin(), piece.end());
    scan(buffer, context);
    // From the first carried byte masked now: the bytes before this piece.
    const auto changed = std::mismatch(carried.begin(), carried.end(), buffer.begin()).first;
    std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(carried.size()), buffer.end(), piece.begin());
    return carried.end() - changed;
}

void SecretRedactor::scan(std::span<std::uint8_t> buffer, std::size_t from) {
    const std::size_t n = buffer.size();
    std::size_t i = from;
    lineStart_ = from;

    if (pendingPattern_) {
        const BodyClass body = patterns[*pendingPattern_].body;
        // Bytes masked already go on the body, as they do in a token's scan.
        while (i < n && (inBody(body, buffer[i]) || buffer[i] == mask)) buffer[i++] = mask;
        if (i == n) return;
        pendingPattern_.reset();
    }

    Candidates candidates(buffer);
    while (i < n) {
        if (inPrivateKey_) {
            i = readKeyBlock(buffer, i);
            continue;
        }
        i = candidates.next(i);
        if (i == n) break;
        const std::uint8_t b = buffer[i];
        if (b == '-' && opensKeyBlock(buffer, i)) continue;
        // A candidate that is no hyphen is a prefix's first byte at a word start.
        if (!prefixStarts[b]) {
            ++i;
            continue;
        }
        const std::optional<Token> token = tokenAt(buffer, i);
        if (!token) {
            ++i;
            continue;
        }
        maskBody(buffer, *token);
        if (token->end == n) {
            pendingPattern_ = token->pattern;
            return;
        }
        i = token->end;
    }
    if (!inPrivateKey_) keepCarry(buffer);
}

void SecretRedactor::maskTokensFrom(std::span<std::uint8_t> buffer, std::size_t from, std::size_t to) {
    if (from >= to) return;
    Candidates candidates(buffer.first(to));
    for (std::size_t i = candidates.next(from); i < to; i = candidates.next(i)) {
        std::optional<Token> token;
        if (prefixStarts[buffer[i]]) token = tokenAt(buffer, i);
        if (!token) {
            ++i;
            continue;
        }
        maskBody(buffer, *token);
        i = token->end;
    }
}

bool SecretRedactor::opensKeyBlock(std::span<const std::uint8_t> buffer, std::size_t& i) {
    if (!standsAt(buffer, i, beginKey) || i + beginKey.size() >= buffer.size()) return false;
    const std::optional<std::size_t> end = markerEnd(buffer, i, i + beginKey.size());
    if (!end) return false;
    inPrivateKey_ = true;
    block_ = KeyBlock{};
    i = *end;
    startLine(i);
    return true;
}

void SecretRedactor::startLine(std::size_t at) {
    // What the rest is set with when it is first known: a few stores, as
    // this happens every line.
    KeyLine& line = block_.line;
    line.column = 0;
    line.key = false;
    line.lettered = false;
    line.run = 0;
    line.runClasses = 0;
    line.runSlashes = 0;
    line.last.reset();
    lineStart_ = at;
    atLineStart_ = {block_.bytes, block_.escape, block_.afterBackslash};
}

std::size_t SecretRedactor::readKeyBlock(std::span<std::uint8_t> buffer, std::size_t i) {
    const std::size_t n = buffer.size();
    KeyBlock& k = block_;
    for (; i < n; ++i) {
        const std::uint8_t b = buffer[i];
        if (inSequence(k.escape, b)) continue;
        if (b == '-') {
            // Hyphens at the end may open the end line: read them again with what follows.
            if (!lastPiece_ && n - i < boundary.size() &&
                std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(i), buffer.end(),
                            [](std::uint8_t c) { return c == '-'; }))
                break;
            if (standsAt(buffer, i, boundary)) {
                // What stood before them is decided as a line; ordinary reading
                // goes on at them (the rest of the end line is ordinary text, a
                // begin line opens a block again), or at the line's start when
                // it was no key's.
                endRun(buffer);
                inPrivateKey_ = false;
                const LineKind kind = decideLine(buffer, i);
                return kind == LineKind::key || kind == LineKind::masked ? i : lineStart_;
            }
        }
        const bool escape = std::exchange(k.afterBackslash, false) && (b == 'n' || b == 'r' || b == 't');
        if (!escape && (keyByteClasses[b] & keyByte) != 0) {
            // The whole run at once.
            if (k.line.run == 0) {
                k.line.runColumn = k.line.column;
                k.line.runFrom = i;
            }
            const std::size_t e = keyRunEnd(buffer, i, k.line.runClasses, k.line.runSlashes);
            const auto count = static_cast<std::int64_t>(e - i);
            k.line.run += count;
            k.line.column += count;
            k.bytes += count;
            k.line.runEnd = e;
            if (k.line.key)
                std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(i),
                          buffer.begin() + static_cast<std::ptrdiff_t>(e), mask);
            i = e - 1;
            continue;
        }
        // A backslash goes on a run ("\/" in escaped JSON).
        if (b != '\\' && k.line.run != 0) endRun(buffer);
        if (k.bytes >= keyBlockLimit) {
            inPrivateKey_ = false; // the same byte again, as ordinary output
            return k.line.key ? i : lineStart_;
        }
        ++k.bytes;
        ++k.line.column;
        if (b == '\\') {
            k.afterBackslash = true;
        } else if (b == '\n' || b == '\r' || (escape && b != 't')) {
            if (!endLine(buffer, i)) {
                inPrivateKey_ = false;
                return lineStart_;
            }
            startLine(i + 1);
        }
    }
    if (!blockPieceEnds(buffer, i)) {
        inPrivateKey_ = false;
        return lineStart_;
    }
    return n;
}

bool SecretRedactor::runIsKey() const {
    return isKeyRun(block_.line.run, block_.line.runClasses, block_.line.runSlashes);
}

void SecretRedactor::endRun(std::span<std::uint8_t> buffer) {
    KeyBlock& k = block_;
    if (k.line.run == 0) return;
    const bool key = !k.line.key && runIsKey();
    const std::int64_t run = std::exchange(k.line.run, 0);
    const std::uint8_t classes = std::exchange(k.line.runClasses, 0);
    k.line.runSlashes = 0;
    const bool letter = (classes & (keyUpper | keyLower)) != 0;
    k.line.lettered = k.line.lettered || letter;
    if (k.line.key) return; // masked as it was read
    if (key) {
        k.line.key = true;
        k.line.keyFrom = k.line.runColumn;
        // Most runs are one stretch of key bytes, masked at once.
        if (k.line.runEnd - k.line.runFrom == static_cast<std::size_t>(run))
            std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(k.line.runFrom),
                      buffer.begin() + static_cast<std::ptrdiff_t>(k.line.runEnd), mask);
        else
            maskKeyBytes(buffer, k.line.runFrom, k.line.runEnd);
        // A token in the line's frame, which may go on into the run, no
        // further (most frames hold no prefix's first byte).
        if (std::any_of(buffer.begin() + static_cast<std::ptrdiff_t>(lineStart_),
                        buffer.begin() + static_cast<std::ptrdiff_t>(k.line.runFrom),
                        [](std::uint8_t b) { return prefixStarts[b]; }))
            maskTokensFrom(buffer.first(k.line.runEnd), lineStart_, k.line.runFrom);
        return;
    }
    if (k.line.last) {
        k.line.letteredAfterLast = k.line.letteredAfterLast || letter;
    } else if (k.body && k.line.runColumn >= k.keyColumn - 1 && k.line.runColumn <= k.keyColumn + 1) {
        k.line.last = k.line.runFrom;
        k.line.lastIsChecksum = run == 5 && buffer[k.line.runFrom] == '=';
        k.line.letteredAfterLast = false;
    }
}

SecretRedactor::LineKind SecretRedactor::decideLine(std::span<std::uint8_t> buffer, std::size_t end) {
    KeyBlock& k = block_;
    if (k.line.key) return LineKind::key;
    LineKind kind = LineKind::other;
    if (k.line.last && !k.line.letteredAfterLast &&
        ((k.line.lastIsChecksum && !k.checksum) || !k.shortLine)) {
        // The body's short last line, or the armour's checksum: masked from its run on.
        (k.line.lastIsChecksum && !k.checksum ? k.checksum : k.shortLine) = true;
        maskKeyBytes(buffer, *k.line.last, end);
        kind = LineKind::masked;
    } else if (!k.body && holdsKeyHeader(buffer, lineStart_, end)) {
        kind = LineKind::kept;
    } else if (!k.line.lettered) {
        return LineKind::kept; // a blank line: no token in it either
    }
    if (kind != LineKind::other) maskTokensFrom(buffer, lineStart_, end);
    return kind;
}

bool SecretRedactor::endLine(std::span<std::uint8_t> buffer, std::size_t i) {
    // Most lines are a key's, or blank.
    if (!block_.line.key && !block_.line.lettered && !block_.line.last) return true;
    const LineKind kind = block_.line.key ? LineKind::key : decideLine(buffer, i);
    if (kind == LineKind::key) {
        block_.body = true;
        block_.keyColumn = block_.line.keyFrom;
    }
    return kind != LineKind::other;
}

bool SecretRedactor::blockPieceEnds(std::span<std::uint8_t> buffer, std::size_t stoppedAt) {
    const std::size_t n = buffer.size();
    // A run that is a key run already makes its line a key's, whatever comes next.
    if (!block_.line.key && runIsKey()) endRun(buffer);
    if (!block_.line.key) {
        // With the bytes before it, which tell whether a token starts a
        // word at its start, should the line be read as ordinary output.
        const std::size_t context = std::min(lineStart_, lookBehind);
        if (!lastPiece_ && n - lineStart_ + context <= maxCarry) {
            // Read again from its start with what follows.
            block_.bytes = atLineStart_.bytes;
            block_.escape = atLineStart_.escape;
            block_.afterBackslash = atLineStart_.afterBackslash;
            startLine(lineStart_);
            if (lineStart_ < n) {
                carry_.assign(buffer.begin() + static_cast<std::ptrdiff_t>(lineStart_ - context), buffer.end());
                carriedContext_ = context;
                carryHoldsLine_ = true;
            }
            return true;
        }
        // Too long to carry, or the last of the output: decided on what it shows.
        endRun(buffer);
        if (lastPiece_) return decideLine(buffer, stoppedAt) != LineKind::other;
        if (!block_.line.key) return false;
    }
    if (stoppedAt < n) carry_.assign(buffer.begin() + static_cast<std::ptrdiff_t>(stoppedAt), buffer.end());
    return true;
}

void SecretRedactor::keepCarry(std::span<const std::uint8_t> buffer) {
    const std::size_t n = buffer.size();
    std::size_t start = n;

    std::size_t r = n;
    // Bytes masked already may be the body so far of a secret read again.
    while (r > 0 && (isWordByte(buffer[r - 1]) || buffer[r - 1] == mask)) --r;
    const std::size_t run = n - r;
    // The run, or what follows an escape written as text at its start
    // ("\nghp_"), may be a token's beginning.
    const bool escaped = r > 0 && (byteClasses[buffer[r - 1]] & opensEscape) != 0;
    const std::size_t last = escaped ? r + longestEscapeTail : r;
    // (With the escape's first byte, carried too, at most `maxCarry`.)
    for (std::size_t from = r; run + (escaped ? 1 : 0) <= maxCarry && from < n && from <= last && start == n;
         ++from) {
        if (from > r && !afterEscape(buffer.data(), from)) continue;
        const std::span<const std::uint8_t> tail = buffer.subspan(from);
        for (const Pattern& pattern : patterns) {
            if (tail.size() > pattern.prefix.size() && standsAt(tail, 0, pattern.prefix)) {
                start = from;
                carryHasPrefix_ = true;
                carriedPrefix_ = pattern.prefix.size();
                carriedPrefixAt_ = from;
                break;
            }
        }
        if (start == n &&
            std::ranges::any_of(patterns, [&](const Pattern& p) { return beginsText(tail, 0, p.prefix); }))
            start = from;
    }
    // A run that an escape's introducer stands before ("\" + "n" of a
    // possible "npm_") keeps it: the escape it may yet make ends a word.
    if (start == r && escaped) --start;

    // An escape cut short may yet end right before a token.
    for (std::size_t s = n > longestEscapeTail ? n - longestEscapeTail : 0; s < n; ++s) {
        if (escapeCutShort(buffer, s)) {
            start = std::min(start, s);
            break;
        }
    }

    // A begin line cut short would otherwise let the key body that follows
    // through unmasked: keep it and read it again with the next piece.
    // Most tails hold no hyphen at all: only hyphens are looked at.
    for (std::size_t s = n > beginLineReach ? n - beginLineReach : 0; s < n; ++s) {
        const void* hyphen = std::memchr(buffer.data() + s, '-', n - s);
        if (!hyphen) break;
        s = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hyphen) - buffer.data());
        if (mayStillOpenKeyBlock(buffer, s)) {
            start = std::min(start, s);
            break;
        }
    }

    if (start < n) carry_.assign(buffer.begin() + static_cast<std::ptrdiff_t>(start), buffer.end());
    if (carryHasPrefix_) carriedPrefixAt_ -= start;
}

std::size_t SecretRedactor::carriedBody() const {
    return carryHasPrefix_ ? carry_.size() - carriedPrefixAt_ - carriedPrefix_ : 0;
}

void SecretRedactor::findShortTokens(std::span<const std::uint8_t> text, std::vector<ShortToken>& into) {
    const std::size_t n = text.size();
    Candidates candidates(text);
    for (std::size_t i = candidates.next(0); i < n; i = candidates.next(i)) {
        const std::uint8_t b = text[i];
        if (!prefixStarts[b]) {
            ++i;
            continue;
        }
        std::optional<ShortToken> found;
        std::size_t next = i + 1;
        for (std::uint32_t set = patternsAt(text, i); set != 0; set &= set - 1) {
            const Pattern& pattern = patterns[static_cast<std::size_t>(std::countr_zero(set))];
            if (!standsAt(text, i, pattern.prefix)) continue;
            const std::size_t body = i + pattern.prefix.size();
            std::size_t e = body;
            while (e < n && (inBody(pattern.body, text[e]) || text[e] == mask)) ++e;
            if (static_cast<std::int64_t>(e - body) >= pattern.minimum) {
                // A token: a scan masks it, and goes on after it.
                found.reset();
                next = e;
                break;
            }
            if (!found) found = ShortToken{i, body, e};
        }
        if (found) into.push_back(*found);
        i = next;
    }
}

bool SecretRedactor::isKeyLine(std::string_view line) {
    SecretRedactor reader = insideKeyBlock();
    reader.lastPiece_ = true;
    std::string text(line);
    reader.redact(std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
    return reader.block_.body || reader.block_.line.key;
}

bool SecretRedactor::holdsKeyEndLine(std::string_view line) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(line.data()),
                                              line.size());
    for (std::size_t at = line.find(endKey); at != line.npos; at = line.find(endKey, at + 1))
        if (markerEnd(bytes, at, at + endKey.size())) return true;
    return false;
}

SecretRedactor SecretRedactor::insideKeyBlock() {
    SecretRedactor redactor;
    redactor.inPrivateKey_ = true;
    redactor.startLine(0);
    return redactor;
}

// Shorter texts hold no secret: the shortest token and the shortest
// private-key begin line are longer.
constexpr std::size_t shortestSecret = 14;

std::string SecretRedactor::redacting(std::string_view text) {
    if (text.size() < shortestSecret) return std::string(text);
    std::string bytes(text);
    redactInPlace(bytes);
    if (isValidUtf8(bytes)) return bytes;
    return repairedUtf8(bytes);
}

void SecretRedactor::redactInPlace(std::string& text) {
    if (text.size() < shortestSecret) return;
    SecretRedactor redactor;
    redactor.lastPiece_ = true;
    redactor.redact(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
}

} // namespace corvane
