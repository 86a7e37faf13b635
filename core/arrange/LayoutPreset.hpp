// The four built-in layouts, in their fixed order (autoGrid, columns, rows,
// mainStack). Stored as the raw value, a string equal to the case name.
//
//   LayoutPreset p = LayoutPreset::columns;
//   p.title();  LayoutPreset::columns.thumbnailFrames(3);
//   switch (p.value()) { case LayoutPreset::Value::columns: ... }
//   auto q = LayoutPreset::fromRawValue("mainStack");
#pragma once

#include "core/base/Geometry.hpp"
#include "core/base/JsonCoding.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace corvane {

class LayoutPreset {
public:
    enum class Value : std::uint8_t { autoGrid, columns, rows, mainStack };

    // The cases: LayoutPreset::columns and so on.
    static const LayoutPreset autoGrid;
    static const LayoutPreset columns;
    static const LayoutPreset rows;
    static const LayoutPreset mainStack;

    constexpr explicit LayoutPreset(Value value) : value_(value) {}

    // Exact, case-sensitive raw value; none for anything else.
    static std::optional<LayoutPreset> fromRawValue(std::string_view rawValue);
    static const std::array<LayoutPreset, 4>& allCases();

    constexpr Value value() const { return value_; }
    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }
    // "Auto Grid", "Columns", "Rows", "Main + Stack".
    std::string_view title() const;
    // The system symbol image that stands for the preset.
    std::string_view symbolName() const;

    // Unit rectangles for a miniature of the preset: the preset's frames for
    // max(count, 1) windows in a 1600 x 1000 area with gap 40, padding 0 and
    // main ratio 0.6 (fixed, whatever the user's options), each divided by
    // the area's size.
    std::vector<Rect> thumbnailFrames(std::int64_t count) const;

    friend constexpr bool operator==(LayoutPreset, LayoutPreset) = default;
    friend constexpr auto operator<=>(LayoutPreset, LayoutPreset) = default;

private:
    Value value_;
};

inline constexpr LayoutPreset LayoutPreset::autoGrid{LayoutPreset::Value::autoGrid};
inline constexpr LayoutPreset LayoutPreset::columns{LayoutPreset::Value::columns};
inline constexpr LayoutPreset LayoutPreset::rows{LayoutPreset::Value::rows};
inline constexpr LayoutPreset LayoutPreset::mainStack{LayoutPreset::Value::mainStack};

// The raw value as a JSON string; any other string is a decoding error.
template <>
struct JsonCoding<LayoutPreset> {
    static JsonValue encode(LayoutPreset p) { return p.rawValue(); }
    static LayoutPreset decode(const JsonReader& r);
};

} // namespace corvane

template <> struct std::hash<corvane::LayoutPreset> {
    std::size_t operator()(corvane::LayoutPreset value) const noexcept {
        return std::hash<corvane::LayoutPreset::Value>{}(value.value());
    }
};
