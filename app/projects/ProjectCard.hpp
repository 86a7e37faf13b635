#pragma once

// What a project card shows and what its parts do: the header row with the
// in-place rename of the project, the note of a layout that went away, the
// first three member rows with rename, remove, close and reopen, the
// summary of open and closed members, and the look of the card's
// background. Views paint these values and call the entry points below;
// everything else goes through the callbacks the projects section gives.
//
// Edge cases:
// - A rename commit counts only while the panel's inline edit still names
//   the same project or row; after Escape or another row took it over, it
//   is dropped.
// - A member's window with an empty title shows the short form of the
//   member's stored title; its help text is then empty.
// - Actions address members by id and act on the values the card was built
//   with; a member no longer in them does nothing.

#include "app/layouts/AssignedLayoutBadge.hpp"
#include "app/model/AppModel.hpp"
#include "app/panel/PanelState.hpp"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane {

// The note line under a card's header.
namespace ProjectNote {
// The note followed by " · using None".
std::string text(const std::string& note);
} // namespace ProjectNote

// How a card's background is painted, from its four flags.
struct ProjectCardBackground {
    enum class Tint { none, project, primary };
    enum class Border { accent, project, primary };

    bool opaque = false;
    Tint tint = Tint::none;
    double tintOpacity = 0;
    Border border = Border::primary;
    double borderOpacity = 0.07;
    double borderWidth = 1;

    static ProjectCardBackground look(bool isActive, bool isFocused, bool dropTargeted, bool opaque);
    friend bool operator==(const ProjectCardBackground&, const ProjectCardBackground&) = default;
};

// The reopen badge of a member without a window.
struct NotOpenBadge {
    static constexpr const char* help = "Open a new window for this member";
    std::string text;     // "opening…", "open" or "not open"
    bool showsProgress = false;
    bool showsArrow = false;
    bool accent = false;  // the accent colour, else secondary
    bool enabled = true;

    static NotOpenBadge look(bool isOpening, bool hovering);
    friend bool operator==(const NotOpenBadge&, const NotOpenBadge&) = default;
};

class ProjectCard {
public:
    static constexpr const char* accessibilityHint = "Brings this project's windows to the front";
    static constexpr const char* emptyText = "Drag windows here";
    static constexpr std::size_t shownMembers = 3;

    // What the section builds a card (or the stack's top card) from.
    struct Fields {
        Project project{};
        std::vector<AppModel::MemberWindow> members{};
        std::optional<AssignedLayoutBadge> assigned{};
        bool isActive = false;
        bool isFocused = false;
        std::optional<std::string> hotkey{};
        std::set<std::string> reopening{};
    };

    struct Callbacks {
        std::function<void()> onActivate;
        std::function<void()> onDelete; // none hides the delete button
        std::function<void(const ProjectMember&)> onReopen;
        std::function<bool(const std::vector<std::string>&)> onDrop;
    };

    // One member row as it shows.
    struct MemberRow {
        Uuid member;
        std::optional<TerminalWindow> window;
        PanelState::InlineEdit key = PanelState::InlineEdit::member(Uuid());
        std::string name;
        std::string initialName; // of the rename field
        std::string placeholder;
        std::string fullTitle;
        std::string help; // "Minimized · " and the full title for a minimised window
        bool isEditing = false;
        bool isOpening = false;
        bool minimized = false;
        bool busy = false; // the title shows a running command
        bool canClose = false;
    };

    // The member summary: "Empty", "3 open" or "1 open · 2 closed".
    static std::string summary(const std::vector<AppModel::MemberWindow>& members);
    // "Click again to delete “name”".
    static std::string deleteConfirmHelp(const std::string& projectName);

    ProjectCard(Fields fields, Callbacks callbacks, AppModel& model, PanelState& state);

    const Fields& fields() const { return fields_; }
    bool hasDelete() const { return static_cast<bool>(callbacks_.onDelete); }
    // The project's name and ", " and the summary.
    std::string accessibilityLabel() const;
    // The note line, when the badge has a note.
    std::optional<std::string> note() const;
    // The rows of the first three members.
    std::vector<MemberRow> rows() const;
    // "+2 more" with four or more members.
    std::optional<std::string> moreLine() const;
    ProjectCardBackground background(bool dropTargeted) const;

    // ---- what the card does ----
    void activate() const;
    void deleteProject() const;
    bool drop(const std::vector<std::string>& texts) const;

    bool isRenaming() const;
    void startRename() const;
    void commitRename(const std::string& name) const;

    void startRename(const Uuid& member) const;
    void commitRename(const Uuid& member, const std::string& name) const;
    void remove(const Uuid& member) const;
    void close(const Uuid& member) const;
    void reopen(const Uuid& member) const;

private:
    const AppModel::MemberWindow* find(const Uuid& member) const;
    MemberRow row(const AppModel::MemberWindow& pair) const;

    Fields fields_;
    Callbacks callbacks_;
    AppModel& model_;
    PanelState& state_;
};

} // namespace corvane
