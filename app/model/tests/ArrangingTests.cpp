/*
 * Checks how windows are placed on displays: which display is worked on, which windows a preset
 * moves, which frame each window gets and where a saved layout puts its windows. The calls work on
 * plain values, a constant two-display desktop and hand-built windows, so no model or event loop
 * takes part. Frames expected from a preset are taken from the layout engine itself, so these
 * tests pin which window gets which frame and leave the geometry to the engine.
 */
#include "app/model/Arranging.hpp"

#include "core/arrange/LayoutEngine.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace corvane {
namespace {

// Two displays side by side, 1000 x 800 each with a 25 pt menu bar on top.
const Desktop desktop{{
    {"left", "Left", {0, 0, 1000, 800}, {0, 0, 1000, 775}},
    {"right", "Right", {1000, 0, 1000, 800}, {1000, 0, 1000, 775}},
}};
// Screen coordinates count y upwards, which is why the visible frames above run from 0 to 775 and
// leave out the top 25 points. Window frames count y downwards from the top, so the same area
// starts there at y 25.
constexpr Point overLeft{500, 400};  // screen coordinates
constexpr Point overRight{1500, 400};

// The flags are case-sensitive and may be combined: f focused, m minimised, F full-screen. The
// title follows from the number, so window 7 is "zsh 7" and titles differ wherever numbers do.
TerminalWindow window(WindowNumber id, Rect frame, std::string flags = "") {
    TerminalWindow w;
    w.windowID = id;
    w.app = TerminalApp::all().front();
    w.bundleID = w.app.bundleIDs.front();
    w.title = "zsh " + std::to_string(id);
    w.frame = frame;
    w.isFocused = flags.find('f') != std::string::npos;
    w.isMinimized = flags.find('m') != std::string::npos;
    w.isFullscreen = flags.find('F') != std::string::npos;
    return w;
}

std::map<WindowNumber, Rect> framesOf(const std::vector<WindowMover::Move>& moves) {
    std::map<WindowNumber, Rect> frames;
    for (const auto& m : moves) frames[m.window.windowID] = m.frame;
    return frames;
}

TEST(ArrangingTest, TheWorkingDisplayIsTheFocusedWindowsElseThePointersElseTheFirst) {
    const Rect onLeft{100, 100, 400, 300};
    const Rect onRight{1100, 100, 400, 300};
    struct Case {
        const char* what;
        std::vector<TerminalWindow> windows;
        Point pointer;
        const char* display;
    };
    // Each pointer or extra window sits where a wrong rule would give another answer: the
    // minimised window lies on the right, yet the pointer's left display is expected.
    const Case cases[] = {
        {"focused window on the right, pointer on the left",
         {window(1, onLeft), window(2, onRight, "f")}, overLeft, "right"},
        {"focused window minimised", {window(1, onRight, "fm")}, overLeft, "left"},
        {"focused full-screen window passed over, the next focused one decides",
         {window(1, onLeft, "fF"), window(2, onRight, "f")}, overLeft, "right"},
        {"no focused window", {window(1, onRight)}, overRight, "right"},
        {"pointer off every display: the nearest", {}, {5000, 400}, "right"},
    };
    for (const Case& c : cases) {
        auto display = Arranging::currentDisplay(desktop, c.windows, [&] { return c.pointer; });
        ASSERT_TRUE(display) << c.what;
        EXPECT_EQ(display->id, c.display) << c.what;
    }
    // Reading the pointer is a callback, so it can be skipped once a focused window has settled
    // the display.
    bool asked = false;
    Arranging::currentDisplay(desktop, {window(1, onRight, "f")}, [&] {
        asked = true;
        return overLeft;
    });
    EXPECT_FALSE(asked) << "the pointer is read only when needed";
    // Without displays there is no answer, even with a focused window and a pointer at hand.
    EXPECT_FALSE(Arranging::currentDisplay(Desktop{}, {window(1, onLeft, "f")}, [] { return overLeft; }));
}

TEST(ArrangingTest, PresetTargetsStayOnTheDisplayUnlessGathered) {
    // Window 5 spans x 900 to 1200, 100 points on the left display and 200 on the right, so it
    // counts as the right one's. Windows 3 and 4 are left out even when gathering.
    const std::vector<TerminalWindow> windows{
        window(1, {100, 100, 400, 300}), window(2, {1100, 100, 400, 300}), window(3, {200, 200, 400, 300}, "m"),
        window(4, {0, 0, 1000, 800}, "F"), window(5, {900, 100, 300, 300}), // mostly on the right
    };
    auto ids = [](const std::vector<TerminalWindow>& list) {
        std::vector<WindowNumber> out;
        for (const auto& w : list) out.push_back(w.windowID);
        return out;
    };
    EXPECT_EQ(ids(Arranging::presetTargets(windows, desktop, desktop.displays[0], false)),
              (std::vector<WindowNumber>{1}));
    EXPECT_EQ(ids(Arranging::presetTargets(windows, desktop, desktop.displays[1], false)),
              (std::vector<WindowNumber>{2, 5}));
    EXPECT_EQ(ids(Arranging::presetTargets(windows, desktop, desktop.displays[0], true)),
              (std::vector<WindowNumber>{1, 2, 5}));
}

TEST(ArrangingTest, WindowsTakeTheEngineFramesAndMainStackPinsTheFocusedOne) {
    const Rect area = desktop.axVisibleFrame(desktop.displays[0]);
    const LayoutOptions options = LayoutOptions::default_();
    // Window 1 stands to the right of window 2, against their list order, so handing out frames by
    // list position would fail.
    const std::vector<TerminalWindow> windows{window(1, {600, 100, 300, 300}), window(2, {50, 100, 300, 300})};
    const auto columns = LayoutEngine::frames(LayoutPreset::columns, 2, area, options);
    EXPECT_EQ(framesOf(Arranging::arrange(windows, LayoutPreset::columns, area, options)),
              (std::map<WindowNumber, Rect>{{1, columns[1]}, {2, columns[0]}}))
        << "each window to the nearest frame";

    const auto mainStack = LayoutEngine::frames(LayoutPreset::mainStack, 2, area, options);
    EXPECT_EQ(framesOf(Arranging::arrange(windows, LayoutPreset::mainStack, area, options))[1], mainStack[1]);
    // Window 1 still stands on the right, where it got the second frame above, so only the focus
    // can move it to the first.
    const std::vector<TerminalWindow> focused{window(1, {600, 600, 300, 100}, "f"), window(2, {50, 100, 300, 300})};
    EXPECT_EQ(framesOf(Arranging::arrange(focused, LayoutPreset::mainStack, area, options))[1], mainStack[0])
        << "the focused window takes the main pane";
    EXPECT_TRUE(Arranging::arrange({}, LayoutPreset::autoGrid, area, options).empty());
}

TEST(ArrangingTest, ASavedLayoutPutsMatchingWindowsBackAndUsesTheFallbackForGoneDisplays) {
    const Uuid slotID = *Uuid::fromString("00000000-0000-4000-8000-000000000001");
    const TerminalWindow api = window(7, {100, 100, 400, 300});
    SavedLayout layout{.id = Uuid::random(), .name = "Desk",
                       .slots = {{slotID, api.bundleID, api.title, std::nullopt, "gone", {0.5, 0, 0.5, 1}}}};
    // The minimised window comes first in the list, so taking simply the first window would pick
    // number 8 instead of 7.
    auto moves = Arranging::savedLayoutMoves(layout, {window(8, {0, 0, 10, 10}, "m"), api}, desktop,
                                             desktop.displays[1]);
    ASSERT_EQ(moves.size(), 1u) << "a minimised window is no candidate";
    EXPECT_EQ(moves[0].window.windowID, 7u);
    // The slot is in fractions of the visible area: x is 1000 + 0.5 * 1000 = 1500, the width 0.5 *
    // 1000 = 500, and y starts below the 25 point menu bar.
    EXPECT_EQ(moves[0].frame, (Rect{1500, 25, 500, 775})) << "the slot's place on the fallback display";
    EXPECT_TRUE(Arranging::savedLayoutMoves(layout, {}, desktop, desktop.displays[0]).empty());
}

} // namespace
} // namespace corvane
