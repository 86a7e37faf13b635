#pragma once

// What the application reads of the user's input devices and how it makes
// itself heard: the pointer, clicks into other applications, the beep.

#include "app/support/Token.hpp"
#include "core/base/Geometry.hpp"

#include <functional>

namespace corvane {

class SystemEvents {
public:
    virtual ~SystemEvents() = default;

    // Where the pointer is, in screen coordinates (y up).
    virtual Point mouseLocation() = 0;

    // The handler runs on the main loop for every mouse-down (any button)
    // delivered to another application, until the token is cancelled.
    virtual Token addGlobalMouseDownMonitor(std::function<void()> handler) = 0;

    // The system's alert sound: an operation could not do what was asked.
    virtual void beep() = 0;
};

} // namespace corvane
