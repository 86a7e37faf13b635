#pragma once

// The panel's Layouts section: its header, the grid of tiles (the four
// presets always, the saved layouts while the group is expanded), the
// disclosure row, and the context menus of the tiles. Everything it does
// goes to the panel (its dispatcher, the editor, expansion and hover in the
// panel state) or to a model operation; it keeps no state of its own.
//
// Edge cases:
// - Without saved layouts there is no disclosure row, expanded or not.
// - Preset thumbnails follow the panel's preview window count; saved tiles
//   draw their stored frames.
// - Without projects no menu offers "Use for Project", so a preset tile's
//   menu is empty.

#include "app/panel/PanelActions.hpp"
#include "app/panel/PanelState.hpp"
#include "core/base/Geometry.hpp"
#include "core/model/ProjectLayout.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class AppModel;
struct SavedLayout;

class LayoutsSection {
public:
    static constexpr int columns = 4;
    static constexpr const char* symbol = "square.grid.2x2";
    static constexpr const char* title = "Layouts";
    static constexpr const char* addLabel = "Add Layout";

    struct Tile {
        PanelState::Item item; // the tile's focus and click item
        ProjectLayout layout;
        std::string dragPayload; // the text a drag of the tile carries
        std::string title;
        std::vector<Rect> frames;
        std::optional<std::string> hotkey;
        bool focused = false;
        bool editable = false; // saved tiles have the pencil button
        friend bool operator==(const Tile&, const Tile&) = default;
    };

    struct Disclosure {
        std::string title;
        bool expanded = false;
        bool focused = false;
        friend bool operator==(const Disclosure&, const Disclosure&) = default;
    };

    // One entry of a context menu: an item, a toggle, a submenu or a
    // separator.
    struct MenuItem {
        enum class Kind { action, toggle, submenu, separator };
        Kind kind = Kind::action;
        std::string title;
        bool destructive = false;
        bool checked = false; // toggles
        std::vector<MenuItem> children;
        std::function<void()> action;
    };

    LayoutsSection(AppModel& model, PanelState& state, PanelActions actions);

    std::vector<Tile> tiles() const;
    // None without saved layouts.
    std::optional<Disclosure> disclosure() const;

    // The header's "Add Layout": opens the Add Layout editor.
    void add();
    // A click on a tile (or Return on it).
    void click(const Tile& tile);
    // The tile's pencil button: re-capture the saved layout.
    void edit(const Tile& tile);
    void hover(const PanelState::Item& item, bool inside);
    void toggleDisclosure();

    // The context menu of a tile.
    std::vector<MenuItem> menu(const Tile& tile) const;
    // The "Use for Project" submenu, or none without projects.
    std::optional<MenuItem> useForProjectMenu(const ProjectLayout& layout) const;

private:
    std::vector<MenuItem> savedMenu(const SavedLayout& layout) const;

    AppModel& model_;
    PanelState& state_;
    PanelActions actions_;
};

} // namespace corvane
