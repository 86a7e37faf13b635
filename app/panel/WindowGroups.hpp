#pragma once

// The panel's three window groups, "Available to Add", "Open Windows" and
// "Closed Windows", made from the model's window sections, its live windows
// and its projects at every change, and the rules of the collapsible
// container each group stands in: when it shows its chips, its header's
// count and chevron, and its one-line summary with up to six application
// icons.
//
// - A window number the sections list without a live window gives no chip
//   and is not counted; with two live windows of one number the first wins.
// - A project id with no project gives no dot; of two projects with one id
//   the first gives the colour.
// - "Open Windows" lists only the open windows that belong to a project
//   (by the sections' project ids, whether or not those projects are still
//   known); the others are "Available to Add", and no window shows twice.
// - Closed entries are taken as they come, in their order.
// - A group shows its chips only while expanded and not empty; an empty
//   group shows its summary, which then does nothing.

#include "app/panel/PanelState.hpp"
#include "app/panel/ThemeColor.hpp"
#include "app/panel/WindowChips.hpp"
#include "core/model/Project.hpp"
#include "core/model/WindowSections.hpp"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane {

class AppModel;

namespace WindowGroups {

using Disclosure = PanelState::Disclosure;

struct Group {
    Disclosure disclosure = Disclosure::available;
    std::string icon;  // symbol name
    std::string title; // shown upper-cased
    std::size_t count = 0;
    std::string summary;
    // One per chip, in chip order, repeats kept.
    std::vector<std::string> bundleIDs;
    // The chips: window chips in the two live groups, closed chips in the
    // closed group.
    std::vector<WindowChips::WindowChip> windows;
    std::vector<WindowChips::ClosedChip> closed;

    friend bool operator==(const Group&, const Group&) = default;
};

// What the groups are made from.
struct Inputs {
    const WindowSections& sections;
    const std::vector<TerminalWindow>& windows;
    const std::vector<Project>& projects;
    const std::set<std::string>& reopening;
    const PanelState& state;
    std::function<std::string(const TerminalWindow&)> displayName;
    std::function<std::optional<std::string>(const ClosedWindowEntry&)> customName;
};

// Where the groups' data and the chips' model operations come from.
struct Source {
    std::function<WindowSections()> sections;
    std::function<std::string(const TerminalWindow&)> displayName;
    std::function<std::optional<std::string>(const ClosedWindowEntry&)> customName;
    // A window's new name (blank removes it).
    std::function<void(std::uint32_t window, const std::string& name)> rename;
    std::function<void(std::uint32_t window)> close;
    std::function<void(const ClosedWindowEntry&)> forget;
    std::function<void()> clearAll;
};

// The model's sections, names and operations. Forgetting and clearing
// closed windows are left unset until the model has them.
Source modelSource(AppModel& model);

// Top to bottom: available, windows, closed.
std::array<Group, 3> build(const Inputs& inputs);

// Whether the open window is listed under "Open Windows": it belongs to at
// least one project. The panel's groups and its keyboard navigation agree.
bool isInOpenGroup(const WindowSections::OpenWindow& window);

// After only the focus or the selection changed: the chips' highlighted
// and selected flags as build() would set them, without reading the model
// again. True when any chip changed.
bool refocus(std::array<Group, 3>& groups, const PanelState& state);

std::string summary(Disclosure group, std::size_t count);

// Above each group: 14 pt for the first, 10 pt for the others.
double topPadding(Disclosure group);

// ---- the container ----

bool isExpanded(const std::set<Disclosure>& expanded, Disclosure group, std::size_t count);

struct Header {
    std::optional<std::string> trailing; // the count, when not empty
    std::optional<bool> disclosure;      // none when empty: no chevron, no clicks
    friend bool operator==(const Header&, const Header&) = default;
};
Header header(const Group& group, const std::set<Disclosure>& expanded);

struct SummaryLine {
    bool isEnabled = false;
    std::vector<std::string> iconBundleIDs; // first occurrences, at most six
    bool showsChevron = false;
    ThemeColor text;
    ThemeColor fill;
    std::string accessibilityLabel;
    friend bool operator==(const SummaryLine&, const SummaryLine&) = default;
};
SummaryLine summaryLine(const Group& group, const std::optional<PanelState::Item>& focused);

// The first occurrence of each identifier, at most `limit`.
std::vector<std::string> summaryIcons(const std::vector<std::string>& bundleIDs, std::size_t limit = 6);

// The header's title or the summary line was clicked: flips the group's
// raw membership of the expanded set. The summary line of an empty group
// does nothing.
void toggle(PanelState& state, Disclosure group);
void clickSummary(PanelState& state, Disclosure group, std::size_t count);
// The pointer entered or left the summary line: an empty group can lose
// the focus by hover but never gain it.
void hoverSummary(PanelState& state, Disclosure group, std::size_t count, bool inside);

} // namespace WindowGroups
} // namespace corvane
