#pragma once

// Layout capture: the user arranges a project's windows by hand under a
// floating bar (the HUD) and keeps the result as a new saved layout, or as
// the saved layout being re-captured. The model does the window work (bring
// the windows forward, arrange them for an edit, store their frames, put
// them back); this controller decides when, holds the running capture's
// state and the HUD, and gives the texts the HUD and the panel's banner show.
//
// Edge cases:
// - Starting while a capture runs ends the running one without putting its
//   windows back.
// - The model refusing to start (no window, untrusted, the layout gone)
//   leaves the controller idle, with no HUD.
// - A save the model refuses (no window left) keeps the capture and its HUD.
// - The project or the edited layout gone while capturing: the texts fall
//   back ("your windows", "Layout name", "Arrange “…”"), the HUD takes the
//   accent colour, and saving goes on with the stored ids.
// - A blank name saves under the placeholder, never the edited layout's old
//   name (the field starts with it).

#include "app/panel/FloatingPanel.hpp"
#include "app/support/Observable.hpp"
#include "core/arrange/ArrangementSnapshot.hpp"
#include "core/base/Uuid.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace corvane {

class AppModel;

class LayoutCaptureController {
public:
    static constexpr double hudFadeDuration = 0.2;
    static constexpr double hudBottomMargin = 20;

    LayoutCaptureController(AppModel& model, PanelPlatform& platform);
    ~LayoutCaptureController();
    LayoutCaptureController(const LayoutCaptureController&) = delete;
    LayoutCaptureController& operator=(const LayoutCaptureController&) = delete;

    // ---- observed state ----
    Observable<std::optional<Uuid>> projectID{std::nullopt};
    Observable<std::optional<Uuid>> editingLayoutID{std::nullopt};
    Observable<bool> isActive{false};
    // Typed in the HUD or the banner; both fields show it.
    Observable<std::string> name{std::string()};

    // ---- operations ----

    // Starts capturing a new layout for the project.
    void begin(const Uuid& project);
    // Starts re-capturing the saved layout.
    void beginEdit(const Uuid& layout);
    // Stores the layout, applied to the project when asked and possible;
    // true when stored and the capture has ended.
    bool save(bool apply);
    // Ends the capture and moves the windows back to where they stood.
    void cancel();

    // ---- derived ----

    bool isEditing() const { return editingLayoutID.get().has_value(); }
    bool canApply() const { return projectID.get().has_value(); }
    std::string projectName() const;
    std::string placeholder() const;
    std::string headline() const;
    // The banner's title: the headline while editing, else what is arranged.
    std::string bannerTitle() const;
    // The HUD's symbol.
    std::string hudIcon() const;
    // The save-layout hotkey's text; none while it has no hotkey.
    std::optional<std::string> shortcut() const;
    // The project's colour; none: the accent colour.
    std::optional<ProjectColor::Components> color() const;
    // The help of the HUD's Save & Apply button.
    std::string saveAndApplyHelp() const;
    // The HUD's while one is shown.
    const CaptureHUD* hud() const { return hud_.get(); }

    static std::string hudDetail(std::int64_t windowCount, const std::optional<std::string>& shortcut);
    static std::string bannerDetail(const std::optional<std::string>& shortcut);
    // Where the HUD opens: centred on the visible area of the screen under
    // the pointer (else the main screen, else at the origin), its bottom
    // 20 pt above that area's bottom.
    static Point hudOrigin(const FloatingScreens& screens, Size hud);

    static constexpr const char* saveHelp = "Keep it in Layouts without changing the project's layout";
    static constexpr const char* nameHelp = "Layout name";

private:
    void end();
    void showHUD();
    // So that the panel shows the saved tiles the next time it opens.
    void expandLayoutsInPanel();

    AppModel& model_;
    PanelPlatform& platform_;
    std::unique_ptr<CaptureHUD> hud_;
    std::optional<ArrangementSnapshot> start_;
};

} // namespace corvane
