// Easing curves of window animations: a critically damped spring normalised
// to end at 1, progress as it is, and a cubic ease-out.
#pragma once

#include <optional>
#include <variant>

namespace corvane {

class Easing {
public:
    struct Spring {
        double stiffness;
        friend bool operator==(const Spring&, const Spring&) = default;
    };
    struct Linear {
        friend bool operator==(const Linear&, const Linear&) = default;
    };
    struct EaseOutCubic {
        friend bool operator==(const EaseOutCubic&, const EaseOutCubic&) = default;
    };

    static Easing spring(double stiffness) { return Easing(Spring{stiffness}); }
    static Easing linear() { return Easing(Linear{}); }
    static Easing easeOutCubic() { return Easing(EaseOutCubic{}); }
    // The spring with stiffness 7.
    static Easing standard() { return spring(7.0); }

    // The stiffness of a spring; none for the other curves.
    std::optional<double> asSpring() const;
    bool isLinear() const { return std::holds_alternative<Linear>(curve_); }
    bool isEaseOutCubic() const { return std::holds_alternative<EaseOutCubic>(curve_); }

    // Eased progress for progress x, which is first clamped to 0...1; a NaN x
    // counts as 0 so that no frame ever becomes NaN. A spring whose stiffness
    // is not positive (or NaN) is linear.
    double value(double x) const;

    // Same curve, and for springs the same stiffness.
    friend bool operator==(const Easing&, const Easing&) = default;

private:
    explicit Easing(std::variant<Spring, Linear, EaseOutCubic> curve) : curve_(curve) {}

    std::variant<Spring, Linear, EaseOutCubic> curve_;
};

} // namespace corvane
