/*
 * Declares a settings form bound to one SessionHistorySettingsSection, and the switch it uses for
 * on/off choices. The form keeps a reference to the section and a pointer to each control that it
 * has to reach again after building it. Rendering is public, while the show, hide and general
 * event handlers are overridden to follow the widget's life on screen.
 */
#pragma once

// The "Session History" section of the settings window on Qt: a grouped
// form whose rows show what the section's content says and whose controls
// call its actions. The settings window places it.

#include "app/history/SessionHistorySettingsSection.hpp"
#include "app/support/Token.hpp"

#include <QAbstractButton>
#include <QWidget>

#include <vector>

// Forward declarations are enough for pointers and references; a caller that uses a part must
// include its Qt header.
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

// An on/off switch drawn as a capsule with a knob.
class ToggleSwitch final : public QAbstractButton {
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    // A fixed size, whatever the font or text of the button.
    QSize sizeHint() const override { return {38, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

class SessionHistorySettingsWidget final : public QWidget {
public:
    explicit SessionHistorySettingsWidget(SessionHistorySettingsSection& section, QWidget* parent = nullptr);
    ~SessionHistorySettingsWidget() override;

    // The parts, for tests.
    ToggleSwitch& enableSwitch() { return *enable_; }
    QWidget& warningRow() { return *warningRow_; }
    QLabel& warningText() { return *warningText_; }
    QPushButton& fixButton() { return *fix_; }
    QWidget& options() { return *options_; }
    ToggleSwitch& pauseSwitch() { return *pause_; }
    QComboBox& retention() { return *retention_; }
    QComboBox& sizeLimit() { return *sizeLimit_; }
    QLineEdit& neverRecord() { return *neverRecord_; }
    QLabel& stored() { return *stored_; }
    QWidget& unavailableRow() { return *unavailableRow_; }
    QLabel& unavailableText() { return *unavailableText_; }
    QPushButton& openHistory() { return *openHistory_; }
    QPushButton& deleteMenu() { return *delete_; }
    QWidget& errorRow() { return *errorRow_; }
    QLabel& errorText() { return *errorText_; }

    void render();

protected:
    void showEvent(QShowEvent* event) override;
    // QWidget::event() is what dispatches to showEvent() and hideEvent(), so events that are not
    // consumed here must reach it.
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeOptions();
    QWidget* makeStoredRow();

    // Not owned: the section has to outlive the widget.
    SessionHistorySettingsSection& section_;
    // The pointers start null and the accessors dereference them unchecked.
    ToggleSwitch* enable_ = nullptr;
    QWidget* options_ = nullptr;
    QWidget* warningRow_ = nullptr;
    QLabel* warningIcon_ = nullptr;
    QLabel* warningText_ = nullptr;
    QPushButton* fix_ = nullptr;
    ToggleSwitch* pause_ = nullptr;
    QComboBox* retention_ = nullptr;
    QComboBox* sizeLimit_ = nullptr;
    QLineEdit* neverRecord_ = nullptr;
    QLabel* stored_ = nullptr;
    QPushButton* openHistory_ = nullptr;
    QPushButton* delete_ = nullptr;
    QWidget* unavailableRow_ = nullptr;
    QLabel* unavailableIcon_ = nullptr;
    QLabel* unavailableText_ = nullptr;
    QWidget* errorRow_ = nullptr;
    QLabel* errorIcon_ = nullptr;
    QLabel* errorText_ = nullptr;
    // Declared last, so destroyed before the other members and before QWidget deletes the child
    // controls.
    std::vector<Token> watches_;
};

} // namespace corvane
