#include "core/base/Unicode.hpp"

#include <cstddef>

namespace corvane {

namespace {

struct Scan {
    std::size_t length; // bytes taken: the sequence, or its maximal invalid prefix
    bool valid;
};

// Reads one UTF-8 sequence at text[i]. An invalid one reports the longest
// prefix that could still have begun a valid sequence, which is what one
// U+FFFD replaces.
Scan scan(std::string_view text, std::size_t i) {
    const unsigned char b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) return {1, true};
    std::size_t expected;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        expected = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        expected = 3;
        if (b0 == 0xE0) lo = 0xA0; // no overlong forms
        if (b0 == 0xED) hi = 0x9F; // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        expected = 4;
        if (b0 == 0xF0) lo = 0x90; // no overlong forms
        if (b0 == 0xF4) hi = 0x8F; // nothing beyond U+10FFFF
    } else {
        return {1, false};
    }
    std::size_t n = 1;
    while (n < expected && i + n < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[i + n]);
        if (n == 1 ? (b < lo || b > hi) : (b & 0xC0) != 0x80) break;
        ++n;
    }
    return {n, n == expected};
}

} // namespace

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const Scan s = scan(text, i);
        if (!s.valid) return false;
        i += s.length;
    }
    return true;
}

std::string repairedUtf8(std::string_view text) {
    if (isValidUtf8(text)) return std::string(text);
    std::string out;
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

} // namespace corvane
