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
// What a byte is in a key block: a key byte (base64, or a mask made
// already), and a letter among those (a mask counts as one).
enum : std::uint8_t { keyByte = 1, keyLetter = 2 };
constexpr std::array<std::uint8_t, 256> keyByteClasses = [] {
    std::array<std::uint8_t, 256> classes{};
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        if (isAlnum(byte) || byte == '+' || byte == '/' || byte == '=' || byte == SecretRedactor::mask)
            classes[byte] |= keyByte;
        if (isUpper(byte) || isLower(byte) || byte == SecretRedactor::mask) classes[byte] |= keyLetter;
    }
    return classes;
}();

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

// Bytes that begin some token prefix: every other byte skips the table.
constexpr std::array<bool, 256> prefixStarts = [] {
    std::array<bool, 256> starts{};
    for (const auto& pattern : SecretRedactor::patterns) starts[static_cast<std::uint8_t>(pattern.prefix.front())] = true;
    return starts;
}();

// What a byte can begin in normal mode, and whether it is outside the word
// set (so a prefix may start right after it).
enum : std::uint8_t { startsPrefix = 1, notWord = 2, hyphen = 4 };
constexpr std::array<std::uint8_t, 256> byteClasses = [] {
    std::array<std::uint8_t, 256> classes{};
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        if (prefixStarts[byte]) classes[byte] |= startsPrefix;
        if (!(isAlnum(byte) || byte == '-' || byte == '_')) classes[byte] |= notWord;
        if (byte == '-') classes[byte] |= hyphen;
    }
    return classes;
}();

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

// Of the sixteen bytes at `at` (with one readable byte before them and four
// after), the first that is a prefix's first byte after a byte outside the
// word set, or a hyphen with another four bytes on; 16 when none is.
std::size_t firstCandidateLane(const std::uint8_t* at) {
    const Bytes v = load(at);
    const Bytes before = load(at - 1);
    const Bytes starts = prefixFirstByteLanes(v, std::make_index_sequence<prefixFirstByteCount>());
    const Bytes lower = before | 0x20;
    const Bytes word = reinterpret_cast<Bytes>(before - '0' < 10) | reinterpret_cast<Bytes>(lower - 'a' < 26) |
                       reinterpret_cast<Bytes>(before == '-') | reinterpret_cast<Bytes>(before == '_');
    const Bytes hyphens = reinterpret_cast<Bytes>(v == '-') & reinterpret_cast<Bytes>(load(at + 4) == '-');
    return firstSetLane((starts & ~word) | hyphens);
}

// The first position from i on where normal mode has anything to do: a
// complete begin line's opening with a byte after it, or a prefix's first
// byte at a word start. Everything before it passes unchanged.
std::size_t nextCandidate(std::span<const std::uint8_t> buffer, std::size_t i) {
    const std::size_t n = buffer.size();
    const std::uint8_t* data = buffer.data();
    const std::string_view begin = SecretRedactor::beginKey;
    while (i < n) {
        // Sixteen bytes at a time: most hold no prefix's first byte at a word
        // start and no hyphen four bytes before another.
        if (i > 0 && n - i >= 20) {
            const std::size_t lane = firstCandidateLane(data + i);
            if (lane == 16) {
                i += 16;
                continue;
            }
            i += lane;
        }
        const std::uint8_t c = byteClasses[data[i]];
        if ((c & startsPrefix) != 0 && (i == 0 || (byteClasses[data[i - 1]] & notWord) != 0)) return i;
        // Hyphens are common in output; the fifth byte rules most out.
        if ((c & hyphen) != 0 && i + begin.size() < n && data[i + 4] == '-' &&
            std::memcmp(data + i, begin.data(), begin.size()) == 0)
            return i;
        ++i;
    }
    return n;
}

// Body bytes after the prefix of a private-key marker's search window.
constexpr std::size_t markerReach = 64;

// Whether a begin line starting at s could still open a key block once more
// output arrives: the buffer ends inside "-----BEGIN ", or after it without a
// line feed while the private-key marker can still complete within reach.
bool mayStillOpenKeyBlock(std::span<const std::uint8_t> buffer, std::size_t s) {
    const std::size_t n = buffer.size();
    const auto& begin = SecretRedactor::beginKey;
    const auto& marker = SecretRedactor::privateKeyMarker;
    if (n - s <= begin.size()) return beginsText(buffer, s, begin);
    if (!standsAt(buffer, s, begin)) return false;
    const std::size_t end = std::min(s + markerReach, n);
    for (std::size_t j = s + begin.size(); j < end; ++j) {
        if (buffer[j] == '\n') return false;
        if (standsAt(buffer, j, marker)) return false; // handled by the scan already
        if (beginsText(buffer, j, marker)) return true;
    }
    return n < s + markerReach;
}

// Longest tail that mayStillOpenKeyBlock can accept: a marker that starts at
// the last place in reach and lacks one byte.
constexpr std::size_t beginLineReach = markerReach - 1 + SecretRedactor::privateKeyMarker.size() - 1;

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
    std::vector<std::uint8_t> buffer;
    buffer.reserve(carry_.size() + piece.size());
    buffer.insert(buffer.end(), carry_.begin(), carry_.end());
    buffer.insert(buffer.end(), piece.begin(), piece.end());
    const std::size_t c = carry_.size();
    carry_.clear();
    carryHasPrefix_ = false;
    scan(buffer);
    std::int64_t masked = 0;
    for (std::size_t k = c; k > 0 && buffer[k - 1] == mask; --k) ++masked;
    std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(c), buffer.end(), piece.begin());
    return masked;
}

void SecretRedactor::scan(std::span<std::uint8_t> buffer) {
    const std::size_t n = buffer.size();
    std::size_t i = 0;

    if (pendingPattern_) {
        const BodyClass body = patterns[*pendingPattern_].body;
        // Bytes masked already go on the body, as they do in a token's scan.
        while (i < n && (inBody(body, buffer[i]) || buffer[i] == mask)) buffer[i++] = mask;
        if (i == n) return;
        pendingPattern_.reset();
    }

    while (i < n) {
        if (inPrivateKey_) {
            i = readKeyBlock(buffer, i);
            continue;
        }
        i = nextCandidate(buffer, i);
        if (i == n) break;
        const std::uint8_t b = buffer[i];
        if (b == '-' && opensKeyBlock(buffer, i)) continue;

        if (!prefixStarts[b] || (i != 0 && isWordByte(buffer[i - 1]))) {
            ++i;
            continue;
        }

        bool matched = false;
        for (std::uint32_t set = patternsStartingWith[b]; set != 0; set &= set - 1) {
            const auto p = static_cast<std::size_t>(std::countr_zero(set));
            const Pattern& pattern = patterns[p];
            if (!standsAt(buffer, i, pattern.prefix)) continue;
            const std::size_t bodyStart = i + pattern.prefix.size();
            std::size_t e = bodyStart;
            while (e < n && (inBody(pattern.body, buffer[e]) || buffer[e] == mask)) ++e;
            if (static_cast<std::int64_t>(e - bodyStart) < pattern.minimum) continue;
            const std::size_t from = std::min(e, bodyStart + static_cast<std::size_t>(pattern.keep));
            std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(from),
                      buffer.begin() + static_cast<std::ptrdiff_t>(e), mask);
            if (e == n) {
                pendingPattern_ = p;
                return;
            }
            i = e;
            matched = true;
            break;
        }
        if (!matched) ++i;
    }

    if (!inPrivateKey_) {
        keepCarry(buffer);
    } else if (escapeState_ == 0) {
        // Hyphens at the end may open the end line: read them again with what follows.
        std::size_t r = n;
        while (r > 0 && n - r < boundary.size() - 1 && buffer[r - 1] == '-') --r;
        if (r < n && (r == 0 || buffer[r - 1] != '-')) carry_.assign(buffer.begin() + static_cast<std::ptrdiff_t>(r), buffer.end());
    }
}

bool SecretRedactor::opensKeyBlock(std::span<const std::uint8_t> buffer, std::size_t& i) {
    const std::size_t n = buffer.size();
    if (!standsAt(buffer, i, beginKey) || i + beginKey.size() >= n) return false;
    const std::size_t end = std::min(i + markerReach, n);
    for (std::size_t j = i + beginKey.size(); j < end; ++j) {
        if (buffer[j] == '\n') return false;
        if (standsAt(buffer, j, privateKeyMarker)) {
            inPrivateKey_ = true;
            privateKeyBytes_ = 0;
            escapeState_ = 0;
            afterBackslash_ = false;
            keyLine_ = KeyLine{};
            i = j + privateKeyMarker.size();
            return true;
        }
    }
    return false;
}

std::size_t SecretRedactor::readKeyBlock(std::span<std::uint8_t> buffer, std::size_t i) {
    const std::size_t n = buffer.size();
    for (; i < n; ++i) {
        const std::uint8_t b = buffer[i];
        if (escapeState_ != 0 || b == 0x1B) {
            // A sequence passes whole and is no part of the line.
            if (escapeState_ == 2) {
                if (b >= 0x40 && b <= 0x7E) escapeState_ = 0;
            } else if (escapeState_ == 1) {
                escapeState_ = b == '[' ? 2 : 0;
            } else {
                escapeState_ = 1;
            }
            continue;
        }
        if (b == '-' && standsAt(buffer, i, boundary)) {
            // Ordinary reading goes on at the hyphens: the rest of the end
            // line is ordinary text, and a begin line opens a block again.
            inPrivateKey_ = false;
            return i;
        }
        const bool escape = std::exchange(afterBackslash_, false) && (b == 'n' || b == 'r' || b == 't');
        if (!escape && (keyByteClasses[b] & keyByte) != 0) {
            // The whole run at once.
            std::uint8_t classes = 0;
            std::size_t e = i;
            for (; e < n && (keyByteClasses[buffer[e]] & keyByte) != 0; ++e) {
                classes |= keyByteClasses[buffer[e]];
                buffer[e] = mask;
            }
            privateKeyBytes_ += static_cast<std::int64_t>(e - i);
            keyLine_.keyBytes(static_cast<std::int64_t>(e - i), (classes & keyLetter) != 0);
            i = e - 1;
            continue;
        }
        if (privateKeyBytes_ >= keyBlockLimit) {
            inPrivateKey_ = false; // the same byte again, as ordinary output
            return i;
        }
        ++privateKeyBytes_;
        if (b == '\\') {
            afterBackslash_ = true; // and a run of key bytes goes on across it
        } else if (b == ' ' || b == '\t' || (escape && b == 't')) {
            keyLine_.blank();
        } else if (b == '\n' || b == '\r' || escape) {
            if (keyLine_.ends()) {
                inPrivateKey_ = false;
                return i + 1;
            }
        } else {
            keyLine_.other();
        }
    }
    return n;
}

void SecretRedactor::KeyLine::keyBytes(std::int64_t count, bool letter) {
    if (run_ == 0) wordBefore_ = blanksAfterWord_;
    run_ += count;
    if (letter && wordBefore_) words_ = true;
    runHasLetter_ = runHasLetter_ || letter;
    longRun_ = longRun_ || run_ >= longKeyRun;
}

void SecretRedactor::KeyLine::blank() {
    if (run_ > 0) blanksAfterWord_ = runHasLetter_;
    run_ = 0;
    runHasLetter_ = false;
}

void SecretRedactor::KeyLine::other() {
    run_ = 0;
    runHasLetter_ = false;
    blanksAfterWord_ = false;
}

bool SecretRedactor::KeyLine::ends() {
    const bool ofWords = words_ && !longRun_;
    *this = KeyLine{};
    return ofWords;
}

void SecretRedactor::keepCarry(std::span<const std::uint8_t> buffer) {
    const std::size_t n = buffer.size();
    std::size_t start = n;

    std::size_t r = n;
    // Bytes masked already may be the body so far of a secret read again.
    while (r > 0 && (isWordByte(buffer[r - 1]) || buffer[r - 1] == mask)) --r;
    const std::size_t run = n - r;
    if (run > 0 && run <= maxCarry) {
        const std::span<const std::uint8_t> tail = buffer.subspan(r);
        for (const Pattern& pattern : patterns) {
            if (run > pattern.prefix.size() && standsAt(tail, 0, pattern.prefix)) {
                start = r;
                carryHasPrefix_ = true;
                break;
            }
        }
        if (start == n) {
            for (const Pattern& pattern : patterns) {
                if (beginsText(tail, 0, pattern.prefix)) {
                    start = r;
                    break;
                }
            }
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
}

std::size_t SecretRedactor::carriedBody() const {
    if (!carryHasPrefix_) return 0;
    const std::span<const std::uint8_t> carry(carry_);
    for (const Pattern& pattern : patterns)
        if (carry.size() > pattern.prefix.size() && standsAt(carry, 0, pattern.prefix))
            return carry.size() - pattern.prefix.size();
    return 0;
}

void SecretRedactor::findShortTokens(std::span<const std::uint8_t> text, std::vector<ShortToken>& into) {
    const std::size_t n = text.size();
    for (std::size_t i = nextCandidate(text, 0); i < n; i = nextCandidate(text, i)) {
        const std::uint8_t b = text[i];
        if (!prefixStarts[b] || (i != 0 && isWordByte(text[i - 1]))) {
            ++i;
            continue;
        }
        std::optional<ShortToken> found;
        std::size_t next = i + 1;
        for (std::uint32_t set = patternsStartingWith[b]; set != 0; set &= set - 1) {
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
    redactor.redact(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
}

} // namespace corvane
