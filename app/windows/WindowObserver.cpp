/*
 * Keeps one Accessibility observer for each running enabled application and reduces what they
 * report to geometry or windowList events for onEvent. start and the launch and quit subscriptions
 * both go through syncApps, which creates and drops observers. watch then adds a destruction
 * registration for individual windows to the observer of their process, so it has an effect only
 * for processes that syncApps has already covered. watchedWindows_ records those registrations and
 * is trimmed by both.
 */
#include "app/windows/WindowObserver.hpp"

#include "app/windows/WindowDiscovery.hpp"

namespace corvane {

WindowObserver::WindowObserver(Platform platform) : platform_(platform) {}

// The observer callbacks and the workspace handlers capture this, so both are ended while the
// members they use still exist.
WindowObserver::~WindowObserver() {
    for (auto& [pid, observer] : observers_) {
        observer->removeFromRunLoop();
    }
    observers_.clear();
    workspaceTokens_.clear();
}

void WindowObserver::start(const std::set<std::string>& enabledAppIDs) {
    enabledAppIDs_ = enabledAppIDs;
    // A later start only replaces the ids and synchronises; subscribing again would report each
    // launch twice.
    if (workspaceTokens_.empty()) {
        for (auto notification :
             {WorkspaceNotification::didLaunchApplication, WorkspaceNotification::didTerminateApplication}) {
            workspaceTokens_.push_back(platform_.workspace.subscribe(notification, [this] {
                // Synchronises first, so that a handler calling watch finds the new application's
                // observer.
                syncApps();
                if (auto handler = onEvent) {
                    handler(Event::windowList);
                }
            }));
        }
    }
    syncApps();
}

// Compares by process: with observers for 10 and 20 and candidates 20 and 30, 10 is dropped, 20
// keeps its registrations and 30 gets a new observer.
void WindowObserver::syncApps() {
    std::set<Pid> wanted;
    for (const auto& candidate : WindowDiscovery::candidates(platform_, enabledAppIDs_)) {
        wanted.insert(candidate.pid);
    }

    for (auto it = observers_.begin(); it != observers_.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        it->second->removeFromRunLoop();
        // Must come before the erase below, which invalidates the iterator the pid is read from.
        // An entry left behind would make watch skip that window if the process were observed
        // again.
        std::erase_if(watchedWindows_, [pid = it->first](const auto& entry) { return entry.second == pid; });
        it = observers_.erase(it);
    }

    for (Pid pid : wanted) {
        if (observers_.count(pid)) {
            continue;
        }
        auto observer = platform_.accessibility.createObserver(
            pid, [this](const AXElement&, const std::string& notification) {
                windowObserverCallback(notification);
            });
        if (!observer) {
            continue; // tried again on the next synchronisation
        }
        AXElement application = platform_.accessibility.createApplication(pid);
        for (const auto& [name, event] : appNotifications) {
            observer->addNotification(application, name);
        }
        observer->addToRunLoop();
        observers_.emplace(pid, std::move(observer));
    }
}

void WindowObserver::watch(const std::vector<TerminalWindow>& windows) {
    std::set<WindowNumber> current;
    for (const auto& window : windows) {
        current.insert(window.windowID);
    }
    // A number that comes back after being forgotten is registered afresh.
    std::erase_if(watchedWindows_, [&](const auto& entry) { return !current.count(entry.first); });

    for (const auto& window : windows) {
        if (watchedWindows_.count(window.windowID)) {
            continue;
        }
        auto observer = observers_.find(window.pid);
        if (observer == observers_.end()) {
            continue; // tried again on the next call
        }
        observer->second->addNotification(window.element, destroyedNotification);
        watchedWindows_.emplace(window.windowID, window.pid);
    }
}

// The destroyed notification is not in appNotifications, so it keeps the initial windowList. Other
// names are looked up there, AXWindowResized giving geometry for example, and a name not found
// raises no event.
void WindowObserver::windowObserverCallback(const std::string& notification) {
    Event event = Event::windowList;
    if (notification != destroyedNotification) {
        bool known = false;
        for (const auto& [name, mapped] : appNotifications) {
            if (name == notification) {
                event = mapped;
                known = true;
                break;
            }
        }
        if (!known) {
            return;
        }
    }
    // A copy: the handler may replace the callback while it runs.
    if (auto handler = onEvent) {
        handler(event);
    }
}

std::set<Pid> WindowObserver::observedProcesses() const {
    std::set<Pid> pids;
    for (const auto& [pid, observer] : observers_) {
        pids.insert(pid);
    }
    return pids;
}

std::set<WindowNumber> WindowObserver::watchedWindows() const {
    std::set<WindowNumber> numbers;
    for (const auto& [number, pid] : watchedWindows_) {
        numbers.insert(number);
    }
    return numbers;
}

} // namespace corvane
