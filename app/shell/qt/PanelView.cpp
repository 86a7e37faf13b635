/*
 * Builds the panel as one column of widgets and keeps it in step with the controller and the
 * models. The constructor makes the widgets, fills them once through the refresh methods and then
 * calls observe(), which ties each observed value to the refreshes that depend on it.
 * PanelViewData decides what is shown, and the refresh methods carry that to the widgets. The
 * sections scroll inside an area whose height measureSections() sets by hand. The top editor and
 * the projects section share one editor session, which must outlive both.
 */
#include "app/shell/qt/PanelView.hpp"

#include "app/layouts/PanelEditor.hpp"
#include "app/panel/LayoutCaptureController.hpp"
#include "app/layouts/qt/EditorCards.hpp"
#include "app/layouts/qt/LayoutsSectionView.hpp"
#include "app/model/AppModel.hpp"
#include "app/panel/MotionRules.hpp"
#include "app/panel/PanelController.hpp"
#include "app/panel/qt/CaptureViews.hpp"
#include "app/panel/qt/PanelMotion.hpp"
#include "app/panel/qt/PanelParts.hpp"
#include "app/panel/qt/SessionHistoryOfferCard.hpp"
#include "app/panel/qt/WindowGroupViews.hpp"
#include "app/projects/qt/ProjectsSectionView.hpp"
#include "app/sessions/SessionHistory.hpp"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

using Element = PanelViewData::Element;

PanelView::PanelView(PanelController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    // The width is constant and the policy fixed, so a parent layout cannot stretch the panel; its
    // height follows from what its own layout holds.
    setFixedWidth(panelWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 10);
    layout_->setSpacing(0);

    badgeRow_ = new BadgeRowView(controller, this);
    layout_->addWidget(badgeRow_);

    // An empty box that keeps the banner's place in the column; refreshCaptureBanner() puts a
    // banner in it for each capture.
    captureBox_ = new QWidget(this);
    auto* capturePadding = new QVBoxLayout(captureBox_);
    capturePadding->setContentsMargins(0, 4, 0, 6);
    layout_->addWidget(captureBox_);

    SessionHistory& history = controller.model().sessionHistory();
    offerCard_ = new SessionHistoryOfferCard(
        history.lastError().get(), [this] { answerOffer(true); }, [this] { answerOffer(false); });
    auto* offerBox = new QWidget;
    auto* offerPadding = new QVBoxLayout(offerBox);
    offerPadding->setContentsMargins(0, 4, 0, 6);
    offerPadding->addWidget(offerCard_);
    offerReveal_ = new SpringReveal(offerBox, this);
    layout_->addWidget(offerReveal_);

    // Before the editor session follows the state: the leaving editor is
    // still there to be pictured for its way out.
    tokens_.push_back(controller.state().editor.observe([this](const std::optional<PanelState::Editor>&) {
        // This observer is registered before either widget is made, hence the null checks.
        if (topEditorReveal_) topEditorReveal_->holdPicture();
        if (projectsSection_) projectsSection_->holdEditorPicture();
    }));
    const PanelActions actions = controller.actions();
    editors_ = std::make_unique<PanelEditorSession>(controller.state(), controller.model(), actions);
    // The predicate limits this view to editors that belong at the top of the panel.
    topEditor_ = new EditorView(*editors_, controller.model(), controller.state(), PanelViewData::isTopEditor,
                                this, &controller.colorPanelBridge());
    // Editors come in and go with a fade and a move from the top edge.
    topEditorReveal_ = new SpringReveal(topEditor_, this, true);
    layout_->addWidget(topEditorReveal_);

    sectionsContent_ = new QWidget;
    auto* sections = new QVBoxLayout(sectionsContent_);
    sections->setContentsMargins(0, 0, 0, 2);
    sections->setSpacing(0);
    // Reduced motion is passed as a function, so the section can ask for the current setting
    // instead of keeping the one from construction.
    projectsSection_ = new ProjectsSectionView(
        ProjectViewContext{controller.model(), controller.state(), controller.appIcons(),
                           [this] { return reduceMotion(); }, actions.beginCapture, &controller.colorPanelBridge()},
        actions, *editors_, sectionsContent_);
    // 4 pt above the projects, 14 pt between them and the layouts.
    sections->addSpacing(4);
    sections->addWidget(projectsSection_);
    layoutsSection_ =
        new LayoutsSectionView(controller.model(), controller.state(), actions, sectionsContent_);
    sections->addSpacing(14);
    sections->addWidget(layoutsSection_);
    sections->addStretch(1);
    sectionsArea_ = new QScrollArea(this);
    sectionsArea_->setFrameShape(QFrame::NoFrame);
    sectionsArea_->setFocusPolicy(Qt::NoFocus); // the panel moves its own focus; only text fields take it
    // The content takes the viewport's width, so it only needs to scroll vertically.
    sectionsArea_->setWidgetResizable(true);
    sectionsArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the content, which was made without a parent.
    sectionsArea_->setWidget(sectionsContent_);
    windowGroups_ = new WindowGroupsView(
        ChipContext{controller, controller.appIcons(), controller.model().platform().loop,
                    [this] { return reduceMotion(); }},
        controller.model(), WindowGroups::modelSource(controller.model()), sectionsContent_);
    // Added after the stretch, so spare height falls between the layouts and the window groups.
    sections->addWidget(windowGroups_);
    // Neither the viewport nor the content paints a background, so the panel's own shows through.
    sectionsArea_->viewport()->setAutoFillBackground(false);
    sectionsContent_->setAutoFillBackground(false);
    // Lets eventFilter() see the content's layout requests; the height is fixed and would not
    // follow them by itself.
    sectionsContent_->installEventFilter(this);
    layout_->addWidget(sectionsArea_);

    permissionCard_ = new PermissionCard(controller, this);
    layout_->addWidget(permissionCard_);

    footer_ = new PanelFooter(controller, this);
    layout_->addWidget(footer_);

    // First fill, in dependency order: refreshBadges() uses the enabled states and shortcuts that
    // refreshEnabledStates() stores. The sections are measured once everything has its content.
    refreshEnabledStates();
    refreshCaptureBanner();
    refreshElements();
    refreshBadges();
    refreshFooter();
    measureSections();
    observe();
}

// Members are destroyed before the QWidget base deletes its children. Views that refer to
// *editors_ therefore have to be deleted here, while the session still exists.
PanelView::~PanelView() {
    delete topEditorReveal_; // and the editor view in it, before the editors it shows
    delete projectsSection_;
}

// Each value is tied to the refreshes that read it. A value that feeds several parts, such as the
// history's isEnabled, runs several: it changes both which elements show and how the badges look.
void PanelView::observe() {
    AppModel& model = controller_.model();
    SessionHistory& history = model.sessionHistory();
    PanelState& state = controller_.state();
    const auto elements = [this](const auto&) { refreshElements(); };
    const auto badges = [this](const auto&) { refreshBadges(); };
    const auto enabled = [this](const auto&) {
        // States first, since the badge row is built from what they store.
        refreshEnabledStates();
        refreshBadges();
    };
    const auto focus = [this](const auto&) {
        refreshBadges();
        refreshFooter();
    };
    tokens_.push_back(model.permission().isTrusted.observe(elements));
    tokens_.push_back(history.hasBeenOffered().observe(elements));
    tokens_.push_back(history.isEnabled().observe([this](bool) {
        refreshElements();
        refreshBadges();
    }));
    tokens_.push_back(history.shellStatus().observe(elements));
    tokens_.push_back(history.onboardingInProgress().observe(elements));
    tokens_.push_back(history.lastError().observe(
        [this](const std::optional<std::string>& error) { offerCard_->setError(error); }));
    tokens_.push_back(history.isPaused().observe(badges));
    tokens_.push_back(history.recordingCount().observe(badges));
    tokens_.push_back(state.editor.observe(elements));
    // Starting or ending a capture changes the banner itself and also which elements are shown
    // around it.
    tokens_.push_back(controller_.capture().isActive.observe([this](bool) {
        refreshCaptureBanner();
        refreshElements();
    }));
    tokens_.push_back(state.focused.observe(focus));
    tokens_.push_back(model.updater().canCheckForUpdates().observe([this](bool) { refreshFooter(); }));
    tokens_.push_back(state.hoveredBadge.observe(badges));
    tokens_.push_back(model.windows().observe(enabled));
    tokens_.push_back(model.history().observe(enabled));
    tokens_.push_back(model.settings().observe(enabled));
}

bool PanelView::reduceMotion() const {
    return controller_.model().platform().workspace.accessibilityDisplayShouldReduceMotion();
}

// Recomputes the whole list of visible elements and applies it to every part, so any observer can
// call it without knowing what changed.
void PanelView::refreshElements() {
    SessionHistory& history = controller_.model().sessionHistory();
    elements_ = PanelViewData::elements(controller_.model().permission().isTrusted.get(),
                                        PanelViewData::showsOffer(history), controller_.state().editor.get(),
                                        controller_.isCapturing());
    const auto shows = [this](Element element) {
        return std::find(elements_.begin(), elements_.end(), element) != elements_.end();
    };
    badgeRow_->setVisible(shows(Element::badgeRow));
    captureBox_->setVisible(shows(Element::captureBanner));
    // The offer springs only during answerOffer(), and only if the badge row is shown; at other
    // times it changes at once.
    offerReveal_->setRevealed(shows(Element::offerCard), springNextChange_ && shows(Element::badgeRow));
    // Every change of the editor moves on the panel spring.
    const auto& editor = controller_.state().editor.get();
    // This method also runs for permission, history and capture changes. Comparing with the last
    // editor seen, before it is overwritten, keeps those from starting the editor's spring.
    const bool editorChanged = editor != shownEditor_;
    shownEditor_ = editor;
    if (!shows(Element::topEditor)) topEditor_->hide();
    const bool springs = MotionRules::runs(MotionRules::Motion::spring, reduceMotion());
    topEditorReveal_->setRevealed(shows(Element::topEditor), editorChanged && springs);
    sectionsArea_->setVisible(shows(Element::sectionsArea));
    permissionCard_->setVisible(shows(Element::permissionCard));
}

// A new banner for each capture, since its placeholder and title are the
// capture's; the old one may be running the click that ended the capture.
void PanelView::refreshCaptureBanner() {
    // Hidden at once, so the old banner takes no room beside a new one while its deletion waits
    // for the event loop.
    if (captureBanner_) {
        captureBanner_->hide();
        captureBanner_->deleteLater();
        captureBanner_ = nullptr;
    }
    if (!controller_.isCapturing()) return;
    LayoutCaptureController& capture = controller_.capture();
    const auto shortcut = capture.shortcut();
    // The callbacks do not touch the banner; it is replaced or removed when the capture's isActive
    // changes and this method runs again.
    captureBanner_ = new CaptureBanner(
        capture, shortcut ? std::optional(QString::fromStdString(*shortcut)) : std::nullopt,
        [this] { controller_.saveLayout(); }, [&capture] { capture.cancel(); },
        [this] { controller_.close(); }, captureBox_);
    captureBox_->layout()->addWidget(captureBanner_);
}

// Kept apart from refreshBadges() so that hover and focus changes do not query every badge again.
// The badge's enum value is its index in both arrays, so the values must stay within their size.
void PanelView::refreshEnabledStates() {
    for (const auto badge : PanelState::allBadges) {
        const auto i = static_cast<std::size_t>(badge);
        badgeInputs_.enabled[i] = controller_.isEnabled(badge);
        badgeInputs_.shortcuts[i] = controller_.shortcut(badge);
    }
}

// Updates only the focus, hover and history inputs. The enabled states and shortcuts are those of
// the last refreshEnabledStates(), so a change to them needs that call first.
void PanelView::refreshBadges() {
    const SessionHistory& history = controller_.model().sessionHistory();
    badgeInputs_.focused = controller_.state().focused.get();
    badgeInputs_.hovered = controller_.state().hoveredBadge.get();
    badgeInputs_.historyEnabled = history.isEnabled().get();
    badgeInputs_.historyPaused = history.isPaused().get();
    badgeInputs_.recordingCount = history.recordingCount().get();
    badgeRow_->setRow(PanelViewData::badgeRow(badgeInputs_));
}

void PanelView::refreshFooter() {
    Updater& updater = controller_.model().updater();
    footer_->setFooter(PanelViewData::footer(controller_.state(), Updater::versionDescription(),
                                             updater.canCheckForUpdates().get()));
}

void PanelView::answerOffer(bool enable) {
    SessionHistory& history = controller_.model().sessionHistory();
    // Read by refreshElements(), which the history's observers call while the answer is being
    // applied. The flag is cleared right after, so the spring depends on those observers running
    // before the call returns.
    springNextChange_ = !reduceMotion();
    if (enable)
        PanelViewData::acceptOffer(history);
    else
        PanelViewData::declineOffer(history);
    springNextChange_ = false;
}

void PanelView::measureSections() {
    // The viewport can have no width before its first layout; the panel's width stands in then.
    const int contentWidth =
        sectionsArea_->viewport()->width() > 0 ? sectionsArea_->viewport()->width() : panelWidth;
    // Content that wraps has a height only for a given width, so its size hint is used only when
    // height does not depend on width.
    const double natural = sectionsContent_->hasHeightForWidth()
                               ? sectionsContent_->heightForWidth(contentWidth)
                               : sectionsContent_->sizeHint().height();
    const auto sizing = PanelViewData::sectionsSizing(controller_.maxSectionsHeight(), natural);
    sectionsArea_->setVerticalScrollBarPolicy(sizing.showsIndicator ? Qt::ScrollBarAsNeeded
                                                                    : Qt::ScrollBarAlwaysOff);
    // Rounded up so that no fraction of a row is cut off: a height of 240.3 gives 241 pixels.
    sectionsArea_->setFixedHeight(static_cast<int>(std::ceil(sizing.height)));
}

bool PanelView::eventFilter(QObject* watched, QEvent* event) {
    // Measures when something in the sections changes size, then passes the event on, so the
    // content still lays itself out.
    if (watched == sectionsContent_ && event->type() == QEvent::LayoutRequest) measureSections();
    return QWidget::eventFilter(watched, event);
}

// A move to another screen between two showings changes the height allowed without any layout
// request from the content, so each showing measures again.
void PanelView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    measureSections(); // the budget follows the screen
}

} // namespace corvane
