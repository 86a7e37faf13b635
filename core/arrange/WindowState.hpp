// One window as an arrangement records it: its frame in Accessibility
// coordinates (origin at the primary display's top-left corner, y down) and
// whether it was minimised.
#pragma once

#include "core/base/Geometry.hpp"
#include "core/base/JsonCoding.hpp"

namespace corvane {

struct WindowState {
    Rect frame;
    bool isMinimized = false;

    // Exact: equal rectangles and equal flags. The tolerant comparison lives
    // in ArrangementSnapshot::matches.
    friend bool operator==(const WindowState&, const WindowState&) = default;
};

// {"frame": [[x, y], [w, h]], "isMinimized": bool}, both required.
template <> struct JsonCoding<WindowState> {
    static JsonValue encode(const WindowState& state);
    static WindowState decode(const JsonReader& reader);
};

} // namespace corvane
