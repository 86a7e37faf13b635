#pragma once

// The settings window's form as plain data and the actions of its controls:
// "Animation", "Spacing", the session-history section (placed by the view)
// and "Updates". It keeps no state of its own: every reading comes from the
// model's settings or the update driver, every control writes through at
// once (there is no apply or cancel), a settings field always through
// AppModel::updateSettings with a change of that one field.
//
// - The speed picker is greyed out while animation is off but keeps its
//   value, so turning animation on again restores the speed.
// - The steppers move by 2 and keep the value within their range; a stored
//   value off the grid (7) steps to 9 or 5; the number shown is the stored
//   value truncated toward zero, whatever a hand-edited document holds
//   (infinity and not-a-number included).
// - The Reduce Motion note is read from the workspace each time the content
//   is made, so it follows the system setting at the next rendering only.

#include "app/settings/AppBundle.hpp"
#include "core/model/AnimationSettings.hpp"
#include "core/model/AppSettings.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class AppModel;

// A two-way binding of one field of the settings: reading gives the model's
// settings at that field, writing asks the model to store the new value
// there. The path names the field inside a settings record.
template <class T> class SettingBinding {
public:
    using Path = T& (*)(AppSettings&);

    SettingBinding(AppModel& model, Path path) : model_(model), path_(path) {}
    T get() const;
    void set(T value) const;

private:
    AppModel& model_;
    Path path_;
};

// The fields the form edits.
namespace SettingPaths {
inline constexpr auto animationEnabled = [](AppSettings& s) -> bool& { return s.animation.enabled; };
inline constexpr auto animationSpeed = [](AppSettings& s) -> AnimationSpeed& { return s.animation.speed; };
inline constexpr auto gap = [](AppSettings& s) -> double& { return s.layout.gap; };
inline constexpr auto padding = [](AppSettings& s) -> double& { return s.layout.padding; };
inline constexpr auto gatherFromAllDisplays = [](AppSettings& s) -> bool& { return s.gatherFromAllDisplays; };
} // namespace SettingPaths

class SettingsForm {
public:
    static constexpr std::string_view animationHeader = "Animation";
    static constexpr std::string_view animateTitle = "Animate window movement";
    static constexpr std::string_view speedTitle = "Speed";
    static constexpr std::string_view reduceMotionNote =
        "Reduce Motion is on in System Settings, so windows move instantly.";
    static constexpr std::string_view reduceMotionSymbol = "info.circle";
    static constexpr std::string_view spacingHeader = "Spacing";
    static constexpr std::string_view gapTitle = "Gap between windows";
    static constexpr std::string_view paddingTitle = "Padding from screen edges";
    static constexpr std::string_view gatherTitle = "Gather windows from all displays";
    static constexpr std::string_view updatesHeader = "Updates";
    static constexpr std::string_view automaticChecksTitle = "Automatically check for updates";
    static constexpr std::string_view shareTitle = "Share anonymous usage count";
    static constexpr std::string_view shareDescription =
        "Update checks include a random ID, so installs can be counted. It contains nothing about you or "
        "this Mac.";
    static constexpr std::string_view acknowledgementsTitle = "Acknowledgements";
    static constexpr std::string_view checkNowTitle = "Check Now";
    // The shipped text of the third-party components and their licences.
    static constexpr std::string_view acknowledgementsName = "Acknowledgements";
    static constexpr std::string_view acknowledgementsExtension = "txt";

    // The form's width, and its smallest and ideal heights, in points.
    static constexpr double width = 460;
    static constexpr double minimumHeight = 360;
    static constexpr double idealHeight = 640;

    // A stepper of a whole range: each step moves the value by `step` and
    // keeps it within [minimum, maximum].
    struct Stepper {
        double minimum;
        double maximum;
        double step;
        // The value one step up (+1) or down (-1), kept in range; a value that
        // is not a number steps from the minimum.
        double stepped(double value, int direction) const;
        // Whether a step that way can change anything.
        bool canStep(double value, int direction) const;
    };
    static constexpr Stepper gapStepper{0, 48, 2};
    static constexpr Stepper paddingStepper{0, 64, 2};

    struct SpeedItem {
        std::string label;
        AnimationSpeed speed;
        bool operator==(const SpeedItem&) const = default;
    };
    // One entry per speed, in order: "Fast (220 ms)", "Normal (300 ms)",
    // "Relaxed (420 ms)".
    static std::vector<SpeedItem> speedItems();
    // A stepper's label: the value truncated toward zero, then " pt".
    static std::string pointsLabel(double value);

    struct Spacing {
        std::string label;
        bool canStepDown = false;
        bool canStepUp = false;
        bool operator==(const Spacing&) const = default;
    };

    struct Content {
        bool animationEnabled = true;
        AnimationSpeed speed = AnimationSpeed::normal;
        bool speedEnabled = true;
        bool showsReduceMotionNote = false;
        Spacing gap;
        Spacing padding;
        bool gatherFromAllDisplays = false;
        bool automaticallyChecksForUpdates = false;
        bool sharesAnonymousUsageCount = false;
        bool canCheckForUpdates = false;
        std::string versionDescription;
        bool operator==(const Content&) const = default;
    };

    SettingsForm(AppModel& model, AppBundle bundle);

    AppModel& model() { return model_; }
    Content content() const;

    // The binding of one settings field (bool, double and speed fields).
    template <class T> SettingBinding<T> binding(typename SettingBinding<T>::Path path) const {
        return SettingBinding<T>(model_, path);
    }

    // ---- Actions ----
    void setAnimationEnabled(bool on) { binding<bool>(SettingPaths::animationEnabled).set(on); }
    void chooseSpeed(AnimationSpeed speed) {
        binding<AnimationSpeed>(SettingPaths::animationSpeed).set(speed);
    }
    // +1 up, -1 down.
    void stepGap(int direction);
    void stepPadding(int direction);
    void setGatherFromAllDisplays(bool on) { binding<bool>(SettingPaths::gatherFromAllDisplays).set(on); }
    void setAutomaticallyChecksForUpdates(bool on);
    // Stores the choice; the update driver makes or removes the install ID.
    void setSharesAnonymousUsageCount(bool on);
    // Brings the application to the front, then starts the check the user
    // asked for; nothing while no check can start.
    void checkNow();
    // Opens the shipped acknowledgements in the default application; nothing
    // when the file is missing.
    void openAcknowledgements();

private:
    AppModel& model_;
    AppBundle bundle_;
};

} // namespace corvane
