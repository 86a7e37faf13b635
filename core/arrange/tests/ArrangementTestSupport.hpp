// Small builders for snapshots in tests.
#pragma once

#include "core/arrange/ArrangementSnapshot.hpp"

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace corvane::testing {

struct WindowAt {
    std::uint32_t id;
    Rect frame;
    bool minimized = false;
};

// Windows in the given order, which is also the stacking order, front first.
inline ArrangementSnapshot snapshot(std::initializer_list<WindowAt> windows) {
    ArrangementSnapshot s;
    for (const auto& w : windows) {
        s.windows.insert_or_assign(w.id, WindowState{w.frame, w.minimized});
        s.order.push_back(w.id);
    }
    return s;
}

} // namespace corvane::testing
