/*
 * Makes, parses and prints 128-bit identifiers held as 16 bytes. Parsing and printing are inverses
 * apart from letter case: both take the bytes in order, high half first, with hyphens after bytes
 * 4, 6, 8 and 10. Random ones are filled by the kernel and then have six bits overwritten.
 */
#include "core/base/Uuid.hpp"

#include <cerrno>
#include <cstddef>
#include <system_error>

#include <sys/random.h>

namespace corvane {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isHyphenPosition(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

} // namespace

Uuid Uuid::random() {
    Bytes bytes{};
    std::size_t filled = 0;
    // The call may be interrupted or give fewer bytes than asked, so it goes on from what is
    // already filled.
    while (filled < bytes.size()) {
        const ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "reading random bytes for a UUID");
        }
        filled += static_cast<std::size_t>(n);
    }
    // A random 0xFF becomes 0x4F here and 0xBF in the next line; the other 122 bits stay random.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::fromString(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Bytes bytes{};
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        // Reading i + 1 stays inside the text: the runs between hyphens have even lengths (8, 4,
        // 4, 4, 12), so a pair never straddles a hyphen and the last one is at 34 and 35. The 32
        // digits fill exactly 16 bytes.
        const int hi = hexValue(text[i]);
        const int lo = hexValue(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[out++] = static_cast<std::uint8_t>(hi << 4 | lo);
        i += 2;
    }
    return Uuid(bytes);
}

std::string Uuid::uuidString() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(36);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // Two digits a byte put these hyphens at characters 8, 13, 18 and 23, where parsing
        // expects them.
        if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back('-');
        s.push_back(digits[bytes_[i] >> 4]);
        s.push_back(digits[bytes_[i] & 0x0F]);
    }
    return s;
}

} // namespace corvane
