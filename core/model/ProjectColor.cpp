/*
 * Reduces hex text, channel values and old colour names to one normal form, so that colours can be
 * compared as plain text. The named colours are references into a single preset table, picked by
 * position, and the table of old names is filled from them. Decoding tries the old names first,
 * then hex, then settles for blue.
 */
#include "core/model/ProjectColor.hpp"

#include "core/base/Unicode.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace corvane {

namespace {

// Lower case is refused because fromHex() has already upper-cased the text; a character of several
// bytes fails the size test.
bool isHexDigit(std::string_view ch) {
    return ch.size() == 1 && ((ch[0] >= '0' && ch[0] <= '9') || (ch[0] >= 'A' && ch[0] <= 'F'));
}

// NaN counts as 0 like any other component at or below 0, so the
// conversion to an integer always has a value in 0...255.
int component(double x) {
    if (!(x > 0)) return 0;
    // For example, 0.5 gives 127.5, which rounds to 128 and prints as 80.
    return static_cast<int>(std::round(std::min(x, 1.0) * 255));
}

} // namespace

// Repeats the text of the first preset so that a default colour equals blue(); the two have to
// change together.
ProjectColor::ProjectColor() : hex_("#0A84FF") {}

std::optional<ProjectColor> ProjectColor::fromHex(std::string_view hex) {
    const std::string upper = uppercased(trimmingSpacesAndTabs(hex));
    // These views point into `upper`, which must outlive them.
    std::vector<std::string_view> chars = characters(upper);
    if (!chars.empty() && chars.front() == "#") chars.erase(chars.begin());
    // For example, " #0af " has become 0, A, F by now and ends as "#00AAFF".
    if (chars.size() == 3) chars = {chars[0], chars[0], chars[1], chars[1], chars[2], chars[2]};
    if (chars.size() != 6 || !std::all_of(chars.begin(), chars.end(), isHexDigit)) return std::nullopt;
    std::string out = "#";
    for (auto ch : chars)
        out += ch;
    return ProjectColor(std::move(out));
}

ProjectColor ProjectColor::fromRedGreenBlue(double red, double green, double blue) {
    // Exactly "#", six digits and the terminator; component() never yields more than 255, so two
    // digits each are enough.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", component(red), component(green), component(blue));
    return ProjectColor(text);
}

const ProjectColor& ProjectColor::blue() {
    // This index and those below depend on the order of the table in presets().
    return presets()[0];
}
const ProjectColor& ProjectColor::indigo() {
    return presets()[1];
}
const ProjectColor& ProjectColor::purple() {
    return presets()[2];
}
const ProjectColor& ProjectColor::pink() {
    return presets()[3];
}
const ProjectColor& ProjectColor::red() {
    return presets()[4];
}
const ProjectColor& ProjectColor::orange() {
    return presets()[5];
}
const ProjectColor& ProjectColor::yellow() {
    return presets()[6];
}
const ProjectColor& ProjectColor::green() {
    return presets()[7];
}
const ProjectColor& ProjectColor::teal() {
    return presets()[8];
}
const ProjectColor& ProjectColor::graphite() {
    return presets()[9];
}

const std::vector<ProjectColor>& ProjectColor::presets() {
    // Built on first use and not changed afterwards, so references to its entries stay valid. The
    // order also decides which colour ProjectLibrary::nextColor() offers first.
    static const std::vector<ProjectColor> table{
        ProjectColor("#0A84FF"), ProjectColor("#5E5CE6"), ProjectColor("#AF52DE"), ProjectColor("#FF375F"),
        ProjectColor("#FF453A"), ProjectColor("#FF9F0A"), ProjectColor("#F2B600"), ProjectColor("#34C759"),
        ProjectColor("#30B0C7"), ProjectColor("#8E8E93"),
    };
    return table;
}

const std::map<std::string, ProjectColor, std::less<>>& ProjectColor::legacyNames() {
    // The keys are lower case because decoding lower-cases the text before the lookup.
    static const std::map<std::string, ProjectColor, std::less<>> table{
        {"blue", blue()},   {"purple", purple()}, {"pink", pink()},
        {"red", red()},     {"orange", orange()}, {"yellow", yellow()},
        {"green", green()}, {"teal", teal()},     {"graphite", graphite()},
    };
    return table;
}

ProjectColor::Components ProjectColor::rgb() const {
    // Guards against an empty text, on which substr(1) would throw.
    const std::string_view digits = std::string_view(hex_).substr(std::min<std::size_t>(1, hex_.size()));
    std::uint64_t n = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n, 16);
    // from_chars stops at the first character it cannot use, so a number that ends early is
    // rejected instead of being taken as a shorter colour.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) n = 0;
    // "#0A84FF" gives 10/255, 132/255 and 1.
    return {static_cast<double>((n >> 16) & 255) / 255, static_cast<double>((n >> 8) & 255) / 255,
            static_cast<double>(n & 255) / 255};
}

bool ProjectColor::isPreset() const {
    const auto& p = presets();
    return std::find(p.begin(), p.end(), *this) != p.end();
}

ProjectColor JsonCoding<ProjectColor>::decode(const JsonReader& r) {
    const std::string& text = r.string();
    const auto& legacy = ProjectColor::legacyNames();
    if (const auto it = legacy.find(lowercased(text)); it != legacy.end()) return it->second;
    // The normalised form is what gets written back: "0af" is saved as "#00AAFF".
    if (auto c = ProjectColor::fromHex(text)) return *c;
    return ProjectColor::blue();
}

} // namespace corvane
