/*
 * Assembles the tiles, the disclosure row and the context menus from the model and the panel
 * state, and passes user input back to them. Tiles and menus are snapshots: focus, hotkey text and
 * check marks are read when they are built, so they have to be built again after a change. A tile
 * carries both its panel item, which a click sends to the panel's dispatcher, and its layout,
 * which decides whether editing applies and which menu it gets. Menu entries carry their own
 * actions and run later, independently of this object.
 */
#include "app/layouts/LayoutsSection.hpp"

#include "app/model/AppModel.hpp"
#include "app/model/KeyNames.hpp"
#include "app/model/WindowDrag.hpp"
#include "core/model/HotkeyAction.hpp"

namespace corvane {

using Item = PanelState::Item;
using LayoutRef = PanelState::LayoutRef;
using Group = PanelState::Disclosure;

LayoutsSection::LayoutsSection(AppModel& model, PanelState& state, PanelActions actions)
    : model_(model), state_(state), actions_(std::move(actions)) {}

std::vector<LayoutsSection::Tile> LayoutsSection::tiles() const {
    KeyboardLayout& keys = model_.platform().keyboardLayout;
    const auto text = [&keys](const std::optional<Hotkey>& hotkey) -> std::optional<std::string> {
        if (!hotkey) return std::nullopt;
        return KeyNames::text(*hotkey, keys);
    };
    const auto& focused = state_.focused.get();
    // Without a callback the preset thumbnails are drawn for three windows.
    const std::int64_t count = actions_.previewWindowCount ? actions_.previewWindowCount() : 3;
    std::vector<Tile> tiles;
    for (const LayoutPreset preset : LayoutPreset::allCases()) {
        const Item item = Item::layout(LayoutRef::preset(preset));
        tiles.push_back({item, ProjectLayout::preset(preset), WindowDrag::payload(ProjectLayout::preset(preset)),
                         std::string(preset.title()),
                         preset.thumbnailFrames(count), text(model_.settings().get().hotkey(preset)),
                         focused == item, false});
    }
    // Presets are already in the list here, so a collapsed group returns just those, and saved
    // layouts, when shown, come after them.
    if (!state_.expanded.get().contains(Group::layouts)) return tiles;
    for (const SavedLayout& layout : model_.library().get().layouts) {
        const Item item = Item::layout(LayoutRef::saved(layout.id));
        tiles.push_back({item, ProjectLayout::saved(layout.id), WindowDrag::payload(ProjectLayout::saved(layout.id)),
                         layout.name, layout.thumbnailFrames(),
                         text(layout.hotkey), focused == item, true});
    }
    return tiles;
}

std::optional<LayoutsSection::Disclosure> LayoutsSection::disclosure() const {
    const std::size_t saved = model_.library().get().layouts.size();
    if (saved == 0) return std::nullopt;
    const bool expanded = state_.expanded.get().contains(Group::layouts);
    // With four saved layouts the row reads "More (4)" while collapsed and "Show Less" while
    // expanded. The number is the total of saved layouts, not of hidden tiles including presets.
    return Disclosure{expanded ? "Show Less" : "More (" + std::to_string(saved) + ")", expanded,
                      state_.focused.get() == Item::disclosure(Group::layouts)};
}

void LayoutsSection::add() { state_.editor.set(PanelState::Editor::addLayout()); }

void LayoutsSection::click(const Tile& tile) {
    if (actions_.activate) actions_.activate(tile.item);
}

void LayoutsSection::edit(const Tile& tile) {
    // A preset has no saved id, so the call does nothing for it, as it does when the panel gave no
    // edit callback.
    const auto id = tile.layout.asSaved();
    if (id && actions_.beginEditLayout) actions_.beginEditLayout(*id);
}

void LayoutsSection::hover(const Item& item, bool inside) { state_.hover(item, inside); }

void LayoutsSection::toggleDisclosure() {
    state_.setExpanded(Group::layouts, !state_.expanded.get().contains(Group::layouts));
}

std::vector<LayoutsSection::MenuItem> LayoutsSection::menu(const Tile& tile) const {
    if (const auto id = tile.layout.asSaved()) {
        // The tile may be older than the library: if its layout has been deleted since, the menu
        // is empty instead of offering actions on a missing id.
        if (const auto layout = model_.layout(*id)) return savedMenu(*layout);
        return {};
    }
    std::vector<MenuItem> items;
    if (auto projects = useForProjectMenu(tile.layout)) items.push_back(std::move(*projects));
    return items;
}

std::vector<LayoutsSection::MenuItem> LayoutsSection::savedMenu(const SavedLayout& layout) const {
    using K = MenuItem::Kind;
    // The actions below capture these references and the id by value, never this or the layout
    // parameter. They can therefore run after this call has returned and the layout copy in menu
    // is gone, as long as the model and the panel state still exist.
    AppModel& model = model_;
    PanelState& state = state_;
    const Uuid id = layout.id;
    std::vector<MenuItem> items;
    // A copy of the callback goes into the action; it may be empty, so it is tested when the entry
    // is chosen.
    const auto edit = actions_.beginEditLayout;
    items.push_back({K::action, "Edit with Windows\u2026", false, false, {}, [edit, id] {
                         if (edit) edit(id);
                     }});
    items.push_back({K::action, "Rename\u2026", false, false, {},
                     [&state, id] { state.editor.set(PanelState::Editor::renameLayout(id)); }});
    const auto recordHotkey = [&state, id] {
        // The last recording problem is cleared before the editor opens, so the new card doesn't
        // start with a message from an earlier attempt.
        state.hotkeyMessage.set(std::nullopt);
        state.editor.set(PanelState::Editor::layoutHotkey(id));
    };
    if (layout.hotkey) {
        const std::string text = KeyNames::text(*layout.hotkey, model_.platform().keyboardLayout);
        items.push_back({K::action, "Change Hotkey (" + text + ")\u2026", false, false, {}, recordHotkey});
        items.push_back({K::action, "Remove Hotkey", false, false, {},
                         [&model, id] { model.setLayoutHotkey(id, std::nullopt); }});
    } else {
        items.push_back({K::action, "Set Hotkey\u2026", false, false, {}, recordHotkey});
    }
    if (auto projects = useForProjectMenu(ProjectLayout::saved(id))) items.push_back(std::move(*projects));
    items.push_back({K::separator, "", false, false, {}, {}});
    items.push_back({K::action, "Update to Current Arrangement", false, false, {},
                     [&model, id] { model.updateLayout(id); }});
    items.push_back({K::separator, "", false, false, {}, {}});
    items.push_back({K::action, "Delete", true, false, {}, [&model, id] { model.deleteLayout(id); }});
    return items;
}

std::optional<LayoutsSection::MenuItem> LayoutsSection::useForProjectMenu(const ProjectLayout& layout) const {
    const auto& projects = model_.projectLibrary().get().projects;
    if (projects.empty()) return std::nullopt;
    MenuItem menu{MenuItem::Kind::submenu, "Use for Project", false, false, {}, {}};
    AppModel& model = model_;
    for (const Project& project : projects) {
        // The check mark and the action use the same value, fixed when the menu is built. For a
        // project that already has this layout the entry is checked and choosing it clears the
        // assignment; for another project it is unchecked and choosing it assigns the layout.
        const bool on = project.layout == layout;
        const Uuid id = project.id;
        menu.children.push_back({MenuItem::Kind::toggle, project.name, false, on, {}, [&model, layout, id, on] {
                                     model.assignLayout(on ? std::nullopt : std::optional(layout), id);
                                 }});
    }
    return menu;
}

} // namespace corvane
