#pragma once

// The state machines inside two of the panel's small input controls.
//
// InlineNameCommit: the in-place rename field reports its text exactly once,
// on Return or when it loses the focus, whichever comes first; Return is
// followed by the focus loss it causes, and that second report is dropped.
// Nothing is trimmed: empty or unchanged names go to the caller as typed.
//
// ConfirmTrash: a delete button that takes two clicks. The first arms it;
// a second click while armed disarms it and runs the action. Every arming
// disarms 3 s later whatever happened meanwhile, and no such timer is ever
// cancelled, so arming again shortly after an earlier arming disarms when
// the earlier timer fires. The timers end with the button.

#include "app/support/MainLoop.hpp"
#include "app/support/Task.hpp"

#include <functional>
#include <string>

namespace corvane {

class InlineNameCommit {
public:
    explicit InlineNameCommit(std::function<void(const std::string& text)> onCommit);

    void returnPressed(const std::string& text) { commit(text); }
    // Only a change to unfocused commits.
    void focusChanged(bool focused, const std::string& text);
    bool committed() const { return committed_; }

private:
    void commit(const std::string& text);

    std::function<void(const std::string&)> onCommit_;
    bool committed_ = false;
};

class ConfirmTrash {
public:
    static constexpr double disarmDelay = 3;

    // `reduceMotion` is read at each change, `action` runs on the confirming
    // click.
    ConfirmTrash(MainLoop& loop, std::function<bool()> reduceMotion, std::function<void()> action);
    ConfirmTrash(const ConfirmTrash&) = delete;
    ConfirmTrash& operator=(const ConfirmTrash&) = delete;

    bool armed() const { return armed_; }
    void click();

    // Told of each change of `armed`: arming and the timed disarm animate on
    // the panel spring unless Reduce Motion is on; the confirming click's
    // disarm never animates.
    std::function<void(bool armed, bool animated)> onChange;

private:
    void setArmed(bool armed, bool animated);
    Task<void> disarmLater();

    MainLoop& loop_;
    std::function<bool()> reduceMotion_;
    std::function<void()> action_;
    bool armed_ = false;
    TaskScope tasks_; // last: pending disarms end with the button
};

// How the delete button looks in each state, with the texts the caller gave.
struct ConfirmTrashLook {
    bool showsTitle = false;         // the confirmation word beside the symbol
    bool whiteForeground = false;    // else the destructive tint
    double foregroundOpacity = 0.85; // of the destructive tint
    double fillOpacity = 0;          // of the destructive tint; 0: no fill
    double sidePadding = 4;
    std::string help; // also the accessibility label

    friend bool operator==(const ConfirmTrashLook&, const ConfirmTrashLook&) = default;
};

ConfirmTrashLook confirmTrashLook(bool armed, bool hovering, const std::string& help,
                                  const std::string& confirmHelp);

} // namespace corvane
