// The application model on the simulated desktop, for tests of every model
// concern: a manual loop, a simulated desktop with one display (trusted), a
// temporary folder for the documents, session history and the zsh start-up
// file, user defaults in memory, alerts the test answers, and a recording
// window factory for the presenter.
//
//   ModelWorld world;
//   world.addTerminal({{"zsh", {0, 0, 800, 600}}});
//   auto model = world.makeModel();
//   model->start();
//   world.loop.advance(1);
#pragma once

#include "app/model/AppModel.hpp"
#include "app/model/PresenterWindows.hpp"
#include "app/support/UserDefaults.hpp"
#include "app/support/tests/AnsweringAlerts.hpp"
#include "app/windows/sim/SimDesktop.hpp"
#include "core/base/tests/TempDir.hpp"

#include <algorithm>
#include <fstream>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvane::testing {

// Records what the presenter asked for.
class RecordingPresenterWindows final : public PresenterWindows {
public:
    struct Window final : PresentedWindow {
        WindowDescription description;
        std::function<void()> willClose;
        bool visible = false;
        int madeKey = 0;
        bool isVisible() const override { return visible; }
        void makeKeyAndOrderFront() override {
            visible = true;
            ++madeKey;
        }
        // As the close button does.
        void close() override {
            if (willClose) willClose();
            visible = false;
        }
    };
    struct History final : HistoryWindowHandle {
        int shown = 0;
        void show() override { ++shown; }
    };
    struct Picker final : ProjectPickerHandle {
        std::vector<WindowNumber> shownFor;
        void show(const TerminalWindow& window) override { shownFor.push_back(window.windowID); }
    };

    std::unique_ptr<PresentedWindow> makeOnboarding(AppModel&, const WindowDescription& description,
                                                    std::function<void()> willClose) override {
        auto window = std::make_unique<Window>();
        window->description = description;
        window->willClose = std::move(willClose);
        onboarding = window.get();
        ++made;
        return window;
    }
    std::unique_ptr<PresentedWindow> makeSettings(AppModel&, const WindowDescription& description) override {
        auto window = std::make_unique<Window>();
        window->description = description;
        settings = window.get();
        ++made;
        return window;
    }
    std::unique_ptr<HistoryWindowHandle> makeHistory(AppModel&) override {
        auto handle = std::make_unique<History>();
        history = handle.get();
        ++made;
        return handle;
    }
    std::unique_ptr<ProjectPickerHandle> makeProjectPicker(AppModel&) override {
        auto handle = std::make_unique<Picker>();
        picker = handle.get();
        ++made;
        return handle;
    }

    Window* onboarding = nullptr;
    Window* settings = nullptr;
    History* history = nullptr;
    Picker* picker = nullptr;
    int made = 0;
};

// One simulated terminal window of a scene.
struct TerminalSetup {
    std::string title;
    Rect frame{100, 100, 800, 600};
    bool minimized = false;
};

class ModelWorld {
public:
    ModelWorld() {
        desktop.addDisplay(SimDisplaySetup{.name = "Main", .displayNumber = 1, .frame = {0, 0, 1440, 900},
                                           .visibleFrame = {0, 0, 1440, 875}});
        desktop.setTrusted(true);
    }

    ManualLoop loop{0};
    SimDesktop desktop{loop};
    TempDir folder;
    RecordingPresenterWindows windows;
    InMemoryUserDefaults defaults;
    AnsweringAlerts alerts;

    std::filesystem::path documents() const { return folder.path() / "Corvane"; }
    std::string historyFolder() const { return (folder.path() / "Corvane" / "History").string(); }
    std::string zshrc() const { return (folder.path() / ".zshrc").string(); }
    // Session history in the temporary folder, with the built recorder and
    // zsh as the login shell; a test may change it before making the model.
    SessionHistory::Configuration history = [this] {
        SessionHistory::Configuration configuration;
        configuration.recorderPath = std::string(CORVANE_BIN_DIR) + "/corvane-rec";
        configuration.historyFolder = historyFolder();
        configuration.zshrcPath = [path = zshrc()] { return path; };
        configuration.loginShell = [] { return std::optional<std::string>("/bin/zsh"); };
        return configuration;
    }();

    AppContext context() { return context(desktop); }
    AppContext context(SimDesktop& on) {
        return AppContext{on.platform(), documents(), windows, defaults, alerts, history};
    }
    std::unique_ptr<AppModel> makeModel() { return std::make_unique<AppModel>(context()); }

    // A running application (by bundle identifier) with windows, the first
    // one frontmost and its main window.
    Pid addApplication(const std::string& bundleID, const std::vector<TerminalSetup>& windows) {
        const Pid pid = desktop.addApplication({.bundleID = bundleID});
        std::vector<WindowNumber> numbers;
        for (const auto& w : windows)
            numbers.push_back(desktop.addWindow(pid, {.title = w.title, .frame = w.frame, .minimized = w.minimized}));
        for (auto it = numbers.rbegin(); it != numbers.rend(); ++it) desktop.userFocus(*it);
        return pid;
    }
    Pid addTerminal(const std::vector<TerminalSetup>& windows) { return addApplication("com.apple.Terminal", windows); }

    // The names of the files in the documents folder, sorted.
    std::vector<std::string> documentFiles() const {
        std::vector<std::string> names;
        if (std::filesystem::exists(documents()))
            for (const auto& entry : std::filesystem::directory_iterator(documents()))
                if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    void writeDocument(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories(documents());
        std::ofstream(documents() / name) << text;
    }
};

} // namespace corvane::testing
