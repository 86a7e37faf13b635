#pragma once

// A project card as widgets: the header row (colour dot, name or its rename
// field, "Active" tag, layout glyph, hotkey caption, two-click delete), the
// note line, the member rows with their hover actions and reopen badge, and
// the card itself, one button over a painted background that takes dropped
// payload texts. All of it paints `ProjectCard`'s values and calls its entry
// points; the header row and the background serve the stack's top card too.

#include "app/projects/ProjectCard.hpp"
#include "app/panel/qt/PressableStyle.hpp"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;

namespace corvane {

class ActivitySpinner;
class AppIcons;
class ConfirmTrashButton;
class HoverIconButton;
class InlineNameField;
class LayoutPickerGlyph;
class MotionValue;

// What every project view is built with.
struct ProjectViewContext {
    AppModel& model;
    PanelState& state;
    AppIcons& icons;
    std::function<bool()> reduceMotion;
    // Starts capturing a new layout for the project (the layout glyph's
    // popover); may be empty.
    std::function<void(const Uuid&)> beginCapture;
};

// Paints a card's rounded background into `bounds`; its border part way
// (`progress`, 0 to 1) towards the border of `toward`, when given.
void paintProjectCardBackground(QPainter& painter, const QRectF& bounds, const ProjectCardBackground& look,
                                const ProjectColor& color, const ProjectCardBackground* toward = nullptr,
                                double progress = 0);

class ProjectHeaderRow final : public QWidget {
public:
    struct Rename {
        bool isEditing = false;
        std::function<void()> start;
        std::function<void(const std::string&)> commit;
    };

    // No hotkey: no caption; no `onDelete`: no delete button; no rename: the
    // name cannot be edited here.
    ProjectHeaderRow(const ProjectViewContext& context, const Project& project, bool isActive,
                     const std::optional<std::string>& hotkey, std::function<void()> onDelete,
                     std::optional<Rename> rename, QWidget* parent = nullptr);

    QLabel* nameLabel() const { return name_; }
    InlineNameField* nameField() const { return field_; }
    HoverIconButton* renameButton() const { return pencil_; }
    QLabel* hotkeyLabel() const { return hotkey_; }
    ConfirmTrashButton* deleteButton() const { return delete_; }

private:
    QLabel* name_ = nullptr;
    InlineNameField* field_ = nullptr;
    HoverIconButton* pencil_ = nullptr;
    QLabel* hotkey_ = nullptr;
    ConfirmTrashButton* delete_ = nullptr;
};

// The info symbol and the note text.
class ProjectNoteView final : public QWidget {
public:
    explicit ProjectNoteView(const QString& text, QWidget* parent = nullptr);
};

// "not open", "open" while hovered, "opening…" while the window comes.
class NotOpenBadgeButton final : public PanelButton {
public:
    NotOpenBadgeButton(bool isOpening, std::function<void()> action, std::function<bool()> reduceMotion,
                       QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The turning mark of "opening…"; none otherwise.
    ActivitySpinner* spinner() const { return spinner_; }

protected:
    QPainterPath hitShape() const override;
    void paintButton(QPainter& painter) override;

private:
    NotOpenBadge look() const { return NotOpenBadge::look(isOpening_, isHovering()); }
    // Where the symbol or the spinner goes, and the text after it.
    double markLeft() const;
    bool isOpening_;
    ActivitySpinner* spinner_ = nullptr;
};

class MemberRowView final : public QWidget {
public:
    MemberRowView(const ProjectViewContext& context, const ProjectCard::MemberRow& row,
                  std::shared_ptr<const ProjectCard> card, QWidget* parent = nullptr);

    bool isHovering() const { return hovering_; }
    // How far the hover actions are shown, 0 to 1.
    double actionsShown() const;
    QLabel* nameLabel() const { return name_; }
    InlineNameField* nameField() const { return field_; }
    NotOpenBadgeButton* badge() const { return badge_; }
    // The rename, remove and close buttons, shown while hovered.
    QWidget& actions() const { return *actions_; }
    ConfirmTrashButton* closeButton() const { return close_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);

    std::function<bool()> reduceMotion_;
    MotionValue* actionsFade_;
    QLabel* name_ = nullptr;
    InlineNameField* field_ = nullptr;
    NotOpenBadgeButton* badge_ = nullptr;
    QWidget* actions_ = nullptr;
    ConfirmTrashButton* close_ = nullptr;
    bool hovering_ = false;
};

// The whole card: a click switches to the project; payloads dropped on it
// go to the card's drop.
class ProjectCardView final : public PanelButton {
public:
    ProjectCardView(const ProjectViewContext& context, ProjectCard card, QWidget* parent = nullptr);

    const ProjectCard& card() const { return *card_; }
    ProjectHeaderRow& header() const { return *header_; }
    const std::vector<MemberRowView*>& rows() const { return rows_; }
    QLabel* moreLabel() const { return more_; }
    bool isDropTargeted() const { return dropTargeted_; }
    // How far the border has gone towards the drop highlight, 0 to 1.
    double highlight() const;
    void setFocusedLook(bool focused);

protected:
    void paintButton(QPainter& painter) override;
    QPainterPath hitShape() const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setDropTargeted(bool targeted);

    std::function<bool()> reduceMotion_;
    MotionValue* highlight_;
    std::shared_ptr<const ProjectCard> card_;
    ProjectHeaderRow* header_;
    std::vector<MemberRowView*> rows_;
    QLabel* more_ = nullptr;
    bool focused_;
    bool dropTargeted_ = false;
};

// A label that lets clicks through to the card under it.
QLabel* passiveLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

} // namespace corvane
