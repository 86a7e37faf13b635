// The colour of a project: always "#" and six upper-case hexadecimal digits.
// Ten presets in a fixed order; a stored colour that cannot be read becomes
// blue, the default.
//
// JSON: the hex text as a bare string. Reading also accepts the old colour
// names ("teal", "Graphite", ...), hex with or without "#", and three-digit
// hex; any other string reads as blue, anything but a string is an error.
#pragma once

#include "core/base/JsonCoding.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class ProjectColor {
public:
    // The default colour, blue "#0A84FF".
    ProjectColor();

    // Trims spaces and tabs (not line breaks), upper-cases, drops one
    // leading "#", doubles each digit of three-digit hex; then six
    // hexadecimal digits or none.
    static std::optional<ProjectColor> fromHex(std::string_view hex);
    // Each component at or below 0 (or NaN) gives 00; otherwise
    // min(x, 1) * 255 rounded half away from zero.
    static ProjectColor fromRedGreenBlue(double red, double green, double blue);

    static const ProjectColor& blue();
    static const ProjectColor& indigo();
    static const ProjectColor& purple();
    static const ProjectColor& pink();
    static const ProjectColor& red();
    static const ProjectColor& orange();
    static const ProjectColor& yellow();
    static const ProjectColor& green();
    static const ProjectColor& teal();
    static const ProjectColor& graphite();
    // The ten in the order above.
    static const std::vector<ProjectColor>& presets();
    // Lower-case names of stored colours of old documents: every preset but
    // indigo.
    static const std::map<std::string, ProjectColor, std::less<>>& legacyNames();

    const std::string& hex() const { return hex_; }
    const std::string& id() const { return hex_; }

    struct Components {
        double red;
        double green;
        double blue;
        friend bool operator==(const Components&, const Components&) = default;
    };
    // Each in 0...1; black when the hex cannot be read.
    Components rgb() const;
    bool isPreset() const;

    friend bool operator==(const ProjectColor&, const ProjectColor&) = default;

private:
    explicit ProjectColor(std::string hex) : hex_(std::move(hex)) {}
    std::string hex_;
};

template <> struct JsonCoding<ProjectColor> {
    static JsonValue encode(const ProjectColor& c) { return c.hex(); }
    static ProjectColor decode(const JsonReader& r);
};

} // namespace corvane

template <> struct std::hash<corvane::ProjectColor> {
    std::size_t operator()(const corvane::ProjectColor& c) const noexcept {
        return std::hash<std::string>{}(c.hex());
    }
};
