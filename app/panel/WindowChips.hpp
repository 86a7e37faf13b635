#pragma once

// What a window chip and a closed-window chip show and what clicking,
// renaming, closing and dragging them does. The chips are rebuilt from the
// model and the panel state at every change; the widgets only paint these
// values and call the entry points below.
//
// Multi-selection, shared by both kinds of chip: a command-click (Ctrl on
// this platform) toggles the chip's payload at the end of the selection and
// activates nothing; a plain click empties the selection at once, then
// activates the chip's item. A click on a window chip whose name is being
// edited does nothing at all. The selection is never pruned when chips go.

#include "app/panel/PanelState.hpp"
#include "app/windows/TerminalWindow.hpp"
#include "core/arrange/ClosedWindowEntry.hpp"
#include "core/model/ProjectColor.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane {

class PanelController;

namespace WindowChips {

// "corvane-window:" and the number; "corvane-closed:" and the entry's id.
std::string windowPayload(std::uint32_t number);
std::string closedPayload(const std::string& entryID);

struct WindowChip {
    TerminalWindow window;
    PanelState::Item item = PanelState::Item::quit();
    std::string payload;
    std::string name;        // the model's display name
    std::string placeholder; // of the rename field: the shortened title
    bool isFocused = false;  // focused or selected
    bool isSelected = false; // carries the selection mark
    bool dimmed = false;     // minimised
    bool isEditing = false;  // the name field replaces the name
    bool isBusy = false;     // the title shows a running command
    std::vector<ProjectColor> dots;
    std::string help;               // the chip's help text
    std::string accessibilityLabel; // the window's label

    // The window by what a chip shows of it: number, process, application,
    // title, minimised.
    friend bool operator==(const WindowChip& a, const WindowChip& b);
};

// The name a window chip shows: the name, else the shortened title, else
// the application's name when the title is empty.
std::string windowLabel(const std::optional<std::string>& name, const TerminalWindow& window);

WindowChip windowChip(const TerminalWindow& window, std::string displayName, std::vector<ProjectColor> dots,
                      const PanelState::Item& item, const PanelState& state);

enum class ClosedMenuAction { activate, forget, separator, clearAll };
struct ClosedMenuItem {
    std::string title; // empty for the separator
    ClosedMenuAction action = ClosedMenuAction::separator;
    friend bool operator==(const ClosedMenuItem&, const ClosedMenuItem&) = default;
};

struct ClosedChip {
    ClosedWindowEntry entry;
    PanelState::Item item = PanelState::Item::quit();
    std::string payload;
    std::optional<std::string> name; // the user's name for the entry
    std::string label;               // the text shown
    bool isFocused = false;
    bool isSelected = false;
    bool isOpening = false; // the progress mark replaces the arrow
    std::vector<ProjectColor> dots;
    std::string help;
    std::string trailingSymbol; // while not opening
    std::vector<ClosedMenuItem> menu;

    friend bool operator==(const ClosedChip&, const ClosedChip&) = default;
};

// The name, else the shortened title, else the application's name, else
// "Window".
std::string closedLabel(const std::optional<std::string>& name, const ClosedWindowEntry& entry);
std::string closedHelp(const ClosedWindowEntry& entry);
std::vector<ClosedMenuItem> closedMenu(const ClosedWindowEntry& entry);

ClosedChip closedChip(const ClosedWindowEntry& entry, std::optional<std::string> customName,
                      std::vector<ProjectColor> dots, const std::set<std::string>& reopening,
                      const PanelState& state);

// What a drag of the chip carries and shows.
struct Drag {
    std::string text;
    // Two or more selected payloads including the chip's: how many; none:
    // the chip itself is the preview.
    std::optional<std::size_t> multiCount;
    friend bool operator==(const Drag&, const Drag&) = default;
};
Drag drag(const PanelState& state, const std::string& payload);

// The multi-drag preview's text: the count and " windows".
std::string multiDragTitle(std::size_t count);
// How many window shapes the multi-drag preview stacks: at most three.
std::size_t multiDragShapes(std::size_t count);

// ---- what the chips do ----

// `command`: the command modifier (Ctrl) was held.
void clickWindowChip(PanelController& controller, const WindowChip& chip, bool command);
void clickClosedChip(PanelController& controller, const ClosedChip& chip, bool command);
// The pointer entered or left a chip.
void hover(PanelState& state, const PanelState::Item& item, bool inside);
// The rename button: the name field replaces the name.
void startRename(PanelState& state, std::uint32_t window);
// The name field reported its text: only while the inline edit is still
// this window's, it ends and `rename` gets the text (a blank text removes
// the name); a late commit, after Escape or after the edit moved to another
// row, renames nothing.
void commitRename(PanelState& state, std::uint32_t window, const std::string& text,
                  const std::function<void(std::uint32_t window, const std::string& text)>& rename);

} // namespace WindowChips
} // namespace corvane
