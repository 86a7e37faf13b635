#pragma once

// The layouts a project can be given, as the panel's choosers list them:
// "None", the four presets and every saved layout in library order, each
// with its thumbnail frames and its hotkey's text.

#include "core/base/Geometry.hpp"
#include "core/model/ProjectLayout.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class AppModel;

struct LayoutChoice {
    std::string id; // "none", "preset.<raw value>" or the saved layout's UUID string
    std::optional<ProjectLayout> layout;
    std::string title;
    std::optional<std::vector<Rect>> frames; // none for "None"
    std::optional<std::string> hotkey;
    friend bool operator==(const LayoutChoice&, const LayoutChoice&) = default;
};

// Preset thumbnails are drawn for `previewCount` windows.
std::vector<LayoutChoice> layoutChoices(AppModel& model, std::int64_t previewCount);

} // namespace corvane
