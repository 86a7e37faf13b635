/*
 * Maps each preset to its stored string, title and symbol, and computes its miniature with the
 * same layout engine that arranges real windows. Decoding goes through fromRawValue(), which
 * compares the text with rawValue() of each case, so a stored string is spelled in one place only.
 */
#include "core/arrange/LayoutPreset.hpp"

#include "core/arrange/LayoutEngine.hpp"
#include "core/arrange/LayoutOptions.hpp"
#include "core/arrange/UnitRect.hpp"

#include <string>

namespace corvane {

std::optional<LayoutPreset> LayoutPreset::fromRawValue(std::string_view rawValue) {
    for (LayoutPreset p : allCases())
        if (p.rawValue() == rawValue) return p;
    return std::nullopt;
}

const std::array<LayoutPreset, 4>& LayoutPreset::allCases() {
    // A preset left out of this array could still be written but not read back, since
    // fromRawValue() searches only here.
    static constexpr std::array<LayoutPreset, 4> cases{autoGrid, columns, rows, mainStack};
    return cases;
}

std::string_view LayoutPreset::rawValue() const {
    switch (value_) {
    case Value::autoGrid: return "autoGrid";
    case Value::columns: return "columns";
    case Value::rows: return "rows";
    case Value::mainStack: return "mainStack";
    }
    // Reached only if value_ holds a number outside the enum.
    return "autoGrid";
}

std::string_view LayoutPreset::title() const {
    switch (value_) {
    case Value::autoGrid: return "Auto Grid";
    case Value::columns: return "Columns";
    case Value::rows: return "Rows";
    case Value::mainStack: return "Main + Stack";
    }
    return "";
}

std::string_view LayoutPreset::symbolName() const {
    switch (value_) {
    case Value::autoGrid: return "square.grid.2x2";
    case Value::columns: return "rectangle.split.3x1";
    case Value::rows: return "rectangle.split.1x2";
    case Value::mainStack: return "rectangle.split.2x1";
    }
    return "";
}

std::vector<Rect> LayoutPreset::thumbnailFrames(std::int64_t count) const {
    const Rect area(0, 0, 1600, 1000);
    const LayoutOptions options{.gap = 40, .padding = 0, .mainRatio = 0.6};
    std::vector<Rect> unit;
    // A count below 1 is raised to 1, so zero or a negative count still asks for one window. After
    // normalizing, the gap of 40 is 0.025 of the width and 0.04 of the height.
    for (const Rect& f : LayoutEngine::frames(*this, count >= 2 ? count : 1, area, options))
        unit.push_back(UnitRect::normalize(f, area));
    return unit;
}

LayoutPreset JsonCoding<LayoutPreset>::decode(const JsonReader& r) {
    if (auto p = LayoutPreset::fromRawValue(r.string())) return *p;
    // Nothing is returned after this call, so fail() must not come back.
    r.fail("Cannot initialize LayoutPreset from invalid String value " + r.string());
}

} // namespace corvane
