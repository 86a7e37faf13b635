#include "app/model/AppModel.hpp"

#include "app/model/HotkeyBindings.hpp"

namespace corvane {

void AppModel::registerHotkeys() {
    // A layout's action looks the layout up when pressed, so a rename or new
    // slots after registration are honoured.
    hotkeyCenter_.register_(HotkeyBindings::make(
        settings_.get(), library_.get().layouts,
        [this](const HotkeyAction& action) { return handler(action); },
        [this](const Uuid& id) -> std::function<void()> {
            return [this, id] {
                if (auto saved = layout(id)) apply(*saved);
            };
        }));
    hotkeyConflicts_.set(hotkeyCenter_.failedKeys());
    if (!hotkeyConflicts_.get().empty()) log_.notice(HotkeyBindings::conflictMessage(hotkeyConflicts_.get()));
}

// The actions run only while the model lives: the registry that calls them
// is the model's own.
std::function<void()> AppModel::handler(const HotkeyAction& action) {
    switch (action.kind()) {
    case HotkeyAction::Kind::preset:
        return [this, preset = *action.asPreset()] { apply(preset); };
    case HotkeyAction::Kind::undo:
        return [this] { restore(false); };
    case HotkeyAction::Kind::redo:
        return [this] { restore(true); };
    case HotkeyAction::Kind::addWindowToProject:
        return [this] {
            if (!permission_.isTrusted.get()) {
                presenter_.showOnboarding(*this);
            } else if (auto window = frontmostTerminalWindow()) {
                presenter_.showProjectPicker(*window, *this);
            } else {
                platform_.systemEvents.beep();
            }
        };
    case HotkeyAction::Kind::project:
        return [this, number = *action.asProject()] { activateProjectAt(number); };
    case HotkeyAction::Kind::saveLayout:
        // The panel asks for the name; before launching has finished there
        // is no panel and the press does nothing.
        return [this] {
            if (PanelHandle* panel = presenter_.panel()) panel->saveLayout();
        };
    }
    return {};
}

} // namespace corvane
