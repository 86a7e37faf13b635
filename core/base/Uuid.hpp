// A 128-bit identifier. New ones are random (version 4). The text form is the
// canonical 8-4-4-4-12 hexadecimal in upper case; parsing accepts exactly
// that shape in either case and nothing else (no braces, no missing hyphens,
// no spaces). Equality and ordering compare the bytes.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // All zero bytes.
    constexpr Uuid() = default;
    explicit constexpr Uuid(const Bytes& bytes) : bytes_(bytes) {}

    // A fresh random version 4 identifier from the kernel's random source.
    static Uuid random();
    // None unless the text is 36 characters with hyphens at 8, 13, 18 and 23
    // and hexadecimal digits (either case) everywhere else.
    static std::optional<Uuid> fromString(std::string_view text);

    // Upper-case canonical text, e.g. "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
    std::string uuidString() const;
    const Bytes& bytes() const { return bytes_; }

    friend auto operator<=>(const Uuid&, const Uuid&) = default;
    friend bool operator==(const Uuid&, const Uuid&) = default;

private:
    Bytes bytes_{};
};

} // namespace corvane

template <>
struct std::hash<corvane::Uuid> {
    std::size_t operator()(const corvane::Uuid& u) const noexcept {
        std::size_t h = 1469598103934665603ull;
        for (auto b : u.bytes()) h = (h ^ b) * 1099511628211ull;
        return h;
    }
};
