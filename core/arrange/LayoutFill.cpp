/*
 * Finds room for extra windows beside a set of slots. place() asks largestFreeRect() for the
 * biggest empty rectangle and lays an auto grid into it. When that rectangle is missing or too
 * small, it cuts up the largest slot instead, or grids the whole area if there are no slots. The
 * search tries each pair of x edges with each pair of y edges, taken from the area and from the
 * obstacles clipped to it. Nothing is kept between calls.
 */
#include "core/arrange/LayoutFill.hpp"

#include "core/arrange/LayoutEngine.hpp"

#include <algorithm>
#include <cmath>

namespace corvane::LayoutFill {

namespace {

// Points taken off each side of a candidate before the overlap test, so that a sliver of overlap
// from rounding does not rule it out.
constexpr double freeTestInset = 0.5;

// The bounds and the values, clamped into the bounds, sorted, without repeats.
std::vector<double> edges(std::vector<double> values, double low, double high) {
    // With no obstacles the bounds are the only edges, so the whole area becomes the single
    // candidate.
    values.push_back(low);
    values.push_back(high);
    for (double& v : values) v = std::min(std::max(v, low), high);
    std::sort(values.begin(), values.end());
    // unique() drops only neighbouring repeats, hence the sort first. Distinct edges give every
    // candidate a positive width and height.
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

} // namespace

std::optional<Rect> largestFreeRect(const Rect& area, const std::vector<Rect>& obstacles) {
    // An empty area has no free rectangle; one with a non-finite edge is
    // treated the same, so nothing below ever sorts NaN.
    if (!(area.width() > 0 && area.height() > 0) || !std::isfinite(area.minX()) || !std::isfinite(area.minY()) ||
        !std::isfinite(area.width()) || !std::isfinite(area.height()))
        return std::nullopt;
    std::vector<Rect> inside;
    std::vector<double> xValues;
    std::vector<double> yValues;
    for (const Rect& o : obstacles) {
        const Rect r = o.intersection(area);
        // An obstacle outside the area, or merely touching its border, blocks nothing and would
        // only add edges to try.
        if (r.isNull() || r.width() == 0 || r.height() == 0) continue;
        inside.push_back(r);
        xValues.insert(xValues.end(), {r.minX(), r.maxX()});
        yValues.insert(yValues.end(), {r.minY(), r.maxY()});
    }
    const std::vector<double> xs = edges(std::move(xValues), area.minX(), area.maxX());
    const std::vector<double> ys = edges(std::move(yValues), area.minY(), area.maxY());

    std::optional<Rect> best;
    double bestArea = 0;
    // An area from x 0 to 100 with an obstacle from 0 to 60 has the edges 0, 60 and 100, so the
    // spans tried are 0-60, 0-100 and 60-100. The work grows with about the fourth power of the
    // obstacle count, times the overlap test.
    for (std::size_t a = 0; a < xs.size(); ++a) {
        for (std::size_t b = a + 1; b < xs.size(); ++b) {
            for (std::size_t c = 0; c < ys.size(); ++c) {
                for (std::size_t d = c + 1; d < ys.size(); ++d) {
                    const Rect candidate(xs[a], ys[c], xs[b] - xs[a], ys[d] - ys[c]);
                    const double candidateArea = candidate.width() * candidate.height();
                    // Skips the costly overlap test for a candidate that could not win; an equal
                    // area does not replace the earlier find.
                    if (best && !(candidateArea > bestArea)) continue;
                    const Rect shrunk = candidate.insetBy(freeTestInset, freeTestInset);
                    const bool free =
                        std::none_of(inside.begin(), inside.end(), [&](const Rect& o) { return shrunk.intersects(o); });
                    if (free) {
                        best = candidate;
                        bestArea = candidateArea;
                    }
                }
            }
        }
    }
    return best;
}

Placement place(std::vector<Rect> slots, std::int64_t extra, const Rect& area, const LayoutOptions& options) {
    if (extra <= 0) return {std::move(slots), {}};
    const std::optional<Rect> free = largestFreeRect(area, slots);
    if (free && free->width() >= minimumSize.width && free->height() >= minimumSize.height)
        return {std::move(slots), LayoutEngine::frames(LayoutPreset::autoGrid, extra, *free, options)};
    // The split below reads slots[0], so an empty list has to leave here.
    if (slots.empty()) return {std::move(slots), LayoutEngine::frames(LayoutPreset::autoGrid, extra, area, options)};

    std::size_t largest = 0;
    for (std::size_t i = 1; i < slots.size(); ++i)
        if (slots[i].width() * slots[i].height() > slots[largest].width() * slots[largest].height()) largest = i;
    LayoutOptions unpadded = options;
    // The slot already has its place within the area, so padding would only shrink the cells
    // inside it.
    unpadded.padding = 0;
    // One cell more than the extras, because the slot's own window needs one too: with extra = 2
    // the slot is cut into 3 cells, the first replaces it and the other two are returned.
    std::vector<Rect> cells = LayoutEngine::frames(LayoutPreset::autoGrid, extra + 1, slots[largest], unpadded);
    // A slot without area yields no cells: leave the slots as they are and
    // grid the extra windows over the whole area instead.
    if (cells.size() < static_cast<std::size_t>(extra) + 1)
        return {std::move(slots), LayoutEngine::frames(LayoutPreset::autoGrid, extra, area, options)};
    // Replaced in place, so every slot keeps its index.
    slots[largest] = cells.front();
    cells.erase(cells.begin());
    return {std::move(slots), std::move(cells)};
}

} // namespace corvane::LayoutFill
