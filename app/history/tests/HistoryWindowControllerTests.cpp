/*
 * Checks how a HistoryWindowController opens, closes and reopens its one window. The controller
 * runs on an AppModel from a ModelWorld, with a window factory that records what it is asked for
 * instead of showing anything. Sessions are written straight into the database file, so the
 * controller learns of them only when it reads the list again. That makes it visible whether the
 * live refresh is running.
 */
#include "app/history/HistoryWindowController.hpp"

#include "app/history/tests/BrowserTestSupport.hpp"
#include "app/model/tests/ModelTestSupport.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::line;
using testing::SessionFixture;

// Records the windows asked for; closing one runs its hook, as the close button does.
class RecordingHistoryWindows final : public HistoryWindowFactory {
public:
    // The description, the hook and the view are noted here for the tests. The raw pointer is
    // stored before the window is handed over, and from then on the caller owns it.
    std::unique_ptr<PresentedWindow> makeWindow(const WindowDescription& description, HistoryView& view,
                                                std::function<void()> willClose) override {
        auto window = std::make_unique<testing::RecordingPresenterWindows::Window>();
        window->description = description;
        window->willClose = std::move(willClose);
        made.push_back(window.get());
        shownView = &view;
        return window;
    }
    // These pointers don't own the windows, so they are good only while the controller keeps its
    // window.
    std::vector<testing::RecordingPresenterWindows::Window*> made;
    HistoryView* shownView = nullptr;
};

class HistoryWindowControllerTest : public ::testing::Test {
protected:
    // The model has to exist first, since the controller takes a reference to it.
    HistoryWindowControllerTest() {
        model = world.makeModel();
        controller = std::make_unique<HistoryWindowController>(
            *model, HistoryWindowController::Ports{
                        windows, savePanel, clipboard,
                        HistoryView::Environment{world.folder.path().string(), HistoryFormats("en_US", "UTC"),
                                                 [] { return Date::fromUnixTime(testing::browserNow); }}});
    }
    // The controller goes before the model it refers to. Both go before the ports and the world,
    // which are members and are destroyed after this body.
    ~HistoryWindowControllerTest() override {
        controller.reset();
        model.reset();
    }
    // Opens a database connection of its own and closes it on return, so the model isn't told
    // about the new session. The history folder must exist before this is called.
    std::int64_t addSession(const std::string& text) {
        HistoryDatabase db(world.historyFolder() + "/History.sqlite");
        return testing::writeSession(db, SessionFixture().with({line(text)}));
    }
    bool settle(const std::function<bool()>& done) { return world.loop.runUntil(done, 60); }

    testing::ModelWorld world;
    RecordingHistoryWindows windows;
    testing::AnsweringSavePanel savePanel;
    testing::RecordingClipboard clipboard;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<HistoryWindowController> controller;
};

TEST_F(HistoryWindowControllerTest, TheWindowIsMadeOnceAndOpensAsSpecified) {
    EXPECT_EQ(controller->viewModel(), nullptr) << "nothing before the first show";
    controller->show();
    controller->show();
    ASSERT_EQ(windows.made.size(), 1u);
    const WindowDescription& description = windows.made[0]->description;
    EXPECT_EQ(description.title, "Corvane Session History");
    EXPECT_EQ(description.contentSize, (Size{980, 640}));
    EXPECT_EQ(description.minimumContentSize, (Size{720, 420}));
    EXPECT_TRUE(description.resizable);
    EXPECT_EQ(description.frameAutosaveName, "SessionHistoryWindow");
    EXPECT_EQ(windows.shownView, controller->view());
    // The second show makes no new window, but it brings the window and the app to the front
    // again, so both are counted twice.
    EXPECT_EQ(windows.made[0]->madeKey, 2);
    EXPECT_EQ(world.desktop.activationCount(), 2u);
    EXPECT_EQ(world.loop.repeatingTimerCount(), 1u) << "one live refresh however often it is shown";
}

TEST_F(HistoryWindowControllerTest, ClosingStopsTheLiveRefreshAndReopeningKeepsTheState) {
    // History was never turned on in this test, so the folder is made by hand before the database
    // is opened in it.
    std::filesystem::create_directories(world.historyFolder());
    const auto first = addSession("first session");
    controller->show();
    // This reference is used after the window has closed, so it relies on the controller keeping
    // its view model until the test ends.
    HistoryViewModel& vm = *controller->viewModel();
    ASSERT_TRUE(settle([&] { return vm.selection().get() == first && vm.selected().get().has_value(); }));
    vm.setQuery("first");
    world.loop.advance(HistoryViewModel::searchDelay);
    ASSERT_TRUE(settle([&] { return vm.hits().get().size() == 1; }));

    // Closing runs the hook that the controller passed to makeWindow(), and that hook has to stop
    // the timer.
    windows.made[0]->close();
    EXPECT_FALSE(vm.hasRefreshTimer());
    const auto later = addSession("later session");
    // Two intervals are enough for a running timer to come due, and the loop then runs a little
    // longer so that a reload it started could still show up in the count.
    world.loop.advance(2 * HistoryViewModel::refreshInterval);
    world.loop.runUntil([] { return false; }, 0.2);
    EXPECT_EQ(vm.sessions().get().size(), 1u) << "no refresh while closed";

    controller->show();
    EXPECT_TRUE(vm.hasRefreshTimer());
    ASSERT_TRUE(settle([&] { return vm.sessions().get().size() == 2; })) << "showing reloads";
    // The list now holds two sessions, and reloading must not move the selection to the added one.
    EXPECT_EQ(vm.selection().get(), first) << "the selection is kept";
    EXPECT_EQ(vm.query().get(), "first");
    EXPECT_EQ(windows.made.size(), 1u);
    (void)later;
}

} // namespace
} // namespace corvane
