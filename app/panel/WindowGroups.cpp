/*
 * Joins the window sections with the live windows and the projects into three groups of chips, and
 * decides how each group's container looks and reacts. build() makes the groups from scratch
 * through two lookup tables, while refocus() only rewrites the highlight flags of groups already
 * built. header() and summaryLine() rely on the count and summary that build() stores last. The
 * click and hover functions change the PanelState and leave the groups as they are.
 */
#include "app/panel/WindowGroups.hpp"

#include "app/model/AppModel.hpp"

#include <unordered_map>
#include <utility>

namespace corvane::WindowGroups {

namespace {

using Item = PanelState::Item;

struct GroupLook {
    Disclosure disclosure;
    const char* icon;
    const char* title;
};

// build() uses the same positions for this table and for its result, so the order here is also the
// order on screen and the meaning of groups[0], groups[1] and groups[2].
constexpr std::array<GroupLook, 3> looks{{
    {Disclosure::available, "plus.rectangle.on.rectangle", "Available to Add"},
    {Disclosure::windows, "macwindow", "Open Windows"},
    {Disclosure::closed, "clock.arrow.circlepath", "Closed Windows"},
}};

// The first of a repeated key wins.
class Lookups {
public:
    // The window table keeps pointers into `windows`, so that vector must not be destroyed or
    // reallocated while this object is in use. try_emplace leaves an existing entry alone, which
    // is what makes the first of two equal keys win.
    Lookups(const std::vector<TerminalWindow>& windows, const std::vector<Project>& projects) {
        windows_.reserve(windows.size());
        for (const auto& w : windows)
            windows_.try_emplace(w.windowID, &w);
        colors_.reserve(projects.size());
        for (const auto& p : projects)
            colors_.try_emplace(p.id, p.color);
    }
    const TerminalWindow* window(std::uint32_t number) const {
        const auto found = windows_.find(number);
        return found == windows_.end() ? nullptr : found->second;
    }
    // Keeps the order of the ids and their repeats: for A, X, B with no project X the result is
    // the colours of A and B.
    std::vector<ProjectColor> dots(const std::vector<Uuid>& projectIDs) const {
        std::vector<ProjectColor> dots;
        for (const auto& id : projectIDs)
            if (const auto found = colors_.find(id); found != colors_.end()) dots.push_back(found->second);
        return dots;
    }

private:
    std::unordered_map<std::uint32_t, const TerminalWindow*> windows_;
    std::unordered_map<Uuid, ProjectColor> colors_;
};

Group emptyGroup(const GroupLook& description) {
    Group group;
    group.disclosure = description.disclosure;
    group.icon = description.icon;
    group.title = description.title;
    return group;
}

// Has to run after the chips are added, because the count is taken from the vectors. A group fills
// only one of the two, so the sum is its number of chips.
void finish(Group& group) {
    group.count = group.windows.size() + group.closed.size();
    group.summary = summary(group.disclosure, group.count);
}

} // namespace

// The callbacks hold the model by reference and ask it anew at each call, so the model must
// outlive the Source and its copies.
Source modelSource(AppModel& model) {
    Source source;
    source.sections = [&model] { return model.windowSections(); };
    source.displayName = [&model](const TerminalWindow& window) { return model.displayName(window); };
    source.customName = [&model](const ClosedWindowEntry& entry) { return model.customName(entry); };
    source.rename = [&model](std::uint32_t window, const std::string& name) {
        model.renameWindow(window, std::nullopt, name);
    };
    source.close = [&model](std::uint32_t window) { model.closeWindow(window); };
    source.forget = [&model](const ClosedWindowEntry& entry) { model.forgetClosed(entry); };
    source.clearAll = [&model] { model.clearClosed(); };
    return source;
}

// Both name callbacks in the inputs must be set, since calling an empty std::function throws. The
// groups come back with their selection flags already taken from `in.state`.
std::array<Group, 3> build(const Inputs& in) {
    const Lookups lookups(in.windows, in.projects);
    std::array<Group, 3> groups{emptyGroup(looks[0]), emptyGroup(looks[1]), emptyGroup(looks[2])};

    for (const auto number : in.sections.available) {
        const TerminalWindow* window = lookups.window(number);
        // Skipping before either push keeps bundleIDs parallel to the chips.
        if (!window) continue;
        groups[0].windows.push_back(WindowChips::windowChip(*window, in.displayName(*window), {},
                                                            Item::availableWindow(number), in.state));
        groups[0].bundleIDs.push_back(window->bundleID);
    }
    for (const auto& open : in.sections.open) {
        // An open window without projects is dropped before the lookup; it reaches the panel
        // through the available section instead.
        const TerminalWindow* window = isInOpenGroup(open) ? lookups.window(open.id) : nullptr;
        if (!window) continue;
        groups[1].windows.push_back(WindowChips::windowChip(
            *window, in.displayName(*window), lookups.dots(open.projects), Item::window(open.id), in.state));
        groups[1].bundleIDs.push_back(window->bundleID);
    }
    // Closed entries carry their own data and need no live window, so nothing is skipped here and
    // the count equals the number of entries.
    for (const auto& entry : in.sections.closed) {
        groups[2].closed.push_back(WindowChips::closedChip(
            entry, in.customName(entry), lookups.dots(entry.projectIDs), in.reopening, in.state));
        groups[2].bundleIDs.push_back(entry.bundleID);
    }
    for (auto& group : groups)
        finish(group);
    return groups;
}

bool isInOpenGroup(const WindowSections::OpenWindow& window) {
    return !window.projects.empty();
}

bool refocus(std::array<Group, 3>& groups, const PanelState& state) {
    const auto& selection = state.selection.get();
    const auto& focused = state.focused.get();
    // One set for the whole pass, so each chip costs a lookup and not a walk through the
    // selection.
    const std::set<std::string> selected(selection.begin(), selection.end());
    bool changed = false;
    const auto update = [&](auto& chip) {
        const bool isSelected = selected.contains(chip.payload);
        // A selected chip is highlighted as well, wherever the focus is. With the focus on A and B
        // selected, A gets only isFocused while B gets both flags.
        const bool isFocused = focused == chip.item || isSelected;
        // The comparison must come before the two assignments, or no change would ever be noticed.
        changed = changed || chip.isSelected != isSelected || chip.isFocused != isFocused;
        chip.isSelected = isSelected;
        chip.isFocused = isFocused;
    };
    for (auto& group : groups) {
        for (auto& chip : group.windows)
            update(chip);
        for (auto& chip : group.closed)
            update(chip);
    }
    return changed;
}

// Only the open windows need a singular: 1 gives "1 open window" and 3 gives "3 open windows",
// while the other wordings fit any number.
std::string summary(Disclosure group, std::size_t count) {
    const std::string n = std::to_string(count);
    switch (group) {
    case Disclosure::available:
        return count == 0 ? "Every window is in a project" : n + " not in a project";
    case Disclosure::windows:
        if (count == 0) return "No terminal windows open";
        return count == 1 ? "1 open window" : n + " open windows";
    case Disclosure::closed:
        return count == 0 ? "No closed or minimized windows" : n + " closed or minimized";
    // These two have no summary and give an empty string. Naming them in place of a default lets
    // compilers warn about an enumerator that is added later.
    case Disclosure::projects:
    case Disclosure::layouts:
        break;
    }
    return {};
}

double topPadding(Disclosure group) {
    return group == Disclosure::available ? 14 : 10;
}

// An empty group may still be in the expanded set. It then counts as collapsed, and shows its
// chips again once it has some.
bool isExpanded(const std::set<Disclosure>& expanded, Disclosure group, std::size_t count) {
    return count > 0 && expanded.contains(group);
}

// An unset disclosure means no chevron at all, while false means a chevron on a collapsed group:
// three collapsed chips give "3" and false.
Header header(const Group& group, const std::set<Disclosure>& expanded) {
    if (group.count == 0) return Header{};
    return Header{.trailing = std::to_string(group.count),
                  .disclosure = isExpanded(expanded, group.disclosure, group.count)};
}

SummaryLine summaryLine(const Group& group, const std::optional<PanelState::Item>& focused) {
    const bool any = group.count > 0;
    SummaryLine line;
    line.isEnabled = any;
    if (any) line.iconBundleIDs = summaryIcons(group.bundleIDs);
    line.showsChevron = any;
    line.text = any ? ThemeColor::primary() : ThemeColor::secondary();
    // The focus fill takes precedence over the two count-dependent ones. Without any focus the
    // comparison is simply false.
    if (focused == Item::disclosure(group.disclosure))
        line.fill = ThemeColor::accent(0.12);
    else
        line.fill = ThemeColor::primary(any ? 0.045 : 0.025);
    line.accessibilityLabel = group.title + ": " + group.summary;
    return line;
}

// The set only detects repeats; the vector keeps the order of appearance. For a, b, a, c and a
// limit of 2 the result is a, b, and a limit of 0 gives nothing.
std::vector<std::string> summaryIcons(const std::vector<std::string>& bundleIDs, std::size_t limit) {
    std::vector<std::string> icons;
    std::set<std::string> seen;
    for (const auto& id : bundleIDs) {
        if (icons.size() == limit) break;
        if (seen.insert(id).second) icons.push_back(id);
    }
    return icons;
}

void toggle(PanelState& state, Disclosure group) {
    state.setExpanded(group, !state.expanded.get().contains(group));
}

void clickSummary(PanelState& state, Disclosure group, std::size_t count) {
    if (count > 0) toggle(state, group);
}

// An empty group still passes the call on, as a leave, so that a group which empties under the
// pointer can let go of the focus.
void hoverSummary(PanelState& state, Disclosure group, std::size_t count, bool inside) {
    state.hover(Item::disclosure(group), inside && count > 0);
}

} // namespace corvane::WindowGroups
