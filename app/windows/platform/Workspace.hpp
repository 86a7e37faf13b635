#pragma once

// Running applications, screens, the display link, system notifications,
// opening applications and links, activating this application, application
// and file icons, the Reduce Motion setting, and posting key events.

#include "app/support/Token.hpp"
#include "app/windows/platform/Accessibility.hpp"
#include "core/base/Geometry.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct RunningApplication {
    Pid pid = 0;
    std::optional<std::string> bundleID;
    bool isTerminated = false;

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

struct ScreenInfo {
    // The display number of the screen's device description; absent when the
    // key is missing or not a number.
    std::optional<std::uint32_t> displayNumber;
    std::string localizedName;
    Rect frame;        // screen coordinates
    Rect visibleFrame; // screen coordinates

    friend bool operator==(const ScreenInfo&, const ScreenInfo&) = default;
};

struct FrameRateRange {
    double minimum = 0;
    double maximum = 0;
    double preferred = 0;

    friend bool operator==(const FrameRateRange&, const FrameRateRange&) = default;
};

struct KeyEvent {
    std::uint16_t virtualKey = 0;
    bool keyDown = false;
    std::uint64_t flags = 0;

    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// An image as the system hands it out: encoded image data, or the path of
// an image file.
struct IconImage {
    enum class Format { svg, png, file };
    Format format = Format::svg;
    std::string data; // the encoded image, or the file's path

    friend bool operator==(const IconImage&, const IconImage&) = default;
};

enum class WorkspaceNotification {
    didLaunchApplication,
    didTerminateApplication,
    didWake,
    screensDidWake,
    sessionDidBecomeActive,
    screenParametersChanged,
};

class Workspace {
public:
    virtual ~Workspace() = default;

    // In the system's order; terminated applications may still be listed.
    virtual std::vector<RunningApplication> runningApplications() = 0;
    virtual std::optional<RunningApplication> frontmostApplication() = 0;

    // Where the application with that bundle identifier is installed.
    virtual std::optional<std::string> urlForApplication(std::string_view bundleID) = 0;
    // Opens the application without activating it and without adding it to
    // the recent items; the completion runs on the main loop with whether
    // the launch succeeded.
    virtual void openApplication(const std::string& url, std::function<void(bool launched)> completion) = 0;
    // Opens a link (the settings pane); nothing is reported back.
    virtual void openURL(const std::string& url) = 0;
    // Makes this application the active one, in front of the others.
    virtual void activateThisApplication() = 0;
    // Opens a file in the default application for its kind.
    virtual void openFile(const std::string& path) = 0;
    // Shows the files selected in a window of the file viewer.
    virtual void activateFileViewer(const std::vector<std::string>& paths) = 0;

    // The icon of the running application with that process id; none when
    // no such application runs or it has no icon.
    virtual std::optional<IconImage> applicationIcon(Pid pid) = 0;
    // The icon the system shows for the file or bundle at the path; none
    // when it has none to show.
    virtual std::optional<IconImage> fileIcon(const std::string& path) = 0;

    // The user asked the system for less motion on screen.
    virtual bool accessibilityDisplayShouldReduceMotion() = 0;

    // Handlers run on the main loop until the token is cancelled.
    virtual Token subscribe(WorkspaceNotification notification, std::function<void()> handler) = 0;
    virtual Token subscribeDistributed(const std::string& name, std::function<void()> handler) = 0;

    // The first screen is the primary display.
    virtual std::vector<ScreenInfo> screens() = 0;
    // Index into screens() of the main screen; none when there is none.
    virtual std::optional<std::size_t> mainScreen() = 0;
    // The display's UUID in its 8-4-4-4-12 upper-case string form.
    virtual std::optional<std::string> displayUUID(std::uint32_t displayNumber) = 0;
    // Calls tick on the main loop at the screen's refresh until the token is
    // cancelled; an empty token when the screen gives no display link. The
    // token may be cancelled from inside tick.
    virtual Token displayLink(std::size_t screen, FrameRateRange range, std::function<void()> tick) = 0;

    // None when the event cannot be made.
    virtual std::optional<KeyEvent> createKeyEvent(std::uint16_t virtualKey, bool keyDown) = 0;
    virtual void postKeyEvent(Pid pid, const KeyEvent& event) = 0;
};

} // namespace corvane
