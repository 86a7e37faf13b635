/*
 * Builds the values painted for open and closed window chips and handles their clicks, drags and
 * renames. A chip's payload text ties these together: it is the entry in the panel state's
 * selection list, the key for the selection mark and the text handed to a drag. Builders only read
 * the panel state, while the click, hover and rename functions change it. Renaming runs from
 * startRename, which records the window being edited, to commitRename, which accepts text only
 * while that record still matches.
 */
#include "app/panel/WindowChips.hpp"

#include "app/model/WindowDrag.hpp"
#include "app/panel/PanelController.hpp"
#include "core/arrange/TerminalActivity.hpp"
#include "core/arrange/TerminalApp.hpp"
#include "core/arrange/WindowTitle.hpp"

#include <algorithm>
#include <tuple>
#include <utility>

namespace corvane::WindowChips {

namespace {

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Shared by both kinds of chip. The command branch returns early, so selecting several chips never
// activates one of them.
void click(PanelController& controller, const PanelState::Item& item, const std::string& payload,
           bool command) {
    PanelState& state = controller.state();
    if (command) {
        state.toggleSelection(payload);
        return;
    }
    state.selection.set({});
    controller.activate(item);
}

} // namespace

std::string windowPayload(std::uint32_t number) {
    return WindowDrag::open(number).text();
}

std::string closedPayload(const std::string& entryID) {
    return WindowDrag::closed(entryID).text();
}

// The tuples hold references, so comparing copies no strings. Window fields left out of the list
// do not make two chips differ, and a field newly added to the chip has to be listed here before a
// change in it counts.
bool operator==(const WindowChip& a, const WindowChip& b) {
    const auto shown = [](const WindowChip& c) {
        return std::tie(c.window.windowID, c.window.pid, c.window.bundleID, c.window.app, c.window.title,
                        c.window.isMinimized, c.item, c.payload, c.name, c.placeholder, c.isFocused,
                        c.isSelected, c.dimmed, c.isEditing, c.isBusy, c.dots, c.help, c.accessibilityLabel);
    };
    return shown(a) == shown(b);
}

std::string windowLabel(const std::optional<std::string>& name, const TerminalWindow& window) {
    // A name that is present wins even when it is empty, since only its presence is tested.
    if (name) return *name;
    if (window.title.empty()) return window.app.name;
    return WindowTitle::short_(window.title);
}

WindowChip windowChip(const TerminalWindow& window, std::string displayName, std::vector<ProjectColor> dots,
                      const PanelState::Item& item, const PanelState& state) {
    WindowChip chip;
    chip.window = window;
    chip.item = item;
    chip.payload = windowPayload(window.windowID);
    chip.name = std::move(displayName);
    chip.placeholder = WindowTitle::short_(window.title);
    // The payload must be set before this lookup, and the selection mark before the focus flag
    // below, which also counts a selected chip as focused.
    chip.isSelected = contains(state.selection.get(), chip.payload);
    chip.isFocused = state.focused.get() == item || chip.isSelected;
    chip.dimmed = window.isMinimized;
    chip.isEditing = state.inlineEdit.get() == PanelState::InlineEdit::window(window.windowID);
    chip.isBusy = TerminalActivity::isBusy(window.title);
    chip.dots = std::move(dots);
    chip.accessibilityLabel = window.label();
    chip.help = chip.accessibilityLabel + " · ⌘-click to select several";
    return chip;
}

std::string closedLabel(const std::optional<std::string>& name, const ClosedWindowEntry& entry) {
    if (name) return *name;
    // An empty title is skipped, so the lookup by bundle id gets its turn; an id that finds no
    // application ends at "Window".
    if (!entry.title.empty()) return WindowTitle::short_(entry.title);
    if (const auto app = TerminalApp::app(entry.bundleID)) return app->name;
    return "Window";
}

std::string closedHelp(const ClosedWindowEntry& entry) {
    // Belonging to at least one project decides the wording, whatever the entry's source is. The
    // application's name is looked up only for the other text.
    if (!entry.projectIDs.empty()) return "Not open · click to open a new window, or drag onto a project";
    const auto app = TerminalApp::app(entry.bundleID);
    return "Recently closed · click to open a new " + (app ? app->name : std::string("terminal")) + " window";
}

std::vector<ClosedMenuItem> closedMenu(const ClosedWindowEntry& entry) {
    std::vector<ClosedMenuItem> menu;
    // The first entry runs the same action under either title. An entry that is recent and not
    // minimised gets Open New Window, Remove from List, the separator and Clear All Closed
    // Windows; a minimised one that is not recent gets Restore Window, the separator and Clear All
    // Closed Windows.
    if (entry.source.asMinimized())
        menu.push_back({"Restore Window", ClosedMenuAction::activate});
    else
        menu.push_back({"Open New Window", ClosedMenuAction::activate});
    if (entry.source.asRecent()) menu.push_back({"Remove from List", ClosedMenuAction::forget});
    menu.push_back({"", ClosedMenuAction::separator});
    menu.push_back({"Clear All Closed Windows", ClosedMenuAction::clearAll});
    return menu;
}

ClosedChip closedChip(const ClosedWindowEntry& entry, std::optional<std::string> customName,
                      std::vector<ProjectColor> dots, const std::set<std::string>& reopening,
                      const PanelState& state) {
    const std::string id = entry.id();
    const std::string payload = closedPayload(id);
    const bool selected = contains(state.selection.get(), payload);
    const PanelState::Item item = PanelState::Item::closedWindow(id);
    // The label has to be made before the chip is filled in, because customName is moved into the
    // chip there.
    std::string label = closedLabel(customName, entry);
    return ClosedChip{
        .entry = entry,
        .item = item,
        .payload = payload,
        .name = std::move(customName),
        .label = std::move(label),
        .isFocused = state.focused.get() == item || selected,
        .isSelected = selected,
        .isOpening = reopening.contains(id),
        .dots = std::move(dots),
        .help = closedHelp(entry),
        .trailingSymbol =
            entry.source.asMinimized() ? "arrow.up.left.and.arrow.down.right" : "arrow.counterclockwise",
        .menu = closedMenu(entry),
    };
}

Drag drag(const PanelState& state, const std::string& payload) {
    const auto& selection = state.selection.get();
    // With A, B and C selected, dragging A gives a count of 3. Dragging an unselected D gives
    // none, and so does dragging A when it is the only one selected.
    const bool multi = selection.size() >= 2 && contains(selection, payload);
    return Drag{.text = state.dragPayload(payload),
                .multiCount = multi ? std::optional<std::size_t>(selection.size()) : std::nullopt};
}

std::string multiDragTitle(std::size_t count) {
    return std::to_string(count) + " windows";
}

std::size_t multiDragShapes(std::size_t count) {
    // Two windows give two shapes, and seven give three; the title still tells the full count.
    return std::min<std::size_t>(count, 3);
}

void clickWindowChip(PanelController& controller, const WindowChip& chip, bool command) {
    // The state of now, not of the last rebuild.
    if (controller.state().inlineEdit.get() == PanelState::InlineEdit::window(chip.window.windowID)) return;
    click(controller, chip.item, chip.payload, command);
}

void clickClosedChip(PanelController& controller, const ClosedChip& chip, bool command) {
    click(controller, chip.item, chip.payload, command);
}

void hover(PanelState& state, const PanelState::Item& item, bool inside) {
    state.hover(item, inside);
}

void startRename(PanelState& state, std::uint32_t window) {
    // This replaces an edit open on another window, whose late commit then fails the check in
    // commitRename.
    state.inlineEdit.set(PanelState::InlineEdit::window(window));
}

void commitRename(PanelState& state, std::uint32_t window, const std::string& text,
                  const std::function<void(std::uint32_t, const std::string&)>& rename) {
    if (state.inlineEdit.get() != PanelState::InlineEdit::window(window)) return;
    // The edit ends before the callback runs, so a second commit from the same field finds no
    // matching edit and renames nothing. It ends even when no callback was given.
    state.inlineEdit.set(std::nullopt);
    if (rename) rename(window, text);
}

} // namespace corvane::WindowChips
