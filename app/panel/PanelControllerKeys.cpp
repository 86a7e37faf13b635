// The panel's keyboard: the hotkey recorder, the Escape cascade, the command
// shortcuts, focus movement over the navigation grid, activation of the
// focused item.
#include "app/panel/PanelController.hpp"

#include "app/model/AppModel.hpp"
#include "app/model/HotkeyCenter.hpp"
#include "app/panel/WindowGroups.hpp"
#include "app/windows/platform/KeyCodes.hpp"

#include <algorithm>
#include <cctype>

namespace corvane {

using Item = PanelState::Item;
using Direction = PanelState::Direction;

namespace {

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

bool PanelController::handleKey(const KeyPress& key) {
    // Every key, with any modifiers, goes to the recorder while it is open.
    if (const auto& editor = state_.editor.get();
        editor && editor->kind() == PanelState::Editor::Kind::layoutHotkey) {
        recordHotkey(key, *editor->id());
        return true;
    }
    const bool editingText = panel_->isEditingText();
    const std::string character = lowercased(key.charactersIgnoringModifiers);
    if (key.keyCode == KeyCodes::escape) return handleEscape();
    if (key.has(KeyPress::command)) return handleCommand(key, character, editingText);
    // Typing, arrows and Return belong to the text field being edited.
    if (editingText) return false;
    return handleNavigation(key) || handleDigit(character);
}

// The first that applies: end a rename, clear a selection, close the
// editor, close the panel.
bool PanelController::handleEscape() {
    if (state_.inlineEdit.get()) {
        state_.inlineEdit.set(std::nullopt);
        panel_->endTextEditing();
    } else if (!state_.selection.get().empty() && !state_.editor.get()) {
        state_.clearSelection();
    } else if (state_.editor.get()) {
        state_.editor.set(std::nullopt);
    } else {
        close();
    }
    return true;
}

void PanelController::recordHotkey(const KeyPress& key, const Uuid& layout) {
    const bool bare =
        !key.has(KeyPress::control) && !key.has(KeyPress::option) && !key.has(KeyPress::command);
    if (bare && key.keyCode == KeyCodes::escape) {
        state_.editor.set(std::nullopt);
    } else if (bare && (key.keyCode == KeyCodes::deleteKey || key.keyCode == KeyCodes::forwardDelete)) {
        model_.setLayoutHotkey(layout, std::nullopt);
        state_.editor.set(std::nullopt);
    } else {
        offerHotkey(key, layout);
    }
}

// The registry registers again while the model checks the combination, so
// that a combination taken by another application shows; it is suspended
// again while the editor stays open, so the next press reaches the recorder.
void PanelController::offerHotkey(const KeyPress& key, const Uuid& layout) {
    if (!key.keyCode) return;
    const Hotkey hotkey{*key.keyCode, Hotkey::Modifiers(static_cast<std::uint8_t>(key.modifiers & 0x0F))};
    model_.hotkeyCenter().setSuspended(false);
    if (const auto problem = model_.setLayoutHotkey(layout, hotkey)) {
        state_.hotkeyMessage.set(problem->text());
        model_.platform().systemEvents.beep();
    } else {
        state_.hotkeyMessage.set(std::nullopt);
        state_.editor.set(std::nullopt);
    }
    const auto& editor = state_.editor.get();
    if (editor && editor->kind() == PanelState::Editor::Kind::layoutHotkey)
        model_.hotkeyCenter().setSuspended(true);
}

bool PanelController::handleCommand(const KeyPress& key, const std::string& character, bool editingText) {
    if (character == "q") {
        quit();
    } else if (character == ",") {
        activate(Item::badge(PanelState::Badge::settings));
    } else if (character == "z") {
        // A name field being edited keeps its own undo.
        if (editingText) return false;
        model_.restore(key.has(KeyPress::shift));
    } else if (character == "n") {
        activate(Item::badge(PanelState::Badge::newProject));
    } else if (character == "s") {
        saveLayout();
    } else if (character == "w") {
        close();
    } else {
        return false;
    }
    return true;
}

bool PanelController::handleNavigation(const KeyPress& key) {
    state_.sections = navigationSections();
    switch (key.keyCode.value_or(0xFFFF)) {
    case KeyCodes::returnKey:
    case KeyCodes::keypadEnter:
    case KeyCodes::space:
        // The first press only focuses, so nothing is acted on unseen.
        if (const auto focused = state_.focused.get())
            activate(*focused);
        else
            state_.move(Direction::next);
        return true;
    case KeyCodes::tab:
        state_.move(key.has(KeyPress::shift) ? Direction::previous : Direction::next);
        return true;
    case KeyCodes::leftArrow:
        state_.move(Direction::left);
        return true;
    case KeyCodes::rightArrow:
        state_.move(Direction::right);
        return true;
    case KeyCodes::upArrow:
        state_.move(Direction::up);
        return true;
    case KeyCodes::downArrow:
        state_.move(Direction::down);
        return true;
    default:
        return false;
    }
}

// 1 to 9 switch to that project, in the library's order; a digit without
// its project is left to go on.
bool PanelController::handleDigit(const std::string& character) {
    if (character.size() != 1 || character[0] < '1' || character[0] > '9') return false;
    const auto index = static_cast<std::size_t>(character[0] - '1');
    const auto& projects = model_.projectLibrary().get().projects;
    if (index >= projects.size()) return false;
    activate(Item::project(projects[index].id));
    return true;
}

std::vector<PanelState::Section> PanelController::navigationSections() const {
    using Disclosure = PanelState::Disclosure;
    const auto& expanded = state_.expanded.get();
    std::vector<PanelState::Section> sections(6);

    auto& badges = sections[0];
    for (const auto badge : PanelState::allBadges)
        if (isEnabled(badge)) badges.items.push_back(Item::badge(badge));
    badges.columns = std::max<std::size_t>(badges.items.size(), 1);

    const auto& projects = model_.projectLibrary().get().projects;
    if (projects.size() < 2 || expanded.contains(Disclosure::projects)) {
        for (const auto& project : projects)
            sections[1].items.push_back(Item::project(project.id));
    } else {
        sections[1].items.push_back(Item::disclosure(Disclosure::projects));
    }

    auto& tiles = sections[2];
    tiles.columns = 4;
    for (const auto preset : LayoutPreset::allCases())
        tiles.items.push_back(Item::layout(PanelState::LayoutRef::preset(preset)));
    const auto& layouts = model_.library().get().layouts;
    if (expanded.contains(Disclosure::layouts))
        for (const auto& layout : layouts)
            tiles.items.push_back(Item::layout(PanelState::LayoutRef::saved(layout.id)));
    if (!layouts.empty()) sections[3].items.push_back(Item::disclosure(Disclosure::layouts));

    // An empty group is no stop; a collapsed one is its disclosure alone.
    auto& groups = sections[4];
    const auto addGroup = [&](Disclosure group, std::vector<Item> items) {
        if (items.empty()) return;
        if (expanded.contains(group))
            groups.items.insert(groups.items.end(), items.begin(), items.end());
        else
            groups.items.push_back(Item::disclosure(group));
    };
    const WindowSections windows = model_.windowSections();
    std::vector<Item> available, open, closed;
    for (const auto number : windows.available)
        available.push_back(Item::availableWindow(number));
    for (const auto& window : windows.open)
        if (WindowGroups::isInOpenGroup(window)) open.push_back(Item::window(window.id));
    for (const auto& entry : windows.closed)
        closed.push_back(Item::closedWindow(entry.id()));
    addGroup(Disclosure::available, std::move(available));
    addGroup(Disclosure::windows, std::move(open));
    addGroup(Disclosure::closed, std::move(closed));

    sections[5].items.push_back(Item::quit());
    return sections;
}

} // namespace corvane
