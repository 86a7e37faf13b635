/*
 * Turns the model's settings and the updater's state into one plain Content value, and sends each
 * control's change back to whichever of the two owns it. Settings fields go through a
 * SettingBinding, whose path function picks the field both for reading and for writing. Nothing is
 * cached here, so content() has to be called again after a change to see it. The same stepping
 * rule moves a spacing value and decides whether its buttons are enabled, so the two cannot
 * disagree.
 */
#include "app/settings/SettingsForm.hpp"

#include "app/model/AppModel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace corvane {

template <class T> T SettingBinding<T>::get() const {
    // The path needs a mutable record, so it is applied to a copy and the model's own settings
    // stay out of reach.
    AppSettings settings = model_.settings().get();
    return path_(settings);
}

template <class T> void SettingBinding<T>::set(T value) const {
    const Path path = path_;
    // The value is captured by reference, so the change has to run before updateSettings returns.
    model_.updateSettings([path, &value](AppSettings& settings) { path(settings) = value; });
}

// The member templates are defined in this file, so a field of another type needs its own line
// here or it fails to link.
template class SettingBinding<bool>;
template class SettingBinding<double>;
template class SettingBinding<AnimationSpeed>;

double SettingsForm::Stepper::stepped(double value, int direction) const {
    // Clamping would let not-a-number through, since its comparisons are all false.
    if (std::isnan(value)) return minimum;
    // With a maximum of 48, 47 steps up to 48, not 49. A direction of 0 counts as down.
    return std::clamp(value + (direction > 0 ? step : -step), minimum, maximum);
}

bool SettingsForm::Stepper::canStep(double value, int direction) const {
    // At 48 of 48 a step up gives 48 again, so it is refused; an infinite value can step up,
    // because that brings it back to 48.
    return stepped(value, direction) != value;
}

std::vector<SettingsForm::SpeedItem> SettingsForm::speedItems() {
    std::vector<SpeedItem> items;
    for (const AnimationSpeed speed : AnimationSpeed::allCases()) {
        // Rounded, because a product such as 0.22 * 1000 may fall just below the whole number.
        const long milliseconds = std::lround(speed.duration() * 1000);
        items.push_back({std::string(speed.title()) + " (" + std::to_string(milliseconds) + " ms)", speed});
    }
    return items;
}

std::string SettingsForm::pointsLabel(double value) {
    // A hand-edited document may hold any number: every one is shown, none
    // is converted to an integer type it does not fit.
    if (std::isnan(value)) return "? pt";
    if (std::isinf(value)) return value > 0 ? "\u221E pt" : "-\u221E pt";
    // The largest double has 309 digits before the point, so sign, digits and terminator fit.
    char digits[400];
    std::snprintf(digits, sizeof digits, "%.0f", std::trunc(value) + 0.0); // + 0.0: no "-0"
    return std::string(digits) + " pt";
}

SettingsForm::SettingsForm(AppModel& model, AppBundle bundle) : model_(model), bundle_(std::move(bundle)) {}

SettingsForm::Content SettingsForm::content() const {
    const AppSettings& settings = model_.settings().get();
    const auto spacing = [](double value, const Stepper& stepper) {
        return Spacing{pointsLabel(value), stepper.canStep(value, -1), stepper.canStep(value, +1)};
    };
    Content content;
    content.animationEnabled = settings.animation.enabled;
    content.speed = settings.animation.speed;
    content.speedEnabled = settings.animation.enabled;
    content.showsReduceMotionNote = model_.platform().workspace.accessibilityDisplayShouldReduceMotion();
    content.gap = spacing(settings.layout.gap, gapStepper);
    content.padding = spacing(settings.layout.padding, paddingStepper);
    content.gatherFromAllDisplays = settings.gatherFromAllDisplays;
    const Updater& updater = model_.updater();
    content.automaticallyChecksForUpdates = updater.automaticallyChecksForUpdates();
    content.sharesAnonymousUsageCount = updater.sharesAnonymousUsageCount();
    content.canCheckForUpdates = updater.canCheckForUpdates().get();
    content.versionDescription = Updater::versionDescription();
    return content;
}

void SettingsForm::stepGap(int direction) {
    const auto gap = binding<double>(SettingPaths::gap);
    gap.set(gapStepper.stepped(gap.get(), direction));
}

void SettingsForm::stepPadding(int direction) {
    const auto padding = binding<double>(SettingPaths::padding);
    padding.set(paddingStepper.stepped(padding.get(), direction));
}

void SettingsForm::setAutomaticallyChecksForUpdates(bool on) {
    model_.updater().setAutomaticallyChecksForUpdates(on);
}

void SettingsForm::setSharesAnonymousUsageCount(bool on) {
    model_.updater().setSharesAnonymousUsageCount(on);
}

void SettingsForm::checkNow() {
    // Asked again at the click, as the state may have changed since the content was made.
    if (!model_.updater().canCheckForUpdates().get()) return;
    model_.platform().workspace.activateThisApplication();
    model_.updater().checkForUpdates();
}

void SettingsForm::openAcknowledgements() {
    if (const auto path = bundle_.resource(acknowledgementsName, acknowledgementsExtension))
        model_.platform().workspace.openFile(*path);
}

} // namespace corvane
