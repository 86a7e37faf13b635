/*
 * Captures an arrangement as a value for undo and change tracking: frames, minimised states,
 * active project and stacking order.
 */
#include "app/model/AppModel.hpp"

#include "app/windows/Screens.hpp"

namespace corvane {

ArrangementSnapshot AppModel::snapshot(const std::vector<TerminalWindow>& windows, bool restoresOrder) const {
    ArrangementSnapshot snapshot;
    for (const auto& window : windows)
        if (!window.isFullscreen) snapshot.windows.try_emplace(window.windowID, WindowState{window.frame, window.isMinimized});
    snapshot.activeProject = projectLibrary_.get().activeProjectID;
    // Numbers not captured above, such as those of full-screen windows, are left out of the order.
    for (const WindowNumber number : Screens::frontToBackOrder(platform_))
        if (snapshot.windows.contains(number)) snapshot.order.push_back(number);
    snapshot.restoresOrder = restoresOrder;
    return snapshot;
}

} // namespace corvane
