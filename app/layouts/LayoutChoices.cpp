/*
 * Builds the chooser's list in a fixed order: no layout, presets, then saved layouts. Preset
 * hotkeys come from the settings, saved ones from the layout itself, and both pass through one
 * helper that words them for the keyboard layout.
 */
#include "app/layouts/LayoutChoices.hpp"

#include "app/model/AppModel.hpp"
#include "app/model/KeyNames.hpp"
#include "core/model/HotkeyAction.hpp"

namespace corvane {

std::vector<LayoutChoice> layoutChoices(AppModel& model, std::int64_t previewCount) {
    KeyboardLayout& keys = model.platform().keyboardLayout;
    // A missing hotkey stays absent instead of becoming empty text.
    const auto caption = [&keys](const std::optional<Hotkey>& hotkey) -> std::optional<std::string> {
        if (!hotkey) return std::nullopt;
        return KeyNames::text(*hotkey, keys);
    };
    std::vector<LayoutChoice> choices;
    choices.push_back({"none", std::nullopt, "None", std::nullopt, std::nullopt});
    const AppSettings& settings = model.settings().get();
    for (const LayoutPreset preset : LayoutPreset::allCases()) {
        // The prefix keeps preset IDs apart from "none" and from UUID strings, which contain no
        // dot.
        choices.push_back({"preset." + std::string(preset.rawValue()), ProjectLayout::preset(preset),
                           std::string(preset.title()), preset.thumbnailFrames(previewCount),
                           caption(settings.hotkey(HotkeyAction::preset(preset)))});
    }
    for (const SavedLayout& layout : model.library().get().layouts) {
        choices.push_back({layout.id.uuidString(), ProjectLayout::saved(layout.id), layout.name,
                           layout.thumbnailFrames(), caption(layout.hotkey)});
    }
    return choices;
}

} // namespace corvane
