// The panel's window groups with 200 open terminal windows (100 of them in
// a project) and 200 closed entries: building the groups from the model,
// building their widgets and laying them out at the panel's width, and
// refreshing them after the focus moved. Runs on Qt's offscreen platform.
//
//   panel_groups_bench [google benchmark flags]

#include "app/model/tests/ModelTestSupport.hpp"
#include "app/panel/AppIcons.hpp"
#include "app/panel/PanelController.hpp"
#include "app/panel/WindowGroups.hpp"
#include "app/panel/qt/WindowGroupViews.hpp"
#include "app/panel/tests/PanelTestSupport.hpp"

#include <QApplication>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace corvane;
using Disclosure = PanelState::Disclosure;

constexpr int openWindows = 200;
constexpr int closedEntries = 200;

// The model over a desktop of 200 windows in three applications, with two
// projects and 200 recently closed entries.
class World {
public:
    World() {
        const std::vector<std::string> apps{"com.apple.Terminal", "net.kovidgoyal.kitty",
                                            "com.mitchellh.ghostty"};
        for (std::size_t a = 0; a < apps.size(); ++a) {
            std::vector<testing::TerminalSetup> windows;
            // Starting at `a` and stepping by the number of applications deals the window numbers
            // out in turn: 0, 3, … 198 to the first, 1, 4, … 199 to the second and 2, 5, … 197 to
            // the third, which makes 67, 67 and 66 windows.
            for (int i = static_cast<int>(a); i < openWindows; i += static_cast<int>(apps.size()))
                windows.push_back({"zsh — ~/src/project-" + std::to_string(i) + " — 120×40"});
            world.addApplication(apps[a], windows);
        }
        // The desktop has to be filled before this point, since the model is made over it and then
        // refreshed; the controller in turn needs the finished model.
        model = world.makeModel();
        model->refreshWindows();
        controller = std::make_unique<PanelController>(*model, platform);
        icons = std::make_unique<AppIcons>(world.desktop);
        for (int i = 0; i < 2; ++i)
            projects.push_back(
                Project{.id = Uuid::random(), .color = ProjectColor::presets()[static_cast<std::size_t>(i)]});
        // Every closed entry belongs to the first project, so the projects must exist by now. The
        // applications take turns by index.
        for (int i = 0; i < closedEntries; ++i)
            closed.push_back(ClosedWindowEntry{ClosedWindowEntry::Source::recent(Uuid::random()),
                                               apps[static_cast<std::size_t>(i) % 3],
                                               "closed " + std::to_string(i),
                                               std::nullopt,
                                               {projects[0].id}});
        for (auto group : {Disclosure::available, Disclosure::windows, Disclosure::closed})
            controller->state().setExpanded(group, true);
    }

    WindowSections sections() const {
        WindowSections s;
        const auto& windows = model->windows().get();
        for (std::size_t i = 0; i < windows.size(); ++i) {
            // Even positions are available windows and odd ones are open in both projects, which
            // gives 100 of each. refreshAfterHover relies on this split when it picks windows.
            if (i % 2 == 0)
                s.available.push_back(windows[i].windowID);
            else
                s.open.push_back({windows[i].windowID, {projects[0].id, projects[1].id}});
        }
        s.closed = closed;
        return s;
    }
    WindowGroupsSource source() {
        WindowGroupsSource s;
        // The lambda holds `this`, so the source must not be used after its World is gone.
        // Sections are computed afresh on each call.
        s.sections = [this] { return sections(); };
        s.displayName = [](const TerminalWindow& w) { return WindowChips::windowLabel(std::nullopt, w); };
        s.customName = [](const ClosedWindowEntry&) { return std::optional<std::string>(); };
        return s;
    }
    ChipContext context() {
        return ChipContext{*controller, *icons, world.loop, [] { return false; }};
    }

    // Members are destroyed in reverse order, so the icons, the controller and the model go before
    // the world they were built over. Keep this one first, and the model and platform ahead of the
    // controller.
    testing::ModelWorld world;
    std::unique_ptr<AppModel> model;
    testing::FakePanelPlatform platform;
    std::unique_ptr<PanelController> controller;
    std::unique_ptr<AppIcons> icons;
    std::vector<Project> projects;
    std::vector<ClosedWindowEntry> closed;
};

World& world() {
    // Built on the first call, which comes from a running benchmark and so after main has made the
    // QApplication. All three benchmarks share this one object, and panel state changed by one is
    // seen by those that run later.
    static World w;
    return w;
}

void buildGroups(benchmark::State& state) {
    World& w = world();
    // Taken once outside the loop, so the timing covers building the groups and destroying them,
    // but not sorting the windows into sections.
    const WindowSections sections = w.sections();
    for (auto _ : state) {
        auto groups = WindowGroups::build(WindowGroups::Inputs{
            sections, w.model->windows().get(), w.projects, w.model->reopening().get(), w.controller->state(),
            [](const TerminalWindow& t) { return WindowChips::windowLabel(std::nullopt, t); },
            [](const ClosedWindowEntry&) { return std::optional<std::string>(); }});
        benchmark::DoNotOptimize(groups);
    }
}
BENCHMARK(buildGroups)->Unit(benchmark::kMillisecond);

// From nothing to every chip placed at the panel's width.
void buildAndLayOut(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        // The frame owns the layout and the view, and its destructor deletes them at the end of
        // each iteration. That teardown is part of the measured time.
        QWidget frame;
        auto* layout = new QVBoxLayout(&frame);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new WindowGroupsView(w.context(), *w.model, w.source(), &frame);
        layout->addWidget(view);
        // The height is asked for at the fixed width first, then the frame is resized to both. The
        // widget is never shown, so the layout has to be activated by hand.
        const int height = frame.heightForWidth(360);
        frame.resize(360, height);
        layout->activate();
        // The layout passes the first one asked for, as the event loop runs them.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        benchmark::DoNotOptimize(height);
    }
}
BENCHMARK(buildAndLayOut)->Unit(benchmark::kMillisecond);

// The pointer moves onto a chip: the groups are rebuilt and the chips
// updated in place.
void refreshAfterHover(benchmark::State& state) {
    World& w = world();
    QWidget frame;
    auto* layout = new QVBoxLayout(&frame);
    auto* view = new WindowGroupsView(w.context(), *w.model, w.source(), &frame);
    layout->addWidget(view);
    // Building the view and its first layout happen before the loop, so that only updates to an
    // existing view are timed.
    frame.resize(360, frame.heightForWidth(360));
    layout->activate();
    const auto& windows = w.model->windows().get();
    std::size_t i = 0;
    for (auto _ : state) {
        // Doubling the counter keeps to even positions, the ones sections() lists as available: 0,
        // 2, … 198, then 0 again. Consecutive iterations thus hover different chips. This needs an
        // even number of windows; with 201, the step after 200 would land on position 1.
        w.controller->state().hover(
            PanelState::Item::availableWindow(windows[(i++ * 2) % windows.size()].windowID), true);
        // No event loop runs between iterations, so any layout work the hover left pending is done
        // here, inside the measured time.
        layout->activate();
    }
}
BENCHMARK(refreshAfterHover)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform plugin when constructed. A value
    // already set in the environment is kept, so the benchmark can also run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt removes the arguments it recognises from argc and argv, and the benchmark library then
    // parses what remains.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
