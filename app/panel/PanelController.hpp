#pragma once

// Owns the status item and the drop-down panel under it: builds the panel
// window once, shows it under the status item with a short fade and closes
// it, keeps its top edge fixed while its content grows and shrinks, and
// watches the keyboard and the mouse while it is open: keys go to the
// panel's key handler, and a click into another application or the loss of
// key status closes it (unless the key window is the panel's own child, a
// popover from it, or the colour panel is open).
//
// Opening while a fade-out still runs reverses the fade: the panel comes
// back at once with its monitors, rather than being ordered out by the
// finishing fade just after it was asked for.
//
// It owns the run's one layout capture, and while the layout-hotkey editor
// is open every key goes to the hotkey recorder.

#include "app/model/PanelHandle.hpp"
#include "app/panel/AppIcons.hpp"
#include "app/panel/FloatingPanel.hpp"
#include "app/panel/PanelActions.hpp"
#include "app/panel/PanelState.hpp"
#include "app/support/Task.hpp"
#include "app/support/Token.hpp"
#include "core/model/HotkeyAction.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class AppModel;
class LayoutCaptureController;

class PanelController final : public PanelHandle {
public:
    static constexpr double fadeInDuration = 0.12;
    static constexpr double fadeOutDuration = 0.1;
    static constexpr double resizeDuration = 0.25;
    static constexpr std::uint16_t escapeKey = 53;

    // Creates the state, the status item and the panel window.
    PanelController(AppModel& model, PanelPlatform& platform);
    ~PanelController() override;
    PanelController(const PanelController&) = delete;
    PanelController& operator=(const PanelController&) = delete;

    AppModel& model() { return model_; }
    PanelState& state() { return state_; }
    const PanelState& state() const { return state_; }
    FloatingPanel& panel() { return *panel_; }
    // The icons of terminal applications, found icons kept for the run.
    AppIcons& appIcons() { return appIcons_; }
    // The one receiver of the colour panel; closing the panel detaches it.
    ColorPanelBridge& colorPanelBridge() { return colorPanelBridge_; }

    // Opens the panel with the inline editor (none: the plain panel), or
    // makes an open one key with that editor.
    void show(std::optional<PanelState::Editor> editor = std::nullopt);
    // The plain panel, for the model.
    void open() override { show(); }
    // Closes the panel when it is shown.
    void close() override;
    // The status button was pressed, left or right.
    void statusItemClicked();
    // The panel window lost key status.
    void windowDidResignKey();
    // How tall the panel's scrolling sections may grow.
    double maxSectionsHeight() const;
    // The panel's content measured this size.
    void resize(Size content);
    // A key-down while the panel is key; true when the panel took it (the
    // key then goes no further). Keys a text field being edited needs go on
    // to it.
    bool handleKey(const KeyPress& key);

    // ---- actions ----

    // Every action of the panel, by mouse or keyboard, by the item acted on.
    // An item that no longer exists only closes the panel.
    void activate(const PanelState::Item& item);
    // Whether a badge can act now; disabled badges are left out of the
    // keyboard grid.
    bool isEnabled(PanelState::Badge badge) const;
    // The shortcut text shown with a badge's caption: the undo and redo
    // hotkeys as set, "⌘N" and "⌘,".
    std::optional<std::string> shortcut(PanelState::Badge badge) const;
    // How many windows the preset thumbnails are drawn for: the windows on
    // screen, kept within 2 ... 6, and 3 when there is none.
    int previewWindowCount() const;
    // The save-layout action (its global hotkey and ⌘S): while a capture
    // runs, saves it (applied to its project) and closes the panel once
    // saved; otherwise opens the panel if needed on the Save Current
    // Arrangement editor.
    void saveLayout() override;
    // For the layout capture and the layout picker, as PanelHandle says.
    void expandSavedLayouts() override;
    void restoreKeyStatus() override;
    // Opens the Add Layout editor.
    void startAddLayout();

    // ---- layout capture ----

    // The run's one capture, made on first use.
    LayoutCaptureController& capture();
    // Whether a capture runs, without making one.
    bool isCapturing() const;
    // Close the editor and the panel, then start capturing a new layout for
    // the project, or the saved layout again.
    void beginCapture(const Uuid& project);
    void beginEditLayout(const Uuid& layout);
    // What the layout views ask of the panel, wired to this controller.
    PanelActions actions();

    // ---- keyboard ----

    // The grid the arrow keys move over, mirroring the panel: the enabled
    // badges in one row, the projects (or their stack), the layout tiles
    // four to a row, the saved layouts' disclosure, the window groups (a
    // collapsed group is one stop), and Quit.
    std::vector<PanelState::Section> navigationSections() const;

private:
    void installMonitors();
    void removeMonitors();
    void place();
    // Quits once the work queued before it has run: a hot key pressed just
    // before Quit is delivered through the loop and would be lost otherwise.
    void quit();
    bool handleEscape();
    bool handleCommand(const KeyPress& key, const std::string& character, bool editingText);
    bool handleNavigation(const KeyPress& key);
    bool handleDigit(const std::string& character);
    // A key press in the layout-hotkey editor: Escape ends it, Delete
    // removes the hotkey, anything else is offered as the hotkey.
    void recordHotkey(const KeyPress& key, const Uuid& layout);
    void offerHotkey(const KeyPress& key, const Uuid& layout);
    // Un-minimizes, fronts and raises an open window; nothing when it has gone.
    void raise(std::uint32_t number);
    std::optional<std::string> hotkeyText(const HotkeyAction& action) const;

    AppModel& model_;
    PanelPlatform& platform_;
    PanelState state_;
    AppIcons appIcons_;
    ColorPanelBridge colorPanelBridge_;
    std::unique_ptr<StatusItem> statusItem_;
    std::unique_ptr<FloatingPanel> panel_;
    Token keyMonitor_;
    Token clickMonitor_;
    Point topLeft_{0, 0};
    bool fadingOut_ = false;
    std::unique_ptr<LayoutCaptureController> capture_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true); // for deferred work and fade completions
    TaskScope tasks_; // last: its tasks end before anything they use
};

} // namespace corvane
