// Planning an arrangement by a preset: 50 terminal windows on one display,
// one of them focused. Times what arranging does before anything moves: the
// working display, the windows on it, the layout engine's frames and the
// assignment of windows to frames.
//
//   arrange_bench [google benchmark flags]

#include "app/model/Arranging.hpp"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace corvane;

const Desktop desktop{{{"main", "Main", {0, 0, 2560, 1440}, {0, 0, 2560, 1415}}}};

std::vector<TerminalWindow> scatteredWindows(int count) {
    std::mt19937 random(42);
    std::uniform_real_distribution<double> x(0, 2000), y(25, 1000), w(300, 900), h(200, 600);
    std::vector<TerminalWindow> windows;
    for (int i = 0; i < count; ++i) {
        TerminalWindow window;
        window.windowID = static_cast<WindowNumber>(100 + i);
        window.app = TerminalApp::all().front();
        window.bundleID = window.app.bundleIDs.front();
        window.title = "zsh " + std::to_string(i);
        window.frame = Rect{x(random), y(random), w(random), h(random)};
        window.isFocused = i == count / 2;
        windows.push_back(window);
    }
    return windows;
}

void planPreset(benchmark::State& state, LayoutPreset preset) {
    const std::vector<TerminalWindow> windows = scatteredWindows(static_cast<int>(state.range(0)));
    const auto pointer = [] { return Point{1280, 720}; };
    for (auto _ : state) {
        auto moves =
            Arranging::planPreset(windows, desktop, pointer, preset, LayoutOptions::default_(), false);
        benchmark::DoNotOptimize(moves);
    }
}

} // namespace

int main(int argc, char** argv) {
    for (LayoutPreset preset : LayoutPreset::allCases()) {
        benchmark::RegisterBenchmark(("planPreset/" + std::string(preset.rawValue())).c_str(),
                                     [preset](benchmark::State& state) { planPreset(state, preset); })
            ->Arg(50)
            ->Repetitions(9)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
