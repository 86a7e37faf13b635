#pragma once

#include "app/windows/platform/Platform.hpp"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::TerminalLauncher {

// How a new window was asked for.
enum class Method {
    launched,  // no instance ran; the application was launched
    menuItem,  // its New Window menu item was pressed
    keystroke, // command-N was posted to its process
};

// Lower-case menu titles taken for a New Window item when no item carries the
// plain command-N shortcut; a title may also go on after a space.
inline constexpr std::array<std::string_view, 3> titles{"new window", "new os window", "new terminal window"};

// Asks the application for a new window: through its first instance that
// has not terminated, else by launching it. The completion gets none when
// nothing could be done. It runs before this returns unless the application
// has to be launched; then it runs on the main loop once the launch is over.
void requestNewWindow(const Platform& platform, const std::string& bundleID,
                      std::function<void(std::optional<Method>)> completion);

// Presses the New Window menu item of a running application, else posts
// command-N to it; none when the key events cannot be made.
std::optional<Method> press(const Platform& platform, Pid pid);

// The first enabled item with the plain command-N shortcut in the menus (and
// one level of submenus), else the first enabled item with a New Window
// title; the system menu is not searched.
std::optional<AXElement> newWindowMenuItem(const AXElement& application);

} // namespace corvane::TerminalLauncher
