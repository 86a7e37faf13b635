/*
 * Takes AppDelegate through construction, launch, a repeated start and termination on a simulated
 * desktop. ModelWorld supplies the desktop, the documents folder and the context, and
 * RecordingShell stands where the real shell would be, so a test can press the status item and
 * look at the menu, the panel and the files left on disk.
 */
#include "app/shell/AppDelegate.hpp"

#include "app/model/tests/ModelTestSupport.hpp"
#include "app/panel/tests/PanelTestSupport.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::FakePanelPlatform;
using testing::ModelWorld;

// Keeps the menu it is given instead of showing it, and leaves the fake platform open to the
// tests.
class RecordingShell final : public AppShell {
public:
    void installMainMenu(const std::vector<MainMenu::Item>& items) override { menu = items; }
    PanelPlatform& panelPlatform() override { return platform; }

    std::vector<MainMenu::Item> menu;
    FakePanelPlatform platform;
};

TEST(AppDelegate, DocumentsLoadAtCreationAndLaunchingBuildsMenuPanelThenStarts) {
    ModelWorld world;
    world.addTerminal({{"zsh"}});
    AppSettings settings;
    settings.layout.padding = 20;
    // The file has to exist before the delegate is made, because the settings are compared before
    // launching.
    JSONFile<AppSettings>(world.documents() / "settings.json").save(settings);

    AppDelegate delegate(world.context());
    EXPECT_EQ(delegate.model().settings().get(), settings) << "loaded before launching finishes";
    EXPECT_EQ(delegate.panel(), nullptr);
    EXPECT_TRUE(delegate.model().windows().get().empty()) << "not started yet";

    RecordingShell shell;
    delegate.applicationDidFinishLaunching(shell);
    ASSERT_EQ(shell.menu.size(), 10u);
    EXPECT_EQ(shell.menu.front().title, "Quit Corvane");
    EXPECT_EQ(shell.menu.back().title, "Close");
    ASSERT_NE(delegate.panel(), nullptr);
    ASSERT_NE(shell.platform.statusItem, nullptr);
    EXPECT_EQ(delegate.model().windows().get().size(), 1u) << "started: observing";

    // Both mouse buttons reach the same action, on the press.
    shell.platform.pressed();
    EXPECT_TRUE(shell.platform.panel->isVisible());
    // Opening the history window makes the panel leave. Its fade is finished by hand, and
    // visibility is checked after that.
    delegate.model().presenter().showHistory(delegate.model());
    shell.platform.panel->finishFade();
    EXPECT_FALSE(shell.platform.panel->isVisible()) << "the presenter knows the panel";
}

TEST(AppDelegate, TerminationFinishesARunningAnimationAndWritesNoDocument) {
    ModelWorld world;
    world.addTerminal({{"zsh", {0, 0, 400, 300}}});
    AppDelegate delegate(world.context());
    RecordingShell shell;
    delegate.applicationDidFinishLaunching(shell);
    const TerminalWindow window = delegate.model().windows().get().at(0);

    // With no animation running, termination must not move the window. The delegate stays usable,
    // and the same call is made again below with an animation under way.
    delegate.applicationWillTerminate();
    EXPECT_TRUE(world.desktop.writesTo(window.windowID).empty()) << "nothing running, nothing moved";

    bool completed = false;
    // The test lets no time pass for this one-second animation, so its completion has to come from
    // the termination call. The window starts at 0, 0 with 400 by 300 and must end exactly on the
    // target frame.
    delegate.model().animator().animate({{window, Rect(500, 200, 600, 400)}}, 1.0, [&] { completed = true; });
    ASSERT_TRUE(delegate.model().animator().isAnimating());
    delegate.applicationWillTerminate();
    EXPECT_TRUE(completed);
    EXPECT_FALSE(delegate.model().animator().isAnimating());
    EXPECT_EQ(world.desktop.window(window.windowID).setup.frame, Rect(500, 200, 600, 400));
    EXPECT_TRUE(world.documentFiles().empty());
}

TEST(AppDelegate, AStartHandedOverActivatesTheApplication) {
    ModelWorld world;
    AppDelegate delegate(world.context());
    RecordingShell shell;
    delegate.applicationDidFinishLaunching(shell);
    // Counted after launching, so an activation made by the launch itself does not blur the
    // difference of one.
    const auto before = world.desktop.activationCount();
    delegate.applicationStartedAgain();
    EXPECT_EQ(world.desktop.activationCount(), before + 1);
    EXPECT_TRUE(world.documentFiles().empty());
}

} // namespace
} // namespace corvane
