#pragma once

// The seams between the panel's logic and its window system: the borderless
// floating window (shared by the panel, the capture HUD and the project
// picker), the status item, the capture HUD's window and the screens it is
// placed on, and what the panel controller builds them with. Frames are
// screen coordinates, y up. Logic tests use recording fakes.

#include "app/panel/ProjectColors.hpp"
#include "app/support/KeyPress.hpp"
#include "app/support/Token.hpp"
#include "core/base/Geometry.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class LayoutCaptureController;
class PanelController;

// A borderless window that can become the key window but never the main one.
class FloatingPanel {
public:
    virtual ~FloatingPanel() = default;

    virtual Rect frame() const = 0;
    virtual void setFrame(const Rect& frame) = 0;
    // Over `duration` on the panel's window curve, the top edge held.
    virtual void animateFrame(const Rect& frame, double duration) = 0;

    virtual double alpha() const = 0;
    virtual void setAlpha(double alpha) = 0;
    // Starting a fade stops a running one, whose completion then never runs.
    virtual void animateAlpha(double to, double duration, std::function<void()> completion) = 0;

    // Ordered in (also while it fades out).
    virtual bool isVisible() const = 0;
    virtual bool isKey() const = 0;
    virtual void makeKeyAndOrderFront() = 0;
    virtual void orderOut() = 0;

    // A text field inside is being edited.
    virtual bool isEditingText() const = 0;
    // Ends text editing: nothing inside keeps the keyboard focus.
    virtual void endTextEditing() = 0;
};

class StatusItem {
public:
    virtual ~StatusItem() = default;
    // The button's rectangle; none while it has no window.
    virtual std::optional<Rect> buttonFrame() const = 0;
    // The visible area of the button's screen, else of the main screen; none
    // without any screen.
    virtual std::optional<Rect> screenVisibleFrame() const = 0;
    virtual void setHighlighted(bool highlighted) = 0;
};

// What the capture HUD is drawn with, taken once as it opens: it does not
// follow later changes.
struct CaptureHUDLook {
    std::optional<ProjectColor::Components> color; // the project's colour; none: the accent colour
    std::optional<std::string> shortcut;           // the save-layout hotkey's text
    std::int64_t windowCount = 0;
    friend bool operator==(const CaptureHUDLook&, const CaptureHUDLook&) = default;
};

// The capture HUD's window, made hidden at the size of its content.
class CaptureHUD {
public:
    virtual ~CaptureHUD() = default;
    virtual Size size() const = 0;
    // Puts its bottom-left corner at `origin`, orders it in front without
    // activating the application and fades it in from transparent over
    // `fadeDuration` (0: at once).
    virtual void show(Point origin, double fadeDuration) = 0;
    // Orders it out at once, without a fade.
    virtual void orderOut() = 0;
};

// The screens the application's own floating windows go on, and the pointer.
struct FloatingScreens {
    struct Screen {
        Rect frame;
        Rect visibleFrame;
    };
    std::vector<Screen> screens; // the system's order
    std::optional<std::size_t> main;
    Point pointer{0, 0};
};

// The application's key window, as the panel's close-on-focus-loss rule
// tells it apart.
enum class KeyWindowKind {
    none,          // the application has no key window
    panelOrChild,  // the panel, or a window whose parent chain leads to it (a menu, a sheet)
    popover,       // a popover opened from the panel
    other,
};

class PanelPlatform {
public:
    virtual ~PanelPlatform() = default;
    // A status item whose button calls `pressed` on a left or right
    // mouse-down.
    virtual std::unique_ptr<StatusItem> makeStatusItem(std::function<void()> pressed) = 0;
    // The panel window with the panel's content; the window tells the
    // controller when it loses key status and when its content's measured
    // size changes.
    virtual std::unique_ptr<FloatingPanel> makePanel(PanelController& controller) = 0;
    // Every key-down of the application goes to the handler first; true
    // swallows it.
    virtual Token addLocalKeyMonitor(std::function<bool(const KeyPress&)> handler) = 0;
    virtual KeyWindowKind keyWindow() const = 0;
    // The shared colour panel is open (a custom project colour is picked).
    virtual bool isColorPanelVisible() const = 0;
    // The application's one colour panel.
    virtual ColorPanel& colorPanel() = 0;
    // Ends the application through its ordinary quit path.
    virtual void terminate() = 0;
    // The capture HUD's window around the capture's controls.
    virtual std::unique_ptr<CaptureHUD> makeCaptureHUD(LayoutCaptureController& capture,
                                                       const CaptureHUDLook& look) = 0;
    virtual FloatingScreens floatingScreens() const = 0;
};

} // namespace corvane
