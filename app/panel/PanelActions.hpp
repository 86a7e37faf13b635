#pragma once

// What the layout views ask of the panel controller, handed in by whoever
// hosts them, so their rules can be exercised without a panel window.

#include "app/panel/PanelState.hpp"
#include "core/base/Uuid.hpp"

#include <cstdint>
#include <functional>

namespace corvane {

struct PanelActions {
    // The panel's dispatcher: a tile's click, Return on it.
    std::function<void(const PanelState::Item&)> activate;
    // Closes the editor and the panel, then starts capturing a new layout
    // for the project.
    std::function<void(const Uuid&)> beginCapture;
    // Closes the panel, then starts capturing the saved layout again.
    std::function<void(const Uuid&)> beginEditLayout;
    // How many windows preset thumbnails are drawn for.
    std::function<std::int64_t()> previewWindowCount;
};

} // namespace corvane
