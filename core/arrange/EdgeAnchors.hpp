// Which edges of a window stay put while its size changes during an
// animation: the edges that travel less. A window whose size lags behind its
// frame then stays flush with the edge that does not move.
#pragma once

#include "core/base/Geometry.hpp"

namespace corvane {

struct EdgeAnchors {
    // The bottom edge is fixed rather than the top.
    bool bottom = false;
    // The right edge is fixed rather than the left.
    bool right = false;

    EdgeAnchors() = default;
    EdgeAnchors(bool bottom, bool right) : bottom(bottom), right(right) {}
    // Anchors the bottom when the top edge travels further than the bottom
    // edge, the right likewise; equal travel anchors top and left.
    EdgeAnchors(const Rect& from, const Rect& to);

    // A frame of `size` inside `frame`, against the anchored edges; the origin
    // is rounded half away from zero, the size kept as given.
    Rect place(const Size& size, const Rect& frame) const;

    friend bool operator==(const EdgeAnchors&, const EdgeAnchors&) = default;
};

} // namespace corvane
