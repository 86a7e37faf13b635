// Points, sizes and rectangles in doubles, with the rules every frame
// computation relies on: edges are read from the standardised rectangle
// (negative sizes flip), the null rectangle (origin at +infinity) stands for
// "nothing", rectangles that merely touch do intersect (in an empty-area
// rectangle), an inset that leaves a negative size gives null, and equality
// compares standardised rectangles. Rounding to whole points is half away
// from zero, and a frame is rounded edge by edge so shared edges stay shared.
#pragma once

#include <cmath>
#include <limits>

namespace corvane {

// Half away from zero: 0.5 -> 1, -0.5 -> -1, 2.5 -> 3. Never banker's rounding.
inline double roundHalfAwayFromZero(double x) { return std::round(x); }

struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point origin, Size size) : origin(origin), size(size) {}
    constexpr Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}

    // The rectangle that stands for "no rectangle" (an empty intersection).
    static constexpr Rect null() {
        constexpr double inf = std::numeric_limits<double>::infinity();
        return Rect(inf, inf, 0, 0);
    }

    bool isNull() const {
        constexpr double inf = std::numeric_limits<double>::infinity();
        return origin.x == inf || origin.y == inf;
    }
    // Null, or no width, or no height.
    bool isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

    // Same area with non-negative width and height.
    Rect standardized() const;

    double width() const { return std::fabs(size.width); }
    double height() const { return std::fabs(size.height); }
    double minX() const { return size.width < 0 ? origin.x + size.width : origin.x; }
    double minY() const { return size.height < 0 ? origin.y + size.height : origin.y; }
    double maxX() const { return minX() + width(); }
    double maxY() const { return minY() + height(); }
    double midX() const { return minX() + width() / 2; }
    double midY() const { return minY() + height() / 2; }

    // (midX, midY).
    Point center() const { return {midX(), midY()}; }

    // Null when either is null or the closed intervals do not overlap; touching
    // rectangles give a zero-width or zero-height result, not null.
    Rect intersection(const Rect& other) const;
    bool intersects(const Rect& other) const { return !intersection(other).isNull(); }

    // Shrinks (or grows, for negative values) each side; null when the width or
    // height would become negative. Null stays null.
    Rect insetBy(double dx, double dy) const;

    // Half-open: minX <= x < maxX and minY <= y < maxY.
    bool contains(Point point) const;

    // Each edge rounded half away from zero; the size is the difference of the
    // rounded edges. Null stays null.
    Rect integralRounded() const;

    // |minX1 - minX2|, |minY1 - minY2|, |width1 - width2|, |height1 - height2|
    // each at most the tolerance; NaN anywhere gives false.
    bool isApproximatelyEqual(const Rect& to, double tolerance) const;

    // Two nulls are equal; otherwise the standardised rectangles are compared.
    friend bool operator==(const Rect& a, const Rect& b);
};

} // namespace corvane
