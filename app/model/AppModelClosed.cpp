#include "app/model/AppModel.hpp"

#include "app/model/Arranging.hpp"
#include "app/windows/Screens.hpp"
#include "core/arrange/WindowLiveness.hpp"

#include <algorithm>

namespace corvane {

void AppModel::trackClosedWindows() {
    // Minimised and full-screen windows are listed too: minimising never
    // counts as closing.
    std::vector<MatchWindow> current = Arranging::matchWindows(windows_.get());
    std::set<WindowNumber> numbers;
    for (const MatchWindow& window : current) numbers.insert(window.id);

    RecentlyClosedWindows closed = recentlyClosed_.get();
    const bool vanished = std::any_of(lastSeenWindows_.begin(), lastSeenWindows_.end(),
                                      [&](const MatchWindow& seen) { return !numbers.contains(seen.id); });
    if (vanished) {
        // A window on a space that is not shown leaves discovery but is not
        // closed; the window server still lists it. So does a window of an
        // application the user just switched off: its windows are asked for
        // too, or every one of them would count as closed.
        std::set<std::string> bundleIDs = terminalBundleIDs();
        for (const MatchWindow& seen : lastSeenWindows_) bundleIDs.insert(seen.bundleID);
        const std::set<WindowNumber> stillOpen = WindowLiveness::openElsewhere(
            Screens::serverWindows(platform_, bundleIDs), Screens::visibleSpaces(platform_));
        closed.update(lastSeenWindows_, current, stillOpen, Date::now());
    }
    closed.forgetExisting(numbers);
    if (recentlyClosed_.set(std::move(closed))) saveClosed();
    lastSeenWindows_ = std::move(current);
}

void AppModel::saveClosed() {
    save(closedFile_, recentlyClosed_.get(), "Couldn't save closed windows: ");
}

void AppModel::forgetClosed(const ClosedWindowEntry& entry) {
    const auto* recent = entry.source.asRecent();
    if (!recent) return;
    recentlyClosed_.update([&](RecentlyClosedWindows& closed) { closed.remove(recent->id); });
    saveClosed();
}

void AppModel::clearClosed() {
    recentlyClosed_.update([](RecentlyClosedWindows& closed) { closed.clear(); });
    saveClosed();
}

std::optional<ClosedWindowEntry> AppModel::closedEntry(std::string_view id) const {
    for (ClosedWindowEntry& entry : windowSections().closed)
        if (entry.id() == id) return std::move(entry);
    return std::nullopt;
}

std::vector<ProjectMember> AppModel::closedMembers(const Project& project) const {
    std::vector<ProjectMember> closed;
    for (const ProjectMember& member : project.members) {
        // A member already being reopened would get a second window.
        if (projectBindings_.get().window(member) || reopening_.get().contains("member:" + member.id.uuidString()))
            continue;
        // An application that is not installed is never reopened.
        if (platform_.workspace.urlForApplication(member.bundleID)) closed.push_back(member);
    }
    return closed;
}

} // namespace corvane
