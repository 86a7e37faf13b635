#pragma once

#include "app/support/Token.hpp"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace corvane {

// A value that views watch: observers are told when it changes, and only then.
// Observers may subscribe or cancel while a change is being announced; one
// that cancels is not called again. update() changes the value in place but
// announces only a change that changed it. Values that announce every
// assignment, equal or not (a list rebuilt on each scan, a set changed in
// place), use assign() and modify() instead.
template <class T> class Observable {
public:
    using Observer = std::function<void(const T&)>;

    explicit Observable(T initial) : value_(std::move(initial)) {}
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const T& get() const { return value_; }

    // Stores the value; notifies observers and returns true only when it differs.
    bool set(T value) {
        if (value == value_) {
            return false;
        }
        value_ = std::move(value);
        notify();
        return true;
    }

    // Applies the change to a copy and stores it; observers are notified, and
    // the answer is true, only when it differs. An equal value is stored all
    // the same: equality may be looser than identity (canonically equal text).
    template <class Change>
    bool update(Change&& change) {
        T value = value_;
        std::forward<Change>(change)(value);
        const bool changed = !(value == value_);
        value_ = std::move(value);
        if (changed) notify();
        return changed;
    }

    // Stores the value and notifies observers, whatever it was before.
    void assign(T value) {
        value_ = std::move(value);
        notify();
    }

    // Changes the value in place, then notifies observers.
    template <class Change>
    void modify(Change&& change) {
        std::forward<Change>(change)(value_);
        notify();
    }

    // Watching changes nothing of the value, so a read-only holder may watch.
    Token observe(Observer observer) const {
        auto entry = std::make_shared<Entry>(Entry{std::move(observer), true});
        observers_->list.push_back(entry);
        std::weak_ptr<Observers> weak = observers_;
        return Token([weak, entry] {
            entry->active = false;
            if (auto observers = weak.lock()) {
                std::erase(observers->list, entry);
            }
        });
    }

private:
    void notify() {
        auto snapshot = observers_->list;
        for (const auto& entry : snapshot) {
            if (entry->active) {
                entry->observer(value_);
            }
        }
    }

    struct Entry {
        Observer observer;
        bool active;
    };
    struct Observers {
        std::vector<std::shared_ptr<Entry>> list;
    };

    T value_;
    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
};

} // namespace corvane
