/*
 * Keeps the library of saved layouts: storing, renaming, updating and deleting them, and giving
 * them hotkeys. Changes are set in library_ first and then go through saveLibrary, which writes
 * the file and registers all hotkeys anew. setLayoutHotkey depends on this, since the registration
 * shows whether a combination is free. Assigning or deleting a layout can also change the
 * projects, which are saved separately.
 */
#include "app/model/AppModel.hpp"

#include "app/model/Arranging.hpp"
#include "app/model/HotkeyBindings.hpp"
#include "app/windows/Screens.hpp"
#include "core/base/Unicode.hpp"

namespace corvane {

namespace {

// The pointer leads into the library passed in, so it must be used before that library is moved or
// its list changes.
SavedLayout* find(LayoutLibrary& library, const Uuid& id) {
    for (SavedLayout& layout : library.layouts)
        if (layout.id == id) return &layout;
    return nullptr;
}

} // namespace

std::string AppModel::HotkeyProblem::text() const {
    switch (kind_) {
    case Kind::needsModifier:
        return "Include ⌃, ⌥ or ⌘";
    case Kind::alreadyUsed:
        return "Already used for " + holder_;
    case Kind::takenByAnotherApp:
        return "Taken by another app";
    }
    return {};
}

void AppModel::saveLibrary() {
    save(layoutsFile_, library_.get(), "Couldn't save layouts: ");
    // The bindings are built from library_, so callers have to set it before they call
    // saveLibrary.
    registerHotkeys();
}

bool AppModel::saveCurrentLayout(std::string_view name) {
    if (!readyForOwnChange()) return false;
    // Without a project ID, windows of all projects and of none are taken, except full-screen and
    // minimised ones.
    const std::vector<MatchWindow> candidates = Arranging::matchWindows(captureCandidates(std::nullopt, true, false));
    if (candidates.empty()) {
        platform_.systemEvents.beep();
        return false;
    }
    std::string trimmed(trimmingWhitespaceAndNewlines(name));
    // A blank name gets the default here, whereas renameLayout ignores it and keeps the old name.
    if (trimmed.empty()) trimmed = library_.get().nextDefaultName();
    SavedLayout layout = SavedLayout::capture(trimmed, candidates, Screens::desktop(platform_));
    library_.update([&](LayoutLibrary& library) { library.layouts.push_back(std::move(layout)); });
    saveLibrary();
    return true;
}

void AppModel::renameLayout(Uuid id, std::string_view name) {
    const std::string trimmed(trimmingWhitespaceAndNewlines(name));
    if (trimmed.empty()) return;
    LayoutLibrary library = library_.get();
    SavedLayout* layout = find(library, id);
    if (!layout) return;
    layout->name = trimmed;
    library_.set(std::move(library));
    saveLibrary();
}

void AppModel::updateLayout(Uuid id) {
    const std::optional<SavedLayout> existing = layout(id);
    if (!existing) return;
    if (!readyForOwnChange()) return;
    const std::vector<MatchWindow> candidates = Arranging::matchWindows(captureCandidates(std::nullopt, true, false));
    if (candidates.empty()) return;
    // Only the places change: the layout keeps its id, name, hotkey and project.
    std::vector<SavedLayout::Slot> slots =
        SavedLayout::capture(existing->name, candidates, Screens::desktop(platform_)).slots;
    // Copied only after the windows were refreshed, and searched anew. If the layout is no longer
    // there, the new slots are dropped and the library is written as it was.
    LayoutLibrary library = library_.get();
    if (SavedLayout* layout = find(library, id)) layout->slots = std::move(slots);
    library_.set(std::move(library));
    saveLibrary();
}

void AppModel::deleteLayout(Uuid id) {
    // This copy keeps the name for layoutDeleted, which is called when the layout itself has
    // already gone from the library.
    const std::optional<SavedLayout> deleted = layout(id);
    if (!deleted) return;
    library_.update([&](LayoutLibrary& library) {
        std::erase_if(library.layouts, [&](const SavedLayout& layout) { return layout.id == id; });
    });
    saveLibrary(); // its hotkey goes with it
    ProjectLibrary projects = projectLibrary_.get();
    // layoutDeleted works on the local copy. When it returns nothing, the copy is thrown away and
    // the projects are not written.
    if (projects.layoutDeleted(id, deleted->name).empty()) return;
    projectLibrary_.set(std::move(projects));
    saveProjects();
}

void AppModel::assignLayout(std::optional<ProjectLayout> layout, Uuid project) {
    projectLibrary_.update([&](ProjectLibrary& library) { library.assignLayout(layout, project); });
    saveProjects();
}

// Reports the first problem found, in this order: no suitable modifier, a clash with an action, a
// clash with another layout.
std::optional<AppModel::HotkeyProblem> AppModel::layoutHotkeyProblem(const Uuid& id, const Hotkey& hotkey) const {
    // The mask keeps only Control, Option and Command. Shift+K leaves nothing and is refused,
    // while Control+Shift+K leaves Control and goes on to the next checks.
    if ((hotkey.modifiers & Hotkey::Modifiers{Hotkey::Modifiers::control, Hotkey::Modifiers::option,
                                              Hotkey::Modifiers::command})
            .isEmpty())
        return HotkeyProblem::needsModifier();
    // Switched-off actions have no hotkey, so they never match.
    for (const HotkeyAction& action : HotkeyAction::all())
        if (settings_.get().hotkey(action) == hotkey) return HotkeyProblem::alreadyUsed(action.title());
    // The layout's own hotkey does not count: setting it again passes.
    for (const SavedLayout& other : library_.get().layouts)
        if (other.id != id && other.hotkey == hotkey) return HotkeyProblem::alreadyUsed(other.name);
    return std::nullopt;
}

// Returns a problem or nothing; nothing also comes back when the layout does not exist. Passing no
// hotkey clears the present one and skips every check.
std::optional<AppModel::HotkeyProblem> AppModel::setLayoutHotkey(Uuid id, std::optional<Hotkey> hotkey) {
    const std::optional<SavedLayout> existing = layout(id);
    if (!existing) return std::nullopt;
    if (hotkey)
        if (auto problem = layoutHotkeyProblem(id, *hotkey)) return problem;
    const auto setHotkey = [&](const std::optional<Hotkey>& value) {
        LayoutLibrary library = library_.get();
        find(library, id)->hotkey = value;
        library_.set(std::move(library));
        saveLibrary();
    };
    // Set before it is known to work: hotkeyConflicts_ tells about the new combination only after
    // saveLibrary has registered it.
    setHotkey(hotkey);
    // Registering it again tells whether the system took the combination.
    if (hotkey && hotkeyConflicts_.get().contains(HotkeyBindings::layoutKey(id))) {
        // existing is the copy from before the change. Going from Control+A to a taken Control+B
        // thus ends at Control+A again, both saved and registered.
        setHotkey(existing->hotkey);
        return HotkeyProblem::takenByAnotherApp();
    }
    return std::nullopt;
}

} // namespace corvane
