/*
 * Runs one hand-made window arrangement at a time, from the snapshot taken at its start to a
 * stored layout or a restore. begin and beginEdit fill the shared ids, name and snapshot and then
 * open the HUD; save and cancel both leave through end, which drops the HUD and the snapshot. The
 * texts and the colour are looked up in the model by id on each call, so no copy of a project or
 * layout is held that could go stale.
 */
#include "app/panel/LayoutCaptureController.hpp"

#include "app/model/AppModel.hpp"
#include "app/model/KeyNames.hpp"
#include "core/base/Log.hpp"
#include "core/base/Unicode.hpp"
#include "core/model/HotkeyAction.hpp"

namespace corvane {

namespace {

const Log captureLog{"Corvane", "app"};

std::string quoted(const std::string& name) {
    return "\u201C" + name + "\u201D";
}

} // namespace

LayoutCaptureController::LayoutCaptureController(AppModel& model, PanelPlatform& platform)
    : model_(model), platform_(platform) {}

LayoutCaptureController::~LayoutCaptureController() = default;

// ---- operations ----

void LayoutCaptureController::begin(const Uuid& project) {
    if (isActive.get()) end(); // its windows stay where they are
    // A running capture has already ended here, so a refusal does not bring it back.
    auto start = model_.beginLayoutCapture(project);
    if (!start) return;
    start_ = std::move(start);
    projectID.set(project);
    editingLayoutID.set(std::nullopt);
    name.set("");
    // Set after the ids and the name, so an observer woken by it finds them filled in.
    isActive.set(true);
    showHUD();
}

void LayoutCaptureController::beginEdit(const Uuid& layout) {
    if (isActive.get()) end();
    const auto edited = model_.layout(layout);
    if (!edited) return;
    // The model supplies the project along with the snapshot, because the caller names only the
    // layout.
    auto edit = model_.beginLayoutEdit(edited->id);
    if (!edit) return;
    start_ = std::move(edit->start);
    projectID.set(edit->projectID);
    editingLayoutID.set(edited->id);
    name.set(edited->name);
    isActive.set(true);
    showHUD();
}

bool LayoutCaptureController::save(bool apply) {
    if (!isActive.get()) return false;
    std::string typed(trimmingWhitespaceAndNewlines(name.get()));
    // Tested after trimming, so a name of spaces counts as blank; for a project called Web it
    // becomes "Web Layout".
    if (typed.empty()) typed = placeholder();
    // Must run before end(), which clears the two ids read here. Without a project the request to
    // apply is dropped and the layout is only stored.
    const auto stored =
        model_.finishLayoutCapture(typed, projectID.get(), editingLayoutID.get(), apply && canApply());
    if (!stored) return false;
    end();
    expandLayoutsInPanel();
    captureLog.info("Saved layout " + stored->name);
    return true;
}

void LayoutCaptureController::cancel() {
    if (!isActive.get()) return;
    // end() resets start_, so the snapshot is moved out first. The HUD is gone and isActive is
    // false before the windows move back.
    const auto start = std::move(start_);
    end();
    if (start) model_.restoreArrangement(*start);
}

// The shared way out of save, cancel and a restart. It moves no windows, and it leaves name as
// typed because the next begin or beginEdit overwrites it.
void LayoutCaptureController::end() {
    if (hud_) hud_->orderOut();
    hud_.reset();
    start_.reset();
    projectID.set(std::nullopt);
    editingLayoutID.set(std::nullopt);
    isActive.set(false);
}

void LayoutCaptureController::expandLayoutsInPanel() {
    if (PanelHandle* panel = model_.presenter().panel()) panel->expandSavedLayouts();
}

void LayoutCaptureController::showHUD() {
    // The colour and the count both depend on projectID, so the callers set it before showing the
    // HUD.
    const CaptureHUDLook look{
        color(), shortcut(),
        static_cast<std::int64_t>(model_.captureCandidates(projectID.get(), false, true).size())};
    hud_ = platform_.makeCaptureHUD(*this, look);
    // With no HUD the capture still runs; save and cancel keep working because end() checks hud_
    // before using it.
    if (!hud_) return;
    const bool still = model_.platform().workspace.accessibilityDisplayShouldReduceMotion();
    hud_->show(hudOrigin(platform_.floatingScreens(), hud_->size()), still ? 0 : hudFadeDuration);
}

// ---- derived ----

std::string LayoutCaptureController::projectName() const {
    const auto& id = projectID.get();
    const Project* project = id ? model_.projectLibrary().get().project(*id) : nullptr;
    return project ? project->name : "your windows";
}

std::string LayoutCaptureController::placeholder() const {
    const auto& id = projectID.get();
    const Project* project = id ? model_.projectLibrary().get().project(*id) : nullptr;
    return project ? project->name + " Layout" : nameHelp;
}

std::string LayoutCaptureController::headline() const {
    if (const auto& id = editingLayoutID.get()) {
        if (const auto layout = model_.layout(*id))
            return "Editing " + quoted(layout->name) + " \u2014 move the windows, then save";
    }
    return "Arrange " + quoted(projectName()) + " exactly how you want it";
}

std::string LayoutCaptureController::bannerTitle() const {
    // isEditing looks only at the stored id, so after the edited layout is deleted this still
    // takes headline(), which then gives its "Arrange" text.
    return isEditing() ? headline() : "Arranging " + quoted(projectName());
}

std::string LayoutCaptureController::hudIcon() const {
    return isEditing() ? "pencil" : "rectangle.3.group";
}

std::optional<std::string> LayoutCaptureController::shortcut() const {
    const auto hotkey = model_.settings().get().hotkey(HotkeyAction::saveLayout());
    if (!hotkey) return std::nullopt;
    return KeyNames::text(*hotkey, model_.platform().keyboardLayout);
}

std::optional<ProjectColor::Components> LayoutCaptureController::color() const {
    const auto& id = projectID.get();
    const Project* project = id ? model_.projectLibrary().get().project(*id) : nullptr;
    if (!project) return std::nullopt;
    return project->color.rgb();
}

std::string LayoutCaptureController::saveAndApplyHelp() const {
    return "Save it and make it " + quoted(projectName()) + "'s layout";
}

// One window without a shortcut gives "1 window · drag & resize, then save"; 0 takes the plural,
// "0 windows".
std::string LayoutCaptureController::hudDetail(std::int64_t windowCount,
                                               const std::optional<std::string>& shortcut) {
    const std::string count = windowCount == 1 ? "1 window" : std::to_string(windowCount) + " windows";
    if (!shortcut) return count + " \u00B7 drag & resize, then save";
    return count + " \u00B7 drag & resize \u00B7 " + *shortcut + " or Return saves & applies";
}

std::string LayoutCaptureController::bannerDetail(const std::optional<std::string>& shortcut) {
    return shortcut ? "Save here or press " + *shortcut : "Save when it looks right";
}

// The y axis points up, so minY is the bottom edge. For a visible area 1440 wide starting at (0,
// 25) and a HUD 400 wide, x = 720 - 200 = 520 and y = 25 + 20 = 45.
Point LayoutCaptureController::hudOrigin(const FloatingScreens& screens, Size hud) {
    const FloatingScreens::Screen* chosen = nullptr;
    for (const auto& screen : screens.screens) {
        // Tests the full frame, so a pointer outside the visible area but still on the screen
        // picks that screen. The first match wins.
        if (screen.frame.contains(screens.pointer)) {
            chosen = &screen;
            break;
        }
    }
    // main is an index into the list, so it is checked against the size before use.
    if (!chosen && screens.main && *screens.main < screens.screens.size())
        chosen = &screens.screens[*screens.main];
    const Rect visible = chosen ? chosen->visibleFrame : Rect();
    return Point{visible.midX() - hud.width / 2, visible.minY() + hudBottomMargin};
}

} // namespace corvane
