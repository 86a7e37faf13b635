#pragma once

// The project picker: a small floating window, opened by the
// add-window-to-project hotkey, that adds one terminal window to a project
// without the menu-bar panel. It lists the projects, numbered 1 to 9, and a
// last row "New Project…" that turns into a name editor creating a project
// that holds the window. A confirmation line shows, and the picker closes
// itself 0.65 s later.
//
// ProjectPickerState is what the view shows; ProjectPickerController owns
// the window, the key and mouse monitors and every action; the view only
// displays the state and calls back.
//
// Edge cases:
// - Without projects the picker opens in create mode; Esc then closes it.
// - Down and Tab stop on "New Project…", Up stops at the first row; a digit
//   without a matching project passes on, as does every key while the name
//   is typed or the confirmation shows (Esc excepted).
// - A window already in the chosen project reads "Already in " and the name,
//   changes nothing and closes like a success.
// - A blank new name beeps and keeps the editor open with what was typed.
// - The confirmation's close is never cancelled: a picker shown again within
//   0.65 s closes with it.

#include "app/model/PresenterWindows.hpp"
#include "app/panel/FloatingPanel.hpp"
#include "app/support/Observable.hpp"
#include "app/support/Task.hpp"
#include "app/support/Token.hpp"
#include "app/windows/TerminalWindow.hpp"
#include "core/model/ProjectColor.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class AppModel;
class ProjectPickerController;

class ProjectPickerState {
public:
    // Assigned at every show, announced each time.
    Observable<std::optional<TerminalWindow>> window{std::nullopt};
    // 0 to n-1 the projects in library order, n the "New Project…" row.
    Observable<std::size_t> selection{0};
    Observable<bool> creating{false};
    Observable<std::string> newName{std::string()};
    Observable<ProjectColor> newColor{ProjectColor::blue()};
    Observable<std::optional<std::string>> confirmation{std::nullopt};
};

// What the picker's view shows, from the state and the model.
namespace ProjectPickerView {

struct Row {
    std::optional<Uuid> project; // none: the "New Project…" row
    std::string title;
    ProjectColor color;
    bool containsWindow = false; // the checkmark
    std::optional<int> digit;    // the first nine rows
    bool selected = false;
    friend bool operator==(const Row&, const Row&) = default;
};

// The projects in library order, then "New Project…".
std::vector<Row> rows(const ProjectPickerState& state, const AppModel& model);
// The window's title, else its application's name; "" without a window.
std::string windowLabel(const ProjectPickerState& state);

} // namespace ProjectPickerView

// The picker's window system.
class ProjectPickerPlatform {
public:
    virtual ~ProjectPickerPlatform() = default;
    // The picker's floating window with its view; it tells the controller
    // when it stops being the key window and when its content's size changes.
    virtual std::unique_ptr<FloatingPanel> makePickerPanel(ProjectPickerController& controller) = 0;
    // Every key-down of the application goes to the handler first; true
    // swallows it.
    virtual Token addLocalKeyMonitor(std::function<bool(const KeyPress&)> handler) = 0;
};

class ProjectPickerController final : public ProjectPickerHandle {
public:
    static constexpr double width = 320;
    static constexpr double initialHeight = 200;
    static constexpr double confirmationDelay = 0.65;
    static constexpr const char* title = "Add to Project";
    static constexpr const char* newRowTitle = "New Project\u2026";

    ProjectPickerController(AppModel& model, ProjectPickerPlatform& platform);
    ~ProjectPickerController() override;
    ProjectPickerController(const ProjectPickerController&) = delete;
    ProjectPickerController& operator=(const ProjectPickerController&) = delete;

    AppModel& model() { return model_; }
    ProjectPickerState& state() { return state_; }
    FloatingPanel& panel() { return *panel_; }
    // Shown: the monitors are installed.
    bool isShown() const { return shown_; }

    // Resets the state for the window, centres the picker on the window's
    // display one third down, and shows it with its monitors.
    void show(const TerminalWindow& window) override;
    // A key-down while shown; true when the picker took it.
    bool handleKey(const KeyPress& key);
    // The row with the index was chosen: a project takes the window, the row
    // after the last enters create mode.
    void choose(std::size_t index);
    // Creates a project from the typed name and colour holding the window.
    void create();
    // Removes the monitors and orders the window out; the state stays.
    void close();
    // The view measured its content: the top edge stays, the width is 320.
    void resize(Size size);
    void windowDidResignKey() { close(); }

private:
    Rect area(const TerminalWindow& window) const;
    void confirm(std::string text);
    Task<void> closeLater();
    void installMonitors();

    AppModel& model_;
    ProjectPickerPlatform& platform_;
    ProjectPickerState state_;
    std::unique_ptr<FloatingPanel> panel_;
    Token keyMonitor_;
    Token clickMonitor_;
    bool shown_ = false;
    TaskScope tasks_; // last: the confirmation's wait ends first
};

} // namespace corvane
