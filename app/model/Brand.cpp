/*
 * Computes the glyph's geometry by scaling fixed design coordinates with one factor.
 */
#include "app/model/Brand.hpp"

namespace corvane::Brand {

BrandGlyph glyph(double size) {
    const double s = size / designSize;
    // At size 36 the factor is 2, so the design point (10, 9) lands on (20, 18).
    const auto at = [s](double x, double y) { return Point{x * s, y * s}; };
    BrandGlyph g;
    g.scale = s;
    g.lineWidth = 1.5 * s;
    g.outline = Rect(1.75 * s, 2.75 * s, 14.5 * s, 12.5 * s);
    g.cornerRadius = 3 * s;
    g.verticalDivider = {at(10, 2.75), at(10, 15.25)};
    g.horizontalDivider = {at(10, 9), at(16.25, 9)};
    g.chevron = {at(4.7, 6.8), at(6.9, 9), at(4.7, 11.2)};
    g.paneStart = at(10, 2.75);
    // With radius 3 the arc runs from (13.25, 2.75) to (16.25, 5.75), touching the outline's top
    // and right edges.
    g.arcCenter = at(13.25, 5.75);
    g.arcRadius = 3 * s;
    g.paneCorner = at(16.25, 9);
    g.paneEnd = at(10, 9);
    return g;
}

} // namespace corvane::Brand
