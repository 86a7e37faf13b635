#pragma once

#include "app/support/Token.hpp"
#include "app/windows/TerminalWindow.hpp"
#include "app/windows/WindowMover.hpp"
#include "app/windows/platform/Platform.hpp"
#include "core/arrange/AdaptiveAnimationPolicy.hpp"
#include "core/arrange/AnimationTrack.hpp"
#include "core/arrange/CellGrid.hpp"
#include "core/arrange/EdgeAnchors.hpp"
#include "core/base/Log.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace corvane {

// Moves and resizes a batch of terminal windows to their targets with a short
// animation driven by the display's refresh. Every write is timed: size writes
// get a per-frame budget and go to the windows that lag most, a lagging window
// stays flush with the edges that do not move, a window whose position writes
// are slow jumps to its target, and frames that keep running over budget end
// the animation at once. What it learns of each window's cell size is kept for
// the next animation. One animation runs at a time.
class WindowAnimator {
public:
    struct Grids {
        CellGrid width;
        CellGrid height;
    };

    explicit WindowAnimator(Platform platform);
    // Stops the display link; the model finishes a running animation first.
    ~WindowAnimator();
    WindowAnimator(const WindowAnimator&) = delete;
    WindowAnimator& operator=(const WindowAnimator&) = delete;

    // Finishes a running animation first. Without a positive duration, or with
    // nothing to move, writes the frames at once and calls the completion
    // before returning; otherwise the completion runs once when the animation
    // ends. The first frame is written before this returns.
    void animate(const std::vector<WindowMover::Move>& moves, std::optional<double> duration,
                 std::function<void()> completion);

    // Writes the final frame of every unfinished window, ends the animation and
    // calls its completion; nothing when no animation runs.
    void finishImmediately();

    // Exactly while the display link runs.
    bool isAnimating() const { return static_cast<bool>(displayLink_); }

    // Learned cell grids by window number.
    const std::map<WindowNumber, Grids>& grids() const { return grids_; }

    AdaptiveAnimationPolicy policy;

private:
    struct Item {
        TerminalWindow window;
        AnimationTrack track;
        EdgeAnchors anchors;
        Rect current;
        CellGrid widthGrid;
        CellGrid heightGrid;
        double resizeCost = 0.002;
        bool done = false;
        std::int64_t moves = 0;
        std::int64_t resizes = 0;
        std::int64_t corrections = 0;
        double moveTime = 0;
        double resizeTime = 0;
    };
    struct Plan {
        std::size_t index;
        Rect smooth;
        Size desired;
    };

    void tick();
    void step();
    void end();
    void write(const Item& item, const char* attribute, const AXValue& value, double* cost);
    void positionWritten(Item& item, double cost);
    void logStatistics() const;

    Platform platform_;
    std::vector<Item> items_;
    Token displayLink_;
    double startTime_ = 0;
    std::function<void()> completion_;
    std::vector<Pid> enhancedUIPids_;
    std::int64_t ticks_ = 0;
    std::int64_t slowFrames_ = 0;
    std::map<WindowNumber, Grids> grids_;
    Log log_{"Corvane", "animation"};
};

} // namespace corvane
