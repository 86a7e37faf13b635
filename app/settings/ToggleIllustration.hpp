#pragma once

// The animated picture of the permission switch on the onboarding window:
// a pointer presses the application's switch and it turns on, again and
// again. This is its timeline as data and the loop that plays it on the
// main loop; the view draws the state and animates each change with the
// curve it comes with.
//
// A round: at rest (off, not pressed) for 0.9 s; pressed for 0.12 s; on and
// released for 1.8 s; then back to rest over 0.25 s, which overlaps the next
// round's first pause. The knob never moves while the pointer is pressed:
// it slides exactly when the pointer lets go. Stopping the loop at any point
// finishes the round at once and leaves the picture at rest, so the next
// start begins from rest.

#include "app/support/MainLoop.hpp"
#include "app/support/Observable.hpp"
#include "app/support/Task.hpp"

#include <array>
#include <string_view>

namespace corvane {

class ToggleIllustration {
public:
    static constexpr std::string_view accessibilityLabel =
        "Illustration: the Corvane switch turned on in Accessibility settings";

    struct State {
        bool isOn = false;    // the highlighted switch is on
        bool pressed = false; // the pointer is pressing
        bool operator==(const State&) const = default;
    };

    // How a change of the state is animated.
    struct Animation {
        enum class Curve { none, easeOut, easeInOut, spring };
        Curve curve = Curve::none;
        double duration = 0; // seconds; for a spring, its response
        double dampingFraction = 1;
        bool operator==(const Animation&) const = default;
    };

    // After `wait` seconds, the state becomes `state`, animated so.
    struct Beat {
        double wait;
        State state;
        Animation animation;
    };

    // The beats of one round, in order.
    static constexpr std::array<Beat, 3> round{{
        {0.9, {.isOn = false, .pressed = true}, {Animation::Curve::easeOut, 0.12, 1}},
        {0.12, {.isOn = true, .pressed = false}, {Animation::Curve::spring, 0.3, 0.75}},
        {1.8, {.isOn = false, .pressed = false}, {Animation::Curve::easeInOut, 0.25, 1}},
    }};
    // Seconds of waiting in one round: 0.9 + 0.12 + 1.8.
    static constexpr double roundLength = 2.82;

    explicit ToggleIllustration(MainLoop& loop);
    ~ToggleIllustration();
    ToggleIllustration(const ToggleIllustration&) = delete;
    ToggleIllustration& operator=(const ToggleIllustration&) = delete;

    const Observable<State>& state() const { return state_; }
    // The animation of the latest change of state().
    const Animation& animation() const { return animation_; }
    bool isRunning() const { return tasks_.count() > 0; }

    // Starts the rounds, from rest; nothing when they already run.
    void start();
    // Ends the rounds: the rest of the current round happens at once.
    void stop();

private:
    Task<void> rounds();
    void apply(const Beat& beat);

    MainLoop& loop_;
    Observable<State> state_{State{}};
    Animation animation_;
    TaskScope tasks_; // last: the rounds end before anything they use
};

} // namespace corvane
