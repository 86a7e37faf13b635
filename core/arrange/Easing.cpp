#include "core/arrange/Easing.hpp"

#include <cmath>

namespace corvane {

namespace {

// 1 - e^(-y) (1 + y), the spring's unnormalised curve at y = stiffness * x.
double springRise(double y) {
    // e^(-y) (1 + y) tends to 0; the literal product would be 0 * inf = NaN.
    if (std::isinf(y)) return 1;
    return 1 - std::exp(-y) * (1 + y);
}

double springValue(double k, double x) {
    if (x == 0) return 0;
    // For a very small stiffness the normalising divisor is lost to
    // cancellation (and is 0 below about 1e-8, which would give NaN). There
    // the curve is taken from the series 1 - e^(-y)(1 + y) = y^2/2 - y^3/3 +
    // y^4/8 - ..., with the common factor k^2 cancelled: x^2 times a ratio
    // close to 1. Its error at this threshold is far below a point.
    constexpr double smallStiffness = 1e-3;
    if (k < smallStiffness) {
        const double y = k * x;
        return x * x * (0.5 - y / 3 + y * y / 8) / (0.5 - k / 3 + k * k / 8);
    }
    return springRise(k * x) / springRise(k);
}

} // namespace

std::optional<double> Easing::asSpring() const {
    if (const auto* s = std::get_if<Spring>(&curve_)) return s->stiffness;
    return std::nullopt;
}

double Easing::value(double x) const {
    // "Not above 0" also catches NaN.
    if (!(x > 0)) x = 0;
    if (x > 1) x = 1;
    if (const auto* s = std::get_if<Spring>(&curve_)) {
        if (s->stiffness > 0) return springValue(s->stiffness, x);
        return x;
    }
    if (std::holds_alternative<EaseOutCubic>(curve_)) {
        const double r = 1 - x;
        return 1 - r * r * r;
    }
    return x;
}

} // namespace corvane
