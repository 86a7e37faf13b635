/*
 * Gives colours their spoken names, lists the picker's swatches and passes the system colour
 * panel's changes to one callback at a time. Colours are matched by hex text, both for naming and
 * for marking the selected preset. A change in the colour panel enters through colorChanged,
 * becomes a project colour in fromScreenColor and goes to the callback given to the latest open,
 * until close drops it.
 */
#include "app/panel/ProjectColors.hpp"

#include <array>
#include <utility>

namespace corvane {

namespace ProjectColors {

namespace {

// The system blue in sRGB.
constexpr ProjectColor::Components systemBlue{0.0, 122.0 / 255.0, 1.0};

} // namespace

std::string accessibilityName(const ProjectColor& color) {
    const std::array<std::pair<const ProjectColor*, const char*>, 10> names{{
        {&ProjectColor::blue(), "Blue"},
        {&ProjectColor::indigo(), "Indigo"},
        {&ProjectColor::purple(), "Purple"},
        {&ProjectColor::pink(), "Pink"},
        {&ProjectColor::red(), "Red"},
        {&ProjectColor::orange(), "Orange"},
        {&ProjectColor::yellow(), "Yellow"},
        {&ProjectColor::green(), "Green"},
        {&ProjectColor::teal(), "Teal"},
        {&ProjectColor::graphite(), "Graphite"},
    }};
    // A custom colour whose hex text equals a preset's is spoken with the preset's name.
    for (const auto& [preset, name] : names)
        if (preset->hex() == color.hex()) return name;
    return "Custom color " + color.hex();
}

ProjectColor fromScreenColor(const std::optional<ProjectColor::Components>& srgb) {
    const ProjectColor::Components c = srgb.value_or(systemBlue);
    return ProjectColor::fromRedGreenBlue(c.red, c.green, c.blue);
}

std::vector<Swatch> swatches(const ProjectColor& selection, bool allowsCustom) {
    std::vector<Swatch> list;
    for (const ProjectColor& preset : ProjectColor::presets())
        list.push_back(Swatch{.color = preset,
                              .selected = preset.hex() == selection.hex(),
                              .accessibilityLabel = accessibilityName(preset),
                              .help = {}});
    if (!allowsCustom) return list;
    const std::string help = "Custom color…";
    // With a preset selected the last swatch has no colour and is unselected; otherwise it carries
    // the selection itself.
    if (selection.isPreset())
        list.push_back(Swatch{
            .color = std::nullopt, .selected = false, .accessibilityLabel = "Custom color", .help = help});
    else
        list.push_back(Swatch{.color = selection,
                              .selected = true,
                              .accessibilityLabel = accessibilityName(selection),
                              .help = help});
    return list;
}

std::size_t presetCount() {
    return ProjectColor::presets().size();
}

} // namespace ProjectColors

void ColorPanelBridge::open(const ProjectColor& initial, std::function<void(const ProjectColor&)> onChange) {
    // With the callback empty, colorChanged drops what it gets. A report caused by preparing the
    // panel or setting its colour therefore reaches neither the previous receiver nor the new one,
    // which is stored only after the target is set.
    onChange_ = nullptr;
    panel_.prepare();
    panel_.setColor(initial.rgb());
    // The target keeps a pointer to this bridge, so the bridge must outlive it.
    panel_.setTarget([this](const std::optional<ProjectColor::Components>& srgb) { colorChanged(srgb); });
    onChange_ = std::move(onChange);
    panel_.orderFront();
}

void ColorPanelBridge::close() {
    // The callback is dropped even when the panel was never made; only the calls after the check
    // need a panel.
    onChange_ = nullptr;
    if (!panel_.exists()) return;
    panel_.setTarget(nullptr);
    panel_.orderOut();
}

void ColorPanelBridge::colorChanged(const std::optional<ProjectColor::Components>& srgb) {
    if (onChange_) onChange_(ProjectColors::fromScreenColor(srgb));
}

} // namespace corvane
