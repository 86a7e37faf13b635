#pragma once

// The project picker on Qt: its content (the header naming the window, the
// numbered project rows and "New Project…", the name card of create mode,
// or the confirmation line), the floating window it lives in, and the
// handle the window presenter opens it through. The content follows the
// picker's state and calls the controller; the rules are the controller's.

#include "app/panel/AppIcons.hpp"
#include "app/panel/ProjectColors.hpp"
#include "app/panel/qt/PressableStyle.hpp"
#include "app/projects/ProjectPicker.hpp"

#include <QRect>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace corvane {

class ColorSwatches;
class NameEditorCard;
class PanelWindow;

// One row of the list: a project, or "New Project…".
class PickerRowButton final : public PanelButton {
public:
    PickerRowButton(ProjectPickerView::Row row, std::function<void()> action, QWidget* parent = nullptr);
    void setRow(ProjectPickerView::Row row);
    const ProjectPickerView::Row& row() const { return row_; }
    QSize sizeHint() const override { return QSize(296, 28); }

protected:
    void paintButton(QPainter& painter) override;

private:
    ProjectPickerView::Row row_;
};

class ProjectPickerContent final : public QWidget {
public:
    ProjectPickerContent(ProjectPickerController& controller, AppIcons& icons, ColorPanelBridge& colors,
                         QWidget* parent = nullptr);
    ~ProjectPickerContent() override;

    const std::vector<PickerRowButton*>& rows() const { return rows_; }
    NameEditorCard* editorCard() const { return card_; }
    QLabel* confirmationLabel() const { return confirmation_; }
    QLabel* windowLabel() const { return windowLabel_; }

private:
    void rebuild();
    void refreshRows();
    void addHeader(QVBoxLayout& column);

    ProjectPickerController& controller_;
    AppIcons& icons_;
    ColorPanelBridge& colors_;
    QVBoxLayout* layout_;
    QWidget* body_ = nullptr;
    std::vector<PickerRowButton*> rows_;
    NameEditorCard* card_ = nullptr;
    QLabel* confirmation_ = nullptr;
    QLabel* windowLabel_ = nullptr;
    std::vector<Token> tokens_;
};

// The picker's window system on Qt: a floating window like the panel's, and
// the application-wide key monitor.
class QtProjectPickerPlatform final : public ProjectPickerPlatform {
public:
    // `place` puts the picker's frames on the real screens; none: where they are.
    QtProjectPickerPlatform(Workspace& workspace, std::function<QRect(const Rect&)> place = {});
    ~QtProjectPickerPlatform() override;

    std::unique_ptr<FloatingPanel> makePickerPanel(ProjectPickerController& controller) override;
    Token addLocalKeyMonitor(std::function<bool(const KeyPress&)> handler) override;

    PanelWindow* window() const { return window_; }
    ProjectPickerContent* content() const { return content_; }

private:
    AppIcons icons_;
    ColorPanelBridge colors_;
    std::function<QRect(const Rect&)> place_;
    PanelWindow* window_ = nullptr;
    ProjectPickerContent* content_ = nullptr;
};

// What the window presenter holds: made on the first use of the hotkey and
// kept for the rest of the run.
class QtProjectPicker final : public ProjectPickerHandle {
public:
    explicit QtProjectPicker(AppModel& model, std::function<QRect(const Rect&)> place = {});
    ~QtProjectPicker() override;

    void show(const TerminalWindow& window) override { controller_.show(window); }
    ProjectPickerController& controller() { return controller_; }
    QtProjectPickerPlatform& platform() { return platform_; }

private:
    QtProjectPickerPlatform platform_;
    ProjectPickerController controller_;
};

} // namespace corvane
