/*
 * Scales unit window frames into view coordinates by fitting a 1.6:1 screen in the offered space,
 * taking an inset off its sides and placing the frames in what is left.
 */
#include "app/layouts/LayoutDiagram.hpp"

#include <algorithm>

namespace corvane {

Rect LayoutDiagram::fitted(Size offered) {
    const double width = std::max(0.0, offered.width);
    const double height = std::max(0.0, offered.height);
    // Height is the limit in a 200 by 100 space: min(200, 160) gives a 160 by 100 screen at x 20,
    // y 0. In 160 by 200 the width is, giving the same screen at x 0, y 50.
    const double fitWidth = std::min(width, height * aspectRatio);
    const double fitHeight = fitWidth / aspectRatio;
    return Rect((width - fitWidth) / 2, (height - fitHeight) / 2, fitWidth, fitHeight);
}

LayoutDiagram::Geometry LayoutDiagram::geometry(Size offered) const {
    const double inset = compact_ ? 1.5 : 3;
    const double gap = compact_ ? 1 : 0;
    Geometry g;
    g.screen = fitted(offered);
    g.screenRadius = compact_ ? 3 : 5;
    g.windowRadius = compact_ ? 0.75 : 2;
    g.accent = highlighted_;
    g.windowOpacity = highlighted_ ? 0.75 : (compact_ ? 0.4 : 0.28);
    const double areaWidth = std::max(0.0, g.screen.width() - 2 * inset);
    const double areaHeight = std::max(0.0, g.screen.height() - 2 * inset);
    const double left = g.screen.minX() + inset;
    const double top = g.screen.minY() + inset;
    g.windows.reserve(frames_.size());
    for (const Rect& frame : frames_) {
        g.windows.emplace_back(left + frame.origin.x * areaWidth, top + frame.origin.y * areaHeight,
                               std::max(1.0, frame.size.width * areaWidth - gap),
                               std::max(1.0, frame.size.height * areaHeight - gap));
    }
    return g;
}

} // namespace corvane
