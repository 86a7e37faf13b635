/*
 * Runs the inline editors: one class fills, describes and commits a single editor case, and a
 * session class swaps instances as the panel state changes. Editors never close themselves
 * directly. They write to the panel state's editor value, the session observes that write, retires
 * the old instance and creates the next, then raises its revision. Because this happens inside the
 * editor's own call, the old instance has to outlive that call. The kind picks the behaviour
 * throughout, and the id is read without a check for the kinds that name a layout or project.
 */
#include "app/layouts/PanelEditor.hpp"

#include "app/model/AppModel.hpp"
#include "app/model/KeyNames.hpp"
#include "core/base/Unicode.hpp"

#include <algorithm>

namespace corvane {

using Kind = PanelState::Editor::Kind;

namespace {

std::string windowCountText(std::size_t count) {
    return count == 1 ? "1 window" : std::to_string(count) + " windows";
}

} // namespace

PanelEditor::PanelEditor(PanelState::Editor editor, AppModel& model, PanelState& state, PanelActions actions)
    : editor_(std::move(editor)), model_(model), state_(state), actions_(std::move(actions)) {
    // Edits work on copies held in the view state, so typing leaves the model untouched. Kinds
    // without a branch of their own keep the declared defaults, such as the empty name when
    // saving.
    switch (editor_.kind()) {
    case Kind::renameLayout:
        name.set(layoutName().value_or(""));
        break;
    case Kind::editProject:
        if (const Project* project = model_.projectLibrary().get().project(*editor_.id())) {
            name.set(project->name);
            color.set(project->color);
            layout.set(project->layout);
        }
        break;
    case Kind::newProject:
        color.set(model_.projectLibrary().get().nextColor());
        break;
    case Kind::layoutHotkey:
    case Kind::saveLayout:
    case Kind::addLayout:
        break;
    }
}

std::optional<std::string> PanelEditor::layoutName() const {
    // The id is dereferenced unchecked, so this may be called just for the kinds that carry a
    // layout id, which here are rename and hotkey.
    if (const auto found = model_.layout(*editor_.id())) return found->name;
    return std::nullopt;
}

PanelEditor::Card PanelEditor::card() const {
    return editor_.kind() == Kind::layoutHotkey || editor_.kind() == Kind::addLayout ? Card::plain : Card::name;
}

std::string PanelEditor::title() const {
    switch (editor_.kind()) {
    case Kind::renameLayout:
        return "Rename Layout";
    case Kind::editProject:
        return "Edit Project";
    case Kind::layoutHotkey:
        return "Hotkey for \u201C" + layoutName().value_or("Layout") + "\u201D";
    case Kind::saveLayout:
        return "Save Current Arrangement";
    case Kind::newProject:
        return "New Project";
    case Kind::addLayout:
        return "Add Layout";
    }
    return {};
}

std::string PanelEditor::placeholder() const {
    switch (editor_.kind()) {
    case Kind::renameLayout:
    case Kind::editProject:
        return "Name";
    case Kind::saveLayout:
        return model_.library().get().nextDefaultName();
    case Kind::newProject:
        return "Project name";
    case Kind::layoutHotkey:
    case Kind::addLayout:
        break;
    }
    return {};
}

std::string PanelEditor::confirmTitle() const {
    switch (editor_.kind()) {
    case Kind::renameLayout:
        return "Rename";
    case Kind::editProject:
        return "Done";
    case Kind::saveLayout:
        return "Save";
    case Kind::newProject:
        return "Create";
    case Kind::layoutHotkey:
    case Kind::addLayout:
        break;
    }
    return {};
}

std::optional<std::string> PanelEditor::subtitle() const {
    if (editor_.kind() == Kind::layoutHotkey) return "Press the shortcut you want. Delete removes it, Esc cancels.";
    if (editor_.kind() == Kind::addLayout) {
        // The wording matches projectRows: with no projects there is nothing to pick, so the text
        // explains where layouts come from instead.
        return model_.projectLibrary().get().projects.empty() ? "Layouts are built from a project's windows."
                                                              : "Pick the project to build it from.";
    }
    return std::nullopt;
}

bool PanelEditor::showsColorSwatches() const {
    return editor_.kind() == Kind::editProject || editor_.kind() == Kind::newProject;
}

bool PanelEditor::showsLayoutChoice() const { return editor_.kind() == Kind::editProject; }

std::vector<LayoutChoice> PanelEditor::layoutChoices() const {
    // The namespace is spelled out because this method hides the free function of the same name.
    return corvane::layoutChoices(model_, actions_.previewWindowCount ? actions_.previewWindowCount() : 3);
}

std::string PanelEditor::help(const LayoutChoice& choice) {
    return choice.layout ? choice.title : noneChoiceHelp;
}

bool PanelEditor::showsNoWindowsNote() const {
    if (editor_.kind() != Kind::saveLayout) return false;
    const auto& windows = model_.windows().get();
    // An empty list also counts as none, so the note appears with no windows at all as well as
    // with, say, one minimised and one full-screen window.
    return std::none_of(windows.begin(), windows.end(),
                        [](const TerminalWindow& w) { return !w.isMinimized && !w.isFullscreen; });
}

PanelEditor::KeyCap PanelEditor::keyCap() const {
    if (editor_.kind() == Kind::layoutHotkey) {
        // A layout that is gone or has no hotkey falls through to the prompt below.
        if (const auto found = model_.layout(*editor_.id()); found && found->hotkey)
            return {KeyNames::text(*found->hotkey, model_.platform().keyboardLayout), false};
    }
    return {"Type shortcut\u2026", true};
}

std::optional<std::string> PanelEditor::hotkeyMessage() const { return state_.hotkeyMessage.get(); }

// The project's bound windows in the current list, minimised ones included
// and full-screen ones left out: the windows a capture would start with.
std::size_t PanelEditor::captureCount(const Uuid& id) const {
    return model_.captureCandidates(id, false, true).size();
}

std::vector<PanelEditor::ProjectRow> PanelEditor::projectRows() const {
    std::vector<ProjectRow> rows;
    if (editor_.kind() != Kind::addLayout) return rows;
    for (const Project& project : model_.projectLibrary().get().projects) {
        const std::size_t count = captureCount(project.id);
        // A project without candidates still gets a row, reading "0 windows" and disabled; one
        // candidate gives "1 window" and an enabled row.
        rows.push_back({project.id, project.color, project.name, windowCountText(count), count > 0});
    }
    return rows;
}

void PanelEditor::close() { state_.editor.set(std::nullopt); }

void PanelEditor::cancel() { close(); }

void PanelEditor::confirm() {
    switch (editor_.kind()) {
    case Kind::renameLayout:
        model_.renameLayout(*editor_.id(), name.get());
        close();
        break;
    case Kind::editProject: {
        const Uuid id = *editor_.id();
        // The trimmed text is copied into a string of its own and is what gets stored: " Web "
        // becomes "Web", while a name of blanks leaves the project's name alone.
        const std::string trimmed(trimmingWhitespaceAndNewlines(name.get()));
        const ProjectColor chosen = color.get();
        model_.updateProject(id, [&](Project& project) {
            if (!trimmed.empty()) project.name = trimmed;
            project.color = chosen;
        });
        // The project is looked up after the update, and the result is null if it no longer
        // exists. The layout goes through assignLayout rather than the update above, and is
        // compared first so that an unchanged choice makes no call.
        const Project* project = model_.projectLibrary().get().project(id);
        if (project && project->layout != layout.get()) model_.assignLayout(layout.get(), id);
        close();
        break;
    }
    case Kind::saveLayout:
        // A failed save leaves the editor open with the typed name still in it.
        if (model_.saveCurrentLayout(name.get())) close();
        break;
    case Kind::newProject:
        if (model_.createProject(name.get(), color.get(), std::nullopt)) {
            close();
        } else {
            model_.platform().systemEvents.beep();
        }
        break;
    case Kind::layoutHotkey:
    case Kind::addLayout:
        break;
    }
}

void PanelEditor::pickProject(const Uuid& project) {
    // The count is taken again rather than trusting the drawn row, since windows may have closed
    // between drawing and click. It is the same test that enables a row.
    if (editor_.kind() != Kind::addLayout || captureCount(project) == 0) return;
    if (actions_.beginCapture) actions_.beginCapture(project);
}

void PanelEditor::startNewProject() {
    // This write makes the session replace the very editor whose method is running; the session
    // keeps it alive until the next turn of the loop.
    if (editor_.kind() == Kind::addLayout) state_.editor.set(PanelState::Editor::newProject());
}

// ---- session ----

PanelEditorSession::PanelEditorSession(PanelState& state, AppModel& model, PanelActions actions)
    : state_(state), model_(model), actions_(std::move(actions)) {
    // An editor that is already open is taken up here, before later changes are observed. With
    // none open this call still moves the revision from 0 to 1.
    follow(state_.editor.get());
    watch_ = state_.editor.observe([this](const std::optional<PanelState::Editor>& editor) { follow(editor); });
}

// Destroying the session while the hotkey editor is open must give the global hotkeys back, or
// they would stay suspended.
PanelEditorSession::~PanelEditorSession() { setSuspended(false); }

void PanelEditorSession::follow(const std::optional<PanelState::Editor>& editor) {
    // Setting an equal value again keeps the same instance, and with it the text typed so far, and
    // leaves the revision unchanged.
    if (current_ && editor == current_->editor()) return;
    setSuspended(editor && editor->kind() == Kind::layoutHotkey);
    // The editor being replaced may be the one whose commit is running:
    // it is let go on the next turn of the loop, not under its own feet.
    if (current_) model_.platform().loop.post([retired = std::move(current_)] {});
    // The move above has emptied the pointer, so when the panel state has no editor, current()
    // returns null.
    if (editor) current_ = std::make_shared<PanelEditor>(*editor, model_, state_, actions_);
    // Raised last, so that whoever observes the revision finds the new editor, or none, already in
    // place.
    revision_.set(revision_.get() + 1);
}

void PanelEditorSession::setSuspended(bool suspended) {
    // Only a change reaches the hotkey center. Going from one layout's hotkey editor straight to
    // another's keeps the suspension without lifting it in between.
    if (suspended == suspended_) return;
    suspended_ = suspended;
    model_.hotkeyCenter().setSuspended(suspended);
}

} // namespace corvane
