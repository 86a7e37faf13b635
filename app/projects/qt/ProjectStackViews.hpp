#pragma once

// The collapsed deck of projects and the reopen switch as widgets. The deck
// paints the edges of the cards behind, the opaque top card and the count
// badge, and holds the top card's header row, note and windows line; a
// click expands the section, a drag entering it asks the same, and a drop
// on it goes to the top project. The switch paints its row and the slim
// switch and writes the setting on click.

#include "app/projects/ProjectStack.hpp"
#include "app/projects/qt/ProjectCardViews.hpp"

class QVariantAnimation;

namespace corvane {

class ProjectStackView final : public PanelButton {
public:
    // Room above and right of the deck for the count badge that overhangs it.
    static constexpr double badgeTop = 6;
    static constexpr double badgeRight = 5;

    struct Actions {
        std::function<void()> onExpand;
        std::function<void()> onDragOver;
        std::function<void()> onDelete;
        std::function<bool(const std::vector<std::string>&)> onDrop;
    };

    ProjectStackView(const ProjectViewContext& context, ProjectStack stack, Actions actions,
                     QWidget* parent = nullptr);

    const ProjectStack& stack() const { return stack_; }
    ProjectHeaderRow& header() const { return *header_; }
    QLabel* windowsLabel() const { return windows_; }
    void setFocusedLook(bool focused);

protected:
    void paintButton(QPainter& painter) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The top card's rectangle.
    QRectF deck() const;

    ProjectStack stack_;
    Actions actions_;
    ProjectHeaderRow* header_;
    QLabel* windows_ = nullptr;
    bool focused_;
};

class ReopenToggleView final : public PanelButton {
public:
    ReopenToggleView(AppModel& model, std::function<bool()> reduceMotion, QWidget* parent = nullptr);

    ReopenToggle& toggle() { return toggle_; }
    // Follows the setting; the knob slides unless motion is reduced.
    void refresh();
    // 0 off ... 1 on, where the knob is now.
    double knob() const { return knob_; }
    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter) override;

private:
    ReopenToggle toggle_;
    std::function<bool()> reduceMotion_;
    QVariantAnimation* slide_;
    double knob_;
};

} // namespace corvane
