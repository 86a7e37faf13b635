/*
 * Gets a new window out of an application by the first route that works. A running instance is
 * asked through its menus: the search walks the menu bar, returns at once on an enabled command-N
 * item and remembers the first matching title as a fallback. If no item is found or pressing it
 * fails, command-N is posted to the process as key events. Only when no instance runs is the
 * application launched, and its result then arrives through the callback.
 */
#include "app/windows/TerminalLauncher.hpp"

#include "app/windows/AX.hpp"
#include "core/base/Unicode.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

namespace corvane::TerminalLauncher {

namespace {

constexpr std::uint16_t keyN = 45;
constexpr std::uint64_t commandFlag = 0x100000;

std::vector<AXElement> children(const AXElement& element) {
    AXValue value;
    // An unreadable attribute and a value of another type both count as having no children, so the
    // search simply passes over such elements.
    if (element.copyAttributeValue("AXChildren", value) != AXError::success) {
        return {};
    }
    if (auto* list = std::get_if<std::vector<AXElement>>(&value)) {
        return std::move(*list);
    }
    return {};
}

// A number that is exactly an integer.
std::optional<std::int64_t> integer(const AXValue& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        return *number;
    }
    // A flag is taken as 1 or 0, so false passes for no modifiers.
    if (const auto* flag = std::get_if<bool>(&value)) {
        return *flag ? 1 : 0;
    }
    // 2.0 gives 2 while 2.5 gives nothing. The bound lies below the largest 64-bit value, about
    // 9.22e18, so the cast cannot overflow.
    if (const auto* real = std::get_if<double>(&value);
        real && std::isfinite(*real) && std::trunc(*real) == *real && std::fabs(*real) < 9.0e18) {
        return static_cast<std::int64_t>(*real);
    }
    return std::nullopt;
}

// The shortcut is command-N alone: the modifiers are unreadable or 0.
bool plainCommandN(const AXElement& item) {
    auto key = AX::string(item, "AXMenuItemCmdChar");
    if (!key || uppercased(*key) != "N") {
        return false;
    }
    AXValue value;
    if (item.copyAttributeValue("AXMenuItemCmdModifiers", value) != AXError::success) {
        return true;
    }
    auto modifiers = integer(value);
    return !modifiers || *modifiers == 0;
}

bool newWindowTitle(const AXElement& item) {
    auto title = AX::string(item, "AXTitle");
    if (!title) {
        return false;
    }
    std::string lower = lowercased(*title);
    for (std::string_view candidate : titles) {
        // After the candidate only a space may follow: "new window with profile" matches "new
        // window", but "new windows" does not, as its next character is "s".
        if (lower == candidate ||
            (lower.size() > candidate.size() && lower.compare(0, candidate.size(), candidate) == 0 &&
             lower[candidate.size()] == ' ')) {
            return true;
        }
    }
    return false;
}

std::optional<AXElement> search(const AXElement& element, int depth, std::optional<AXElement>& byTitle) {
    for (const auto& item : children(element)) {
        // Only an explicit false disables an item; an unreadable state counts as enabled.
        bool enabled = AX::bool_(item, "AXEnabled") != false;
        if (enabled) {
            if (plainCommandN(item)) {
                return item;
            }
            // The title match is shared by the whole search, so the first one stays. The search
            // still goes on, because a command-N item in a later menu takes precedence.
            if (!byTitle && newWindowTitle(item)) {
                byTitle = item;
            }
        }
        // Only the top level descends, which bounds the walk to one level of submenus. A disabled
        // item's submenus are searched too.
        if (depth == 0) {
            for (const auto& submenu : children(item)) {
                if (auto found = search(submenu, 1, byTitle)) {
                    return found;
                }
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<AXElement> newWindowMenuItem(const AXElement& application) {
    auto menuBar = AX::element(application, "AXMenuBar");
    if (!menuBar) {
        return std::nullopt;
    }
    auto barItems = children(*menuBar);
    std::optional<AXElement> byTitle;
    // Starting at 1 passes over the system menu; a bar with one item or none leaves the loop
    // unentered.
    for (std::size_t index = 1; index < barItems.size(); ++index) {
        for (const auto& menu : children(barItems[index])) {
            if (auto found = search(menu, 0, byTitle)) {
                return found;
            }
        }
    }
    return byTitle;
}

std::optional<Method> press(const Platform& platform, Pid pid) {
    AXElement application = platform.accessibility.createApplication(pid);
    application.setMessagingTimeout(AX::messagingTimeout);
    if (auto item = newWindowMenuItem(application);
        item && item->performAction("AXPress") == AXError::success) {
        return Method::menuItem;
    }
    // Both events are made before either is posted, so a failure cannot leave the key down without
    // its release.
    auto down = platform.workspace.createKeyEvent(keyN, true);
    auto up = platform.workspace.createKeyEvent(keyN, false);
    if (!down || !up) {
        return std::nullopt;
    }
    down->flags = commandFlag;
    up->flags = commandFlag;
    platform.workspace.postKeyEvent(pid, *down);
    platform.workspace.postKeyEvent(pid, *up);
    return Method::keystroke;
}

void requestNewWindow(const Platform& platform, const std::string& bundleID,
                      std::function<void(std::optional<Method>)> completion) {
    for (const auto& running : platform.workspace.runningApplications()) {
        if (running.bundleID == bundleID && !running.isTerminated) {
            // The outcome of the press is final: a failure here is reported and does not lead to a
            // launch.
            completion(press(platform, running.pid));
            return;
        }
    }
    auto url = platform.workspace.urlForApplication(bundleID);
    if (!url) {
        completion(std::nullopt);
        return;
    }
    // The callback outlives this call, so it takes over the completion instead of referring to the
    // parameter.
    platform.workspace.openApplication(*url, [completion = std::move(completion)](bool launched) {
        completion(launched ? std::optional<Method>(Method::launched) : std::nullopt);
    });
}

} // namespace corvane::TerminalLauncher
