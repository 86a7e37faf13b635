/*
 * Opens, places, resizes and closes the drop-down panel under the status item. show resets the
 * panel's state, brings the window in and installs the monitors; close undoes this, and an outside
 * click or lost key status leads to it. fadingOut_ tells a window that is visible but leaving from
 * one that is open, and topLeft_ holds the top edge that resize keeps. Work posted to the loop and
 * the fade-out's completion test a weak pointer to alive_ first, since they may run after the
 * controller is gone.
 */
#include "app/panel/PanelController.hpp"

#include "app/model/AppModel.hpp"
#include "app/panel/LayoutCaptureController.hpp"
#include "app/panel/MotionRules.hpp"
#include "app/panel/PanelGeometry.hpp"

namespace corvane {

PanelController::PanelController(AppModel& model, PanelPlatform& platform)
    : model_(model),
      platform_(platform),
      state_([workspace = &model.platform().workspace] {
          return workspace->accessibilityDisplayShouldReduceMotion();
      }),
      appIcons_(model.platform().workspace), colorPanelBridge_(platform.colorPanel()) {
    statusItem_ = platform_.makeStatusItem([this] { statusItemClicked(); });
    panel_ = platform_.makePanel(*this);
}

// Defined here because the header only declares LayoutCaptureController, and the unique_ptr to it
// needs the full type to delete it.
PanelController::~PanelController() = default;

void PanelController::show(std::optional<PanelState::Editor> editor) {
    state_.editor.set(std::move(editor));
    // A panel already on screen, even one fading out, keeps its open groups. The layouts group is
    // not touched, so what expandSavedLayouts added beforehand still shows.
    if (!panel_->isVisible()) {
        state_.expanded.modify([](std::set<PanelState::Disclosure>& groups) {
            groups.insert(PanelState::Disclosure::available);
            groups.erase(PanelState::Disclosure::projects);
        });
    }
    state_.hotkeyMessage.set(std::nullopt);
    tasks_.start(model_.platform().loop, model_.sessionHistory().refreshStats());
    state_.focused.set(std::nullopt);
    state_.inlineEdit.set(std::nullopt);
    state_.selection.set({});
    state_.keyboardActive.set(false);

    // close() has already removed the monitors and the highlight, so both are put back here. The
    // window keeps its place.
    if (panel_->isVisible() && fadingOut_) {
        fadingOut_ = false;
        panel_->animateAlpha(1, fadeInDuration, {});
        panel_->makeKeyAndOrderFront();
        statusItem_->setHighlighted(true);
        installMonitors();
    } else if (panel_->isVisible()) {
        panel_->makeKeyAndOrderFront();
    } else {
        place();
        // Made transparent before it is ordered front, so it does not flash at full strength ahead
        // of the fade.
        panel_->setAlpha(0);
        panel_->makeKeyAndOrderFront();
        panel_->animateAlpha(1, fadeInDuration, {});
        statusItem_->setHighlighted(true);
        installMonitors();
    }
    model_.platform().loop.post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired()) model_.refreshWindows();
    });
}

void PanelController::place() {
    const auto button = statusItem_->buttonFrame();
    // Without a button frame the panel and topLeft_ stay as they were.
    if (!button) return;
    const Rect current = panel_->frame();
    const Rect frame = PanelGeometry::placement(*button, statusItem_->screenVisibleFrame().value_or(Rect()),
                                                Size{current.width(), current.height()});
    topLeft_ = Point{frame.minX(), frame.maxY()};
    panel_->setFrame(frame);
}

void PanelController::close() {
    if (!panel_->isVisible()) return;
    removeMonitors();
    state_.editor.set(std::nullopt);
    state_.inlineEdit.set(std::nullopt);
    state_.selection.set({});
    colorPanelBridge_.close();
    statusItem_->setHighlighted(false);
    // Set before the animation starts, so that a completion called at once would still leave it
    // false.
    fadingOut_ = true;
    panel_->animateAlpha(0, fadeOutDuration, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired()) return;
        fadingOut_ = false;
        // A show during the fade sends the alpha back toward 1, and this test keeps that panel on
        // screen.
        if (panel_->alpha() == 0) panel_->orderOut();
    });
}

// So that the panel shows the saved tiles the next time it opens.
void PanelController::expandSavedLayouts() {
    state_.expanded.modify(
        [](std::set<PanelState::Disclosure>& groups) { groups.insert(PanelState::Disclosure::layouts); });
}

void PanelController::restoreKeyStatus() {
    if (panel_->isVisible()) panel_->makeKeyAndOrderFront();
}

void PanelController::statusItemClicked() {
    if (panel_->isVisible())
        close();
    else
        show();
}

void PanelController::installMonitors() {
    // Cancels earlier monitors first, so installing twice does not handle a key twice.
    removeMonitors();
    // handleKey is not called while another window is key, and the result tells the monitor
    // whether the panel took the key.
    keyMonitor_ = platform_.addLocalKeyMonitor([this](const KeyPress& key) {
        return panel_->isKey() && handleKey(key);
    });
    clickMonitor_ = model_.platform().systemEvents.addGlobalMouseDownMonitor([this] { close(); });
}

void PanelController::removeMonitors() {
    keyMonitor_.cancel();
    clickMonitor_.cancel();
}

void PanelController::quit() {
    model_.platform().loop.post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired()) platform_.terminate();
    });
}

void PanelController::windowDidResignKey() {
    if (platform_.isColorPanelVisible()) return;
    // Decided on the next turn, once the new key window is known.
    model_.platform().loop.post([this, alive = std::weak_ptr<bool>(alive_)] {
        // Checked again on the later turn: by then the panel may be hidden or key once more.
        if (alive.expired() || !panel_->isVisible() || panel_->isKey()) return;
        const KeyWindowKind key = platform_.keyWindow();
        if (key == KeyWindowKind::panelOrChild || key == KeyWindowKind::popover) return;
        close();
    });
}

double PanelController::maxSectionsHeight() const {
    return PanelGeometry::sectionsBudget(statusItem_->screenVisibleFrame());
}

void PanelController::resize(Size content) {
    const Rect current = panel_->frame();
    const bool visible = panel_->isVisible();
    // A visible panel hangs from the stored top edge, so a frame read during a height animation
    // cannot shift it. A hidden one uses its own top. Only the content's height is used, not its
    // width.
    const auto frame = PanelGeometry::resized(current, visible ? topLeft_.y : current.maxY(), content.height);
    if (!frame) return;
    const bool reduceMotion = model_.platform().workspace.accessibilityDisplayShouldReduceMotion();
    if (!visible || !MotionRules::runs(MotionRules::Motion::windowHeight, reduceMotion))
        panel_->setFrame(*frame);
    else
        panel_->animateFrame(*frame, resizeDuration);
}

} // namespace corvane
