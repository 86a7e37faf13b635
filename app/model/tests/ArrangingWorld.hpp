// The model started on the simulated desktop with terminal windows, for the
// tests of arranging, hotkeys and undo: frames are read from the desktop,
// hotkeys pressed through its registry, and the loop advanced past
// animations and quiet times.
#pragma once

#include "app/model/tests/ModelTestSupport.hpp"
#include "app/windows/platform/HotKeys.hpp"

#include <map>
#include <memory>
#include <vector>

namespace corvane::testing {

class ArrangingWorld : public ModelWorld {
public:
    static constexpr std::uint32_t controlOption = HotKeys::controlKey | HotKeys::optionKey;

    std::unique_ptr<AppModel> model;

    // Makes and starts the model, then lets start-up settle.
    AppModel& start() {
        model = makeModel();
        model->start();
        loop.advance(1);
        return *model;
    }

    // A press of the combination; true when a hotkey took it. The loop then
    // runs past the animation and the resumption of manual tracking.
    bool press(std::uint16_t keyCode, std::uint32_t modifiers = controlOption) {
        const bool taken = desktop.hotKeys().pressKey(keyCode, modifiers);
        loop.advance(1);
        return taken;
    }

    Rect frame(WindowNumber window) const { return desktop.window(window).setup.frame; }
    std::map<WindowNumber, Rect> frames(const std::vector<WindowNumber>& windows) const {
        std::map<WindowNumber, Rect> result;
        for (WindowNumber w : windows)
            result[w] = frame(w);
        return result;
    }
    // A drag by hand, then quiet until the burst has settled.
    void drag(WindowNumber window, Rect to) {
        desktop.userSetFrame(window, to);
        loop.advance(1);
    }
    std::size_t undoSteps() const { return model->history().get().undoStack().size(); }
    std::size_t redoSteps() const { return model->history().get().redoStack().size(); }
};

} // namespace corvane::testing
