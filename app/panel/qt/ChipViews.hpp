#pragma once

// The chips of the panel's window groups on Qt: a window chip (icon, busy
// mark, project dots, name or rename field, and the rename and close
// buttons while hovered), a closed-window chip (faded icon, dots, name and
// the mark of what a click does, or the progress mark while reopening,
// with its context menu), the selection mark, and the preview of a drag of
// several chips. What they show and do comes from WindowChips; the chips
// turn mouse events into those calls and start the drag.

#include "app/panel/WindowChips.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

class QDrag;
class QHBoxLayout;
class QLabel;
class QMenu;
class QMimeData;

namespace corvane {

class AppIcon;
class AppIcons;
class ActivitySpinner;
class BundleIcon;
class ConfirmTrashButton;
class HoverIconButton;
class InlineNameField;
class MainLoop;
class MotionValue;
class ProjectDots;

// The white check on an accent disc that marks a selected chip, drawn over
// the chip's top-leading corner.
// It comes and goes by scaling from nothing about its centre while it
// fades, on the panel spring when the selection change is animated.
class SelectionCheck final : public QWidget {
public:
    static constexpr int side = 14;
    explicit SelectionCheck(QWidget* parent = nullptr);
    // Places it over the chip's top-leading corner, 3 pt left and 4 pt up.
    void follow(const QWidget& chip);
    // Shows or takes away the mark; it stays visible until it has gone.
    void setPresent(bool present, bool animated);
    bool isPresent() const;
    // 0 gone ... 1 in full: its scale and opacity.
    double presence() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MotionValue* presence_;
};

// "n windows" beside a stack of up to three window shapes.
class MultiDragPreview final : public QWidget {
public:
    explicit MultiDragPreview(std::size_t count, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::size_t count_;
};

// How a chip's drag runs; tests replace it to deliver the drag's data
// without the nested event loop of QDrag::exec.
using DragRunner = std::function<void(QDrag& drag)>;
DragRunner& chipDragRunner();

// What the chips need from around them.
struct ChipContext {
    PanelController& controller;
    AppIcons& icons;
    MainLoop& loop;
    std::function<bool()> reduceMotion;
};

// The chip's own actions, when it has them.
struct WindowChipActions {
    std::function<void()> rename;
    std::function<void(const std::string& name)> commit;
    std::function<void()> close;
};

// The common part of both chips: capsule hit area, hover, click with the
// command modifier, drag.
class ChipBase : public QWidget {
public:
    explicit ChipBase(ChipContext context, QWidget* parent = nullptr);
    ~ChipBase() override;

    // The drag's data: the payload text of the chip, or of the selection.
    QMimeData* dragData() const;
    bool isHovering() const { return hovering_; }
    SelectionCheck* selectionCheck() const { return check_; }

protected:
    virtual const std::string& payload() const = 0;
    virtual const PanelState::Item& item() const = 0;
    virtual void click(bool command) = 0;
    // The single-chip drag preview.
    virtual QPixmap singlePreview() const = 0;
    virtual void hoverChanged() {}

    // Animated on the panel spring when the selection change is.
    void setSelected(bool selected, bool animated);
    void paintCapsule(QPainter& painter, const QColor& fill, const QColor& border, bool dashed) const;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

    ChipContext context_;

private:
    bool inCapsule(const QPoint& point) const;
    void startDrag();

    bool hovering_ = false;
    bool pressed_ = false;
    QPoint pressPoint_;
    QPointer<SelectionCheck> check_;
    bool selected_ = false;
};

class WindowChipView final : public ChipBase {
public:
    WindowChipView(ChipContext context, WindowChips::WindowChip chip,
                   std::optional<WindowChipActions> actions, QWidget* parent = nullptr);

    void setChip(WindowChips::WindowChip chip);
    const WindowChips::WindowChip& chip() const { return chip_; }
    // The name as drawn (cut at the tail to fit); empty while editing.
    QString shownName() const;
    // While editing: the rename field.
    InlineNameField* nameField() const { return field_; }
    HoverIconButton* renameButton() const { return renameButton_; }
    ConfirmTrashButton* closeButton() const { return closeButton_; }
    // Whether the hover buttons are wanted (they may still be fading).
    bool showsHoverButtons() const;
    // Their opacity now, fading in and out over 0.12 s.
    double hoverButtonsOpacity() const;
    QSize sizeHint() const override { return size_; }

protected:
    const std::string& payload() const override { return chip_.payload; }
    const PanelState::Item& item() const override { return chip_.item; }
    void click(bool command) override;
    QPixmap singlePreview() const override;
    void hoverChanged() override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh(bool rebuildField);
    // Where each part goes, and the chip's size.
    void layOut();
    void makeHoverButtons();
    void placeHoverButtons();

    WindowChips::WindowChip chip_;
    std::optional<WindowChipActions> actions_;
    QString name_; // cut to fit
    QSize size_;
    QRectF iconRect_;
    QRectF dotsRect_;
    QRectF nameRect_;
    ActivitySpinner* spinner_ = nullptr;
    InlineNameField* field_ = nullptr;
    QWidget* hoverButtons_ = nullptr;
    HoverIconButton* renameButton_ = nullptr;
    ConfirmTrashButton* closeButton_ = nullptr;
    MotionValue* hoverFade_ = nullptr;
};

// What a closed chip's menu items do beyond activating.
struct ClosedChipActions {
    std::function<void(const ClosedWindowEntry&)> forget;
    std::function<void()> clearAll;
};

class ClosedChipView final : public ChipBase {
public:
    ClosedChipView(ChipContext context, WindowChips::ClosedChip chip, ClosedChipActions actions,
                   QWidget* parent = nullptr);

    void setChip(WindowChips::ClosedChip chip);
    const WindowChips::ClosedChip& chip() const { return chip_; }
    // The label as drawn (cut at the tail to fit).
    QString shownName() const { return name_; }
    // The context menu as it is about to show.
    QMenu* contextMenu();
    bool showsProgress() const;
    QSize sizeHint() const override { return size_; }

protected:
    const std::string& payload() const override { return chip_.payload; }
    const PanelState::Item& item() const override { return chip_.item; }
    void click(bool command) override;
    QPixmap singlePreview() const override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void refresh();
    void layOut();

    WindowChips::ClosedChip chip_;
    ClosedChipActions actions_;
    QString name_;
    QSize size_;
    QRectF iconRect_;
    QRectF dotsRect_;
    QRectF nameRect_;
    QRectF markRect_;
    ActivitySpinner* progress_ = nullptr;
    QMenu* menu_ = nullptr;
};

} // namespace corvane
