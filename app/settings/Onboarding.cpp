/*
 * Drives the first-run window, which shows either the permission step or the final step. Changes
 * in permission, history offer or shell status, and the window's coming and going, all lead to
 * update(), which works out the step, the illustration and the history checkbox from current
 * values. Within the permission step, openSettings() starts a timer whose redraws decide when the
 * hint appears.
 */
#include "app/settings/Onboarding.hpp"

#include "app/model/AppModel.hpp"
#include "app/model/KeyNames.hpp"

#include <cmath>

namespace corvane {

namespace {

// Characters, not bytes: "⌃" is one, "Space" five.
std::size_t characterCount(const std::string& text) {
    // Counts the bytes that do not continue a UTF-8 character: "⌃" is E2 8C 83, and only E2
    // counts.
    std::size_t count = 0;
    for (const char byte : text)
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++count;
    return count;
}

} // namespace

std::vector<KeyCaps::Cap> KeyCaps::caps(const Hotkey& hotkey, KeyboardLayout& layout) {
    std::vector<Cap> result;
    const std::string glyphs = hotkey.modifiers.symbols();
    // Cuts the modifier symbols into one cap per UTF-8 character, so a multi-byte glyph is never
    // split.
    for (std::size_t i = 0; i < glyphs.size();) {
        std::size_t length = 1;
        while (i + length < glyphs.size() && (static_cast<unsigned char>(glyphs[i + length]) & 0xC0) == 0x80)
            ++length;
        result.push_back({glyphs.substr(i, length), 0});
        i += length;
    }
    std::string key = KeyNames::name(hotkey.keyCode, layout);
    const double padding = characterCount(key) >= 2 ? widePadding : 0;
    result.push_back({std::move(key), padding});
    return result;
}

std::string KeyCaps::label(const Hotkey& hotkey, KeyboardLayout& layout) {
    return hotkey.modifiers.symbols() + KeyNames::name(hotkey.keyCode, layout);
}

Onboarding::Onboarding(AppModel& model, AppBundle bundle, std::function<void()> close)
    : model_(model), bundle_(std::move(bundle)), close_(std::move(close)),
      step_(model.permission().isTrusted.get() ? Step::allSet : Step::permission),
      illustration_(model.platform().loop) {
    const auto changed = [this](const auto&) { update(); };
    watches_.push_back(model_.permission().isTrusted.observe(changed));
    watches_.push_back(model_.sessionHistory().hasBeenOffered().observe(changed));
    watches_.push_back(model_.sessionHistory().shellStatus().observe(changed));
}

Onboarding::~Onboarding() = default;

void Onboarding::appeared() {
    visible_ = true;
    update();
}

void Onboarding::disappeared() {
    visible_ = false;
    update();
}

// Compares against the values shown before, so step_ and showsHistoryChoice_ are set last; setting
// them sooner would hide a switch of step or the checkbox coming into view.
void Onboarding::update() {
    const Step step = model_.permission().isTrusted.get() ? Step::allSet : Step::permission;
    if (step != step_.get()) {
        // Each switch makes the step afresh.
        if (step == Step::permission) {
            enterPermissionStep();
        } else {
            redrawTimer_.cancel();
            saveHistory_ = true;
            showsHistoryChoice_.set(false);
        }
    }
    if (visible_ && step == Step::permission) {
        illustration_.start();
    } else {
        illustration_.stop();
    }
    // The checkbox records its value as the choice when it comes into view.
    const SessionHistory& history = model_.sessionHistory();
    const bool showsChoice = visible_ && step == Step::allSet && !history.hasBeenOffered().get() &&
                             !history.shellStatus().get().isUnsupportedShell();
    const bool cameIntoView = showsChoice && !showsHistoryChoice_.get();
    if (cameIntoView) model_.sessionHistory().setOnboardingChoice(saveHistory_);
    step_.set(step);
    showsHistoryChoice_.set(showsChoice);
}

// Forgetting the first press lets the next openSettings() start the wait from zero.
void Onboarding::enterPermissionStep() {
    openedAt_.reset();
    redrawTimer_.cancel();
    status_.set(Status{});
}

void Onboarding::openSettings() {
    model_.permission().openAccessibilitySettings();
    // Later presses open the settings again but keep the first press's time and its timer, so they
    // do not delay the hint.
    if (openedAt_) return;
    openedAt_ = model_.platform().loop.now();
    redraw();
    redrawTimer_ = model_.platform().loop.every(redrawInterval, 0, [this] { redraw(); });
}

void Onboarding::redraw() {
    if (!openedAt_) return;
    // Each redraw is dated at a whole number of intervals after the first press.
    const double elapsed = model_.platform().loop.now() - *openedAt_;
    // The small addition guards against rounding: with an interval of 0.1, 0.3 / 0.1 comes out
    // just under 3 and would be floored to 2.
    const double dated = std::floor(elapsed / redrawInterval + 1e-9) * redrawInterval;
    status_.set(Status{.waiting = true, .showsHint = dated > hintDelay});
}

void Onboarding::showInFinder() {
    if (bundle_.location().empty()) return;
    model_.platform().workspace.activateFileViewer({bundle_.location()});
}

std::optional<Hotkey> Onboarding::hotkey() const {
    // Without a hotkey for this preset, keyCaps() and keyCapsLabel() return empty results.
    return model_.settings().get().hotkey(LayoutPreset::autoGrid);
}

std::vector<KeyCaps::Cap> Onboarding::keyCaps() const {
    const auto key = hotkey();
    return key ? KeyCaps::caps(*key, model_.platform().keyboardLayout) : std::vector<KeyCaps::Cap>{};
}

std::string Onboarding::keyCapsLabel() const {
    const auto key = hotkey();
    return key ? KeyCaps::label(*key, model_.platform().keyboardLayout) : std::string();
}

void Onboarding::setSaveHistory(bool on) {
    // A change made while the checkbox is hidden is only kept here; update() passes it on when the
    // checkbox comes into view.
    if (on == saveHistory_) return;
    saveHistory_ = on;
    if (showsHistoryChoice_.get()) model_.sessionHistory().setOnboardingChoice(on);
}

void Onboarding::done() {
    if (close_) close_();
}

} // namespace corvane
