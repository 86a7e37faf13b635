// One window as the window server lists it: on every space, on screen or not.
// Built by the window layer from the window server's list; used to tell a
// window on a space that is not shown from one that was closed.
#pragma once

#include "core/base/Geometry.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

struct ServerWindow {
    std::uint32_t id = 0; // window number
    std::string bundleID;
    std::string title; // may be empty
    Rect frame;
    std::int64_t layer = 0;
    bool isOnscreen = false;
    double alpha = 1.0;
    std::vector<std::uint64_t> spaces;

    friend bool operator==(const ServerWindow&, const ServerWindow&) = default;
};

} // namespace corvane
