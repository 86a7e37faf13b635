/*
 * Checks how AppIcons finds icons by process and by bundle ID on a simulated desktop. Tests add,
 * quit or install applications there and compare the answers with SimIcons' drawings. Process
 * answers follow what is running at that moment, while bundle answers are kept once found. The
 * last test checks the drawings themselves, because the comparisons prove little if two terminals
 * look alike.
 */
#include "app/panel/AppIcons.hpp"

#include "app/support/ManualLoop.hpp"
#include "app/windows/sim/SimDesktop.hpp"
#include "app/windows/sim/SimIcons.hpp"

#include "core/arrange/TerminalApp.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace corvane {
namespace {

struct AppIconsFixture : ::testing::Test {
    // Declaration order matters: desktop is built on loop and icons on desktop.
    ManualLoop loop{0};
    SimDesktop desktop{loop};
    AppIcons icons{desktop};
};

TEST_F(AppIconsFixture, AProcessIconIsAskedEveryTimeAndGoesWithTheProcess) {
    const Pid kitty = desktop.addApplication({.bundleID = "net.kovidgoyal.kitty"});
    const Pid other = desktop.addApplication({.bundleID = "org.example.editor"});
    const IconImage own{IconImage::Format::file, "icons/own.png"};
    const Pid custom = desktop.addApplication({.bundleID = "com.apple.Terminal", .icon = own});

    EXPECT_EQ(icons.forProcess(kitty), SimIcons::forApp("kitty"));
    EXPECT_EQ(icons.forProcess(custom), own) << "a given icon wins over the drawing";
    EXPECT_FALSE(icons.forProcess(other)) << "not a terminal of the table: the symbol";
    desktop.quitApplication(kitty);
    // The same pid had an icon a moment ago, so an empty answer shows that no process result is
    // kept.
    EXPECT_FALSE(icons.forProcess(kitty)) << "quit: the symbol";
    EXPECT_FALSE(icons.forProcess(9999));
}

TEST_F(AppIconsFixture, BundleIconsAreCachedOnceFoundAndLookedUpAgainWhileMissing) {
    // This miss must not be stored, or the install that follows would go unnoticed.
    EXPECT_FALSE(icons.forBundleID("net.kovidgoyal.kitty")) << "not installed";
    desktop.installApplication({.bundleID = "net.kovidgoyal.kitty", .url = "/Applications/kitty.app"});
    EXPECT_EQ(icons.forBundleID("net.kovidgoyal.kitty"), SimIcons::forApp("kitty"))
        << "installed later: found";
    EXPECT_EQ(icons.forBundleID("net.kovidgoyal.kitty"), SimIcons::forApp("kitty"));
    // Of the two successful lookups above only the first reaches the desktop, and the earlier miss
    // adds no query.
    EXPECT_EQ(desktop.fileIconQueries(), 1u) << "the workspace is asked once per application";

    const IconImage lower{IconImage::Format::file, "lower.png"};
    desktop.installApplication(
        {.bundleID = "net.kovidgoyal.KITTY", .url = "/Applications/Other.app", .setup = {.icon = lower}});
    EXPECT_EQ(icons.forBundleID("net.kovidgoyal.KITTY"), lower) << "letter case makes another key";
    EXPECT_EQ(icons.cachedCount(), 2u);
}

TEST(SimIconsTests, EveryTerminalApplicationHasADrawingOfItsOwn) {
    std::set<std::string> drawings;
    for (const auto& app : TerminalApp::all()) {
        const auto icon = SimIcons::forApp(app.id);
        ASSERT_TRUE(icon) << app.id;
        EXPECT_EQ(icon->format, IconImage::Format::svg);
        drawings.insert(icon->data);
        for (const auto& bundleID : app.bundleIDs)
            EXPECT_EQ(SimIcons::forBundleID(bundleID), icon);
    }
    // A set drops duplicates, so two terminals sharing a drawing would leave it smaller than the
    // table.
    EXPECT_EQ(drawings.size(), TerminalApp::all().size());
    EXPECT_FALSE(SimIcons::forBundleID("org.example.editor"));
}

} // namespace
} // namespace corvane
