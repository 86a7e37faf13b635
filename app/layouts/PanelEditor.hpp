#pragma once

// The panel's inline editors: for each case of the panel state's editor,
// the card's texts, what it is set up with when it appears, what it shows
// under its field, and what its commit does. An editor changes nothing
// until it commits; a commit is one model (or panel) call, and an accepted
// commit closes the editor by clearing the panel state's editor.
//
// `PanelEditorSession` keeps one `PanelEditor` for as long as the panel
// state holds a case, whichever views show it, and suspends the global
// hotkeys exactly while the hotkey editor is open, so a combination that
// is some hotkey reaches the recorder instead of running its action.
//
// Edge cases:
// - A layout or project deleted while its editor is open: the rename starts
//   empty, the hotkey title says "Layout", the project editor starts empty,
//   blue, without a layout; their commits change nothing and close.
// - Blank names: rename ignores them and closes; the project editor keeps
//   the old name and stores colour and layout; save uses the next default
//   name; new project beeps and stays open.
// - The project editor assigns its layout only when it differs from the
//   project's, so an untouched choice keeps the project's layout note.

#include "app/layouts/LayoutChoices.hpp"
#include "app/panel/PanelActions.hpp"
#include "app/panel/PanelState.hpp"
#include "app/support/Observable.hpp"
#include "app/support/Token.hpp"
#include "core/model/ProjectColor.hpp"
#include "core/model/ProjectLayout.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class AppModel;

class PanelEditor {
public:
    // A card built around one name field, or one without a field.
    enum class Card { name, plain };

    // One project of the Add Layout editor.
    struct ProjectRow {
        Uuid project;
        ProjectColor color;
        std::string title;
        std::string detail; // "1 window", "3 windows"
        bool enabled = false;
        friend bool operator==(const ProjectRow&, const ProjectRow&) = default;
    };

    // The hotkey editor's key cap.
    struct KeyCap {
        std::string text;
        bool placeholder = false; // "Type shortcut…", drawn in the tertiary colour
        friend bool operator==(const KeyCap&, const KeyCap&) = default;
    };

    static constexpr const char* noWindowsNote = "Open some terminal windows first.";
    static constexpr const char* noneChoiceHelp = "None: bring the windows forward without rearranging them";

    // Sets the view state up for the case, as the card appears.
    PanelEditor(PanelState::Editor editor, AppModel& model, PanelState& state, PanelActions actions);
    PanelEditor(const PanelEditor&) = delete;
    PanelEditor& operator=(const PanelEditor&) = delete;

    // The view state: dropped with the editor, stored only by a commit.
    Observable<std::string> name{std::string()};
    Observable<ProjectColor> color{ProjectColor::blue()};
    Observable<std::optional<ProjectLayout>> layout{std::nullopt};

    const PanelState::Editor& editor() const { return editor_; }
    Card card() const;
    std::string title() const;
    // Name cards.
    std::string placeholder() const;
    std::string confirmTitle() const;
    // Plain cards.
    std::optional<std::string> subtitle() const;

    // The accessories, by case.
    bool showsColorSwatches() const;
    bool showsLayoutChoice() const;
    // The layout strip of the project editor.
    std::vector<LayoutChoice> layoutChoices() const;
    // The help of a choice in that strip.
    static std::string help(const LayoutChoice& choice);
    // The save editor, when no terminal window is on screen.
    bool showsNoWindowsNote() const;
    KeyCap keyCap() const;
    // The hotkey recorder's last problem.
    std::optional<std::string> hotkeyMessage() const;
    // The Add Layout editor: one row per project; none means the editor
    // offers "New Project…" instead.
    std::vector<ProjectRow> projectRows() const;

    // Return in the field or the confirm button.
    void confirm();
    // Cancel (and Esc through the panel): closes without committing.
    void cancel();
    // A project row of the Add Layout editor; disabled rows do nothing.
    void pickProject(const Uuid& project);
    // "New Project…" of the Add Layout editor.
    void startNewProject();

private:
    void close();
    std::optional<std::string> layoutName() const;
    std::size_t captureCount(const Uuid& project) const;

    PanelState::Editor editor_;
    AppModel& model_;
    PanelState& state_;
    PanelActions actions_;
};

class PanelEditorSession {
public:
    PanelEditorSession(PanelState& state, AppModel& model, PanelActions actions);
    ~PanelEditorSession();
    PanelEditorSession(const PanelEditorSession&) = delete;
    PanelEditorSession& operator=(const PanelEditorSession&) = delete;

    // The open editor; none while the panel state has no editor.
    PanelEditor* current() { return current_.get(); }
    // Counts up each time the open editor is replaced or closed.
    const Observable<std::uint64_t>& revision() const { return revision_; }

private:
    void follow(const std::optional<PanelState::Editor>& editor);
    void setSuspended(bool suspended);

    PanelState& state_;
    AppModel& model_;
    PanelActions actions_;
    std::shared_ptr<PanelEditor> current_;
    bool suspended_ = false;
    Observable<std::uint64_t> revision_{0};
    Token watch_;
};

} // namespace corvane
