#include "core/history/SecretRedactor.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/base/Unicode.hpp"

namespace corvane {

namespace {

bool isDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }
bool isUpper(std::uint8_t b) { return b >= 'A' && b <= 'Z'; }
bool isLower(std::uint8_t b) { return b >= 'a' && b <= 'z'; }
bool isAlnum(std::uint8_t b) { return isDigit(b) || isUpper(b) || isLower(b); }

bool standsAt(std::span<const std::uint8_t> buffer, std::size_t i, std::string_view text) {
    return i <= buffer.size() && buffer.size() - i >= text.size() &&
           std::memcmp(buffer.data() + i, text.data(), text.size()) == 0;
}

// Whether the bytes from i to the end are the beginning of `text` (the whole
// of it allowed).
bool beginsText(std::span<const std::uint8_t> buffer, std::size_t i, std::string_view text) {
    const std::size_t rest = buffer.size() - i;
    return rest <= text.size() && std::memcmp(buffer.data() + i, text.data(), rest) == 0;
}

// Bytes that begin some token prefix: every other byte skips the table.
constexpr std::array<bool, 256> prefixStarts = [] {
    std::array<bool, 256> starts{};
    for (const auto& pattern : SecretRedactor::patterns) starts[static_cast<std::uint8_t>(pattern.prefix.front())] = true;
    return starts;
}();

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
        while (i < n && inBody(body, buffer[i])) buffer[i++] = mask;
        if (i == n) return;
        pendingPattern_.reset();
    }

    while (i < n) {
        const std::uint8_t b = buffer[i];
        if (inPrivateKey_) {
            if (escapeState_ == 2) {
                if (b >= 0x40 && b <= 0x7E) escapeState_ = 0;
                ++i;
            } else if (escapeState_ == 1) {
                escapeState_ = b == '[' ? 2 : 0;
                ++i;
            } else if (b == 0x1B) {
                escapeState_ = 1;
                ++i;
            } else if (b == '-' && standsAt(buffer, i, endKey)) {
                // The rest of the end line is ordinary text again.
                inPrivateKey_ = false;
                i += endKey.size();
            } else if (isAlnum(b) || b == '+' || b == '/' || b == '=') {
                buffer[i++] = mask;
                ++privateKeyBytes_;
            } else if (b == '\t' || b == '\n' || b == '\r' || b == ' ' || b == ',' || b == '-' || b == ':') {
                if (privateKeyBytes_ < 0x4000) {
                    ++privateKeyBytes_;
                    ++i;
                } else {
                    inPrivateKey_ = false; // the same byte again, as ordinary output
                }
            } else {
                inPrivateKey_ = false;
            }
            continue;
        }

        if (b == '-' && standsAt(buffer, i, beginKey) && i + beginKey.size() < n) {
            bool opened = false;
            const std::size_t end = std::min(i + markerReach, n);
            for (std::size_t j = i + beginKey.size(); j < end; ++j) {
                if (buffer[j] == '\n') break;
                if (standsAt(buffer, j, privateKeyMarker)) {
                    inPrivateKey_ = true;
                    privateKeyBytes_ = 0;
                    escapeState_ = 0;
                    i = j + privateKeyMarker.size();
                    opened = true;
                    break;
                }
            }
            if (opened) continue;
        }

        if (!prefixStarts[b] || (i != 0 && isWordByte(buffer[i - 1]))) {
            ++i;
            continue;
        }

        bool matched = false;
        for (std::size_t p = 0; p < patterns.size(); ++p) {
            const Pattern& pattern = patterns[p];
            if (pattern.prefix.front() != b || !standsAt(buffer, i, pattern.prefix)) continue;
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

    if (!inPrivateKey_) keepCarry(buffer);
}

void SecretRedactor::keepCarry(std::span<const std::uint8_t> buffer) {
    const std::size_t n = buffer.size();
    std::size_t start = n;

    std::size_t r = n;
    while (r > 0 && isWordByte(buffer[r - 1])) --r;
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
    for (std::size_t s = n > beginLineReach ? n - beginLineReach : 0; s < n; ++s) {
        if (buffer[s] == '-' && mayStillOpenKeyBlock(buffer, s)) {
            start = std::min(start, s);
            break;
        }
    }

    if (start < n) carry_.assign(buffer.begin() + static_cast<std::ptrdiff_t>(start), buffer.end());
}

std::string SecretRedactor::redacting(std::string_view text) {
    if (text.size() < 14) return std::string(text);
    std::string bytes(text);
    SecretRedactor redactor;
    redactor.redact(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    return repairedUtf8(bytes);
}

} // namespace corvane
