#include "app/model/AppModel.hpp"

#include "app/windows/WindowDiscovery.hpp"

#include <utility>

namespace corvane {

void AppModel::start() {
    sessionHistory_.start();
    permission_.onGranted = [this] {
        startObserving();
        if (presenter_.isOnboardingVisible()) presenter_.bringOnboardingForward();
    };
    permission_.startMonitoring();
    // Hotkeys work whether or not the windows can be reached yet.
    registerHotkeys();
    if (permission_.isTrusted.get()) {
        startObserving();
    } else {
        presenter_.showOnboarding(*this);
    }
}

void AppModel::startObserving() {
    // The observer is the model's own, so its events stop with the model.
    observer_.onEvent = [this](WindowObserver::Event event) { handle(event); };
    observer_.start(settings_.get().enabledAppIDs);
    refreshWindows();
    (void)tracker_.resetBaseline(snapshot(windows_.get(), false), std::nullopt);
    if (systemTokens_.empty()) watchSystemChanges();
}

void AppModel::watchSystemChanges() {
    // Each change leads to a rescan a little later, once the system has
    // settled; the subscriptions last as long as the model.
    for (auto notification : {WorkspaceNotification::didWake, WorkspaceNotification::screensDidWake,
                              WorkspaceNotification::sessionDidBecomeActive,
                              WorkspaceNotification::screenParametersChanged}) {
        systemTokens_.push_back(platform_.workspace.subscribe(notification, [this] {
            platform_.loop.postAfter(systemChangeDelay, [this, alive = std::weak_ptr<bool>(alive_)] {
                if (!alive.expired()) handle(WindowObserver::Event::windowList);
            });
        }));
    }
}

std::vector<TerminalWindow> AppModel::refreshWindows() {
    permission_.refresh();
    windows_.assign(permission_.isTrusted.get()
                        ? WindowDiscovery::discover(platform_, settings_.get().enabledAppIDs, windows_.get())
                        : std::vector<TerminalWindow>{});
    trackClosedWindows();
    observer_.watch(windows_.get());
    rematchProjects();
    return windows_.get();
}

std::optional<TerminalWindow> AppModel::frontmostTerminalWindow() {
    for (auto& window : refreshWindows())
        if (window.isFocused) return std::move(window);
    return std::nullopt;
}

void AppModel::updateSettings(const std::function<void(AppSettings&)>& change) {
    AppSettings changed = settings_.get();
    change(changed);
    if (changed == settings_.get()) return;
    const bool appsChanged = changed.enabledAppIDs != settings_.get().enabledAppIDs;
    settings_.set(changed);
    save(settingsFile_, settings_.get(), "Couldn't save settings: ");
    // Whatever changed: the hotkey overrides live in the settings.
    registerHotkeys();
    if (appsChanged && permission_.isTrusted.get()) {
        observer_.start(settings_.get().enabledAppIDs);
        refreshWindows();
    }
}

} // namespace corvane
