/*
 * Builds the plain values that the panel's widgets paint and carries out what its badges, menu
 * entries and cards do. The badge row takes two steps: badgeInputs gathers the live state into one
 * snapshot, then badgeRow works from that snapshot alone and needs no controller. The look table,
 * the snapshot's arrays and the finished row are all indexed by the badge's enum value, so they
 * must keep the same order. The update check and the accessibility set-up close the panel before
 * they go on.
 */
#include "app/panel/PanelViewData.hpp"

#include "app/history/SessionHistory.hpp"
#include "app/model/AppModel.hpp"
#include "app/panel/PanelController.hpp"

namespace corvane::PanelViewData {

using BadgeKind = PanelState::Badge;

namespace {

struct BadgeLook {
    const char* symbol;
    const char* label;
};

// In the order of PanelState::allBadges.
constexpr std::array<BadgeLook, 5> badgeLooks{{
    {"arrow.uturn.backward", "Undo"},
    {"arrow.uturn.forward", "Redo"},
    {"folder.badge.plus", "New Project"},
    {"timer", "Session History"},
    {"gearshape", "Settings"},
}};

// The cast is the one place where a badge becomes an array index. The arrays it serves hold five
// entries, so the enumerators must stay within 0 to 4.
std::size_t indexOf(BadgeKind badge) {
    return static_cast<std::size_t>(badge);
}

} // namespace

// The push order is the order on screen. A trusted panel with a capture, an offer and a rename
// editor gives badgeRow, captureBanner, offerCard, topEditor, sectionsArea, footer. Without trust
// the other three arguments are ignored.
std::vector<Element> elements(bool trusted, bool showsOffer, const std::optional<PanelState::Editor>& editor,
                              bool capturing) {
    if (!trusted) return {Element::permissionCard, Element::footer};
    std::vector<Element> list{Element::badgeRow};
    if (capturing) list.push_back(Element::captureBanner);
    if (showsOffer) list.push_back(Element::offerCard);
    // The test for a value comes first because the editor is dereferenced next. An open project
    // editor adds no element to this list.
    if (editor && isTopEditor(*editor)) list.push_back(Element::topEditor);
    list.push_back(Element::sectionsArea);
    list.push_back(Element::footer);
    return list;
}

bool isTopEditor(const PanelState::Editor& editor) {
    using Kind = PanelState::Editor::Kind;
    // There is no default case, so a compiler that checks switches can point out a newly added
    // kind. The return after the switch covers a value outside the enumerators.
    switch (editor.kind()) {
    case Kind::renameLayout:
    case Kind::layoutHotkey:
    case Kind::saveLayout:
    case Kind::addLayout:
        return true;
    case Kind::editProject:
    case Kind::newProject:
        return false;
    }
    return false;
}

// With a budget of 400, content of 650 gives height 400 and an indicator, and content of 250 gives
// height 250 without one. The comparison is strict, so content of exactly 400 fits and shows no
// indicator.
SectionsSizing sectionsSizing(double budget, double contentHeight) {
    return SectionsSizing{.height = std::min(budget, contentHeight),
                          .showsIndicator = contentHeight > budget};
}

BadgeInputs badgeInputs(const PanelController& controller, SessionHistory& history) {
    BadgeInputs inputs;
    for (const auto badge : PanelState::allBadges) {
        inputs.enabled[indexOf(badge)] = controller.isEnabled(badge);
        inputs.shortcuts[indexOf(badge)] = controller.shortcut(badge);
    }
    inputs.focused = controller.state().focused.get();
    inputs.hovered = controller.state().hoveredBadge.get();
    inputs.historyEnabled = history.isEnabled().get();
    inputs.historyPaused = history.isPaused().get();
    inputs.recordingCount = history.recordingCount().get();
    return inputs;
}

BadgeRow badgeRow(const BadgeInputs& inputs) {
    BadgeRow row;
    for (const auto badge : PanelState::allBadges) {
        const std::size_t i = indexOf(badge);
        // The dot is for the history badge alone and follows the pause: with two terminals counted
        // it shows, and pausing hides it although the count is still two.
        row.badges[i] = Badge{
            .badge = badge,
            .symbol = badgeLooks[i].symbol,
            .label = badgeLooks[i].label,
            .isEnabled = inputs.enabled[i],
            .isFocused = inputs.focused == PanelState::Item::badge(badge),
            .showsDot = badge == BadgeKind::history && inputs.recordingCount >= 1 && !inputs.historyPaused,
            .help = badgeCaption(badge, inputs),
        };
    }
    // This has to follow the loop, because the row's caption reuses the help text already built
    // for the chosen badge.
    const auto shown = captionBadge(inputs.focused, inputs.hovered);
    row.caption = shown ? row.badges[indexOf(*shown)].help : " ";
    return row;
}

std::optional<BadgeKind> captionBadge(const std::optional<PanelState::Item>& focused,
                                      const std::optional<BadgeKind>& hovered) {
    // Focus on an item that is no badge, such as Quit, yields no badge value, so the hovered badge
    // can still supply the caption.
    if (focused) {
        if (const auto badge = focused->badgeValue()) return badge;
    }
    return hovered;
}

std::string badgeCaption(BadgeKind badge, const BadgeInputs& inputs) {
    const std::string label = badgeLooks[indexOf(badge)].label;
    // History returns from every branch here, so its caption never carries a shortcut. Pause is
    // tested before the count: enabled and paused with three terminals reads "Session History ·
    // paused". Unpaused, a count of one reads "recording 1 terminal" and three reads "recording 3
    // terminals".
    if (badge == BadgeKind::history) {
        if (inputs.historyEnabled && inputs.historyPaused) return label + " · paused";
        if (!inputs.historyEnabled || inputs.recordingCount <= 0) return label;
        return label + " · recording " + std::to_string(inputs.recordingCount) +
               (inputs.recordingCount == 1 ? " terminal" : " terminals");
    }
    const auto& shortcut = inputs.shortcuts[indexOf(badge)];
    if (!shortcut) return label;
    return label + "   " + *shortcut;
}

// Moving from Undo to Redo may deliver Redo's enter before Undo's leave. Redo is then the hovered
// badge, the late leave finds a different value, and Redo's caption stays.
void hoverBadge(PanelState& state, BadgeKind badge, bool inside) {
    state.hover(PanelState::Item::badge(badge), inside);
    if (inside)
        state.hoveredBadge.set(badge);
    else if (state.hoveredBadge.get() == badge)
        state.hoveredBadge.set(std::nullopt);
}

// The menu order is fixed here. The version line and the divider are disabled, which matches
// chooseMenuEntry doing nothing for them.
Footer footer(const PanelState& state, const std::string& version, bool canCheckForUpdates) {
    using Kind = MenuEntry::Kind;
    return Footer{
        .brand = "Corvane",
        .quitTitle = "Quit",
        .quitFocused = state.focused.get() == PanelState::Item::quit(),
        .moreHelp = "More",
        .moreMenu = {MenuEntry{.kind = Kind::version, .title = "Corvane · " + version, .isEnabled = false},
                     MenuEntry{.kind = Kind::divider, .title = {}, .isEnabled = false},
                     MenuEntry{.kind = Kind::checkForUpdates,
                               .title = "Check for Updates…",
                               .isEnabled = canCheckForUpdates},
                     MenuEntry{.kind = Kind::settings, .title = "Settings…", .isEnabled = true}},
    };
}

void chooseMenuEntry(PanelController& controller, MenuEntry::Kind kind) {
    switch (kind) {
    case MenuEntry::Kind::checkForUpdates:
        // The driver is asked again because the menu was built from an earlier answer. If a check
        // can no longer start, this leaves before close, so the panel stays open.
        if (!controller.model().updater().canCheckForUpdates().get()) break;
        controller.close();
        // The check may have something to show: the application comes first.
        controller.model().platform().workspace.activateThisApplication();
        controller.model().updater().checkForUpdates();
        break;
    case MenuEntry::Kind::settings:
        // Settings takes the same route as its badge, so both behave alike.
        controller.activate(PanelState::Item::badge(BadgeKind::settings));
        break;
    case MenuEntry::Kind::version:
    case MenuEntry::Kind::divider:
        break;
    }
}

PermissionCard permissionCard() {
    return PermissionCard{
        .title = "Accessibility access needed",
        .message = "Corvane needs permission to move your terminal windows.",
        .button = "Set Up…",
    };
}

void setUpAccessibility(PanelController& controller) {
    controller.close();
    controller.model().presenter().showOnboarding(controller.model());
}

bool showsOffer(const SessionHistory& history) {
    return !history.hasBeenOffered().get() && !history.isEnabled().get() &&
           !history.shellStatus().get().isUnsupportedShell() && !history.onboardingInProgress().get();
}

void acceptOffer(SessionHistory& history) {
    // Nothing is marked here: showsOffer also tests whether history is enabled, so the card goes
    // once enabling has worked.
    history.enable();
}

void declineOffer(SessionHistory& history) {
    // History stays off; the mark alone is enough to make showsOffer false.
    history.markOffered();
}

} // namespace corvane::PanelViewData
