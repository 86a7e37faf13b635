#pragma once

// The whole content of the drop-down panel, top to bottom: the badge row,
// the banner of a running layout capture, the session-history offer, the scrolling sections and the footer,
// or, while Accessibility access is missing, the permission card and the footer. It follows the model, the
// panel state and session history, and sizes the sections area to its content within the panel's height
// budget, so the panel window follows the content's height.

#include "app/panel/PanelViewData.hpp"
#include "app/support/Token.hpp"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace corvane {

class BadgeRowView;
class CaptureBanner;
class EditorView;
class LayoutsSectionView;
class PanelController;
class PanelEditorSession;
class PanelFooter;
class PermissionCard;
class ProjectsSectionView;
class SessionHistoryOfferCard;
class SpringReveal;
class WindowGroupsView;

class PanelView final : public QWidget {
public:
    static constexpr int panelWidth = 360;

    explicit PanelView(PanelController& controller, QWidget* parent = nullptr);
    ~PanelView() override;

    BadgeRowView& badgeRow() const { return *badgeRow_; }
    PanelFooter& footer() const { return *footer_; }
    PermissionCard& permissionCard() const { return *permissionCard_; }
    SessionHistoryOfferCard& offerCard() const { return *offerCard_; }
    // The banner while a capture runs.
    CaptureBanner* captureBanner() const { return captureBanner_; }
    // The inline editor shown above the sections, and the Layouts section.
    EditorView& topEditor() const { return *topEditor_; }
    SpringReveal& topEditorReveal() const { return *topEditorReveal_; }
    LayoutsSectionView& layoutsSection() const { return *layoutsSection_; }
    // The Projects section, first among the scrolling sections.
    ProjectsSectionView& projectsSection() const { return *projectsSection_; }
    SpringReveal& offerReveal() const { return *offerReveal_; }
    QScrollArea& sectionsArea() const { return *sectionsArea_; }
    // The scrolling content; its height decides the area's.
    QWidget& sectionsContent() const { return *sectionsContent_; }
    // "Available to Add", "Open Windows" and "Closed Windows".
    WindowGroupsView& windowGroups() const { return *windowGroups_; }
    // What the panel shows now, in order.
    const std::vector<PanelViewData::Element>& elements() const { return elements_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void observe();
    void refreshElements();
    void refreshEnabledStates();
    void refreshBadges();
    void refreshFooter();
    void refreshCaptureBanner();
    void measureSections();
    bool reduceMotion() const;
    // Runs an answer to the offer; the card's leaving animates on the spring.
    void answerOffer(bool enable);

    PanelController& controller_;
    std::vector<PanelViewData::Element> elements_;
    // Recomputed when the windows, the undo history or the settings change,
    // not on every hover.
    PanelViewData::BadgeInputs badgeInputs_;
    bool springNextChange_ = false;

    QVBoxLayout* layout_;
    BadgeRowView* badgeRow_;
    QWidget* captureBox_;
    CaptureBanner* captureBanner_ = nullptr;
    SessionHistoryOfferCard* offerCard_;
    SpringReveal* offerReveal_;
    // One editor for as long as the panel state names one, whichever view
    // shows it.
    std::unique_ptr<PanelEditorSession> editors_;
    EditorView* topEditor_;
    SpringReveal* topEditorReveal_ = nullptr;
    std::optional<PanelState::Editor> shownEditor_;
    ProjectsSectionView* projectsSection_ = nullptr;
    LayoutsSectionView* layoutsSection_;
    QScrollArea* sectionsArea_;
    QWidget* sectionsContent_;
    WindowGroupsView* windowGroups_;
    PermissionCard* permissionCard_;
    PanelFooter* footer_;
    std::vector<Token> tokens_;
};

} // namespace corvane
