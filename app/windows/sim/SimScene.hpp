#pragma once

// The scene the running application seeds its simulated desktop with: the
// displays, the terminal applications with their windows, trust, Reduce
// Motion, the pointer and the hotkeys other applications hold. A scene is a
// JSON file given by the person running the application, so it is read
// strictly: an unknown key, a value of the wrong kind, a number out of range
// or a list too long is refused with a message that names the file and the
// field, e.g. "scene.json: applications[0].windows[1].frame: expected four
// numbers". Nothing is guessed or dropped.
//
//   { "displays": [ { "name": "Main", "frame": [0, 0, 1440, 900],
//                     "visibleFrame": [0, 0, 1440, 875] } ],
//     "applications": [ { "app": "terminal", "icon": "icons/terminal.png", "running": true,
//                         "windows": [ { "title": "zsh", "frame": [40, 60, 900, 600],
//                                        "minimized": false } ],
//                         "newWindowTitle": "zsh — ~", "opensWindowAtLaunch": true } ],
//     "trusted": true, "reduceMotion": false, "pointer": [720, 450],
//     "takenHotkeys": [ { "keyCode": 37, "modifiers": 3 } ] }
//
// Display frames are screen coordinates (y up, the primary display first);
// window frames are Accessibility coordinates (y down from the primary
// display's top-left). "app" is a terminal application's id; one with
// "running": false is installed but not started (every application of the
// scene is installed), and its windows are those it opens when launched.
// Launched with none listed, an application opens one window of its own,
// as a terminal does, unless "opensWindowAtLaunch" is false (then it lists
// none). A window it opens of its own accord (that one, or one asked for)
// is titled "newWindowTitle" (a new shell's, "zsh — ~", when absent) and
// cascades from the top-left of the primary display's visible area. Only
// "displays" is required; a display needs all three keys, an application
// its "app", a window its "title" and "frame".

#include "app/windows/sim/SimDesktop.hpp"
#include "core/base/Geometry.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// What is wrong with a scene, in one line naming the file and the field.
class SimSceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SimScene {
    static constexpr std::size_t maxDisplays = 16;
    static constexpr std::size_t maxApplications = 32;
    static constexpr std::size_t maxWindows = 200; // in the whole scene
    static constexpr std::size_t maxTitleLength = 1000; // Unicode scalars
    static constexpr double maxExtent = 100000; // sizes and the size of coordinates

    struct Display {
        std::string name;
        Rect frame;
        Rect visibleFrame;
        friend bool operator==(const Display&, const Display&) = default;
    };
    struct Window {
        std::string title;
        Rect frame;
        bool minimized = false;
        friend bool operator==(const Window&, const Window&) = default;
    };
    struct Application {
        std::string app; // a terminal application's id
        // An image file shown for it instead of its shipped drawing.
        std::optional<std::string> icon;
        bool running = true;
        std::vector<Window> windows;
        // The title of each window it opens of its own accord.
        std::string newWindowTitle = newShellTitle;
        // Launched, it opens the windows listed, else one window of its own;
        // false: none.
        bool opensWindowAtLaunch = true;
        friend bool operator==(const Application&, const Application&) = default;
    };
    struct TakenHotkey {
        std::uint16_t keyCode = 0;
        std::uint8_t modifiers = 0; // control 1, option 2, shift 4, command 8
        friend bool operator==(const TakenHotkey&, const TakenHotkey&) = default;
    };

    std::vector<Display> displays;
    std::vector<Application> applications;
    bool trusted = true;
    bool reduceMotion = false;
    std::optional<Point> pointer; // absent: the middle of the primary display
    std::vector<TakenHotkey> takenHotkeys;

    // Throws SimSceneError; `file` is how the messages name the scene.
    static SimScene parse(std::string_view text, std::string_view file);
    // Reads and parses the file; a file that cannot be read, is not a
    // regular file (a FIFO is never waited on) or is larger than
    // maxDocumentBytes is a SimSceneError too.
    static SimScene load(const std::filesystem::path& file);
    // Two displays, three terminal applications, six windows.
    static std::string_view defaultText();
    static SimScene defaultScene();

    // Builds the scene on an empty desktop: displays, applications (the
    // first window listed in the scene frontmost, the first running
    // application active), trust, Reduce Motion, the pointer and the hotkeys
    // held elsewhere, which the hot-key registry refuses.
    void applyTo(SimDesktop& desktop) const;

    // The desktop as it stands now, in the scene's terms, so that what a
    // person (or a test) did to it can be looked at and replayed: the
    // installed applications in the order they were installed, each running
    // one with its live windows front to back (frames and minimised state as
    // they are now), one that is not running with the windows it opens with;
    // trust, Reduce Motion, the pointer and the hotkeys held elsewhere.
    // Applications that were never installed (only tests start those) are
    // left out.
    static SimScene capture(SimDesktop& desktop);
    // The scene as a JSON document that parse() reads back to an equal
    // scene.
    std::string json() const;

    friend bool operator==(const SimScene&, const SimScene&) = default;
};

} // namespace corvane
