#pragma once

// The software-update framework the application updates itself through: it
// fetches the update feed, schedules automatic checks, shows what it found
// and installs it. The application creates its updater controller, tells it
// the user agent and answers its questions through a delegate; it reads back
// whether a check can start and the automatic-check setting.

#include "app/support/Token.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class UpdateFramework {
public:
    // What the framework asks the application, on the main loop.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        // Appended to the feed's query, each as {"key": name, "value": value}.
        virtual std::vector<std::map<std::string, std::string>> feedParameters() = 0;
        // Whether updates that automatic checks find may be announced quietly.
        virtual bool supportsGentleScheduledUpdateReminders() = 0;
        // An update is about to be shown; `handlesShowingUpdate`: the
        // framework shows it itself.
        virtual void willHandleShowingUpdate(bool handlesShowingUpdate) = 0;
    };

    virtual ~UpdateFramework() = default;

    // Creates the updater controller, not yet started, with the delegate for
    // the updater and for its user interface. The delegate is asked until the
    // token is cancelled.
    virtual Token createController(Delegate& delegate) = 0;
    virtual std::string defaultUserAgent() = 0;
    virtual void setUserAgent(std::string userAgent) = 0;
    virtual void startUpdater() = 0;
    // Reports whether a check can start now, at once and on every change,
    // until the token is cancelled; a report may carry no value.
    virtual Token observeCanCheckForUpdates(std::function<void(std::optional<bool>)> report) = 0;
    // The framework keeps this setting itself.
    virtual bool automaticallyChecksForUpdates() = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    // A check the user asked for.
    virtual void checkForUpdates() = 0;
};

} // namespace corvane
