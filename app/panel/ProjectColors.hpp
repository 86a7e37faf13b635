#pragma once

// How a project colour is shown and chosen: the spoken name of a colour,
// the swatches of the colour picker, the project dots of a chip, and the one
// bridge to the system's colour panel, which reports every change the user
// makes there as a project colour.

#include "core/model/ProjectColor.hpp"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

namespace ProjectColors {

// "Blue" ... "Graphite" for the ten presets (by exact hex text), else
// "Custom color " and the hex text.
std::string accessibilityName(const ProjectColor& color);

// A colour picked on screen, by its sRGB components (alpha ignored); none
// when it could not be converted to sRGB, which picks the system blue.
ProjectColor fromScreenColor(const std::optional<ProjectColor::Components>& srgb);

// One round swatch of the picker.
struct Swatch {
    // A preset's or the custom selection's colour, or, for the custom swatch
    // while a preset is chosen, the rainbow with an eyedropper.
    std::optional<ProjectColor> color;
    bool selected = false;
    // The ring is the colour itself; for the rainbow the secondary style.
    std::string accessibilityLabel;
    std::string help; // empty: none

    bool isRainbow() const { return !color.has_value(); }
    friend bool operator==(const Swatch&, const Swatch&) = default;
};

// The ten presets in order, the one whose hex equals the selection's
// exactly marked selected; then, when `allowsCustom`, the custom swatch.
std::vector<Swatch> swatches(const ProjectColor& selection, bool allowsCustom);
// How many swatches are presets (the custom swatch, when any, follows them
// after a divider).
std::size_t presetCount();

// The dots a chip shows: the first four colours.
constexpr std::size_t maxDots = 4;
template <class Color> std::vector<Color> shownDots(const std::vector<Color>& colors) {
    return std::vector<Color>(colors.begin(),
                              colors.begin() + static_cast<std::ptrdiff_t>(std::min(colors.size(), maxDots)));
}

} // namespace ProjectColors

// The system's shared colour panel, as the bridge drives it.
class ColorPanel {
public:
    virtual ~ColorPanel() = default;
    // Makes the panel (once) without an opacity control, reporting while the
    // user drags, floating above the menu-bar panel and staying up while
    // this application is not active.
    virtual void prepare() = 0;
    virtual void setColor(const ProjectColor::Components& srgb) = 0;
    // The panel reports each change the user makes to `changed` (none: to
    // nobody); a colour that cannot be had in sRGB comes as none.
    virtual void setTarget(std::function<void(std::optional<ProjectColor::Components>)> changed) = 0;
    // Brings it to the front and makes it key, also while this application
    // is not active.
    virtual void orderFront() = 0;
    // Whether the panel was ever made; closing never makes it.
    virtual bool exists() const = 0;
    virtual void orderOut() = 0;
};

// The one receiver of the colour panel's changes. Opening it for another
// picker replaces the previous receiver; closing it (when the menu-bar panel
// closes) detaches and hides the colour panel.
class ColorPanelBridge {
public:
    explicit ColorPanelBridge(ColorPanel& panel) : panel_(panel) {}
    ColorPanelBridge(const ColorPanelBridge&) = delete;
    ColorPanelBridge& operator=(const ColorPanelBridge&) = delete;

    void open(const ProjectColor& initial, std::function<void(const ProjectColor&)> onChange);
    void close();
    // The colour panel's report of a change.
    void colorChanged(const std::optional<ProjectColor::Components>& srgb);
    bool hasReceiver() const { return static_cast<bool>(onChange_); }

private:
    ColorPanel& panel_;
    std::function<void(const ProjectColor&)> onChange_;
};

} // namespace corvane
