// The three numbers that shape every computed arrangement. The layout engine
// applies its own bounds; this type neither clamps nor checks.
// JSON: {"gap", "mainRatio", "padding"}, all required numbers (strict).
#pragma once

#include "core/base/JsonCoding.hpp"

namespace corvane {

struct LayoutOptions {
    double gap = 8;         // points between neighbouring windows
    double padding = 8;     // points kept free along the area's four edges
    double mainRatio = 0.6; // main window's share of the width in mainStack

    // (8, 8, 0.6).
    static constexpr LayoutOptions default_() { return LayoutOptions{}; }

    friend bool operator==(const LayoutOptions&, const LayoutOptions&) = default;
};

template <>
struct JsonCoding<LayoutOptions> {
    static JsonValue encode(const LayoutOptions& o);
    static LayoutOptions decode(const JsonReader& r);
};

} // namespace corvane
