#pragma once

// The panel's Projects section: its header with "New Project", the project
// editors it hosts, the reopen switch, and the projects in one of four
// forms: an empty state without projects, one card for one project, and
// for two or more the list of cards (while the group is expanded) or the
// collapsed stack whose top is the active project. It also builds the
// context menu of every card and of the stack. It keeps no state: all of it
// is derived from the model and the panel state at each call, and every
// action is a model operation, a panel action or a panel-state write.
//
// Edge cases:
// - The header's trailing hint is fixed ("⌃⌥1–" and min(count, 9)) and does
//   not consult the hotkey settings; there is none without projects.
// - The stack's top is the active project, else (no active project, or its
//   id matches none) the first; at most two projects are drawn behind it.
// - A card's hotkey caption comes from the settings: none for a project
//   number without a hotkey, or one that is switched off.
// - In the Color and Layout submenus the entry that is on does nothing when
//   chosen again; "Custom…" opens the same editor as "Edit…".
// - A drop the model accepts clears the panel's multi-selection; one it
//   rejects leaves it.

#include "app/layouts/LayoutsSection.hpp"
#include "app/panel/PanelActions.hpp"
#include "app/projects/ProjectCard.hpp"
#include "app/projects/ProjectStack.hpp"

#include <optional>
#include <string>
#include <vector>

namespace corvane {

class ProjectsSection {
public:
    static constexpr const char* symbol = "folder.fill";
    static constexpr const char* title = "Projects";
    static constexpr const char* addLabel = "New Project";
    static constexpr double maxListHeight = 340;

    enum class Content { empty, single, list, stack };
    using MenuItem = LayoutsSection::MenuItem;

    ProjectsSection(AppModel& model, PanelState& state, PanelActions actions);

    // ---- what shows ----
    std::optional<std::string> headerTrailing() const;
    // None with fewer than two projects; else whether the list is expanded.
    std::optional<bool> disclosure() const;
    // The new-project and edit-project editors show in this section.
    static bool hostsEditor(const PanelState::Editor& editor);
    bool showsEditor() const;
    bool showsReopenToggle() const;
    Content content() const;
    // The card of the project at its 0-based position in the library.
    ProjectCard card(const Project& project, std::size_t index) const;
    // The cards the content shows: one for `single`, all for `list`, else none.
    std::vector<ProjectCard> cards() const;
    std::optional<Project> topProject() const;
    // The deck; none without projects.
    std::optional<ProjectStack> stack() const;
    // The vertical offset a card of the list enters from.
    static double insertionOffset(std::size_t index);
    // Removals from a card's or the stack's delete button animate unless the
    // system asks for reduced motion now.
    bool animatesRemoval() const;
    // True while a change that the section animates on the spring is
    // announced: a delete from a card's or the stack's button, or the
    // projects group expanding or collapsing (Reduce Motion off).
    bool inSpring() const;

    // ---- what the section does ----
    // "New Project" in the header and the empty state.
    void add();
    void toggleDisclosure();
    // A click on the stack, and a drag entering it.
    void expand();
    void hoverCard(const Uuid& project, bool inside);
    void hoverStack(bool inside);
    // The stack's delete button and its drop.
    void deleteTop();
    bool dropOnTop(const std::vector<std::string>& texts);

    // ---- the context menu of a card and of the stack ----
    std::vector<MenuItem> menu(const Project& project) const;
    // Whether the layout entry is on: the project's layout equals the choice.
    static bool layoutBinding(const Project& project, const std::optional<ProjectLayout>& choice);
    // Turning an entry on assigns its layout; turning it off does nothing.
    void setLayoutBinding(const Project& project, const std::optional<ProjectLayout>& choice, bool on);

private:
    ProjectCard::Fields fields(const Project& project, std::size_t index) const;
    bool drop(const std::vector<std::string>& texts, const Uuid& project) const;
    MenuItem colorMenu(const Project& project) const;
    MenuItem layoutMenu(const Project& project) const;
    std::optional<MenuItem> removeWindowMenu(const Project& project) const;
    // Deletes the project on the spring (at once under Reduce Motion).
    void deleteInSpring(const Uuid& project) const;

    AppModel& model_;
    PanelState& state_;
    PanelActions actions_;
    // Marks the delete being announced; not part of what the section shows.
    mutable bool inSpring_ = false;
};

} // namespace corvane
