// The panel's dispatcher and the small services its views ask for.
#include "app/panel/PanelController.hpp"

#include "app/model/AppModel.hpp"
#include "app/model/KeyNames.hpp"
#include "app/panel/LayoutCaptureController.hpp"

#include <algorithm>

namespace corvane {

using Item = PanelState::Item;
using Badge = PanelState::Badge;

// Both a click, through actions(), and Return on the focused item, through handleNavigation(), end
// here. Each payload is dereferenced unchecked, which holds because the case for a kind reads only
// that kind's accessor. Undo, redo, the new-project editor and disclosures leave the panel open;
// the other cases close it first, except quit.
void PanelController::activate(const Item& item) {
    switch (item.kind()) {
    case Item::Kind::badge:
        switch (*item.badgeValue()) {
        case Badge::undo:
            model_.restore(false);
            break;
        case Badge::redo:
            model_.restore(true);
            break;
        case Badge::newProject:
            state_.editor.set(PanelState::Editor::newProject());
            break;
        case Badge::history:
            close();
            model_.presenter().showHistory(model_);
            break;
        case Badge::settings:
            close();
            model_.presenter().showSettings(model_);
            break;
        }
        break;
    case Item::Kind::disclosure: {
        const auto group = *item.disclosureValue();
        // Reads the current state and asks for its opposite, so setExpanded() never takes its
        // no-change return here.
        state_.setExpanded(group, !state_.expanded.get().contains(group));
        break;
    }
    case Item::Kind::layout: {
        close();
        const auto layout = *item.layoutValue();
        // preset() is empty exactly when saved() is set, so the dereference in the other branch is
        // sound. A saved id the model cannot find applies nothing, though the panel has already
        // closed.
        if (const auto preset = layout.preset()) {
            model_.apply(*preset);
        } else if (const auto saved = model_.layout(*layout.saved())) {
            model_.apply(*saved);
        }
        break;
    }
    case Item::Kind::window:
    case Item::Kind::availableWindow:
        close();
        raise(*item.windowNumber());
        break;
    case Item::Kind::quit:
        quit();
        break;
    case Item::Kind::project: {
        close();
        // Assigning a whole set, unlike setExpanded(), is not a spring change, so views do not
        // animate this collapse. An already collapsed group announces nothing.
        auto expanded = state_.expanded.get();
        expanded.erase(PanelState::Disclosure::projects);
        state_.expanded.set(std::move(expanded));
        model_.activateProject(*item.projectID());
        break;
    }
    case Item::Kind::closedWindow:
        close();
        if (const auto entry = model_.closedEntry(*item.closedID())) model_.reopen(*entry);
        break;
    }
}

// Accessibility results are not checked: a window that refuses stays where
// it is, and nothing is recorded for undo.
void PanelController::raise(std::uint32_t number) {
    // The number may be stale by the time an item is activated, so it is looked up again in the
    // model's current list, and a missing window is ignored.
    const auto& windows = model_.windows().get();
    const auto found = std::find_if(windows.begin(), windows.end(),
                                    [number](const TerminalWindow& w) { return w.windowID == number; });
    if (found == windows.end()) return;
    if (found->isMinimized) found->element.setAttributeValue("AXMinimized", false);
    // Bringing the application forward does not choose among its windows; the two calls on the
    // element below do that.
    model_.platform().accessibility.createApplication(found->pid).setAttributeValue("AXFrontmost", true);
    found->element.setAttributeValue("AXMain", true);
    found->element.performAction("AXRaise");
}

// navigationSections() leaves out badges that are disabled here, so the keyboard focus skips them.
// Undo and redo each take a fresh snapshot, and that happens again for every navigation key.
bool PanelController::isEnabled(Badge badge) const {
    if (badge != Badge::undo && badge != Badge::redo) return true;
    const ArrangementSnapshot current = model_.snapshot(model_.windows().get(), false);
    const auto live = model_.liveWindowIDs();
    const auto& history = model_.history().get();
    return badge == Badge::undo ? history.canUndo(current, live) : history.canRedo(current, live);
}

std::optional<std::string> PanelController::hotkeyText(const HotkeyAction& action) const {
    const auto hotkey = model_.settings().get().hotkey(action);
    if (!hotkey) return std::nullopt;
    // The modifier symbols come first, then the key's name under the current keyboard layout.
    return hotkey->modifiers.symbols() + KeyNames::name(hotkey->keyCode, model_.platform().keyboardLayout);
}

// The two literal shortcuts must stay in step with the characters handleCommand() accepts. Undo
// and redo show their configurable hotkey instead, or nothing when none is set.
std::optional<std::string> PanelController::shortcut(Badge badge) const {
    switch (badge) {
    case Badge::undo:
        return hotkeyText(HotkeyAction::undo());
    case Badge::redo:
        return hotkeyText(HotkeyAction::redo());
    case Badge::newProject:
        return "⌘N";
    case Badge::history:
        return std::nullopt;
    case Badge::settings:
        return "⌘,";
    }
    return std::nullopt;
}

int PanelController::previewWindowCount() const {
    const auto& windows = model_.windows().get();
    const auto onScreen = std::count_if(windows.begin(), windows.end(), [](const TerminalWindow& w) {
        return !w.isMinimized && !w.isFullscreen;
    });
    // With no window on screen the preview shows 3. Otherwise the count is held between 2 and 6: 1
    // gives 2, 4 stays 4 and 9 gives 6.
    if (onScreen == 0) return 3;
    return static_cast<int>(std::clamp<std::ptrdiff_t>(onScreen, 2, 6));
}

void PanelController::saveLayout() {
    // During a capture the same command saves the captured layout, and the panel closes only if
    // save() succeeds. Otherwise it opens the save editor, showing the panel first if it is
    // hidden.
    if (isCapturing()) {
        if (capture_->save(capture_->canApply())) close();
        return;
    }
    if (!panel_->isVisible()) show();
    state_.editor.set(PanelState::Editor::saveLayout());
}

void PanelController::startAddLayout() {
    state_.editor.set(PanelState::Editor::addLayout());
}

// ---- layout capture ----

LayoutCaptureController& PanelController::capture() {
    // Made on first use and kept for later captures.
    if (!capture_) capture_ = std::make_unique<LayoutCaptureController>(model_, platform_);
    return *capture_;
}

bool PanelController::isCapturing() const {
    // Tests the pointer rather than calling capture(), so asking does not create the controller.
    return capture_ && capture_->isActive.get();
}

void PanelController::beginCapture(const Uuid& project) {
    // The editor is cleared and the panel closed before the capture starts; beginEditLayout()
    // keeps the same order.
    state_.editor.set(std::nullopt);
    close();
    capture().begin(project);
}

void PanelController::beginEditLayout(const Uuid& layout) {
    state_.editor.set(std::nullopt);
    close();
    capture().beginEdit(layout);
}

// The callbacks hold a plain pointer to this controller, so they must not be called after it is
// destroyed.
PanelActions PanelController::actions() {
    PanelActions actions;
    actions.activate = [this](const Item& item) { activate(item); };
    actions.beginCapture = [this](const Uuid& project) { beginCapture(project); };
    actions.beginEditLayout = [this](const Uuid& layout) { beginEditLayout(layout); };
    actions.previewWindowCount = [this] { return std::int64_t{previewWindowCount()}; };
    return actions;
}

} // namespace corvane
