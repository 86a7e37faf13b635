/*
 * Finds the names that windows are shown under, stores the ones the user gives, closes windows and
 * sorts live and closed windows into sections. Names are filed by window number and by member ID;
 * displayName asks with both and renameWindow writes both. Closing only presses the window's
 * button, and a delayed refresh picks up the result.
 */
#include "app/model/AppModel.hpp"

#include "app/model/Arranging.hpp"
#include "app/windows/AX.hpp"
#include "core/arrange/WindowTitle.hpp"

#include <algorithm>

namespace corvane {

// Tries a custom name first, then the shortened title, and falls back to the application's name
// when the title is empty.
std::string AppModel::displayName(const TerminalWindow& window) const {
    const auto members = memberIDs(window.windowID);
    if (auto name = windowNames_.get().name(window.windowID, members)) return *name;
    if (!window.title.empty()) return WindowTitle::short_(window.title);
    return window.app.name;
}

std::optional<std::string> AppModel::customName(const ClosedWindowEntry& entry) const {
    const WindowNames& names = windowNames_.get();
    if (const auto* minimized = entry.source.asMinimized())
        return names.name(minimized->window, projectBindings_.get().memberIDs(
                                                 minimized->window, projectLibrary_.get().projects));
    // This entry is looked up by its member ID alone, with no window number.
    if (const auto* member = entry.source.asMember()) return names.name(std::nullopt, {member->member});
    // Minimised and member entries have been dealt with above, so asRecent is taken as set. The
    // list may have dropped the entry meanwhile, and then there is no name.
    const auto recent = recentlyClosed_.get().entry(entry.source.asRecent()->id);
    if (!recent) return std::nullopt;
    return names.name(recent->windowID, {});
}

void AppModel::renameWindow(std::optional<WindowNumber> window, std::optional<Uuid> member,
                            std::string_view name) {
    // The name goes to the given member and to all members bound to the window. A given member
    // that is bound to this window is listed twice.
    std::vector<Uuid> members;
    if (member) members.push_back(*member);
    if (window) {
        const auto bound = memberIDs(*window);
        members.insert(members.end(), bound.begin(), bound.end());
    }
    windowNames_.update([&](WindowNames& names) { names.set(name, window, members); });
    saveNames();
}

void AppModel::saveNames() {
    save(namesFile_, windowNames_.get(), "Couldn't save window names: ");
}

bool AppModel::closeWindow(WindowNumber number) {
    const auto& list = windows_.get();
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const auto& w) { return w.windowID == number; });
    if (found == list.end()) return false;
    const TerminalWindow window = *found;
    // A minimised window is restored before its close button is pressed. The result is ignored,
    // because the press below decides about success.
    if (window.isMinimized) (void)window.element.setAttributeValue("AXMinimized", false);
    const auto button = AX::element(window.element, "AXCloseButton");
    // Success means only that the press was accepted: the application may still ask the user
    // before it closes the window.
    if (button && button->performAction("AXPress") == AXError::success) {
        // The refresh lets closed-window tracking see the window go.
        platform_.loop.postAfter(closeRefreshDelay, [this, alive = std::weak_ptr<bool>(alive_)] {
            // The call may come after the model has gone; alive_ has then expired and the model is
            // not touched.
            if (!alive.expired()) refreshWindows();
        });
        return true;
    }
    platform_.systemEvents.beep();
    log_.notice("Couldn't close window " + std::to_string(number));
    return false;
}

// Built anew on every call from the current state. A minimised window appears in the full list
// and, by its number, in the minimised set.
WindowSections AppModel::windowSections() const {
    std::vector<MatchWindow> windows;
    std::set<std::uint32_t> minimized;
    for (const TerminalWindow& window : windows_.get()) {
        windows.push_back(Arranging::matchWindow(window));
        if (window.isMinimized) minimized.insert(window.windowID);
    }
    return WindowSections(windows, projectLibrary_.get().projects, projectBindings_.get(),
                          recentlyClosed_.get().entries, minimized);
}

} // namespace corvane
