/*
 * Drives a batch of windows from their present frames to their targets. An animation starts by
 * building one item per window, then each display tick runs a step that plans the frames, picks
 * the windows that may resize, writes and times the changes, and marks windows done. The animation
 * ends when all are done or when it is cut short, and both ways lead through the same closing
 * routine. That routine stops the display link, saves the learned cell grids, empties the items
 * and only then calls the completion, so the completion may start another animation.
 */
#include "app/windows/WindowAnimator.hpp"

#include "app/windows/AX.hpp"
#include "core/arrange/AnimationPlanner.hpp"
#include "core/arrange/Easing.hpp"
#include "core/arrange/FrameInterpolation.hpp"
#include "core/arrange/FrameWriteOrder.hpp"
#include "core/arrange/ResizeScheduler.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

namespace corvane {

namespace {

// More grids than this and only the latest animation's windows are kept.
constexpr std::size_t maximumGrids = 64;
// Lag is counted in cells; a window without a learned cell counts in these.
constexpr double defaultCell = 8;
constexpr FrameRateRange frameRates{30, 60, 60};

// The first pass measures and the second writes. The extra byte in the second is for the
// terminator, which falls on the string's own; a negative length from a failed format gives an
// empty string.
std::string format(const char* pattern, auto... values) {
    int length = std::snprintf(nullptr, 0, pattern, values...);
    std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
    std::snprintf(text.data(), text.size() + 1, pattern, values...);
    return text;
}

std::string cellText(const CellGrid& grid) {
    if (!grid.isKnown()) {
        return "free";
    }
    // The fraction is cut off, so a cell of 7.5 is logged as 7.
    return std::to_string(static_cast<long>(*grid.increment()));
}

} // namespace

WindowAnimator::WindowAnimator(Platform platform) : platform_(platform) {}

WindowAnimator::~WindowAnimator() = default;

void WindowAnimator::animate(const std::vector<WindowMover::Move>& moves, std::optional<double> duration,
                             std::function<void()> completion) {
    // A completion run here may start an animation of its own: finish that
    // too, so this one starts on an idle animator and no completion is lost.
    while (!items_.empty() || displayLink_) {
        finishImmediately();
    }

    std::vector<WindowMover::Move> kept;
    for (const auto& move : moves) {
        if (WindowMover::needsWork(move)) {
            kept.push_back(move);
        }
    }
    // Written as a negated comparison so that a duration that is not a number also takes the
    // immediate path.
    if (!duration || !(*duration > 0) || kept.empty()) {
        WindowMover::apply(platform_, kept);
        if (completion) {
            completion();
        }
        return;
    }

    // Windows higher up, then further left, start first.
    std::stable_sort(kept.begin(), kept.end(), [](const WindowMover::Move& a, const WindowMover::Move& b) {
        if (a.frame.minY() != b.frame.minY()) {
            return a.frame.minY() < b.frame.minY();
        }
        return a.frame.minX() < b.frame.minX();
    });
    std::vector<std::pair<Rect, Rect>> pairs;
    for (const auto& move : kept) {
        // The start is the frame stored in the move, not one read from the window now, so a stale
        // frame shows as a jump at the start.
        pairs.emplace_back(move.window.frame, move.frame);
    }
    auto tracks = AnimationPlanner::tracks(pairs, *duration, AnimationPlanner::stagger,
                                           AnimationPlanner::maxStagger, Easing::standard());

    std::set<Pid> pids;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        Item item;
        item.window = kept[i].window;
        item.track = tracks[i];
        item.anchors = EdgeAnchors(item.track.from, item.track.to);
        item.current = item.window.frame;
        // Grids learned earlier are restored before seeding, so the seeds below are applied on top
        // of what is already known of this window.
        if (auto learned = grids_.find(item.window.windowID); learned != grids_.end()) {
            item.widthGrid = learned->second.width;
            item.heightGrid = learned->second.height;
        }
        item.widthGrid.seed(item.current.width());
        item.heightGrid.seed(item.current.height());
        pids.insert(item.window.pid);
        items_.push_back(std::move(item));
    }
    // All of this must be set before the display link is asked for: the early exits below end the
    // animation, which restores the listed processes and calls the completion.
    completion_ = std::move(completion);
    enhancedUIPids_ = WindowMover::disableEnhancedUserInterface(platform_, pids);
    ticks_ = 0;
    slowFrames_ = 0;
    startTime_ = platform_.loop.now();

    auto screen = platform_.workspace.mainScreen();
    // The screen is an index. With no main screen the first one serves, and with no screens the
    // windows are put at their targets at once.
    if (!screen && !platform_.workspace.screens().empty()) {
        screen = 0;
    }
    if (!screen) {
        finishImmediately();
        return;
    }
    Token link = platform_.workspace.displayLink(*screen, frameRates, [this] { tick(); });
    if (!link) {
        finishImmediately();
        return;
    }
    // The link is stored before the first step because that step may already end the animation,
    // and ending it cancels the stored link.
    displayLink_ = std::move(link);
    step();
}

void WindowAnimator::tick() {
    // A tick may already be queued when the animation ends.
    if (items_.empty()) {
        return;
    }
    step();
}

void WindowAnimator::write(const Item& item, const char* attribute, const AXValue& value, double* cost) {
    // The cost is the time the call itself takes, in the loop's seconds; an application that is
    // slow to answer thus shows up as an expensive write.
    double before = platform_.loop.now();
    item.window.element.setAttributeValue(attribute, value);
    if (cost) {
        *cost = platform_.loop.now() - before;
    }
}

void WindowAnimator::positionWritten(Item& item, double cost) {
    item.moves += 1;
    item.moveTime += cost;
    // The done check keeps a window that has already reached its target from being written again.
    if (policy.shouldSnap(cost) && !item.done) {
        // Slow to move: this window goes straight to its target.
        WindowMover::setFrame(item.window.element, item.track.to);
        item.done = true;
    }
}

void WindowAnimator::step() {
    // Progress comes from elapsed time, not from the number of ticks, so late or dropped ticks
    // make the motion coarser but not longer.
    const double frameStart = platform_.loop.now();
    const double t = frameStart - startTime_;
    ticks_ += 1;

    std::vector<Plan> plans;
    for (std::size_t index = 0; index < items_.size(); ++index) {
        Item& item = items_[index];
        if (item.done) {
            continue;
        }
        const AnimationTrack& track = item.track;
        // Each window has its own deadline: with a delay of 0.05 and a duration of 0.2 it gets its
        // exact target from 0.25 on. Done windows are skipped from then on, so their current frame
        // need not be updated.
        if (t >= track.delay + track.duration) {
            WindowMover::setFrame(item.window.element, track.to);
            item.done = true;
            continue;
        }
        if (t < track.delay) {
            continue;
        }
        // The size is steered towards what the grid settles on for the target, while the origin
        // heads for the track's own target. The exact target size is written only at the deadline.
        double w = item.widthGrid.settled(track.to.width());
        double h = item.heightGrid.settled(track.to.height());
        double p = track.progress(t);
        Rect smooth = FrameInterpolation::interpolate(track.from, Rect(track.to.origin, Size{w, h}), p);
        Size desired{item.widthGrid.quantize(smooth.width(), track.from.width(), w),
                     item.heightGrid.quantize(smooth.height(), track.from.height(), h)};
        plans.push_back(Plan{index, smooth, desired});
    }

    std::vector<ResizeScheduler::Candidate> candidates;
    for (const auto& plan : plans) {
        const Item& item = items_[plan.index];
        double dw = std::fabs(plan.desired.width - item.current.width());
        double dh = std::fabs(plan.desired.height - item.current.height());
        // Differences of up to half a point are not worth a size write; such a window can still
        // move.
        if (dw > 0.5 || dh > 0.5) {
            // Dividing by the cell makes windows with different fonts comparable. Being 24 off in
            // width with a cell of 8 is 3 cells, 10 off in height with a cell of 20 is 0.5, so the
            // lag is 3.
            double lag = std::max(dw / item.widthGrid.increment().value_or(defaultCell),
                                  dh / item.heightGrid.increment().value_or(defaultCell));
            // The cost is that of the window's last size write, or the item's initial estimate
            // before the first one.
            candidates.push_back({static_cast<std::int64_t>(plan.index), lag, item.resizeCost});
        }
    }
    const auto selected = ResizeScheduler::select(candidates, policy.resizeBudget);

    for (const auto& plan : plans) {
        Item& item = items_[plan.index];
        const bool resize = selected.count(static_cast<std::int64_t>(plan.index)) > 0;
        // A window passed over keeps its present size for this frame. It is placed with that size,
        // so its anchored edges hold while it waits for a resize.
        const Size size = resize ? plan.desired : item.current.size;
        const Rect placed = item.anchors.place(size, plan.smooth);
        const bool positionChanges = placed.origin != item.current.origin;

        if (!resize) {
            if (!positionChanges) {
                continue;
            }
            double cost = 0;
            write(item, "AXPosition", placed.origin, &cost);
            item.current.origin = placed.origin;
            positionWritten(item, cost);
            continue;
        }

        // The size asked for may differ from the one planned. The grid learns from the request,
        // while the result is checked against the plan.
        const Size requested{item.widthGrid.request(plan.desired.width),
                             item.heightGrid.request(plan.desired.height)};
        double sizeCost = 0;
        std::optional<double> positionCost;
        // The cost is only noted here. Acting on it could snap the window to its target, and the
        // remaining writes of this frame would then undo that.
        auto writePosition = [&] {
            if (positionChanges) {
                double cost = 0;
                write(item, "AXPosition", placed.origin, &cost);
                positionCost = cost;
            }
        };
        // The order depends on how the old and new frames relate, so both writes stand ready and
        // either may come first.
        if (FrameWriteOrder::order(item.current, placed) == FrameWriteOrder::sizeFirst) {
            write(item, "AXSize", requested, &sizeCost);
            writePosition();
        } else {
            writePosition();
            write(item, "AXSize", requested, &sizeCost);
        }

        // An unreadable size, or one below 1 in either direction, is ignored and the planned size
        // is assumed.
        Size actual = plan.desired;
        if (auto read = AX::axValue<Size>(item.window.element, "AXSize");
            read && read->width >= 1 && read->height >= 1) {
            actual = *read;
        }
        // The requested and resulting sizes are fed to the grids on every resize, so later steps
        // can plan with better cells.
        item.widthGrid.observe(requested.width, actual.width);
        item.heightGrid.observe(requested.height, actual.height);

        Point origin = placed.origin;
        if (std::fabs(actual.width - plan.desired.width) > 0.5 ||
            std::fabs(actual.height - plan.desired.height) > 0.5) {
            // The window took another size: keep it against its anchored edges.
            Rect repinned = item.anchors.place(actual, plan.smooth);
            if (repinned.origin != placed.origin) {
                // This write is not timed, so it adds to the corrections but not to the move
                // count, and cannot cause a snap.
                write(item, "AXPosition", repinned.origin, nullptr);
                item.corrections += 1;
                origin = repinned.origin;
            }
        }
        item.current = Rect(origin, actual);
        item.resizeCost = sizeCost;
        item.resizes += 1;
        item.resizeTime += sizeCost;
        // Only now are all writes of this window finished and its current frame stored, so a snap
        // to the target has the last word.
        if (positionCost) {
            positionWritten(item, *positionCost);
        }
    }

    const double frameTime = platform_.loop.now() - frameStart;
    // The time covers the whole step: planning, writes and reading sizes back.
    if (frameTime > policy.frameBudget) {
        slowFrames_ += 1;
        if (policy.shouldAbandon(slowFrames_)) {
            log_.notice(format("Animation over budget (%ld ms/frame), finishing instantly",
                               static_cast<long>(frameTime * 1000)));
            finishImmediately();
            // The items are gone and the completion may have started a new animation, so nothing
            // more may be done in this step.
            return;
        }
    } else {
        // One frame within budget resets the count, so only consecutive slow frames can end the
        // animation.
        slowFrames_ = 0;
    }

    if (std::all_of(items_.begin(), items_.end(), [](const Item& item) { return item.done; })) {
        end();
    }
}

void WindowAnimator::finishImmediately() {
    for (auto& item : items_) {
        if (!item.done) {
            WindowMover::setFrame(item.window.element, item.track.to);
            item.done = true;
        }
    }
    // An idle animator has neither items nor a link, so repeated calls do nothing and the
    // completion does not run twice.
    if (!items_.empty() || displayLink_) {
        end();
    }
}

void WindowAnimator::end() {
    // May run inside the display link's own tick; the loop allows that.
    displayLink_.cancel();
    // This follows the last frame write, as the feature was switched off for the length of the
    // animation.
    WindowMover::restoreEnhancedUserInterface(platform_, enhancedUIPids_);
    enhancedUIPids_.clear();

    for (const auto& item : items_) {
        // Every window's grids are saved, also after an early finish, replacing the older ones
        // under the same number.
        grids_[item.window.windowID] = Grids{item.widthGrid, item.heightGrid};
    }
    // Without a limit, the grids of closed windows would pile up. A 65th entry reduces the map to
    // the windows of this animation, even if they are only three.
    if (grids_.size() > maximumGrids) {
        std::set<WindowNumber> latest;
        for (const auto& item : items_) {
            latest.insert(item.window.windowID);
        }
        std::erase_if(grids_, [&](const auto& entry) { return !latest.count(entry.first); });
    }
    if (!items_.empty()) {
        // The statistics read the items, so they must be logged before these are cleared.
        logStatistics();
    }
    items_.clear();
    // The completion is taken out of the member first. It may call animate, which stores a new
    // one, and the old one must neither be overwritten while running nor be called again.
    auto completion = std::exchange(completion_, nullptr);
    if (completion) {
        completion();
    }
}

void WindowAnimator::logStatistics() const {
    // The pointers refer into the item list, which does not change while this runs.
    std::map<std::string, std::vector<const Item*>> groups; // ascending by name
    for (const auto& item : items_) {
        groups[item.window.app.name].push_back(&item);
    }
    for (const auto& [name, members] : groups) {
        long moves = 0, resizes = 0, corrections = 0;
        double moveTime = 0, resizeTime = 0;
        std::string cells;
        for (const Item* item : members) {
            moves += static_cast<long>(item->moves);
            resizes += static_cast<long>(item->resizes);
            corrections += static_cast<long>(item->corrections);
            moveTime += item->moveTime;
            resizeTime += item->resizeTime;
            if (!cells.empty()) {
                cells += ",";
            }
            cells += cellText(item->widthGrid) + "\u00D7" + cellText(item->heightGrid);
        }
        // A group without writes would divide by zero, so its mean is 0. Times are in seconds and
        // are logged in milliseconds.
        double moveMean = moves > 0 ? moveTime / static_cast<double>(moves) * 1000 : 0;
        double resizeMean = resizes > 0 ? resizeTime / static_cast<double>(resizes) * 1000 : 0;
        // Each ".*" takes its precision from an int argument, the 2 that stands before each mean,
        // so the order of the arguments matters.
        log_.info(format("%s: %ld win, %ld moves @ %.*f ms, %ld resizes @ %.*f ms, %ld re-pins, cells [%s]",
                         name.c_str(), static_cast<long>(members.size()), moves, 2, moveMean, resizes, 2,
                         resizeMean, corrections, cells.c_str()));
    }
    log_.info(format("Animation: %ld windows, %ld frames in %ld ms", static_cast<long>(items_.size()),
                     static_cast<long>(ticks_),
                     static_cast<long>((platform_.loop.now() - startTime_) * 1000)));
}

} // namespace corvane
