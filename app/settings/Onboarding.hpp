#pragma once

// The onboarding window's content as plain data and the actions of its
// controls. Two steps follow the Accessibility permission alone: while the
// application is not trusted the permission step explains, opens the
// system's settings and waits; once trusted the final step confirms, shows
// the auto-grid hotkey as key caps and offers session history. A withdrawn
// permission switches back to a fresh permission step.
//
// - Permission step: no status line until "Open Accessibility Settings" is
//   first pressed; from then on it redraws once a second, dated from that
//   first press (a later press opens the settings again but keeps the date),
//   and the first redraw dated more than 15 s after it adds the hint with
//   "Show in Finder". The illustration loops only while this step is on
//   screen.
// - Final step: the checkbox shows only while history was never offered and
//   the login shell is zsh. When it comes into view it records its value
//   (ticked unless the user changed it) as the onboarding choice, and every
//   change afterwards records the new value; otherwise the choice stays none.
//   "Done" only closes the window: the presenter's close handling applies the
//   choice, the same as the window's close button.

#include "app/settings/AppBundle.hpp"
#include "app/settings/ToggleIllustration.hpp"
#include "app/support/Observable.hpp"
#include "app/support/Token.hpp"
#include "app/windows/platform/KeyboardLayout.hpp"
#include "core/model/Hotkey.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class AppModel;

// The key caps of a hotkey: one per modifier glyph in the order ⌃ ⌥ ⇧ ⌘,
// then one with the key's name.
namespace KeyCaps {

inline constexpr double minimumSide = 44; // points, each cap at least square
inline constexpr double widePadding = 8;  // horizontal, for texts of two or more characters

struct Cap {
    std::string text;
    double horizontalPadding = 0;
    bool operator==(const Cap&) const = default;
};

std::vector<Cap> caps(const Hotkey& hotkey, KeyboardLayout& layout);
// The glyphs followed directly by the key name, for accessibility: "⌃⌥L".
std::string label(const Hotkey& hotkey, KeyboardLayout& layout);

} // namespace KeyCaps

class Onboarding {
public:
    static constexpr double hintDelay = 15.0;     // seconds after the first press
    static constexpr double redrawInterval = 1.0; // of the status line

    static constexpr std::string_view permissionTitle = "Allow Corvane to arrange windows";
    static constexpr std::string_view permissionText =
        "macOS asks you to approve apps that move other apps\u2019 windows. Corvane only touches terminal "
        "windows, "
        "and nothing leaves your Mac.";
    static constexpr std::string_view instruction =
        "In **Privacy & Security \u203A Accessibility**, turn on **Corvane**.";
    static constexpr std::string_view openSettingsTitle = "Open Accessibility Settings";
    static constexpr std::string_view waitingText = "Waiting for access\u2026";
    static constexpr std::string_view hintText = "Not in the list? Click **+** and choose Corvane.";
    static constexpr std::string_view showInFinderTitle = "Show in Finder";
    static constexpr std::string_view allSetTitle = "You\u2019re all set";
    static constexpr std::string_view tryItText = "Try it now";
    static constexpr std::string_view arrangesText = "arranges the terminal windows on your current screen.";
    static constexpr std::string_view menuBarText = "Corvane lives in the menu bar";
    static constexpr std::string_view menuBarTrailer = "\u2014 click it for every layout.";
    static constexpr std::string_view historyTitle = "Save terminal session history";
    static constexpr std::string_view historyDescription =
        "A searchable transcript of each terminal session, kept only on this Mac. Change it any time in "
        "Settings.";
    static constexpr std::string_view doneTitle = "Done";

    enum class Step { permission, allSet };

    // The permission step's status line.
    struct Status {
        bool waiting = false;   // the spinner and "Waiting for access…"
        bool showsHint = false; // the hint and "Show in Finder"
        bool operator==(const Status&) const = default;
    };

    // `close` closes the window (the presenter's will-close handling runs).
    Onboarding(AppModel& model, AppBundle bundle, std::function<void()> close);
    ~Onboarding();
    Onboarding(const Onboarding&) = delete;
    Onboarding& operator=(const Onboarding&) = delete;

    const Observable<Step>& step() const { return step_; }
    // The content came into view, or left it (the window was shown or hidden).
    void appeared();
    void disappeared();

    // ---- permission step ----
    const Observable<Status>& status() const { return status_; }
    ToggleIllustration& illustration() { return illustration_; }
    // "Open Accessibility Settings".
    void openSettings();
    // Reveals the application in the file viewer.
    void showInFinder();

    // ---- final step ----
    // The effective auto-grid hotkey; none when it is switched off.
    std::optional<Hotkey> hotkey() const;
    std::vector<KeyCaps::Cap> keyCaps() const;
    std::string keyCapsLabel() const;
    // Whether the session-history checkbox shows (observed: changes of the
    // manager's state switch it).
    const Observable<bool>& showsHistoryChoice() const { return showsHistoryChoice_; }
    bool saveHistory() const { return saveHistory_; }
    void setSaveHistory(bool on);
    // "Done".
    void done();

private:
    void update();
    void enterPermissionStep();
    void redraw();

    AppModel& model_;
    AppBundle bundle_;
    std::function<void()> close_;
    Observable<Step> step_;
    bool visible_ = false;
    // Permission step.
    std::optional<double> openedAt_;
    Observable<Status> status_{Status{}};
    Token redrawTimer_;
    ToggleIllustration illustration_;
    // Final step.
    bool saveHistory_ = true;
    Observable<bool> showsHistoryChoice_{false};
    std::vector<Token> watches_;
};

} // namespace corvane
