#pragma once

// The application's main menu as a table: the three menus ("Corvane",
// "Edit", "Window"), each item's title, the action it sends to whatever has
// the keyboard focus, its key and modifiers. The GUI layer gives each own
// window these shortcuts. Keys are the command-key equivalents; on this
// platform command is Ctrl.

#include <optional>
#include <string>
#include <vector>

namespace corvane {

struct MainMenu {
    enum class Action { terminate, cut, copy, paste, selectAll, findPanelAction, close };

    // The tags of the find-panel actions.
    static constexpr int showFindPanel = 1;
    static constexpr int findNext = 2;
    static constexpr int findPrevious = 3;
    static constexpr int setFindString = 7;

    struct Item {
        std::string menu{}; // the menu-bar item's title ("Corvane" for the application menu)
        std::string title{};
        Action action = Action::terminate;
        std::string key{}; // with command; shift when `shift`
        bool shift = false;
        std::optional<int> tag{};
        bool separatorBefore = false;
    };

    // In menu order: "Quit Corvane"; "Cut", "Copy", "Paste", "Select All",
    // then after a separator "Find…", "Find Next", "Find Previous", "Use
    // Selection for Find"; "Close".
    static const std::vector<Item>& items();
};

} // namespace corvane
