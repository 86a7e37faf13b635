/*
 * Derives the section's form, cards, deck and context menus from the model and the panel state,
 * and turns clicks and drops into calls on them. The number of projects and the expanded group
 * decide the form, which in turn decides whether cards are built. Cards and menus are snapshots:
 * their texts and checkmarks are fixed when built, while their actions find the project by id when
 * run. Deletes from a button pass through one helper that raises a flag around the model call, so
 * that whoever is notified during it can tell an animated change from a plain one.
 */
#include "app/projects/ProjectsSection.hpp"

#include "app/model/KeyNames.hpp"
#include "app/panel/ProjectColors.hpp"
#include "core/model/HotkeyAction.hpp"

#include <algorithm>

namespace corvane {

using Item = PanelState::Item;
using Group = PanelState::Disclosure;
using Kind = LayoutsSection::MenuItem::Kind;

namespace {

// Entries start out non-destructive and without children; callers that need either set it on the
// result.
LayoutsSection::MenuItem entry(Kind kind, std::string title, std::function<void()> action, bool checked = false) {
    return {kind, std::move(title), false, checked, {}, std::move(action)};
}

LayoutsSection::MenuItem separator() { return {Kind::separator, "", false, false, {}, {}}; }

} // namespace

ProjectsSection::ProjectsSection(AppModel& model, PanelState& state, PanelActions actions)
    : model_(model), state_(state), actions_(std::move(actions)) {}

std::optional<std::string> ProjectsSection::headerTrailing() const {
    const std::size_t n = model_.projectLibrary().get().projects.size();
    if (n == 0) return std::nullopt;
    return "\u2303\u23251\u2013" + std::to_string(std::min<std::size_t>(n, 9));
}

// None below two projects matches the empty and single forms, where there is nothing to fold; the
// expanded flag may still be set then and takes effect again with a second project.
std::optional<bool> ProjectsSection::disclosure() const {
    if (model_.projectLibrary().get().projects.size() < 2) return std::nullopt;
    return state_.expanded.get().contains(Group::projects);
}

bool ProjectsSection::hostsEditor(const PanelState::Editor& editor) {
    return editor.kind() == PanelState::Editor::Kind::newProject ||
           editor.kind() == PanelState::Editor::Kind::editProject;
}

bool ProjectsSection::showsEditor() const {
    const auto& editor = state_.editor.get();
    return editor && hostsEditor(*editor);
}

bool ProjectsSection::showsReopenToggle() const { return !model_.projectLibrary().get().projects.empty(); }

ProjectsSection::Content ProjectsSection::content() const {
    const std::size_t n = model_.projectLibrary().get().projects.size();
    if (n == 0) return Content::empty;
    if (n == 1) return Content::single;
    return state_.expanded.get().contains(Group::projects) ? Content::list : Content::stack;
}

ProjectCard::Fields ProjectsSection::fields(const Project& project, std::size_t index) const {
    ProjectCard::Fields fields;
    fields.project = project;
    fields.members = model_.members(project);
    fields.assigned = AssignedLayoutBadge(project, model_);
    // Without an active project the left side is empty and equals no id, so no card is marked
    // active.
    fields.isActive = model_.projectLibrary().get().activeProjectID == project.id;
    fields.isFocused = state_.focused.get() == Item::project(project.id);
    // Hotkey numbers start at 1 while positions start at 0: the card at position 2 looks up
    // project 3.
    const auto hotkey =
        model_.settings().get().hotkey(HotkeyAction::project(static_cast<std::int64_t>(index) + 1));
    if (hotkey) fields.hotkey = KeyNames::text(*hotkey, model_.platform().keyboardLayout);
    fields.reopening = model_.reopening().get();
    return fields;
}

ProjectCard ProjectsSection::card(const Project& project, std::size_t index) const {
    AppModel& model = model_;
    const Uuid id = project.id;
    // The delete and drop callbacks hold this section and the reopen callback holds the model, so
    // both must outlive the card. The project is held by id, so a later change to the library
    // leaves no dangling reference.
    ProjectCard::Callbacks callbacks;
    callbacks.onActivate = [activate = actions_.activate, id] {
        if (activate) activate(Item::project(id));
    };
    callbacks.onDelete = [this, id] { deleteInSpring(id); };
    callbacks.onReopen = [&model](const ProjectMember& member) {
        // The closed entry is looked up at the click under the key "member:" plus the member's id;
        // if there is none by then, nothing happens.
        if (const auto entry = model.closedEntry("member:" + member.id.uuidString())) model.reopen(*entry);
    };
    callbacks.onDrop = [this, id](const std::vector<std::string>& texts) { return drop(texts, id); };
    return ProjectCard(fields(project, index), std::move(callbacks), model_, state_);
}

std::vector<ProjectCard> ProjectsSection::cards() const {
    // Empty and stack build no cards; the stack's single top card comes from stack() instead.
    const Content shown = content();
    if (shown != Content::single && shown != Content::list) return {};
    const auto projects = model_.projectLibrary().get().projects;
    std::vector<ProjectCard> cards;
    for (std::size_t i = 0; i < projects.size(); ++i) cards.push_back(card(projects[i], i));
    return cards;
}

std::optional<Project> ProjectsSection::topProject() const {
    const ProjectLibrary& library = model_.projectLibrary().get();
    if (library.projects.empty()) return std::nullopt;
    // The active id is tested before it is dereferenced. An id that matches no project runs
    // through the loop and ends at the first project.
    for (const Project& project : library.projects)
        if (library.activeProjectID && project.id == *library.activeProjectID) return project;
    return library.projects.front();
}

std::optional<ProjectStack> ProjectsSection::stack() const {
    const auto top = topProject();
    if (!top) return std::nullopt;
    const auto& projects = model_.projectLibrary().get().projects;
    ProjectStack::Fields fields;
    fields.top = *top;
    // Walks the library in order and skips the top: with A, B, C, D and C active, the deck has C
    // on top, A then B behind it, and a count of 4.
    for (const Project& project : projects)
        if (project.id != top->id && fields.behind.size() < 2) fields.behind.push_back(project);
    fields.count = projects.size();
    fields.members = model_.members(*top);
    fields.assigned = AssignedLayoutBadge(*top, model_);
    fields.isActive = model_.projectLibrary().get().activeProjectID == top->id;
    // The deck takes focus and hover as the group's disclosure, not as its top project, because
    // all of it acts as one button that expands the group.
    fields.isFocused = state_.focused.get() == Item::disclosure(Group::projects);
    return ProjectStack(std::move(fields));
}

double ProjectsSection::insertionOffset(std::size_t index) {
    // Positions 0, 1, 2 give 0, -8, -16; from position 4 on it stays at -32, so late cards in a
    // long list don't travel further.
    return -8.0 * static_cast<double>(std::min<std::size_t>(index, 4));
}

bool ProjectsSection::animatesRemoval() const {
    return !model_.platform().workspace.accessibilityDisplayShouldReduceMotion();
}

bool ProjectsSection::inSpring() const {
    // The own flag covers deletes from a button, the panel state's covers expanding and
    // collapsing; either one is enough.
    return inSpring_ || state_.inSpring();
}

void ProjectsSection::deleteInSpring(const Uuid& project) const {
    // Set before the model call and cleared right after, so the flag is true only for code that
    // runs during the deletion. With Reduce Motion on it stays false and the deletion itself is
    // the same.
    inSpring_ = animatesRemoval();
    model_.deleteProject(project);
    inSpring_ = false;
}

void ProjectsSection::add() {
    if (actions_.activate) actions_.activate(Item::badge(PanelState::Badge::newProject));
}

void ProjectsSection::toggleDisclosure() {
    state_.setExpanded(Group::projects, !state_.expanded.get().contains(Group::projects));
}

void ProjectsSection::expand() { state_.setExpanded(Group::projects, true); }

void ProjectsSection::hoverCard(const Uuid& project, bool inside) { state_.hover(Item::project(project), inside); }

void ProjectsSection::hoverStack(bool inside) { state_.hover(Item::disclosure(Group::projects), inside); }

void ProjectsSection::deleteTop() {
    if (const auto top = topProject()) deleteInSpring(top->id);
}

bool ProjectsSection::dropOnTop(const std::vector<std::string>& texts) {
    const auto top = topProject();
    // Without projects there is no top, so the drop is refused before it reaches the model.
    return top && drop(texts, top->id);
}

// Shared by the cards' drop callback and the stack's, so both treat the selection alike.
bool ProjectsSection::drop(const std::vector<std::string>& texts, const Uuid& project) const {
    const bool accepted = model_.drop(texts, project);
    if (accepted) state_.selection.set({});
    return accepted;
}

bool ProjectsSection::layoutBinding(const Project& project, const std::optional<ProjectLayout>& choice) {
    return project.layout == choice;
}

void ProjectsSection::setLayoutBinding(const Project& project, const std::optional<ProjectLayout>& choice, bool on) {
    // Passing no choice with on set clears the project's layout, as the "Remove Layout" entry
    // does.
    if (on) model_.assignLayout(choice, project.id);
}

std::vector<ProjectsSection::MenuItem> ProjectsSection::menu(const Project& project) const {
    // The actions capture the model, the panel state and the id, not this section or the project
    // passed in. A menu may therefore outlive both, but not the model or the panel state.
    AppModel& model = model_;
    PanelState& state = state_;
    const Uuid id = project.id;
    const auto edit = [&state, id] { state.editor.set(PanelState::Editor::editProject(id)); };
    std::vector<MenuItem> items;
    items.push_back(entry(Kind::action, "Edit\u2026", edit));
    items.push_back(colorMenu(project));
    items.push_back(layoutMenu(project));
    if (project.layout)
        items.push_back(entry(Kind::action, "Remove Layout", [&model, id] { model.assignLayout(std::nullopt, id); }));
    // Read once for both the checkmark and the action, which writes the opposite of what the menu
    // showed. Running the same entry twice writes the same value twice, so a menu must be rebuilt
    // to toggle back.
    const bool minimizes = project.minimizeOthers;
    items.push_back(entry(
        Kind::toggle, "Minimize Other Windows",
        [&model, id, minimizes] { model.updateProject(id, [minimizes](Project& p) { p.minimizeOthers = !minimizes; }); },
        minimizes));
    if (auto windows = removeWindowMenu(project)) items.push_back(std::move(*windows));
    items.push_back(separator());
    // Calls the model directly and not the spring helper, so this deletion leaves the section's
    // flag down and is shown at once.
    MenuItem remove = entry(Kind::action, "Delete Project", [&model, id] { model.deleteProject(id); });
    remove.destructive = true;
    items.push_back(std::move(remove));
    return items;
}

ProjectsSection::MenuItem ProjectsSection::colorMenu(const Project& project) const {
    AppModel& model = model_;
    PanelState& state = state_;
    const Uuid id = project.id;
    MenuItem menu = entry(Kind::submenu, "Color", {});
    for (const ProjectColor& preset : ProjectColor::presets()) {
        // Compared by hex value; a custom colour that equals no preset leaves all of them
        // unchecked.
        const bool on = project.color.hex() == preset.hex();
        menu.children.push_back(entry(
            Kind::toggle, ProjectColors::accessibilityName(preset),
            [&model, id, preset, on] {
                if (!on) model.updateProject(id, [preset](Project& p) { p.color = preset; });
            },
            on));
    }
    menu.children.push_back(separator());
    menu.children.push_back(entry(Kind::action, "Custom\u2026",
                                  [&state, id] { state.editor.set(PanelState::Editor::editProject(id)); }));
    return menu;
}

ProjectsSection::MenuItem ProjectsSection::layoutMenu(const Project& project) const {
    MenuItem menu = entry(Kind::submenu, "Layout", {});
    AppModel& model = model_;
    const Uuid id = project.id;
    // The project reference is used only while the menu is being built. Each entry returned keeps
    // copies of the id, the choice and the checked state, so it stays valid afterwards.
    const auto toggle = [&model, &project, id](std::string title, std::optional<ProjectLayout> choice) {
        const bool on = layoutBinding(project, choice);
        // Choosing the entry that is on would turn it off, which does nothing.
        return entry(
            Kind::toggle, std::move(title),
            [&model, id, choice, on] {
                if (!on) model.assignLayout(choice, id);
            },
            on);
    };
    menu.children.push_back(toggle("None", std::nullopt));
    menu.children.push_back(separator());
    for (const LayoutPreset preset : LayoutPreset::allCases())
        menu.children.push_back(toggle(std::string(preset.title()), ProjectLayout::preset(preset)));
    const auto& layouts = model_.library().get().layouts;
    // The second separator appears only with saved layouts, so the submenu never ends in one.
    if (!layouts.empty()) menu.children.push_back(separator());
    for (const SavedLayout& layout : layouts) menu.children.push_back(toggle(layout.name, ProjectLayout::saved(layout.id)));
    return menu;
}

std::optional<ProjectsSection::MenuItem> ProjectsSection::removeWindowMenu(const Project& project) const {
    const auto members = model_.members(project);
    if (members.empty()) return std::nullopt;
    AppModel& model = model_;
    const Uuid id = project.id;
    MenuItem menu = entry(Kind::submenu, "Remove Window", {});
    for (const auto& pair : members) {
        // An open member shows its window's label; one that is closed shows its stored title, such
        // as "Server (not open)".
        const std::string title = pair.window ? pair.window->label() : pair.member.title + " (not open)";
        const Uuid member = pair.member.id;
        menu.children.push_back(entry(Kind::action, title, [&model, id, member] {
            model.updateProject(id, [member](Project& p) {
                // Erases by member id from the project as it is at the click, so members added or
                // reordered since the menu was built are untouched, and one already gone changes
                // nothing.
                std::erase_if(p.members, [&member](const ProjectMember& m) { return m.id == member; });
            });
        }));
    }
    return menu;
}

} // namespace corvane
