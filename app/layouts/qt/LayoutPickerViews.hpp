#pragma once

// The layout glyph of a project card and the popover it opens: a search
// field over the rows of `LayoutPicker` (each with its thumbnail, title,
// hotkey and the checkmark of the current one) and the button that starts
// a new layout for the project.

#include "app/layouts/AssignedLayoutBadge.hpp"
#include "app/layouts/LayoutPicker.hpp"
#include "app/panel/qt/PressableStyle.hpp"
#include "app/support/Token.hpp"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace corvane {

// Paints a project's layout into `bounds` (22 x 14 in a card's header).
void paintAssignedLayout(QPainter& painter, const QRectF& bounds, const AssignedLayoutBadge& badge);

// The drawing of a project's layout: its diagram in compact form, or a
// dashed outline for none.
class AssignedLayoutGlyph final : public QWidget {
public:
    explicit AssignedLayoutGlyph(AssignedLayoutBadge badge, QWidget* parent = nullptr);
    void setBadge(AssignedLayoutBadge badge);
    QSize sizeHint() const override { return QSize(22, 14); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AssignedLayoutBadge badge_;
};

class LayoutPickerPopover final : public QWidget {
public:
    static constexpr int popoverWidth = 250;
    static constexpr int maxListHeight = 250;

    // A popup window owning the picker for as long as it is shown.
    LayoutPickerPopover(AppModel& model, Uuid project, std::function<void()> dismiss,
                        std::function<void(const Uuid&)> beginCapture, QWidget* parent = nullptr);
    ~LayoutPickerPopover() override;

    LayoutPicker& picker() { return *picker_; }
    QLineEdit& searchField() const { return *search_; }
    QToolButton& clearButton() const { return *clear_; }
    QLabel& noMatchLabel() const { return *noMatch_; }
    // The rows shown now, in order.
    const std::vector<PanelButton*>& rows() const { return rows_; }
    PanelButton& addButton() const { return *add_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refreshRows();
    // The list as tall as its rows, up to the most; the popup follows.
    void fitList();

    std::unique_ptr<LayoutPicker> picker_;
    QLineEdit* search_;
    QToolButton* clear_;
    QLabel* noMatch_;
    QScrollArea* scroll_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    std::vector<PanelButton*> rows_;
    PanelButton* add_;
    std::vector<Token> tokens_;
};

// The clickable glyph in a project card's header: toggles the popover.
class LayoutPickerGlyph final : public PanelButton {
public:
    LayoutPickerGlyph(AppModel& model, Uuid project, std::function<void(const Uuid&)> beginCapture,
                      QWidget* parent = nullptr);
    ~LayoutPickerGlyph() override;
    // The open popover, if any.
    LayoutPickerPopover* popover() const { return popover_; }
    QSize sizeHint() const override { return QSize(28, 20); }

protected:
    void paintButton(QPainter& painter) override;

private:
    void toggle();
    void refresh();

    AppModel& model_;
    Uuid project_;
    std::function<void(const Uuid&)> beginCapture_;
    LayoutPickerPopover* popover_ = nullptr;
    std::vector<Token> tokens_;
};

} // namespace corvane
