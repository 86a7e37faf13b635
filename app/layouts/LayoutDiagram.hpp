#pragma once

// The miniature of a layout: its window frames drawn inside the outline of
// a screen, in a full form (tiles, editor choices) and a compact one (rows
// and glyphs). Frames are unit rectangles of a screen's usable area, origin
// top-left, y down; the geometry here is in points of the view, origin at
// its top-left corner.
//
// Edge cases:
// - No frames: only the screen outline.
// - A frame that would be narrower or lower than 1 pt once the gap is taken
//   off is still 1 pt wide or high.
// - Frames keep their list order, so later ones are drawn on top.
// - A space that is not 1.6 wide for each unit high is filled along one
//   side and centred along the other.

#include "core/base/Geometry.hpp"

#include <vector>

namespace corvane {

class LayoutDiagram {
public:
    static constexpr double aspectRatio = 1.6;

    struct Geometry {
        Rect screen;                // the whole diagram
        double screenRadius = 0;    // continuous corners
        std::vector<Rect> windows;  // in frame order
        double windowRadius = 0;
        double windowOpacity = 0;   // of the accent when highlighted, else of the primary colour
        bool accent = false;
        friend bool operator==(const Geometry&, const Geometry&) = default;
    };

    // The screen's fill and outline opacities of the primary colour.
    static constexpr double screenFillOpacity = 0.05;
    static constexpr double screenOutlineOpacity = 0.1;
    static constexpr double screenOutlineWidth = 1;

    LayoutDiagram(std::vector<Rect> frames, bool highlighted, bool compact)
        : frames_(std::move(frames)), highlighted_(highlighted), compact_(compact) {}

    // The largest 1.6:1 rectangle inside the offered space, centred in it.
    static Rect fitted(Size offered);
    // The drawing for the offered space.
    Geometry geometry(Size offered) const;

    const std::vector<Rect>& frames() const { return frames_; }
    bool highlighted() const { return highlighted_; }
    bool compact() const { return compact_; }

private:
    std::vector<Rect> frames_;
    bool highlighted_;
    bool compact_;
};

} // namespace corvane
