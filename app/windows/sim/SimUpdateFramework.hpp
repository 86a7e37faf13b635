#pragma once

// The simulated software-update framework. Nothing is fetched and no update
// is ever found: once started, a check can run at any time, and each check
// asks the delegate for the feed's query items, records them with the user
// agent, and reports in words what it would have sent.

#include "app/windows/platform/UpdateFramework.hpp"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace corvane {

class SimUpdateFramework final : public UpdateFramework {
public:
    // `request` is told of each check in words (the stand-in's log).
    explicit SimUpdateFramework(std::function<void(const std::string&)> request);
    SimUpdateFramework(const SimUpdateFramework&) = delete;
    SimUpdateFramework& operator=(const SimUpdateFramework&) = delete;

    struct Check {
        std::vector<std::map<std::string, std::string>> items;
        std::string userAgent;
    };

    // What the framework would name itself as.
    std::string agent = "Corvane/1 UpdateStandIn/1";

    // ---- looking at it ----
    bool hasController() const { return delegate_ != nullptr; }
    bool started() const { return started_; }
    const std::string& userAgent() const { return userAgent_; }
    const std::vector<Check>& checks() const { return checks_; }
    std::size_t canCheckObservers() const;
    // As when a check found an update about to be shown (the stand-in never
    // finds one; for tests of the application's answer).
    void announceUpdate(bool handlesShowingUpdate);
    // The framework changes its mind about whether a check can start.
    void setCanCheck(std::optional<bool> canCheck);

    // ---- UpdateFramework ----
    Token createController(Delegate& delegate) override;
    std::string defaultUserAgent() override { return agent; }
    void setUserAgent(std::string userAgent) override { userAgent_ = std::move(userAgent); }
    void startUpdater() override;
    Token observeCanCheckForUpdates(std::function<void(std::optional<bool>)> report) override;
    bool automaticallyChecksForUpdates() override { return automatic_; }
    void setAutomaticallyChecksForUpdates(bool on) override { automatic_ = on; }
    void checkForUpdates() override;

private:
    using Report = std::function<void(std::optional<bool>)>;

    std::function<void(const std::string&)> request_;
    Delegate* delegate_ = nullptr;
    bool started_ = false;
    std::optional<bool> canCheck_ = false;
    bool automatic_ = false;
    std::string userAgent_;
    std::vector<Check> checks_;
    std::shared_ptr<std::vector<std::shared_ptr<Report>>> observers_ =
        std::make_shared<std::vector<std::shared_ptr<Report>>>();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace corvane
