/*
 * Checks how displays, visible spaces and window lists are built from what the simulated platform
 * reports, including absent values and failing calls. Each test fills a SimDesktop, in places
 * edits the raw window list through a hook, and compares the result. The functions read the
 * platform anew on each call, so a test can change the desktop or switch on a failure and simply
 * ask again.
 */
#include "app/windows/Screens.hpp"
#include "app/windows/sim/SimDesktop.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

class ScreensTest : public ::testing::Test {
protected:
    ManualLoop loop{0};
    SimDesktop sim{loop};
};

TEST_F(ScreensTest, DesktopHasOneDisplayPerScreenWithStableIdentifiers) {
    EXPECT_TRUE(Screens::desktop(sim.platform()).displays.empty());

    sim.addDisplay({.name = "Built-in",
                    .displayNumber = 1,
                    .uuid = "0F2C1A5E-3B7D-4C11-9A0E-5D6F7A8B9C0D",
                    .frame = {0, 0, 1512, 982},
                    .visibleFrame = {0, 0, 1512, 944}});
    // Without a UUID the display number, written as text, becomes the identifier.
    sim.addDisplay({.name = "Studio", .displayNumber = 4128, .frame = {1512, 0, 2560, 1440}});
    // With neither UUID nor number given, the name is the last resort. The negative x puts this
    // display to the left of the first.
    sim.addDisplay({.name = "Projector", .frame = {-1280, 0, 1280, 720}});

    Desktop desktop = Screens::desktop(sim.platform());
    ASSERT_EQ(desktop.displays.size(), 3u);
    EXPECT_EQ(desktop.displays[0],
              (DisplayInfo{
                  "0F2C1A5E-3B7D-4C11-9A0E-5D6F7A8B9C0D", "Built-in", {0, 0, 1512, 982}, {0, 0, 1512, 944}}));
    EXPECT_EQ(desktop.displays[1].id, "4128");
    EXPECT_EQ(desktop.displays[2].id, "Projector");
    EXPECT_EQ(desktop.displays[1].frame, (Rect{1512, 0, 2560, 1440}));
}

TEST_F(ScreensTest, VisibleSpacesCollectTheCurrentSpaceOfEachDisplay) {
    sim.addDisplay({.currentSpace = 3});
    // A display that reports no current space adds nothing to the set and does not disturb the
    // others.
    sim.addDisplay({.currentSpace = std::nullopt});
    sim.addDisplay({.currentSpace = 7});
    EXPECT_EQ(Screens::visibleSpaces(sim.platform()), (std::set<SpaceID>{3, 7}));
    sim.currentSpacesFail = true;
    EXPECT_TRUE(Screens::visibleSpaces(sim.platform()).empty());
}

TEST_F(ScreensTest, FrontToBackOrderListsOnScreenWindowsWithANumber) {
    sim.addDisplay({.currentSpace = 1});
    Pid app = sim.addApplication({.bundleID = "com.apple.Terminal"});
    WindowNumber back = sim.addWindow(app, {.spaces = {1}});
    // Neither this minimised window nor the next one, on space 2 while the display shows space 1,
    // may appear in the order.
    sim.addWindow(app, {.minimized = true});
    sim.addWindow(app, {.spaces = {2}});
    WindowNumber front = sim.addWindow(app, {});
    WindowNumber unnumbered = sim.addWindow(app, {});
    // The hook changes the list the desktop hands out, not the window itself, which is how an
    // entry without a number comes about.
    sim.editWindowList = [&](std::vector<WindowInfo>& list) {
        for (auto& info : list) {
            if (info.number == unnumbered) {
                info.number.reset();
            }
        }
    };
    // Windows added later lie further forward, so the last numbered one comes first.
    EXPECT_EQ(Screens::frontToBackOrder(sim.platform()), (std::vector<WindowNumber>{front, back}));
    sim.windowListFails = true;
    EXPECT_TRUE(Screens::frontToBackOrder(sim.platform()).empty());
}

TEST_F(ScreensTest, ServerWindowsOfTheGivenApplicationsWithDefaultsForMissingKeys) {
    sim.addDisplay({.currentSpace = 1});
    Pid terminal = sim.addApplication({.bundleID = "com.apple.Terminal"});
    Pid editor = sim.addApplication({.bundleID = "com.example.Editor"});
    // Its spaces, 2 and 3, are not shown, yet it is expected in the result: this list is not
    // limited to on-screen windows.
    WindowNumber hidden =
        sim.addWindow(terminal, {.title = "far", .frame = {5, 6, 700, 500}, .spaces = {2, 3}});
    sim.addWindow(editor, {});
    WindowNumber bare = sim.addWindow(terminal, {.title = "bare", .spaces = {1}});
    WindowNumber ownerless = sim.addWindow(terminal, {});
    sim.editWindowList = [&](std::vector<WindowInfo>& list) {
        for (auto& info : list) {
            if (info.number == bare) {
                info.bounds.reset();
                info.alpha.reset();
                info.name.reset();
                info.layer.reset();
                info.isOnscreen.reset();
            }
            // Without an owner the window cannot be matched to a bundle identifier, so it is left
            // out rather than given a default.
            if (info.number == ownerless) {
                info.ownerPID.reset();
            }
        }
    };

    auto windows = Screens::serverWindows(sim.platform(), {"com.apple.Terminal"});
    ASSERT_EQ(windows.size(), 2u);
    // Added after the hidden window, this one is listed first. Each key removed above has its
    // default here: empty title, empty rectangle, layer 0, not on screen, alpha 1.
    EXPECT_EQ(windows[0], (ServerWindow{bare, "com.apple.Terminal", "", Rect(), 0, false, 1.0, {1}}));
    EXPECT_EQ(windows[1],
              (ServerWindow{hidden, "com.apple.Terminal", "far", {5, 6, 700, 500}, 0, false, 1.0, {2, 3}}));

    // A failing space lookup empties only the set of spaces; the window itself stays at index 1.
    sim.windowSpacesFail = true;
    EXPECT_TRUE(Screens::serverWindows(sim.platform(), {"com.apple.Terminal"})[1].spaces.empty());
    sim.quitApplication(terminal, true);
    EXPECT_TRUE(Screens::serverWindows(sim.platform(), {"com.apple.Terminal"}).empty())
        << "a quit application's windows are gone from the list";
    // The editor still runs and has a window, so the empty result comes from the failing list
    // alone.
    sim.windowListFails = true;
    EXPECT_TRUE(Screens::serverWindows(sim.platform(), {"com.example.Editor"}).empty());
}

} // namespace
} // namespace corvane
