/*
 * Checks the names a user gives to windows and what happens when a window is closed through the
 * model. The window list changes only through refreshes that the test or the model asks for, so a
 * test controls when a change becomes visible. Desktop windows and documents have to be in place
 * before make(), which builds the model and runs the first refresh. Names are kept by window
 * number in names.json, and closed entries find theirs through the same number.
 */
#include "app/model/AppModel.hpp"

#include "app/model/tests/ModelTestSupport.hpp"
#include "core/base/JSONFile.hpp"
#include "core/base/Log.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane {
namespace {

using testing::ModelWorld;

class WindowNaming : public ::testing::Test {
protected:
    // Declared before the model and so destroyed after it, because the model runs on this world.
    ModelWorld world;
    std::unique_ptr<AppModel> model;
    Log::Capture log;

    // The model without observation: only its own refreshes change windows().
    AppModel& make() {
        model = world.makeModel();
        model->refreshWindows();
        return *model;
    }
    // The number must be in the list, as the result of the search is dereferenced unchecked;
    // isListed is for windows that may be gone. The reference points into the model's list, so use
    // it before the next refresh.
    const TerminalWindow& listed(WindowNumber number) const {
        const auto& list = model->windows().get();
        return *std::find_if(list.begin(), list.end(), [&](const auto& w) { return w.windowID == number; });
    }
    bool isListed(WindowNumber number) const {
        const auto& list = model->windows().get();
        return std::any_of(list.begin(), list.end(), [&](const auto& w) { return w.windowID == number; });
    }
};

TEST_F(WindowNaming, DisplayNamesFallFromTheGivenNameToTheShortTitleToTheApplication) {
    // The first title loses its leading mark and the trailing size, which leaves "make —
    // ~/src/app". The second window has no title, so its application's name is all that remains.
    const auto ids = world.desktop.windowsOf(world.addTerminal({{"⠂ make — ~/src/app — 120×40"}, {""}}));
    make();
    EXPECT_EQ(model->displayName(listed(ids[0])), "make — ~/src/app");
    EXPECT_EQ(model->displayName(listed(ids[1])), "Terminal");

    model->renameWindow(ids[1], std::nullopt, "  Logs \n");
    EXPECT_EQ(model->displayName(listed(ids[1])), "Logs");
    // Stored trimmed, under a key made from the window number.
    EXPECT_EQ(model->windowNames().get().names.at("window:" + std::to_string(ids[1])), "Logs");
    ASSERT_TRUE(std::filesystem::exists(world.documents() / "names.json"));

    // A name of spaces removes it; the title shows again.
    model->renameWindow(ids[1], std::nullopt, "   ");
    EXPECT_EQ(model->displayName(listed(ids[1])), "Terminal");
    EXPECT_TRUE(model->windowNames().get().names.empty());
    // Removing the last name is written too; otherwise the old name would come back at the next
    // start.
    EXPECT_EQ(JSONFile<WindowNames>(world.documents() / "names.json").load(), WindowNames{});
}

TEST_F(WindowNaming, AFailedWriteIsLoggedAndTheNamesStay) {
    const auto ids = world.desktop.windowsOf(world.addTerminal({{"zsh"}}));
    std::filesystem::create_directories(world.documents() / "names.json"); // a folder: cannot be written
    make();
    model->renameWindow(ids[0], std::nullopt, "Mine");
    EXPECT_TRUE(log.contains("Couldn't save window names: "));
    EXPECT_EQ(model->displayName(listed(ids[0])), "Mine");
}

TEST_F(WindowNaming, ClosedEntriesHaveOnlyTheNamesTheUserGave) {
    const Uuid gone = Uuid::random();
    const Uuid kept = Uuid::random();
    RecentlyClosedWindows closed(
        {RecentWindow{kept, 777, "com.apple.Terminal", "htop", {0, 0, 400, 300}, Date{1}}});
    JSONFile<RecentlyClosedWindows>(world.documents() / "closed.json").save(closed);
    const auto ids = world.desktop.windowsOf(world.addTerminal({{"zsh", {0, 0, 400, 300}, true}}));
    make();
    // The window has the title zsh, which displayName would fall back on. customName answers only
    // with what the user typed.
    EXPECT_EQ(model->customName(model->windowSections().closed.front()), std::nullopt) << "no title fallback";
    model->renameWindow(ids[0], std::nullopt, "Minimised one");
    // No live window has this number. The name is still accepted, and the remembered entry with
    // number 777 picks it up.
    model->renameWindow(777, std::nullopt, "Old one");
    const auto sections = model->windowSections();
    // The minimised window comes before the remembered one, which the two indexes below depend on.
    ASSERT_EQ(sections.closed.size(), 2u);
    EXPECT_EQ(model->customName(sections.closed[0]), "Minimised one");
    EXPECT_EQ(model->customName(sections.closed[1]), "Old one");
    // A recent source carries only an id. This one is not in the closed list, so no window number
    // and therefore no name can be found for it.
    const ClosedWindowEntry missing{
        ClosedWindowEntry::Source::recent(gone), "com.apple.Terminal", "x", {}, {}};
    EXPECT_EQ(model->customName(missing), std::nullopt);
}

TEST_F(WindowNaming, AMinimisedWindowIsListedAsClosedNotAsAvailable) {
    const auto ids =
        world.desktop.windowsOf(world.addTerminal({{"open"}, {"docked", {700, 100, 600, 400}, true}}));
    make();
    // The open window stands in both available and open, the minimised one in closed alone, with
    // an id that tells its kind.
    const auto sections = model->windowSections();
    EXPECT_EQ(sections.available, std::vector<std::uint32_t>{ids[0]});
    ASSERT_EQ(sections.open.size(), 1u);
    EXPECT_EQ(sections.open[0].id, ids[0]);
    ASSERT_EQ(sections.closed.size(), 1u);
    EXPECT_EQ(sections.closed[0].id(), "minimized:" + std::to_string(ids[1]));
}

TEST_F(WindowNaming, ClosingPressesTheCloseButtonAndRefreshesAFewTenthsLater) {
    const auto ids =
        world.desktop.windowsOf(world.addTerminal({{"open"}, {"docked", {700, 100, 600, 400}, true}}));
    make();
    // Drops what was recorded while the model was set up, so the writes checked below come from
    // closeWindow.
    world.desktop.clearCalls();
    EXPECT_TRUE(model->closeWindow(ids[1]));
    const auto writes = world.desktop.writesTo(ids[1]);
    EXPECT_EQ(writes, std::vector<std::string>{"AXMinimized"}) << "restored from the Dock before the press";
    // The two steps enclose the delay: 0.01 before it the window is gone from the desktop but
    // still listed, and after another 0.02, which is 0.01 past it, the refresh has run.
    world.loop.advance(AppModel::closeRefreshDelay - 0.01);
    EXPECT_FALSE(world.desktop.exists(ids[1]));
    EXPECT_TRUE(isListed(ids[1])) << "not refreshed yet";
    world.loop.advance(0.02);
    EXPECT_FALSE(isListed(ids[1]));
    EXPECT_EQ(world.desktop.beepCount(), 0u);

    EXPECT_FALSE(model->closeWindow(4242)) << "not listed: silently";
    EXPECT_EQ(world.desktop.beepCount(), 0u);
}

// Unlike an unknown number, which is refused silently, a listed window that can't be closed is
// reported by a beep and a log line.
TEST_F(WindowNaming, AWindowWithoutACloseButtonBeepsAndIsLogged) {
    const Pid pid = world.desktop.addApplication({.bundleID = "com.apple.Terminal"});
    const WindowNumber id = world.desktop.addWindow(pid, {.title = "stuck", .hasCloseButton = false});
    make();
    EXPECT_FALSE(model->closeWindow(id));
    EXPECT_EQ(world.desktop.beepCount(), 1u);
    EXPECT_TRUE(log.contains("Couldn't close window " + std::to_string(id)));
    // Runs well past the delayed refresh, so a close that came late would show as well.
    world.loop.advance(1);
    EXPECT_TRUE(world.desktop.exists(id));
}

} // namespace
} // namespace corvane
