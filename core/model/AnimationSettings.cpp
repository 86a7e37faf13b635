/*
 * Gives each animation speed its saved name, title and duration, and converts speeds and the
 * settings holding them to and from JSON. Decoding looks a name up through fromRawValue, which
 * searches allCases, so a new speed must join that array as well as the switches or its saved name
 * will not be read back.
 */
#include "core/model/AnimationSettings.hpp"

#include <string>

namespace corvane {

std::optional<AnimationSpeed> AnimationSpeed::fromRawValue(std::string_view rawValue) {
    // The match is exact and case-sensitive: "fast" is found, while the title "Fast" gives
    // nullopt.
    for (AnimationSpeed s : allCases())
        if (s.rawValue() == rawValue) return s;
    return std::nullopt;
}

const std::array<AnimationSpeed, 3>& AnimationSpeed::allCases() {
    static constexpr std::array<AnimationSpeed, 3> cases{fast, normal, relaxed};
    return cases;
}

std::string_view AnimationSpeed::rawValue() const {
    switch (value_) {
    case Value::fast: return "fast";
    case Value::normal: return "normal";
    case Value::relaxed: return "relaxed";
    }
    // Reached only when value_ holds a number outside the enumerators; it falls back to normal, as
    // duration() does with 0.30.
    return "normal";
}

std::string_view AnimationSpeed::title() const {
    switch (value_) {
    case Value::fast: return "Fast";
    case Value::normal: return "Normal";
    case Value::relaxed: return "Relaxed";
    }
    return "";
}

double AnimationSpeed::duration() const {
    switch (value_) {
    case Value::fast: return 0.22;
    case Value::normal: return 0.30;
    case Value::relaxed: return 0.42;
    }
    return 0.30;
}

std::optional<double> AnimationSettings::duration(bool reduceMotion) const {
    if (!enabled || reduceMotion) return std::nullopt;
    return speed.duration();
}

AnimationSpeed JsonCoding<AnimationSpeed>::decode(const JsonReader& r) {
    if (auto s = AnimationSpeed::fromRawValue(r.string())) return *s;
    // Nothing is returned after this call, so fail must not come back to the caller.
    r.fail("Cannot initialize AnimationSpeed from invalid String value " + r.string());
}

JsonValue JsonCoding<AnimationSettings>::encode(const AnimationSettings& s) {
    return JsonValue::Object{{"enabled", s.enabled}, {"speed", toJSON(s.speed)}};
}

AnimationSettings JsonCoding<AnimationSettings>::decode(const JsonReader& r) {
    return AnimationSettings{
        .enabled = r.decodeLenient<bool>("enabled", true),
        .speed = r.decodeLenient<AnimationSpeed>("speed", AnimationSpeed::normal),
    };
}

} // namespace corvane
