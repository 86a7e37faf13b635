// Recording fakes of the panel's window system, for tests of the panel
// controller and of everything that opens or closes the panel.
#pragma once

#include "app/panel/FloatingPanel.hpp"
#include "app/panel/PanelController.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane::testing {

// A panel window whose fades end when the test says so.
class FakeFloatingPanel final : public FloatingPanel {
public:
    // What animateAlpha was asked to do, held until the test ends it. Tests read the target to
    // tell a closing fade, which goes to 0, from an opening one.
    struct Fade {
        double to;
        double duration;
        std::function<void()> completion;
    };

    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override {
        frame_ = frame;
        ++framesSet;
    }
    // The frame jumps to its target at once and the duration is noted. Plain moves count in
    // framesSet instead, so a test can tell the two apart.
    void animateFrame(const Rect& frame, double duration) override {
        frame_ = frame;
        animatedFrames.push_back(duration);
    }
    double alpha() const override { return alpha_; }
    // Setting the alpha directly drops a running fade, and its completion will not run.
    void setAlpha(double alpha) override {
        fade.reset();
        alpha_ = alpha;
    }
    // alpha_ keeps its old value until finishFade, so a test can look at the panel in the middle
    // of a fade.
    void animateAlpha(double to, double duration, std::function<void()> completion) override {
        fade = Fade{to, duration, std::move(completion)}; // replaces a running fade without completing it
    }
    bool isVisible() const override { return visible; }
    bool isKey() const override { return key; }
    void makeKeyAndOrderFront() override {
        visible = true;
        key = true;
        ++madeKey;
    }
    // Leaves the alpha and a pending fade as they are; hiding does not count as the end of a fade.
    void orderOut() override {
        visible = false;
        key = false;
    }
    bool isEditingText() const override { return editingText; }
    void endTextEditing() override {
        editingText = false;
        ++textEditingEnded;
    }

    // The running fade reaches its end.
    void finishFade() {
        if (!fade) return;
        // The fade is moved out and cleared before its completion runs. A completion that starts
        // the next fade would otherwise have it wiped by the reset.
        auto finished = std::move(*fade);
        fade.reset();
        // The alpha is final before the completion is called, so code run from there sees the end
        // state.
        alpha_ = finished.to;
        if (finished.completion) finished.completion();
    }

    Rect frame_{0, 0, 360, 400};
    double alpha_ = 0;
    bool visible = false;
    bool key = false;
    bool editingText = false;
    int madeKey = 0;
    int framesSet = 0;
    int textEditingEnded = 0;
    std::vector<double> animatedFrames; // durations
    std::optional<Fade> fade;
};

class FakeStatusItem final : public StatusItem {
public:
    std::optional<Rect> buttonFrame() const override { return button; }
    std::optional<Rect> screenVisibleFrame() const override { return visible; }
    void setHighlighted(bool on) override { highlighted = on; }

    // The button's top edge is at 875 + 25 = 900, the full height of the screen in
    // FakePanelPlatform, just above the visible frame.
    std::optional<Rect> button = Rect(1000, 875, 24, 25);
    std::optional<Rect> visible = Rect(0, 0, 1440, 875);
    bool highlighted = false;
};

// A colour panel that shows and hides in memory; like the real one it
// reports a colour set on it to its target.
class FakeColorPanel final : public ColorPanel {
public:
    void prepare() override { made = true; }
    // Reports synchronously when a target is attached. This lets a test notice an initial colour
    // that leaks through to the receiver.
    void setColor(const ProjectColor::Components& srgb) override {
        color = srgb;
        if (target) target(srgb);
    }
    void setTarget(std::function<void(std::optional<ProjectColor::Components>)> changed) override {
        target = std::move(changed);
    }
    void orderFront() override { visible = true; }
    bool exists() const override { return made; }
    void orderOut() override { visible = false; }

    // Set by prepare and not cleared by orderOut, so it tells whether the panel was ever made, not
    // whether it is showing.
    bool made = false;
    bool visible = false;
    std::optional<ProjectColor::Components> color;
    std::function<void(std::optional<ProjectColor::Components>)> target;
};

// A capture HUD that remembers where and how it was shown.
class FakeCaptureHUD final : public CaptureHUD {
public:
    explicit FakeCaptureHUD(CaptureHUDLook look) : look(std::move(look)) {}
    Size size() const override { return {560, 70}; }
    void show(Point at, double duration) override {
        origin = at;
        fadeDuration = duration;
        visible = true;
    }
    void orderOut() override { visible = false; }

    CaptureHUDLook look;
    std::optional<Point> origin;
    std::optional<double> fadeDuration;
    bool visible = false;
};

class FakePanelPlatform final : public PanelPlatform {
public:
    // The caller owns the item; statusItem is a plain pointer for the tests and is valid as long
    // as that owner keeps the item. The same holds for panel in makePanel.
    std::unique_ptr<StatusItem> makeStatusItem(std::function<void()> onPress) override {
        pressed = std::move(onPress);
        auto item = std::make_unique<FakeStatusItem>();
        statusItem = item.get();
        return item;
    }
    std::unique_ptr<FloatingPanel> makePanel(PanelController&) override {
        auto made = std::make_unique<FakeFloatingPanel>();
        panel = made.get();
        return made;
    }
    Token addLocalKeyMonitor(std::function<bool(const KeyPress&)> handler) override {
        // Held by a shared pointer so that each installed handler has an identity the token can
        // compare.
        keyHandler = std::make_shared<std::function<bool(const KeyPress&)>>(std::move(handler));
        std::weak_ptr<std::function<bool(const KeyPress&)>> weak = keyHandler;
        return Token([this, weak] {
            // Removes the handler only if it is still the one this token was made for. After a
            // second monitor has replaced the first, the first token's weak pointer is expired,
            // differs from the new handler and leaves it installed.
            if (weak.lock() == keyHandler) keyHandler.reset();
        });
    }
    KeyWindowKind keyWindow() const override { return key; }
    bool isColorPanelVisible() const override { return colorPanelVisible; }
    ColorPanel& colorPanel() override { return colors; }
    void terminate() override {
        // Counted before the callback, so onTerminate already sees the new number.
        ++terminations;
        if (onTerminate) onTerminate();
    }
    std::unique_ptr<CaptureHUD> makeCaptureHUD(LayoutCaptureController&,
                                               const CaptureHUDLook& look) override {
        auto made = std::make_unique<FakeCaptureHUD>(look);
        huds.push_back(made.get());
        return made;
    }
    FloatingScreens floatingScreens() const override { return screens; }

    // A key-down of the application: false when no monitor is installed or
    // the monitor passes it on.
    bool type(const KeyPress& key) { return keyHandler && (*keyHandler)(key); }

    std::function<void()> pressed;
    // Null until makeStatusItem and makePanel have been called, which building a controller or
    // opening the panel may do.
    FakeStatusItem* statusItem = nullptr;
    FakeFloatingPanel* panel = nullptr;
    std::shared_ptr<std::function<bool(const KeyPress&)>> keyHandler;
    KeyWindowKind key = KeyWindowKind::other;
    bool colorPanelVisible = false;
    FakeColorPanel colors;
    int terminations = 0;
    std::function<void()> onTerminate;
    std::vector<const FakeCaptureHUD*> huds; // all made; only the controller's current one is alive
    // One screen of 1440 by 900 whose visible part ends at 875, in line with FakeStatusItem. The
    // point is its centre: 1440 / 2 = 720 and 900 / 2 = 450.
    FloatingScreens screens{{{Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875)}}, 0, Point{720, 450}};
};

inline KeyPress key(std::uint16_t code, std::uint8_t modifiers, const char* character) {
    KeyPress press;
    press.keyCode = code;
    press.modifiers = modifiers;
    press.charactersIgnoringModifiers = character;
    return press;
}

// 53 is the macOS virtual key code of Escape. The character is left empty, so a handler has to
// recognise the key by its code.
inline KeyPress escapeKey() {
    return key(53, 0, "");
}

inline KeyPress commandKey(std::uint16_t code, const char* character) {
    return key(code, KeyPress::command, character);
}

} // namespace corvane::testing
