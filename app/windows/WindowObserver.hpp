#pragma once

#include "app/support/Token.hpp"
#include "app/windows/TerminalWindow.hpp"
#include "app/windows/platform/Platform.hpp"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

// Turns the window notifications of the enabled terminal applications, and
// applications starting and quitting, into one stream of two kinds of event.
// Events say what happened, not to which window.
class WindowObserver {
public:
    enum class Event {
        geometry,   // a window moved or was resized
        windowList, // a window appeared, vanished, was minimised, restored or retitled, or an application
                    // started or quit
    };

    // Registered on each application; the destroyed notification goes on
    // each window.
    static constexpr std::array<std::pair<std::string_view, Event>, 6> appNotifications{{
        {"AXWindowMoved", Event::geometry},
        {"AXWindowResized", Event::geometry},
        {"AXWindowCreated", Event::windowList},
        {"AXWindowMiniaturized", Event::windowList},
        {"AXWindowDeminiaturized", Event::windowList},
        {"AXTitleChanged", Event::windowList},
    }};
    static constexpr std::string_view destroyedNotification = "AXUIElementDestroyed";

    explicit WindowObserver(Platform platform);
    // Removes every observer from the loop and releases it; ends the
    // subscriptions.
    ~WindowObserver();
    WindowObserver(const WindowObserver&) = delete;
    WindowObserver& operator=(const WindowObserver&) = delete;

    std::function<void(Event)> onEvent;

    // Stores the enabled application ids, subscribes to applications starting
    // and quitting the first time, and matches the per-application observers
    // to the running enabled applications.
    void start(const std::set<std::string>& enabledAppIDs);

    // Forgets windows no longer discovered and watches new ones for their
    // destruction.
    void watch(const std::vector<TerminalWindow>& windows);

    std::set<Pid> observedProcesses() const;
    std::set<WindowNumber> watchedWindows() const;

private:
    void syncApps();
    void windowObserverCallback(const std::string& notification);

    Platform platform_;
    std::map<Pid, std::unique_ptr<AXObserver>> observers_;
    // Each watched window with its process, so that a process's windows are
    // forgotten with its observer.
    std::map<WindowNumber, Pid> watchedWindows_;
    std::set<std::string> enabledAppIDs_;
    std::vector<Token> workspaceTokens_;
};

} // namespace corvane
