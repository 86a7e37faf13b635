/*
 * Keeps one delegate, a started flag and a list of observers, and turns a check into a recorded
 * entry plus one sentence for the log. createController has to come before startUpdater, which
 * does nothing without a delegate; starting sets the can-check value to true and tells the
 * observers.
 */
#include "app/windows/sim/SimUpdateFramework.hpp"

#include <algorithm>

namespace corvane {

SimUpdateFramework::SimUpdateFramework(std::function<void(const std::string&)> request)
    : request_(std::move(request)) {}

std::size_t SimUpdateFramework::canCheckObservers() const {
    return observers_->size();
}

Token SimUpdateFramework::createController(Delegate& delegate) {
    delegate_ = &delegate;
    std::weak_ptr<bool> alive = alive_;
    return Token([this, alive, target = &delegate] {
        // The token may outlive the framework, so the weak flag is tested before a member is
        // touched. Comparing the delegate keeps an old token from clearing a newer controller.
        if (!alive.expired() && delegate_ == target) {
            delegate_ = nullptr;
            started_ = false;
        }
    });
}

void SimUpdateFramework::startUpdater() {
    if (!delegate_ || started_) return;
    started_ = true;
    setCanCheck(true);
}

void SimUpdateFramework::setCanCheck(std::optional<bool> canCheck) {
    canCheck_ = canCheck;
    // A report may add or remove observers while this runs, so the loop walks a copy and skips
    // entries already removed.
    const auto snapshot = *observers_;
    for (const auto& report : snapshot)
        if (std::find(observers_->begin(), observers_->end(), report) != observers_->end())
            (*report)(canCheck);
}

Token SimUpdateFramework::observeCanCheckForUpdates(std::function<void(std::optional<bool>)> report) {
    auto entry = std::make_shared<Report>(std::move(report));
    observers_->push_back(entry);
    (*entry)(canCheck_);
    std::weak_ptr<std::vector<std::shared_ptr<Report>>> list = observers_;
    return Token([list, entry] {
        if (auto observers = list.lock()) std::erase(*observers, entry);
    });
}

void SimUpdateFramework::checkForUpdates() {
    // An unknown value (nullopt) blocks a check just as false does.
    if (!delegate_ || !started_ || canCheck_ != true) return;
    Check check{delegate_->feedParameters(), userAgent_};
    std::string query;
    for (const auto& item : check.items) {
        const auto key = item.find("key");
        const auto value = item.find("value");
        if (key == item.end() || value == item.end()) continue;
        query += (query.empty() ? "" : "&") + key->second + "=" + value->second;
    }
    checks_.push_back(std::move(check));
    request_("Checked for updates (" + query + ", " + userAgent_ + "): no update, nothing fetched");
}

void SimUpdateFramework::announceUpdate(bool handlesShowingUpdate) {
    if (delegate_) delegate_->willHandleShowingUpdate(handlesShowingUpdate);
}

} // namespace corvane
