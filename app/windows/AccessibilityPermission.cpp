/*
 * Keeps isTrusted in step with the system's trust check. Timer and distributed notification both
 * lead to refresh, which acts on a change alone: it updates the value, restarts the timer at the
 * matching pace and then reports a grant.
 */
#include "app/windows/AccessibilityPermission.hpp"

namespace corvane {

AccessibilityPermission::AccessibilityPermission(Platform platform)
    : isTrusted(platform.accessibility.isProcessTrusted()), platform_(platform) {}

AccessibilityPermission::~AccessibilityPermission() = default;

void AccessibilityPermission::refresh() {
    bool trusted = platform_.accessibility.isProcessTrusted();
    if (trusted == isTrusted.get()) {
        return;
    }
    // Must come before scheduleTimer, which picks its interval from this value.
    isTrusted.set(trusted);
    scheduleTimer();
    if (trusted && onGranted) {
        onGranted();
    }
}

void AccessibilityPermission::scheduleTimer() {
    timer_.cancel();
    double interval = isTrusted.get() ? trustedInterval : untrustedInterval;
    // The tolerance is a fifth of the interval: 0.1 seconds while untrusted, 1 second once
    // trusted.
    timer_ = platform_.loop.every(interval, interval / 5, [this] { refresh(); });
}

void AccessibilityPermission::startMonitoring() {
    refresh();
    // The refresh starts a timer only if trust changed, so the first one may still be needed.
    if (!timer_) {
        scheduleTimer();
    }
    if (observer_) {
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    observer_ = platform_.workspace.subscribeDistributed(notificationName, [this, alive] {
        platform_.loop.postAfter(notificationDelay, [this, alive] {
            if (!alive.expired()) {
                refresh();
            }
        });
    });
}

void AccessibilityPermission::openAccessibilitySettings() {
    if (!isTrusted.get() && !didRequestPrompt_) {
        didRequestPrompt_ = true;
        platform_.accessibility.isProcessTrustedWithPrompt();
    }
    platform_.workspace.openURL(settingsURL);
}

} // namespace corvane
