/*
 * Checks the fixed table of terminal applications: its order, the lookup from a bundle identifier
 * to an entry, equality with hashing, and reads from several threads. The expectations share
 * knowledge of the seven-entry table, so adding or moving an entry means updating the expected
 * arrays, the index 5 and the total of 14 together.
 */
#include "core/arrange/TerminalApp.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace corvane {
namespace {

TEST(TerminalApp, TableInItsFixedOrder) {
    const auto& all = TerminalApp::all();
    // Fatal on a mismatch, because the loop below indexes both seven-element arrays by the table's
    // size.
    ASSERT_EQ(all.size(), 7u);
    const char* ids[] = {"terminal", "iterm2", "ghostty", "warp", "kitty", "alacritty", "wezterm"};
    const char* names[] = {"Terminal", "iTerm2", "Ghostty", "Warp", "kitty", "Alacritty", "WezTerm"};
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].id, ids[i]);
        EXPECT_EQ(all[i].name, names[i]);
        EXPECT_FALSE(all[i].bundleIDs.empty());
    }
    EXPECT_EQ(TerminalApp::allIDs(), (std::set<std::string>(std::begin(ids), std::end(ids))));
}

TEST(TerminalApp, LookupByExactBundleIdentifier) {
    struct Case {
        const char* bundleID;
        const char* id; // nullptr: no application
    };
    // The whole string must match, case included: "com.apple.terminal", a space at either end or
    // the bare prefix "dev.warp" finds nothing.
    const Case cases[] = {
        {"com.apple.Terminal", "terminal"},
        {"com.googlecode.iterm2", "iterm2"},
        {"dev.warp.Warp", "warp"},
        {"dev.warp.Warp-Stable", "warp"},
        {"dev.warp.Warp-Preview", "warp"},
        {"org.alacritty", "alacritty"},
        {"io.alacritty", "alacritty"},
        {"com.mitchellh.ghostty", "ghostty"},
        {"net.kovidgoyal.kitty", "kitty"},
        {"com.github.wez.wezterm", "wezterm"},
        {"com.apple.terminal", nullptr},
        {"", nullptr},
        {" com.apple.Terminal", nullptr},
        {"com.apple.Terminal ", nullptr},
        {"dev.warp", nullptr},
    };
    for (const auto& c : cases) {
        const auto app = TerminalApp::app(c.bundleID);
        if (c.id) {
            ASSERT_TRUE(app) << c.bundleID;
            EXPECT_EQ(app->id, c.id);
        } else {
            EXPECT_FALSE(app) << c.bundleID;
        }
    }
}

TEST(TerminalApp, EqualityAndHashFollowEveryField) {
    const TerminalApp a{"alacritty", "Alacritty", {"org.alacritty", "io.alacritty"}};
    // Differs from the first value only in the order of its bundle identifiers, which is enough to
    // make the two unequal.
    const TerminalApp b{"alacritty", "Alacritty", {"io.alacritty", "org.alacritty"}};
    EXPECT_EQ(a, TerminalApp::all()[5]);
    EXPECT_NE(a, b);
    EXPECT_EQ(std::hash<TerminalApp>{}(a), std::hash<TerminalApp>{}(TerminalApp::all()[5]));
}

TEST(TerminalApp, FirstUseFromSeveralThreads) {
    std::vector<std::thread> threads;
    std::vector<std::size_t> sizes(8);
    // The vector already has its full size and each thread writes only its own element, so the
    // results need no lock; they are read after every join.
    for (std::size_t i = 0; i < sizes.size(); ++i)
        threads.emplace_back([&sizes, i] { sizes[i] = TerminalApp::allIDs().size() + TerminalApp::all().size(); });
    for (auto& t : threads) t.join();
    for (auto s : sizes) EXPECT_EQ(s, 14u);
}

} // namespace
} // namespace corvane
