#pragma once

// What the panel's views show, made from the model, the panel state and
// session history, so that the widgets only paint it: which elements the
// panel holds and in what order, the sections area's height, the badge row
// with its captions and recording dot, the footer and the two cards, and
// what their buttons do.

#include "app/panel/PanelState.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class PanelController;
class SessionHistory;

namespace PanelViewData {

// The panel's elements, top to bottom. The footer is always there; the
// permission card replaces everything else while Accessibility access is
// missing; while a layout capture runs its banner stands under the badge
// row, above an open editor and the sections, which stay.
enum class Element { badgeRow, captureBanner, offerCard, topEditor, sectionsArea, permissionCard, footer };

std::vector<Element> elements(bool trusted, bool showsOffer, const std::optional<PanelState::Editor>& editor,
                              bool capturing = false);

// Renaming a layout, recording its hotkey, saving the arrangement and
// adding a layout open above the sections; the project editors open inside
// the projects section.
bool isTopEditor(const PanelState::Editor& editor);

// The sections area is exactly as tall as its content up to the budget,
// and scrolls, with its indicator, beyond it.
struct SectionsSizing {
    double height = 0;
    bool showsIndicator = false;
    friend bool operator==(const SectionsSizing&, const SectionsSizing&) = default;
};
SectionsSizing sectionsSizing(double budget, double contentHeight);

// ---- badge row ----

struct Badge {
    PanelState::Badge badge = PanelState::Badge::undo;
    std::string symbol;
    std::string label; // also the accessibility label
    bool isEnabled = true;
    bool isFocused = false;
    bool showsDot = false; // terminals are being recorded right now
    std::string help;      // the caption
    friend bool operator==(const Badge&, const Badge&) = default;
};

struct BadgeRow {
    std::array<Badge, 5> badges;
    // The focused or hovered badge's caption; a single space keeps the
    // line's height when there is none.
    std::string caption;
    friend bool operator==(const BadgeRow&, const BadgeRow&) = default;
};

// What the badge row is made from.
struct BadgeInputs {
    std::array<bool, 5> enabled{true, true, true, true, true};
    std::array<std::optional<std::string>, 5> shortcuts{};
    std::optional<PanelState::Item> focused;
    std::optional<PanelState::Badge> hovered;
    bool historyEnabled = false;
    bool historyPaused = false;
    std::int64_t recordingCount = 0;
};

// The enabled states and shortcut texts from the controller, the rest from
// the panel state and session history.
BadgeInputs badgeInputs(const PanelController& controller, SessionHistory& history);
BadgeRow badgeRow(const BadgeInputs& inputs);
// The focused badge wins over the hovered one.
std::optional<PanelState::Badge> captionBadge(const std::optional<PanelState::Item>& focused,
                                              const std::optional<PanelState::Badge>& hovered);
std::string badgeCaption(PanelState::Badge badge, const BadgeInputs& inputs);
// The pointer entered or left a badge: focus as any item, and the hovered
// badge, which a late leave of another badge does not clear.
void hoverBadge(PanelState& state, PanelState::Badge badge, bool inside);

// ---- footer ----

// One line of the footer's More menu.
struct MenuEntry {
    // The version line is text only; the divider has no title.
    enum class Kind { version, divider, checkForUpdates, settings };
    Kind kind = Kind::version;
    std::string title;
    bool isEnabled = true;
    friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};

struct Footer {
    std::string brand;
    std::string quitTitle;
    bool quitFocused = false; // tinted while the keyboard or pointer is on it
    std::string moreHelp;     // the More menu's tooltip and label
    std::vector<MenuEntry> moreMenu;
    friend bool operator==(const Footer&, const Footer&) = default;
};

// `version` is the update driver's version text; the update check is
// offered only while the driver can start one.
Footer footer(const PanelState& state, const std::string& version, bool canCheckForUpdates);
// A More menu entry was chosen. The update check (only while the driver can
// start one) closes the panel, brings the application to the front, then
// asks for a check.
void chooseMenuEntry(PanelController& controller, MenuEntry::Kind kind);

// ---- cards ----

struct PermissionCard {
    std::string title;
    std::string message;
    std::string button;
};
PermissionCard permissionCard();
// "Set Up…": the panel closes, then the onboarding window asks for access.
void setUpAccessibility(PanelController& controller);

// The session-history offer shows while history is off and has never been
// offered, the login shell is zsh, and onboarding (which makes the same
// offer) is not open. Trust is the panel's own condition.
bool showsOffer(const SessionHistory& history);
// "Turn on": on success history is on and marked as offered; on failure
// the card stays with history's error.
void acceptOffer(SessionHistory& history);
// "Not now": never offered again.
void declineOffer(SessionHistory& history);

} // namespace PanelViewData
} // namespace corvane
