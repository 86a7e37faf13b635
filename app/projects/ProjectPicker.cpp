/*
 * Runs the small panel that adds one terminal window to a project, or to a new project made on the
 * spot. show() resets the shared state, places the panel and installs a key and a mouse monitor;
 * keys then move the selection or choose a row. A successful choice or creation sets a
 * confirmation text, and the panel closes after a delay. The view functions build rows and labels
 * from the same state, and the index one past the last project means the row for a new project.
 */
#include "app/projects/ProjectPicker.hpp"

#include "app/model/AppModel.hpp"
#include "app/windows/Screens.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace corvane {

namespace {

// These are compared with the key code of a press, whereas the digit shortcuts go by the character
// typed.
constexpr std::uint16_t escapeKey = 53;
constexpr std::uint16_t returnKey = 36;
constexpr std::uint16_t enterKey = 76;
constexpr std::uint16_t tabKey = 48;
constexpr std::uint16_t downKey = 125;
constexpr std::uint16_t upKey = 126;

// The whole text as a decimal number; none for anything else.
std::optional<long> decimal(const std::string& text) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing stops at the first character that doesn't fit, so "1a" is refused by the end check
    // and a number too large for long by the error. A minus sign is accepted, which leaves the
    // range to the caller.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace

std::vector<ProjectPickerView::Row> ProjectPickerView::rows(const ProjectPickerState& state, const AppModel& model) {
    const auto& projects = model.projectLibrary().get().projects;
    const auto& window = state.window.get();
    const std::size_t selection = state.selection.get();
    std::vector<Row> rows;
    for (std::size_t i = 0; i < projects.size(); ++i) {
        const Project& project = projects[i];
        Row row{project.id, project.name, project.color, false, std::nullopt, selection == i};
        row.containsWindow = window && model.projectBindings().get().contains(window->windowID, project);
        // Only the first nine rows get a digit, matching the range that handleKey accepts.
        if (i < 9) row.digit = static_cast<int>(i) + 1;
        rows.push_back(std::move(row));
    }
    rows.push_back({std::nullopt, ProjectPickerController::newRowTitle, ProjectColor::blue(), false, std::nullopt,
                    selection == projects.size()});
    return rows;
}

std::string ProjectPickerView::windowLabel(const ProjectPickerState& state) {
    const auto& window = state.window.get();
    if (!window) return "";
    return window->title.empty() ? window->app.name : window->title;
}

ProjectPickerController::ProjectPickerController(AppModel& model, ProjectPickerPlatform& platform)
    : model_(model), platform_(platform) {
    // The panel is handed this controller while panel_ is not yet assigned, so making it must not
    // call back into code that uses panel_.
    panel_ = platform.makePickerPanel(*this);
    panel_->setFrame({0, 0, width, initialHeight});
}

ProjectPickerController::~ProjectPickerController() = default;

void ProjectPickerController::show(const TerminalWindow& window) {
    state_.window.assign(window);
    state_.selection.set(0);
    // With no projects there is nothing to pick, so the form for a new one opens at once.
    state_.creating.set(model_.projectLibrary().get().projects.empty());
    state_.newName.set("");
    state_.newColor.set(model_.projectLibrary().get().nextColor());
    state_.confirmation.set(std::nullopt);

    const Rect place = area(window);
    const Size size = panel_->frame().size;
    // The centre of the panel lies a third of the way down the area, with y growing upwards. For
    // an area from 0 to 900 and a panel 300 high, y is 900 - 300 - 150 = 450, so the centre is at
    // 600.
    panel_->setFrame({place.midX() - size.width / 2, place.maxY() - place.height() / 3 - size.height / 2, size.width,
                      size.height});
    panel_->makeKeyAndOrderFront();
    // show() can be called while the picker is already up, so the old monitors are ended before
    // new ones are installed.
    keyMonitor_.cancel();
    clickMonitor_.cancel();
    installMonitors();
}

// Tries the display that matches the window, then the first display, then the main screen. The
// index of the main screen is checked against the list, and an empty rectangle is the last resort.
Rect ProjectPickerController::area(const TerminalWindow& window) const {
    const Platform& platform = model_.platform();
    const Desktop desktop = Screens::desktop(platform);
    if (const auto display = desktop.displayForAXRect(window.frame)) return display->visibleFrame;
    if (!desktop.displays.empty()) return desktop.displays.front().visibleFrame;
    const auto screens = platform.workspace.screens();
    const auto main = platform.workspace.mainScreen();
    if (main && *main < screens.size()) return screens[*main].visibleFrame;
    return Rect(0, 0, 0, 0);
}

void ProjectPickerController::installMonitors() {
    shown_ = true;
    keyMonitor_ = platform_.addLocalKeyMonitor([this](const KeyPress& key) { return handleKey(key); });
    clickMonitor_ = model_.platform().systemEvents.addGlobalMouseDownMonitor([this] { close(); });
}

void ProjectPickerController::close() {
    // Escape gets here from within the key monitor's own callback, and a click from within the
    // mouse monitor's, so code after close() in those paths should stay as short as it is.
    shown_ = false;
    keyMonitor_.cancel();
    clickMonitor_.cancel();
    panel_->orderOut();
}

bool ProjectPickerController::handleKey(const KeyPress& key) {
    if (!shown_ || !panel_->isKey() || !key.keyCode) return false;
    const std::size_t n = model_.projectLibrary().get().projects.size();
    const std::uint16_t code = *key.keyCode;
    if (code == escapeKey) {
        // Escape steps back from the form to the list only if there is a list to return to. It is
        // tested before the next check so that it also works in the form and during a
        // confirmation.
        if (state_.creating.get() && n >= 1)
            state_.creating.set(false);
        else
            close();
        return true;
    }
    // Other keys are left unhandled here, so typing reaches the name field and a confirmed choice
    // can't be made twice.
    if (state_.creating.get() || state_.confirmation.get()) return false;
    const std::size_t selection = state_.selection.get();
    if (code == returnKey || code == enterKey) {
        choose(selection);
        return true;
    }
    if (code == tabKey || code == downKey) {
        // The selection stops at n, the row for a new project, and doesn't wrap. With three
        // projects it runs from 0 to 3.
        state_.selection.set(std::min(selection + 1, n));
        return true;
    }
    if (code == upKey) {
        state_.selection.set(selection == 0 ? 0 : selection - 1);
        return true;
    }
    const auto k = decimal(key.charactersIgnoringModifiers);
    // With two projects "3" is refused, as are "0" and negative numbers; "2" chooses index 1.
    if (!k || *k < 1 || *k > static_cast<long>(std::min<std::size_t>(n, 9))) return false;
    choose(static_cast<std::size_t>(*k - 1));
    return true;
}

void ProjectPickerController::choose(std::size_t index) {
    // The list is copied, so the project's name can still be read for the message after addWindow
    // has changed the model.
    const auto projects = model_.projectLibrary().get().projects;
    if (index >= projects.size()) {
        state_.creating.set(true);
        return;
    }
    const auto window = state_.window.get();
    if (!window) return;
    const Project& project = projects[index];
    const bool added = model_.addWindow(window->windowID, project.id);
    confirm((added ? "Added to " : "Already in ") + project.name);
}

void ProjectPickerController::create() {
    const auto window = state_.window.get();
    if (!window) {
        model_.platform().systemEvents.beep();
        return;
    }
    const auto project = model_.createProject(state_.newName.get(), state_.newColor.get(), window->windowID);
    // On failure the form keeps its name and colour, so the user can correct them and try again.
    if (!project) {
        model_.platform().systemEvents.beep();
        return;
    }
    confirm("Added to " + project->name);
}

void ProjectPickerController::confirm(std::string text) {
    state_.confirmation.set(std::move(text));
    tasks_.start(model_.platform().loop, closeLater());
}

Task<void> ProjectPickerController::closeLater() {
    // The coroutine uses this controller after the delay, so the controller must still exist when
    // it resumes.
    co_await sleep(model_.platform().loop, confirmationDelay);
    close();
}

void ProjectPickerController::resize(Size size) {
    const Rect frame = panel_->frame();
    const double height = std::ceil(size.height);
    // The top edge stays put while the height changes: with the top at 750 and a height of 240.2,
    // the panel becomes 241 high at y 509. The width asked for is ignored.
    panel_->setFrame({frame.minX(), frame.maxY() - height, width, height});
}

} // namespace corvane
