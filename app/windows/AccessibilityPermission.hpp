#pragma once

#include "app/support/Observable.hpp"
#include "app/support/Token.hpp"
#include "app/windows/platform/Platform.hpp"

#include <functional>
#include <memory>

namespace corvane {

// Knows whether the application may use the Accessibility interface, notices
// when that changes (by polling and through the system's notification), asks
// the system for the permission once and opens the settings pane.
class AccessibilityPermission {
public:
    static constexpr const char* notificationName = "com.apple.accessibility.api";
    static constexpr const char* settingsURL =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
    static constexpr double untrustedInterval = 0.5;
    static constexpr double trustedInterval = 5.0;
    static constexpr double notificationDelay = 0.25;

    explicit AccessibilityPermission(Platform platform);
    ~AccessibilityPermission();
    AccessibilityPermission(const AccessibilityPermission&) = delete;
    AccessibilityPermission& operator=(const AccessibilityPermission&) = delete;

    // Starts as the trust check at creation; views observe it.
    Observable<bool> isTrusted;
    // Runs each time trust changes from untrusted to trusted.
    std::function<void()> onGranted;

    void refresh();
    void startMonitoring();
    void openAccessibilitySettings();

private:
    void scheduleTimer();

    Platform platform_;
    Token timer_;
    Token observer_;
    bool didRequestPrompt_ = false;
    // Delayed refreshes check it, so they do nothing once this is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace corvane
