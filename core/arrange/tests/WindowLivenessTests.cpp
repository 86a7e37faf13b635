/*
 * Pins down which windows count as open: those on screen, those with a space outside the visible
 * set, and all of them when no visible space is known. The helper builds the records, and
 * openElsewhere reduces them to a set of ids. Record equality is checked separately.
 */
#include "core/arrange/WindowLiveness.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace corvane {
namespace {

ServerWindow window(std::uint32_t id, bool onscreen, std::vector<std::uint64_t> spaces) {
    ServerWindow w;
    w.id = id;
    w.bundleID = "com.apple.Terminal";
    w.isOnscreen = onscreen;
    w.spaces = std::move(spaces);
    return w;
}

TEST(WindowLiveness, OpenElsewhere) {
    struct Case {
        const char* name;
        ServerWindow window;
        std::set<std::uint64_t> visible;
        bool open;
    };
    const std::vector<Case> cases{
        {"on screen", window(1, true, {5}), {5}, true},
        {"no visible space known", window(1, false, {5}), {}, true},
        {"off screen on a shown space", window(1, false, {5}), {5}, false},
        {"also on a hidden space", window(1, false, {5, 9}), {5}, true},
        {"on no space at all", window(1, false, {}), {5}, false},
        {"on no space, nothing known", window(1, false, {}), {}, true},
    };
    for (const auto& c : cases) {
        auto open = WindowLiveness::openElsewhere({c.window}, c.visible);
        EXPECT_EQ(open.count(1) == 1, c.open) << c.name;
    }
}

TEST(WindowLiveness, CollectsEveryOpenWindow) {
    // Window 3 is on screen and listed twice but yields one id; 4 is off screen on visible space 1
    // and drops out; 5 stays because space 2 is hidden.
    auto open = WindowLiveness::openElsewhere(
        {window(3, true, {1}), window(4, false, {1}), window(5, false, {2}), window(3, true, {1})}, {1});
    EXPECT_EQ(open, (std::set<std::uint32_t>{3, 5}));
}

TEST(ServerWindow, EqualityComparesEveryField) {
    ServerWindow a = window(1, true, {1, 2});
    ServerWindow b = a;
    EXPECT_EQ(a, b);
    // The same spaces in another order make the records unequal.
    b.spaces = {2, 1};
    EXPECT_NE(a, b);
    b = a;
    b.alpha = 0.5;
    EXPECT_NE(a, b);
    b = a;
    // NaN never equals itself, so two otherwise identical records still differ.
    b.alpha = std::nan("");
    a.alpha = std::nan("");
    EXPECT_NE(a, b) << "alpha compares numerically";
}

} // namespace
} // namespace corvane
