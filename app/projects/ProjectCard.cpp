/*
 * Works out what a project card displays and carries out its actions, using the fields the card
 * was built with. Rows combine a stored member, its window if there is one, the custom name from
 * the model and the panel's inline edit. Actions find the member by id in those same fields and
 * then call the model or a callback. The inline edit in PanelState is shared with the rest of the
 * panel, so a rename begins by claiming it and may commit only while it still holds the same key.
 */
#include "app/projects/ProjectCard.hpp"

#include "core/arrange/TerminalActivity.hpp"
#include "core/arrange/WindowTitle.hpp"

namespace corvane {

using InlineEdit = PanelState::InlineEdit;

std::string ProjectNote::text(const std::string& note) { return note + " \u00b7 using None"; }

// Fill and border rank the flags differently. Active wins over focused for the tint, while the
// border goes by drop target, then focus, then active. A card both active and focused thus has the
// project tint at 0.12 and an accent border at 0.6. With no flag set the defaults of the struct
// stay.
ProjectCardBackground ProjectCardBackground::look(bool isActive, bool isFocused, bool dropTargeted, bool opaque) {
    ProjectCardBackground look;
    look.opaque = opaque;
    if (isActive) {
        look.tint = Tint::project;
        look.tintOpacity = 0.12;
    } else if (isFocused) {
        look.tint = Tint::primary;
        look.tintOpacity = 0.06;
    }
    look.borderWidth = dropTargeted ? 2 : 1;
    if (dropTargeted) {
        look.border = Border::accent;
        look.borderOpacity = 1;
    } else if (isFocused) {
        look.border = Border::accent;
        look.borderOpacity = 0.6;
    } else if (isActive) {
        look.border = Border::project;
        look.borderOpacity = 0.35;
    }
    return look;
}

// Opening comes before hovering, so a badge under the pointer is still disabled and shows progress
// while its window is being opened. The values follow the order of the struct's fields.
NotOpenBadge NotOpenBadge::look(bool isOpening, bool hovering) {
    if (isOpening) return {"opening\u2026", true, false, false, false};
    if (hovering) return {"open", false, true, true, true};
    return {"not open", false, false, false, true};
}

std::string ProjectCard::summary(const std::vector<AppModel::MemberWindow>& members) {
    const std::size_t n = members.size();
    if (n == 0) return "Empty";
    std::size_t open = 0;
    // A member counts as open when it has a window, even a minimised one. Three members with one
    // window give "1 open · 2 closed", and with none "0 open · 3 closed".
    for (const auto& pair : members)
        if (pair.window) ++open;
    if (open == n) return std::to_string(n) + " open";
    return std::to_string(open) + " open \u00b7 " + std::to_string(n - open) + " closed";
}

std::string ProjectCard::deleteConfirmHelp(const std::string& projectName) {
    return "Click again to delete \u201c" + projectName + "\u201d";
}

ProjectCard::ProjectCard(Fields fields, Callbacks callbacks, AppModel& model, PanelState& state)
    : fields_(std::move(fields)), callbacks_(std::move(callbacks)), model_(model), state_(state) {}

std::string ProjectCard::accessibilityLabel() const {
    return fields_.project.name + ", " + summary(fields_.members);
}

std::optional<std::string> ProjectCard::note() const {
    if (!fields_.assigned || !fields_.assigned->note) return std::nullopt;
    return ProjectNote::text(*fields_.assigned->note);
}

std::vector<ProjectCard::MemberRow> ProjectCard::rows() const {
    std::vector<MemberRow> rows;
    for (std::size_t i = 0; i < fields_.members.size() && i < shownMembers; ++i) rows.push_back(row(fields_.members[i]));
    return rows;
}

std::optional<std::string> ProjectCard::moreLine() const {
    // Exactly three members fit the rows, so there is no line. Five give "+2 more".
    if (fields_.members.size() <= shownMembers) return std::nullopt;
    return "+" + std::to_string(fields_.members.size() - shownMembers) + " more";
}

ProjectCard::MemberRow ProjectCard::row(const AppModel::MemberWindow& pair) const {
    const ProjectMember& m = pair.member;
    const auto& w = pair.window;
    MemberRow row;
    row.member = m.id;
    row.window = w;
    // The edit key follows the window while there is one and the member otherwise. startRename and
    // commitRename take their key from here, so they agree with what isEditing compares.
    row.key = w ? InlineEdit::window(w->windowID) : InlineEdit::member(m.id);
    const std::optional<std::uint32_t> number = w ? std::optional(w->windowID) : std::nullopt;
    const auto custom = model_.windowNames().get().name(number, {m.id});
    // An empty window title falls back to the stored one for the short name, so the row isn't
    // blank while a window has no title yet.
    const std::string source = w && !w->title.empty() ? w->title : m.title;
    const std::string shortTitle = WindowTitle::short_(source);
    row.name = custom.value_or(shortTitle);
    // Without a custom name the field starts empty and the short title shows only as placeholder,
    // so the automatic title isn't offered as text to save.
    row.initialName = custom.value_or("");
    row.placeholder = shortTitle;
    row.fullTitle = w ? w->title : m.title;
    row.minimized = w && w->isMinimized;
    row.help = row.minimized ? "Minimized \u00b7 " + row.fullTitle : row.fullTitle;
    row.busy = w && TerminalActivity::isBusy(w->title);
    row.isEditing = state_.inlineEdit.get() == row.key;
    row.isOpening = fields_.reopening.contains("member:" + m.id.uuidString());
    row.canClose = w.has_value();
    return row;
}

// The pointer refers into fields_.members and is valid only as long as this card. Null means the
// id isn't among the card's members.
const AppModel::MemberWindow* ProjectCard::find(const Uuid& member) const {
    for (const auto& pair : fields_.members)
        if (pair.member.id == member) return &pair;
    return nullptr;
}

void ProjectCard::activate() const {
    // Callbacks may be left unset, and calling an empty std::function throws, so each is tested
    // first.
    if (callbacks_.onActivate) callbacks_.onActivate();
}

void ProjectCard::deleteProject() const {
    if (callbacks_.onDelete) callbacks_.onDelete();
}

bool ProjectCard::drop(const std::vector<std::string>& texts) const {
    // Without a handler the drop is reported as not accepted.
    return callbacks_.onDrop && callbacks_.onDrop(texts);
}

bool ProjectCard::isRenaming() const { return state_.inlineEdit.get() == InlineEdit::project(fields_.project.id); }

void ProjectCard::startRename() const { state_.inlineEdit.set(InlineEdit::project(fields_.project.id)); }

void ProjectCard::commitRename(const std::string& name) const {
    if (!isRenaming()) return;
    // The edit is cleared before the model is called, so a second commit of the same edit fails
    // the check above and doesn't rename again.
    state_.inlineEdit.set(std::nullopt);
    model_.renameProject(fields_.project.id, name);
}

void ProjectCard::startRename(const Uuid& member) const {
    // Setting the key replaces an edit in progress elsewhere, whose later commit is then dropped.
    if (const auto* pair = find(member)) state_.inlineEdit.set(row(*pair).key);
}

void ProjectCard::commitRename(const Uuid& member, const std::string& name) const {
    const auto* pair = find(member);
    if (!pair || state_.inlineEdit.get() != row(*pair).key) return;
    state_.inlineEdit.set(std::nullopt);
    // The window number goes along with the member id when there is a window; a closed member is
    // renamed by its id alone.
    const std::optional<WindowNumber> window = pair->window ? std::optional(pair->window->windowID) : std::nullopt;
    model_.renameWindow(window, member, name);
}

void ProjectCard::remove(const Uuid& member) const {
    const auto* pair = find(member);
    if (!pair) return;
    const std::optional<WindowNumber> window = pair->window ? std::optional(pair->window->windowID) : std::nullopt;
    model_.removeFromProject(member, window, fields_.project.id);
}

void ProjectCard::close(const Uuid& member) const {
    const auto* pair = find(member);
    // A member without a window has nothing to close, so the call is ignored.
    if (pair && pair->window) model_.closeWindow(pair->window->windowID);
}

void ProjectCard::reopen(const Uuid& member) const {
    const auto* pair = find(member);
    if (pair && callbacks_.onReopen) callbacks_.onReopen(pair->member);
}

} // namespace corvane
