#pragma once

#include "app/windows/platform/Accessibility.hpp"
#include "core/arrange/TerminalApp.hpp"
#include "core/base/Geometry.hpp"

#include <string>

namespace corvane {

// One terminal window as discovery last saw it. Its identity is the window
// number alone.
struct TerminalWindow {
    // The window server's number; when it cannot be had, the low 32 bits of
    // the element's hash.
    WindowNumber windowID = 0;
    AXElement element;
    Pid pid = 0;
    TerminalApp app;
    std::string bundleID; // the running application's, one of app.bundleIDs
    std::string title;    // empty when the window has none
    Rect frame;           // Accessibility coordinates
    bool isMinimized = false;
    bool isFullscreen = false;
    bool isFocused = false; // the focused window of the frontmost application

    WindowNumber id() const { return windowID; }

    // The application's name, followed by " — " and the title when there is one.
    std::string label() const;
};

} // namespace corvane
