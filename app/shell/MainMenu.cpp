/*
 * Holds the main menu as one constant table, built on the first call and shared by reference with
 * every caller afterwards.
 */
#include "app/shell/MainMenu.hpp"

namespace corvane {

const std::vector<MainMenu::Item>& MainMenu::items() {
    // Four items send findPanelAction and differ by tag; "g" appears twice, and shift turns Find
    // Next into Find Previous.
    static const std::vector<Item> table{
        {"Corvane", "Quit Corvane", Action::terminate, "q"},
        {"Edit", "Cut", Action::cut, "x"},
        {"Edit", "Copy", Action::copy, "c"},
        {"Edit", "Paste", Action::paste, "v"},
        {"Edit", "Select All", Action::selectAll, "a"},
        {"Edit", "Find\u2026", Action::findPanelAction, "f", false, showFindPanel, true},
        {"Edit", "Find Next", Action::findPanelAction, "g", false, findNext},
        {"Edit", "Find Previous", Action::findPanelAction, "g", true, findPrevious},
        {"Edit", "Use Selection for Find", Action::findPanelAction, "e", false, setFindString},
        {"Window", "Close", Action::close, "w"},
    };
    return table;
}

} // namespace corvane
