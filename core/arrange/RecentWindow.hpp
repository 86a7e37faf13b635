// One terminal window that was closed, remembered so that the panel can offer
// it again.
#pragma once

#include "core/base/Date.hpp"
#include "core/base/Geometry.hpp"
#include "core/base/JsonCoding.hpp"
#include "core/base/Uuid.hpp"

#include <cstdint>
#include <string>

namespace corvane {

struct RecentWindow {
    // The entry's identity, made fresh when it is recorded.
    Uuid id;
    // The window number the window had.
    std::uint32_t windowID = 0;
    std::string bundleID;
    // Its last title.
    std::string title;
    // Its last frame, Accessibility coordinates.
    Rect frame;
    // When it was found closed.
    Date closedAt;

    // Every field: texts by canonical equivalence, the frame by rectangle
    // equality, the date exactly.
    friend bool operator==(const RecentWindow& a, const RecentWindow& b);
};

// {"id", "windowID", "bundleID", "title", "frame", "closedAt"}, all required.
template <> struct JsonCoding<RecentWindow> {
    static JsonValue encode(const RecentWindow& window);
    static RecentWindow decode(const JsonReader& reader);
};

} // namespace corvane
