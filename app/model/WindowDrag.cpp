/*
 * Turns a dragged window, closed entry or layout into one prefixed text and back. text writes the
 * prefix of the case it holds; on a drop, unbundle cuts the texts into single payloads and parse
 * reads one of them, choosing the case by its prefix and leaving window numbers and layouts to the
 * two helpers. Nothing is kept between calls, and a text that fits no case gives none.
 */
#include "app/model/WindowDrag.hpp"

#include <cstdint>
#include <limits>

namespace corvane {

namespace {

constexpr std::string_view presetPrefix = "preset:";
constexpr std::string_view savedPrefix = "saved:";

// A window number as the platform's integer parsing reads it: an optional
// sign ("-" only for zero), then one or more decimal digits, leading zeros
// allowed, at most 4294967295.
std::optional<WindowNumber> windowNumber(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so the 64-bit value cannot wrap however long the text is:
        // 4294967296 is refused at its last digit.
        if (value > std::numeric_limits<WindowNumber>::max()) return std::nullopt;
    }
    // So "-0" reads as 0 and "-5" as nothing.
    if (negative && value != 0) return std::nullopt;
    return static_cast<WindowNumber>(value);
}

// An unknown preset name or an unreadable UUID ends at the last line and gives none.
std::optional<ProjectLayout> layout(std::string_view rest) {
    if (rest.starts_with(presetPrefix)) {
        if (auto preset = LayoutPreset::fromRawValue(rest.substr(presetPrefix.size())))
            return ProjectLayout::preset(*preset);
    }
    if (rest.starts_with(savedPrefix)) {
        if (auto id = Uuid::fromString(rest.substr(savedPrefix.size()))) return ProjectLayout::saved(*id);
    }
    return std::nullopt;
}

} // namespace

std::optional<WindowNumber> WindowDrag::asOpen() const {
    if (const auto* open = std::get_if<Open>(&value_)) return open->window;
    return std::nullopt;
}

const std::string* WindowDrag::asClosed() const {
    const auto* closed = std::get_if<Closed>(&value_);
    return closed ? &closed->id : nullptr;
}

std::optional<ProjectLayout> WindowDrag::asLayout() const {
    if (const auto* layout = std::get_if<ProjectLayout>(&value_)) return *layout;
    return std::nullopt;
}

std::string WindowDrag::text() const {
    if (const auto window = asOpen()) return std::string(windowPrefix) + std::to_string(*window);
    if (const auto* id = asClosed()) return std::string(closedPrefix) + *id;
    // With the other two cases ruled out, the variant must hold a layout, so the optional is set.
    const ProjectLayout layout = *asLayout();
    if (const auto preset = layout.asPreset())
        return std::string(layoutPrefix) + std::string(presetPrefix) + std::string(preset->rawValue());
    return std::string(layoutPrefix) + std::string(savedPrefix) + layout.asSaved()->uuidString();
}

std::vector<std::string> WindowDrag::unbundle(const std::vector<std::string>& texts) {
    std::vector<std::string> pieces;
    for (const std::string& text : texts) {
        std::size_t start = 0;
        // Goes one step past the last character, so the final piece is cut without a line feed
        // after it. "a\n\nb\r\nc" gives "a" and "b\r\nc": the second line feed finds an empty
        // piece, and the third follows a carriage return.
        for (std::size_t i = 0; i <= text.size(); ++i) {
            // A line feed right after a carriage return belongs to it.
            const bool cut = i == text.size() || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'));
            if (!cut) continue;
            if (i > start) pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}

std::optional<WindowDrag> WindowDrag::parse(std::string_view text) {
    if (text.starts_with(windowPrefix)) {
        if (auto window = windowNumber(text.substr(windowPrefix.size()))) return open(*window);
        return std::nullopt;
    }
    // The rest is taken as it stands, even when empty, so this case does not fail.
    if (text.starts_with(closedPrefix)) return closed(std::string(text.substr(closedPrefix.size())));
    if (text.starts_with(layoutPrefix)) {
        // Qualified because plain layout names the static member here, which would hide the helper
        // above.
        if (auto found = corvane::layout(text.substr(layoutPrefix.size()))) return layout(*found);
    }
    return std::nullopt;
}

} // namespace corvane
