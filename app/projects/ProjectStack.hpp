#pragma once

// The collapsed deck of projects and the switch that turns reopening of
// closed members on and off.
//
// The deck: the top project's card (header row, note, a line of its open
// windows), up to two cards' edges behind it and a badge with the number of
// projects. It is one button that expands the section, and a drop target
// whose drag asks the section to expand too.
//
// Edge cases:
// - No project behind: nothing drawn behind, no bottom padding; the badge
//   still shows the count.
// - The windows line shows at most eight icons, but the spinner shows for a
//   busy window anywhere among the open ones.
// - Without any open window the line is left out.

#include "app/layouts/AssignedLayoutBadge.hpp"
#include "app/model/AppModel.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class ProjectStack {
public:
    static constexpr std::size_t maxIcons = 8;
    static constexpr const char* accessibilityHint = "Shows all projects";

    struct Fields {
        Project top{};
        std::vector<Project> behind{}; // nearest first
        std::size_t count = 0;
        std::vector<AppModel::MemberWindow> members{};
        std::optional<AssignedLayoutBadge> assigned{};
        bool isActive = false;
        bool isFocused = false;
    };

    // Where the card behind at position i (0 nearest) is drawn.
    struct BehindCard {
        Project project{};
        double widthScale = 1; // about the middle of the bottom edge
        double offset = 0;     // points down
        double opacity = 1;
        friend bool operator==(const BehindCard&, const BehindCard&) = default;
    };

    // The top card's line of open windows.
    struct WindowsLine {
        std::vector<TerminalWindow> icons{}; // the first eight, member order
        bool busy = false;
        std::string text{};
    };

    explicit ProjectStack(Fields fields) : fields_(std::move(fields)) {}

    const Fields& fields() const { return fields_; }
    // Farthest first, the drawing order.
    std::vector<BehindCard> behindCards() const;
    double bottomPadding() const { return 5.0 * static_cast<double>(fields_.behind.size()); }
    std::optional<WindowsLine> windowsLine() const;
    std::string countText() const { return std::to_string(fields_.count); }
    // "5 projects, Api on top".
    std::string accessibilityLabel() const;

private:
    Fields fields_;
};

// The row that switches reopening of closed members when switching to a
// project. Its state is the settings value; a click writes the opposite.
class ReopenToggle {
public:
    static constexpr const char* title = "Reopen closed windows when switching projects";
    static constexpr const char* symbol = "arrow.counterclockwise";

    explicit ReopenToggle(AppModel& model) : model_(model) {}

    bool isOn() const { return model_.settings().get().reopenClosedWindows; }
    std::string help() const;
    std::string accessibilityValue() const { return isOn() ? "On" : "Off"; }
    // Writes the opposite of the current value through the model.
    void toggle();

private:
    AppModel& model_;
};

} // namespace corvane
