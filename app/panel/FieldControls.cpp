/*
 * Runs the state changes of the rename field and the delete button. Each control passes its
 * changes through one guarded method, which drops repeats before the callback is reached.
 */
#include "app/panel/FieldControls.hpp"

#include "app/panel/MotionRules.hpp"

#include <utility>

namespace corvane {

InlineNameCommit::InlineNameCommit(std::function<void(const std::string&)> onCommit)
    : onCommit_(std::move(onCommit)) {}

void InlineNameCommit::focusChanged(bool focused, const std::string& text) {
    if (!focused) commit(text);
}

void InlineNameCommit::commit(const std::string& text) {
    if (committed_) return;
    // Set before the callback runs, so a focus loss caused by the callback finds the flag and does
    // not report again.
    committed_ = true;
    if (onCommit_) onCommit_(text);
}

ConfirmTrash::ConfirmTrash(MainLoop& loop, std::function<bool()> reduceMotion, std::function<void()> action)
    : loop_(loop), reduceMotion_(std::move(reduceMotion)), action_(std::move(action)) {}

void ConfirmTrash::click() {
    if (armed_) {
        // Disarmed before the action, so the action already finds the button at rest.
        setArmed(false, false);
        if (action_) action_();
        return;
    }
    setArmed(true, MotionRules::runs(MotionRules::Motion::spring, reduceMotion_()));
    // Armed at 0 s, confirmed at 1 s and armed again at 2 s, the button disarms at 3 s through the
    // first timer.
    tasks_.start(loop_, disarmLater());
}

Task<void> ConfirmTrash::disarmLater() {
    co_await sleep(loop_, disarmDelay);
    setArmed(false, MotionRules::runs(MotionRules::Motion::spring, reduceMotion_()));
}

void ConfirmTrash::setArmed(bool armed, bool animated) {
    // A timer that finds the button already disarmed ends here, without a call to onChange.
    if (armed_ == armed) return;
    armed_ = armed;
    if (onChange) onChange(armed, animated);
}

ConfirmTrashLook confirmTrashLook(bool armed, bool hovering, const std::string& help,
                                  const std::string& confirmHelp) {
    // Hovering changes nothing while armed.
    if (armed)
        return ConfirmTrashLook{.showsTitle = true,
                                .whiteForeground = true,
                                .foregroundOpacity = 1,
                                .fillOpacity = 1,
                                .sidePadding = 7,
                                .help = confirmHelp};
    return ConfirmTrashLook{.showsTitle = false,
                            .whiteForeground = false,
                            .foregroundOpacity = hovering ? 1.0 : 0.85,
                            .fillOpacity = hovering ? 0.14 : 0.0,
                            .sidePadding = 4,
                            .help = help};
}

} // namespace corvane
