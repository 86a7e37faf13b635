#pragma once

// The settings window's content on Qt: a scrolling grouped form of the
// sections "Animation", "Spacing", "Session History" and "Updates", drawn
// from the form's content and calling its actions. It renders again when
// the settings (or the update driver's state) change and each time it is
// shown, which is when the Reduce Motion note is read.

#include "app/history/SessionHistorySettingsSection.hpp"
#include "app/settings/SettingsForm.hpp"
#include "app/support/Token.hpp"

#include <QScrollArea>
#include <QWidget>

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace corvane {

class SessionHistorySettingsWidget;
class ToggleSwitch;

// A value label with a pair of buttons that step it down and up.
class SpacingStepper final : public QWidget {
public:
    explicit SpacingStepper(QWidget* parent = nullptr);
    QLabel& value() { return *value_; }
    QToolButton& down() { return *down_; }
    QToolButton& up() { return *up_; }
    void display(const SettingsForm::Spacing& spacing);

private:
    QLabel* value_;
    QToolButton* down_;
    QToolButton* up_;
};

class SettingsView final : public QScrollArea {
public:
    SettingsView(AppModel& model, AppBundle bundle, HistoryFormats formats, QWidget* parent = nullptr);
    ~SettingsView() override;

    // The parts, for tests.
    ToggleSwitch& animateSwitch() { return *animate_; }
    QComboBox& speedPicker() { return *speed_; }
    QWidget& reduceMotionNote() { return *reduceMotion_; }
    SpacingStepper& gapStepper() { return *gap_; }
    SpacingStepper& paddingStepper() { return *padding_; }
    ToggleSwitch& gatherSwitch() { return *gather_; }
    ToggleSwitch& automaticChecksSwitch() { return *automaticChecks_; }
    ToggleSwitch& shareSwitch() { return *share_; }
    QLabel& versionLabel() { return *version_; }
    QPushButton& checkNowButton() { return *checkNow_; }
    QPushButton& acknowledgementsButton() { return *acknowledgements_; }
    SessionHistorySettingsWidget& historySection() { return *history_; }
    // The whole form, unscrolled.
    QWidget& form() { return *widget(); }

    void render();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeAnimation(QWidget* parent);
    QWidget* makeSpacing(QWidget* parent);
    QWidget* makeUpdates(QWidget* parent);

    SettingsForm form_;
    SessionHistorySettingsSection section_;
    ToggleSwitch* animate_ = nullptr;
    QComboBox* speed_ = nullptr;
    QWidget* reduceMotion_ = nullptr;
    SpacingStepper* gap_ = nullptr;
    SpacingStepper* padding_ = nullptr;
    ToggleSwitch* gather_ = nullptr;
    ToggleSwitch* automaticChecks_ = nullptr;
    ToggleSwitch* share_ = nullptr;
    QLabel* version_ = nullptr;
    QPushButton* checkNow_ = nullptr;
    QPushButton* acknowledgements_ = nullptr;
    SessionHistorySettingsWidget* history_ = nullptr;
    std::vector<Token> watches_;
};

} // namespace corvane
