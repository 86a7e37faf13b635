#pragma once

// The onboarding window's content on Qt: the permission step and the final
// step in one stack, switched by the logic's step with a short fade, each
// drawn from the logic's state and calling its actions. The content tells
// the logic when the window shows and hides it, which starts and stops the
// illustration and brings the history checkbox into view.

#include "app/settings/Onboarding.hpp"
#include "app/support/Token.hpp"

#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedLayout;

namespace corvane {

class CheckMark;
class KeyCapsRow;
class ToggleIllustrationView;

class OnboardingView final : public QWidget {
public:
    // `close` closes the window around the content.
    OnboardingView(AppModel& model, AppBundle bundle, std::function<void()> close, QWidget* parent = nullptr);
    ~OnboardingView() override;

    Onboarding& onboarding() { return onboarding_; }
    QSize sizeHint() const override;

    // The parts, for tests.
    QWidget& permissionStep() { return *permission_; }
    QWidget& allSetStep() { return *allSet_; }
    QPushButton& openSettingsButton() { return *openSettings_; }
    QWidget& statusLine() { return *status_; }
    QWidget& waiting() { return *waiting_; }
    QWidget& hint() { return *hint_; }
    QPushButton& showInFinderButton() { return *showInFinder_; }
    ToggleIllustrationView& illustration() { return *illustration_; }
    QWidget& hotkeyRows() { return *hotkey_; }
    KeyCapsRow& keyCaps() { return *keyCaps_; }
    QCheckBox& historyCheckbox() { return *historyCheckbox_; }
    QWidget& historyChoice() { return *historyChoice_; }
    QPushButton& doneButton() { return *done_; }

    void render();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makePermissionStep();
    QWidget* makeAllSetStep();
    QWidget* makeStatusLine(QWidget* parent);
    void switchStep();

    Onboarding onboarding_;
    QStackedLayout* stack_ = nullptr;
    QWidget* permission_ = nullptr;
    QWidget* allSet_ = nullptr;
    ToggleIllustrationView* illustration_ = nullptr;
    QPushButton* openSettings_ = nullptr;
    QWidget* status_ = nullptr;
    QWidget* waiting_ = nullptr;
    QWidget* hint_ = nullptr;
    QPushButton* showInFinder_ = nullptr;
    CheckMark* checkMark_ = nullptr;
    QWidget* hotkey_ = nullptr;
    KeyCapsRow* keyCaps_ = nullptr;
    QWidget* historyChoice_ = nullptr;
    QCheckBox* historyCheckbox_ = nullptr;
    QPushButton* done_ = nullptr;
    std::vector<Token> watches_;
};

} // namespace corvane
