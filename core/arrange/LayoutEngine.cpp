/*
 * Turns a preset, a count and an area into frames, and matches existing windows to such frames.
 * frames settles the padded work area and the gap, then hands over to mainStack or cuts the area
 * into spans per axis; all presets rely on spans for equal division and rounding. assign is
 * independent of the presets: it honours pins first and then pairs what is left by the distance
 * between centres.
 */
#include "core/arrange/LayoutEngine.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace corvane::LayoutEngine {

namespace {

constexpr double minimumPaddedSize = 50;
constexpr double minimumSpan = 40;
constexpr double emptyCellWeight = 0.1;
constexpr double gridImprovement = 1e-9;
constexpr double minimumMainRatio = 0.2;
constexpr double maximumMainRatio = 0.8;
constexpr double mainGapFactor = 4;

Rect spanRect(const Span& x, const Span& y) { return Rect(x.start, y.start, x.end - x.start, y.end - y.start); }

} // namespace

std::vector<Span> spans(double origin, double length, std::int64_t count, double gap) {
    if (count <= 0) return {};
    const double n = static_cast<double>(count);
    // Four spans in 200 points with a gap of 20 would be (200 - 60) / 4 = 35 wide, below the
    // minimum, so the gap is dropped and each becomes 50.
    const double usedGap = (length - gap * (n - 1)) / n < minimumSpan ? 0 : gap;
    const double size = (length - (n - 1) * usedGap) / n;
    const double step = usedGap + size;
    std::vector<Span> out;
    out.reserve(static_cast<std::size_t>(count));
    for (std::int64_t j = 0; j < count; ++j) {
        // Each start is computed from its index, not from the previous rounded end, so rounding
        // errors do not add up. Three spans of 100 points without a gap become 0...33, 33...67 and
        // 67...100.
        const double start = static_cast<double>(j) * step + origin;
        const double end = size + start;
        out.push_back({roundHalfAwayFromZero(start), roundHalfAwayFromZero(end)});
    }
    return out;
}

GridDimensions gridDimensions(std::int64_t count, double aspect) {
    if (count <= 1 || !(aspect > 0)) return {1, 1};
    GridDimensions best{1, count};
    double bestCost = 0;
    for (std::int64_t c = 1; c <= count; ++c) {
        // Rounded up, so the grid has room for every window; the surplus cells are charged for
        // below.
        const std::int64_t r = (count + c - 1) / c;
        const std::int64_t empty = c * r - count;
        const double cost = static_cast<double>(empty) * emptyCellWeight +
                            std::fabs(std::log(((static_cast<double>(r) * aspect) / static_cast<double>(c)) /
                                               preferredCellAspect));
        // The first column count sets the cost to beat. For 4 windows at aspect 1.6 the costs are
        // about 1.59, 0.21, 0.40 and 1.18 for 1 to 4 columns, so 2 x 2 wins. The small margin
        // keeps floating-point noise from replacing fewer columns with more on a tie.
        if (c == 1 || cost < bestCost - gridImprovement) {
            best = {c, r};
            bestCost = cost;
        }
    }
    return best;
}

std::vector<Rect> mainStack(std::int64_t count, const Rect& area, double gap, double ratio) {
    // A single window has no stack, so it fills the area and the ratio and gap are ignored.
    if (count < 2) return {area.integralRounded()};
    // Written so that a NaN ratio takes the lower bound instead of spreading
    // NaN through every frame.
    const double r = !(ratio > minimumMainRatio) ? minimumMainRatio : std::min(ratio, maximumMainRatio);
    const double x = area.minX();
    const double y = area.minY();
    const double w = area.width();
    const double h = area.height();
    // The gap is kept only while four of them are narrower than the area: a gap of 20 needs more
    // than 80 points.
    const double horizontalGap = mainGapFactor * gap < w ? gap : 0;
    const double mainWidth = roundHalfAwayFromZero((w - horizontalGap) * r);
    const Rect main = Rect(x, y, mainWidth, h).integralRounded();
    // Measured from the main frame's rounded edge, so the gap between the two keeps its exact size
    // and the stack absorbs the rounding. For 1000 points, gap 10 and ratio 0.6, the main frame is
    // 594 wide and the stack runs from 604 to 1000.
    const double stackX = main.maxX() + horizontalGap;
    const double stackRight = roundHalfAwayFromZero(x + w);
    std::vector<Rect> out{main};
    // spans judges the vertical gap by itself, so a crowded stack can lose it while the horizontal
    // gap stays.
    for (const Span& s : spans(y, h, count - 1, gap)) out.emplace_back(stackX, s.start, stackRight - stackX, s.end - s.start);
    return out;
}

std::vector<Rect> frames(LayoutPreset preset, std::int64_t count, const Rect& area, const LayoutOptions& options) {
    // The negated comparisons also turn away a NaN width or height.
    if (count <= 0 || !(area.width() > 0) || !(area.height() > 0)) return {};
    const double p = options.padding >= 0 ? options.padding : 0;
    Rect work = area.insetBy(p, p);
    // Padding comes off both sides: 30 on a width of 100 leaves 40, too little, so the whole area
    // is used without padding on either axis.
    if (work.isNull() || work.width() < minimumPaddedSize || work.height() < minimumPaddedSize) work = area.standardized();
    const double g = options.gap >= 0 ? options.gap : 0;
    const double x = work.minX();
    const double y = work.minY();
    const double w = work.width();
    const double h = work.height();

    std::vector<Rect> out;
    out.reserve(static_cast<std::size_t>(count));
    switch (preset.value()) {
    case LayoutPreset::Value::columns: {
        // A single span has no gap to subtract, so this is just the full height with rounded
        // edges.
        const Span row = spans(y, h, 1, g).front();
        for (const Span& column : spans(x, w, count, g)) out.push_back(spanRect(column, row));
        break;
    }
    case LayoutPreset::Value::rows: {
        const Span across{roundHalfAwayFromZero(x), roundHalfAwayFromZero(x + w)};
        for (const Span& row : spans(y, h, count, g)) out.push_back(spanRect(across, row));
        break;
    }
    case LayoutPreset::Value::mainStack: return mainStack(count, work, g, options.mainRatio);
    case LayoutPreset::Value::autoGrid: {
        const GridDimensions grid = gridDimensions(count, w / h);
        const std::vector<Span> rowSpans = spans(y, h, grid.rows, g);
        // Five windows in 3 columns and 2 rows leave 5 - 3 = 2 for the last row, whose cells are
        // therefore wider than those above.
        for (std::int64_t i = 0; i < grid.rows; ++i) {
            // The last row holds the rest and is divided on its own.
            const std::int64_t inRow = i + 1 < grid.rows ? grid.columns : count - (grid.rows - 1) * grid.columns;
            for (const Span& column : spans(x, w, inRow, g))
                out.push_back(spanRect(column, rowSpans[static_cast<std::size_t>(i)]));
        }
        break;
    }
    }
    return out;
}

std::map<std::int64_t, std::int64_t> assign(const std::vector<Rect>& current, const std::vector<Rect>& targets,
                                            const std::map<std::int64_t, std::int64_t>& pinned) {
    const auto windowCount = static_cast<std::int64_t>(current.size());
    const auto targetCount = static_cast<std::int64_t>(targets.size());
    std::map<std::int64_t, std::int64_t> result;
    std::vector<bool> used(targets.size(), false);
    for (const auto& [w, t] : pinned) {
        // The range checks must come before the lookup in used, which is indexed by the target.
        if (w < 0 || w >= windowCount || t < 0 || t >= targetCount || used[static_cast<std::size_t>(t)]) continue;
        result[w] = t;
        used[static_cast<std::size_t>(t)] = true;
    }

    struct Candidate {
        double distance;
        std::int64_t window;
        std::int64_t target;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(current.size() * targets.size());
    for (std::int64_t j = 0; j < windowCount; ++j) {
        // Pinned windows and taken targets are left out here, so pairs compete only for what is
        // still free.
        if (result.contains(j)) continue;
        const Point a = current[static_cast<std::size_t>(j)].center();
        for (std::int64_t k = 0; k < targetCount; ++k) {
            if (used[static_cast<std::size_t>(k)]) continue;
            const Point b = targets[static_cast<std::size_t>(k)].center();
            const double dx = b.x - a.x;
            const double dy = b.y - a.y;
            candidates.push_back({std::sqrt(dy * dy + dx * dx), j, k});
        }
    }
    // A NaN distance (a frame with NaN edges) sorts after every number, so the
    // order stays a strict weak ordering.
    const auto key = [](const Candidate& c) {
        // Window and target close the key, so no two pairs compare equal and the result does not
        // depend on the sort's handling of ties.
        return std::tuple(std::isnan(c.distance), std::isnan(c.distance) ? 0.0 : c.distance, c.window, c.target);
    };
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const Candidate& a, const Candidate& b) { return key(a) < key(b); });
    // Each step takes the shortest pair still open; the total distance is not minimised. With
    // windows centred at 0 and 10 and targets at 6 and 20 on one line, 10 goes to 6 first and 0 is
    // left with 20.
    for (const Candidate& c : candidates) {
        if (result.contains(c.window) || used[static_cast<std::size_t>(c.target)]) continue;
        result[c.window] = c.target;
        used[static_cast<std::size_t>(c.target)] = true;
    }
    return result;
}

} // namespace corvane::LayoutEngine
