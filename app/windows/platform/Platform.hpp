#pragma once

#include "app/support/MainLoop.hpp"
#include "app/windows/platform/Accessibility.hpp"
#include "app/windows/platform/HotKeys.hpp"
#include "app/windows/platform/KeyboardLayout.hpp"
#include "app/windows/platform/SystemEvents.hpp"
#include "app/windows/platform/UpdateFramework.hpp"
#include "app/windows/platform/WindowServer.hpp"
#include "app/windows/platform/Workspace.hpp"

namespace corvane {

// Everything the window layer reaches the system through. The application
// passes the real backends; tests pass the simulated desktop.
struct Platform {
    MainLoop& loop;
    Accessibility& accessibility;
    WindowServer& windowServer;
    Workspace& workspace;
    SystemEvents& systemEvents;
    HotKeys& hotKeys;
    KeyboardLayout& keyboardLayout;
    UpdateFramework& updateFramework;
};

} // namespace corvane
