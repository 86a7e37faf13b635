// Whether arrangements are animated, and how long one takes.
// JSON: {"enabled": bool, "speed": "fast" | "normal" | "relaxed"}, read
// leniently member by member (a missing or bad "enabled" is true, a missing
// or bad "speed" is normal); only a value that is no object fails.
#pragma once

#include "core/base/JsonCoding.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace corvane {

class AnimationSpeed {
public:
    enum class Value : std::uint8_t { fast, normal, relaxed };

    // The cases: AnimationSpeed::normal and so on.
    static const AnimationSpeed fast;
    static const AnimationSpeed normal;
    static const AnimationSpeed relaxed;

    constexpr explicit AnimationSpeed(Value value) : value_(value) {}

    static std::optional<AnimationSpeed> fromRawValue(std::string_view rawValue);
    static const std::array<AnimationSpeed, 3>& allCases();

    constexpr Value value() const { return value_; }
    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }
    // "Fast", "Normal", "Relaxed".
    std::string_view title() const;
    // Seconds of one arrangement: 0.22, 0.30, 0.42.
    double duration() const;

    friend constexpr bool operator==(AnimationSpeed, AnimationSpeed) = default;

private:
    Value value_;
};

inline constexpr AnimationSpeed AnimationSpeed::fast{AnimationSpeed::Value::fast};
inline constexpr AnimationSpeed AnimationSpeed::normal{AnimationSpeed::Value::normal};
inline constexpr AnimationSpeed AnimationSpeed::relaxed{AnimationSpeed::Value::relaxed};

struct AnimationSettings {
    bool enabled = true;
    AnimationSpeed speed = AnimationSpeed::normal;

    // None (move at once) when animation is off or reduced motion is asked
    // for; otherwise the speed's duration.
    std::optional<double> duration(bool reduceMotion) const;

    friend bool operator==(const AnimationSettings&, const AnimationSettings&) = default;
};

template <>
struct JsonCoding<AnimationSpeed> {
    static JsonValue encode(AnimationSpeed s) { return s.rawValue(); }
    static AnimationSpeed decode(const JsonReader& r);
};

template <>
struct JsonCoding<AnimationSettings> {
    static JsonValue encode(const AnimationSettings& s);
    static AnimationSettings decode(const JsonReader& r);
};

} // namespace corvane

template <> struct std::hash<corvane::AnimationSpeed> {
    std::size_t operator()(corvane::AnimationSpeed value) const noexcept {
        return std::hash<corvane::AnimationSpeed::Value>{}(value.value());
    }
};
