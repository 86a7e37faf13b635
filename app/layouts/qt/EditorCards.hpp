#pragma once

// The panel's inline editor cards as widgets: the shared card frame, the
// card around a name field and the plain card, the project rows of the Add
// Layout editor, the layout strip of the project editor, and `EditorView`,
// which shows the card of the panel state's open editor.

#include "app/layouts/LayoutChoices.hpp"
#include "app/layouts/PanelEditor.hpp"
#include "app/panel/qt/PressableStyle.hpp"
#include "app/support/Token.hpp"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace corvane {

class ColorPanelBridge;
class MainLoop;

// The frame every editor card shares: a softly filled rounded rectangle
// with a faint edge, 12 pt inside and 12 pt outside left and right.
class EditorCardFrame : public QWidget {
public:
    explicit EditorCardFrame(QWidget* parent = nullptr);
    // Where the card's own content goes.
    QVBoxLayout& content() const { return *content_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* content_;
};

// A card around one name field: Return in the field confirms; the field
// takes the keyboard focus shortly after the card appears.
class NameEditorCard final : public EditorCardFrame {
public:
    static constexpr double focusDelay = 0.03;

    NameEditorCard(const QString& title, const QString& placeholder, const QString& confirmTitle,
                   const QString& name, std::function<void(const QString&)> nameChanged,
                   std::function<void()> onCancel, std::function<void()> onConfirm, QWidget* accessory, MainLoop& loop,
                   QWidget* parent = nullptr);

    QLineEdit& field() const { return *field_; }
    QPushButton& cancelButton() const { return *cancel_; }
    QPushButton& confirmButton() const { return *confirm_; }

private:
    QLineEdit* field_;
    QPushButton* cancel_;
    QPushButton* confirm_;
    Token focus_;
};

// A card without a field: title, subtitle, content and the buttons at the
// right.
class EditorCard final : public EditorCardFrame {
public:
    EditorCard(const QString& title, const std::optional<QString>& subtitle, QWidget* body, QWidget* buttons,
               QWidget* parent = nullptr);
};

// One project of the Add Layout editor.
class PickRow final : public PanelButton {
public:
    PickRow(std::optional<QColor> color, const QString& title, const QString& detail, bool enabled,
            std::function<void()> action, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter) override;
    double opacity() const override { return isEnabled() ? 1 : 0.4; }

private:
    std::optional<QColor> color_;
    QString title_;
    QString detail_;
};

// The strip of layouts of the project editor; a click selects a choice.
class LayoutChoiceRow final : public QWidget {
public:
    LayoutChoiceRow(std::vector<LayoutChoice> choices, std::optional<ProjectLayout> selection,
                    std::function<void(const std::optional<ProjectLayout>&)> choose, QWidget* parent = nullptr);
    void setSelection(const std::optional<ProjectLayout>& selection);
    // The choice buttons, in order.
    const std::vector<PanelButton*>& buttons() const { return buttons_; }

private:
    std::vector<PanelButton*> buttons_;
};

// The card of the open editor, following the panel state; shows nothing
// while no editor of the kinds this host shows is open.
class EditorView final : public QWidget {
public:
    // `shows` picks the editors this host shows (the panel's top editors,
    // or the project editors of the projects section); `colors` is the
    // panel's colour panel link, which the project editors' swatches need
    // (without it they show none).
    EditorView(PanelEditorSession& session, AppModel& model, PanelState& state,
               std::function<bool(const PanelState::Editor&)> shows, QWidget* parent = nullptr,
               ColorPanelBridge* colors = nullptr);
    ~EditorView() override;

    // The card shown now, if any.
    QWidget* card() const { return card_; }

private:
    void rebuild();
    QWidget* makeCard(PanelEditor& editor);
    QWidget* accessory(PanelEditor& editor);
    QWidget* swatches(PanelEditor& editor);
    QWidget* layoutChoice(PanelEditor& editor);
    QWidget* body(PanelEditor& editor);

    PanelEditorSession& session_;
    AppModel& model_;
    PanelState& state_;
    std::function<bool(const PanelState::Editor&)> shows_;
    ColorPanelBridge* colors_;
    QVBoxLayout* layout_;
    QWidget* card_ = nullptr;
    std::vector<Token> cardTokens_;
    std::vector<Token> tokens_;
};

} // namespace corvane
