#pragma once

// Alerts for tests: remembers every alert shown and lets the test answer the
// open ones, as the user would, outside any call of the code under test.

#include "app/support/Alerts.hpp"

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace corvane::testing {

class AnsweringAlerts final : public Alerts {
public:
    Token show(Alert alert, Answer answer) override {
        auto open = std::make_shared<Open>(Open{std::move(alert), std::move(answer)});
        shown_.push_back(open->alert);
        open_.push_back(open);
        return Token([this, weak = std::weak_ptr<Open>(open)] {
            if (auto closed = weak.lock()) {
                std::erase(open_, closed);
            }
        });
    }

    // Every alert shown so far, oldest first.
    const std::vector<Alert>& shown() const { return shown_; }
    std::size_t openCount() const { return open_.size(); }

    // Clicks the button (an index into the alert's buttons) of the oldest
    // open alert.
    void answer(std::size_t button) {
        if (open_.empty()) {
            throw std::logic_error("no alert is open");
        }
        auto open = open_.front();
        open_.erase(open_.begin());
        open->answer(button);
    }

private:
    struct Open {
        Alert alert;
        Answer answer;
    };
    std::vector<Alert> shown_;
    std::vector<std::shared_ptr<Open>> open_;
};

} // namespace corvane::testing
