// The settings and onboarding contents offscreen: steppers, switches and the
// picker write through the model, the onboarding steps follow trust and
// record the history choice, and pictures of both windows for people to
// look at.
#include "app/settings/qt/OnboardingParts.hpp"
#include "app/settings/qt/OnboardingView.hpp"
#include "app/settings/qt/SettingsView.hpp"
#include "app/settings/qt/ToggleIllustrationView.hpp"

#include "app/history/qt/SessionHistorySettingsWidget.hpp"
#include "app/model/tests/ModelTestSupport.hpp"
#include "app/shell/qt/QtPresenterWindows.hpp"
#include "core/base/tests/TempDir.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>

namespace corvane {
namespace {

// Clicks real Qt widgets with synthetic mouse events, then reads the result back from the model,
// the simulated desktop and the widgets' own text. Both fixtures build a simulated world, a model
// on it and one shown view, so a click travels through the model and returns as the label a test
// checks. Model time moves only when a test advances the world's manual loop, while Qt's
// animations run in real time and are awaited with qWaitFor. The last test replaces the simulated
// windows with QtPresenterWindows and searches the top-level widgets for the contents. Pictures
// land in a folder under the build directory, created on demand.
QString screenshot(const char* name) {
    const QString folder = QString(CORVANE_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    return folder + "/" + name;
}

class SettingsViewTest : public ::testing::Test {
protected:
    SettingsViewTest() {
        // The text lies in the same folder as the executable path given to AppBundle below; the
        // executable itself need not exist.
        std::ofstream(bundle / "Acknowledgements.txt") << "SQLite\n";
        model = world.makeModel();
        // A fixed locale and time zone keep formatted text independent of the machine that runs
        // the test.
        view = std::make_unique<SettingsView>(*model, AppBundle((bundle / "Corvane").string()),
                                              HistoryFormats("en_US", "UTC"));
        view->resize(460, 640);
        view->show();
    }
    const AppSettings& settings() const { return model->settings().get(); }

    // Destruction runs upwards from the view: it refers to the model, and the model runs on the
    // world, so each goes before what it uses.
    testing::ModelWorld world;
    testing::TempDir bundle;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<SettingsView> view; // last: goes first
};

TEST_F(SettingsViewTest, SteppersSwitchesAndThePickerWriteThroughTheModel) {
    EXPECT_EQ(view->gapStepper().value().text(), "8 pt");
    // One press moves by 2 points, so the initial 8 becomes 10, and the padding below goes from 8
    // to 6.
    QTest::mouseClick(&view->gapStepper().up(), Qt::LeftButton);
    EXPECT_EQ(settings().layout.gap, 10);
    EXPECT_EQ(view->gapStepper().value().text(), "10 pt");
    QTest::mouseClick(&view->paddingStepper().down(), Qt::LeftButton);
    EXPECT_EQ(settings().layout.padding, 6);
    EXPECT_EQ(view->paddingStepper().value().text(), "6 pt");

    QTest::mouseClick(&view->gatherSwitch(), Qt::LeftButton);
    EXPECT_TRUE(settings().gatherFromAllDisplays);
    EXPECT_TRUE(view->gatherSwitch().isChecked());

    ASSERT_EQ(view->speedPicker().count(), 3);
    EXPECT_EQ(view->speedPicker().itemText(0), "Fast (220 ms)");
    // QComboBox sends activated only for a choice made by the user. Setting the index from code
    // moves the selection without that signal, so both lines are needed to imitate a pick.
    view->speedPicker().setCurrentIndex(2);
    Q_EMIT view->speedPicker().activated(2); // as choosing the entry does
    EXPECT_EQ(settings().animation.speed, AnimationSpeed::relaxed);

    QTest::mouseClick(&view->animateSwitch(), Qt::LeftButton);
    EXPECT_FALSE(settings().animation.enabled);
    EXPECT_FALSE(view->speedPicker().isEnabled());
    EXPECT_EQ(view->speedPicker().currentIndex(), 2); // greyed out, value kept

    // A change made elsewhere shows at once; the end of the range stops the stepper.
    model->updateSettings([](AppSettings& s) { s.layout.gap = 48; });
    EXPECT_EQ(view->gapStepper().value().text(), "48 pt");
    // 48 is the upper end of the gap's range, so only the way down stays open.
    EXPECT_FALSE(view->gapStepper().up().isEnabled());
    EXPECT_TRUE(view->gapStepper().down().isEnabled());
}

TEST_F(SettingsViewTest, UpdateOptionsReachTheUpdateDriver) {
    EXPECT_EQ(view->versionLabel().text().toStdString(), Updater::versionDescription());
    EXPECT_TRUE(view->checkNowButton().isEnabled());
    // Automatic checks start off and sharing starts on, so one click on each switch flips them in
    // opposite directions.
    QTest::mouseClick(&view->automaticChecksSwitch(), Qt::LeftButton);
    EXPECT_TRUE(model->updater().automaticallyChecksForUpdates());
    QTest::mouseClick(&view->shareSwitch(), Qt::LeftButton);
    EXPECT_FALSE(model->updater().sharesAnonymousUsageCount());
    QTest::mouseClick(&view->checkNowButton(), Qt::LeftButton);
    EXPECT_EQ(world.desktop.updateFramework().checks().size(), 1u);
    // The view is not rendered again by the test here; the button has to follow the framework's
    // change by itself.
    world.desktop.updateFramework().setCanCheck(false);
    EXPECT_FALSE(view->checkNowButton().isEnabled());
}

TEST_F(SettingsViewTest, TheReduceMotionNoteShowsAtTheNextRendering) {
    // isVisibleTo leaves aside whether the view itself is on screen and asks only whether the note
    // is hidden within it.
    EXPECT_FALSE(view->reduceMotionNote().isVisibleTo(view.get()));
    world.desktop.setReduceMotion(true);
    // Showing the view again brings about the rendering that picks up the system setting changed
    // above.
    view->hide();
    view->show();
    EXPECT_TRUE(view->reduceMotionNote().isVisibleTo(view.get()));
    EXPECT_TRUE(view->animateSwitch().isEnabled());
}

TEST_F(SettingsViewTest, AcknowledgementsOpenTheShippedText) {
    QTest::mouseClick(&view->acknowledgementsButton(), Qt::LeftButton);
    EXPECT_EQ(world.desktop.openedFiles(),
              std::vector<std::string>{(bundle / "Acknowledgements.txt").string()});
}

TEST_F(SettingsViewTest, PictureOfTheWholeForm) {
    world.desktop.setReduceMotion(true);
    // Rendering first puts the Reduce Motion note into the layout, so the height measured next has
    // room for it.
    view->render();
    // heightForWidth gives -1 when a layout's height does not depend on its width; the size hint
    // plus 60 is used then.
    view->resize(460, view->form().heightForWidth(460) > 0 ? view->form().heightForWidth(460)
                                                           : view->form().sizeHint().height() + 60);
    ASSERT_TRUE(view->grab().save(screenshot("settings-window.png")));
}

class OnboardingViewTest : public ::testing::Test {
protected:
    OnboardingViewTest() {
        // Trust has to be missing before the model starts, since that is what makes it open the
        // onboarding window.
        world.desktop.setTrusted(false);
        model = world.makeModel();
        model->start();
        // The view is not inside the simulated window, so closing that window does not hide it.
        // The close comes first because it applies the history choice, and the view is hidden
        // afterwards.
        view = std::make_unique<OnboardingView>(*model, AppBundle("/opt/corvane/bin/Corvane"), [this] {
            world.windows.onboarding->close();
            view->hide();
        });
        view->resize(view->sizeHint());
        view->show();
    }
    // Trust is noticed by a repeated check, so the loop advances by the interval used while the
    // application is untrusted.
    void grantTrust() {
        world.desktop.setTrusted(true);
        world.loop.advance(AccessibilityPermission::untrustedInterval);
    }
    SessionHistory& history() { return model->sessionHistory(); }

    testing::ModelWorld world;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<OnboardingView> view;
};

TEST_F(OnboardingViewTest, ThePermissionStepWaitsAndHintsAfterTheFirstPress) {
    EXPECT_TRUE(view->permissionStep().isVisible());
    EXPECT_FALSE(view->allSetStep().isVisible());
    EXPECT_FALSE(view->waiting().isVisibleTo(view.get()));
    EXPECT_TRUE(view->onboarding().illustration().isRunning());
    EXPECT_EQ(view->illustration().size(), QSize(320, 114));

    // The illustration presses at 0.9 s, switches on at 1.02 s and resets at 2.82 s, so 1.5 s
    // falls within the hold.
    world.loop.advance(1.5); // the switch is on
    // The state is already on, but the drawn knob glides there in real time; waiting for exactly
    // 1.0 keeps the picture from catching it halfway.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->illustration().knob() == 1.0; }));
    ASSERT_TRUE(view->grab().save(screenshot("onboarding-permission.png")));

    QTest::mouseClick(&view->openSettingsButton(), Qt::LeftButton);
    EXPECT_EQ(world.desktop.openedURLs().back(), AccessibilityPermission::settingsURL);
    EXPECT_TRUE(view->waiting().isVisibleTo(view.get()));
    EXPECT_FALSE(view->hint().isVisibleTo(view.get()));
    // Counted from the press, 16 s is past the 15 s after which the hint is due.
    world.loop.advance(16);
    EXPECT_TRUE(view->hint().isVisibleTo(view.get()));
    ASSERT_TRUE(view->grab().save(screenshot("onboarding-waiting-hint.png")));

    QTest::mouseClick(&view->showInFinderButton(), Qt::LeftButton);
    ASSERT_EQ(world.desktop.revealedFiles().size(), 1u);
    EXPECT_EQ(world.desktop.revealedFiles()[0], std::vector<std::string>{"/opt/corvane/bin/Corvane"});
}

TEST_F(OnboardingViewTest, TrustShowsTheFinalStepWithTheHotkeyAndTheHistoryChoice) {
    grantTrust();
    EXPECT_TRUE(view->allSetStep().isVisible());
    EXPECT_FALSE(view->onboarding().illustration().isRunning());
    const auto caps = view->keyCaps().caps();
    ASSERT_EQ(caps.size(), 3u);
    EXPECT_EQ(caps[0]->text(), QStringLiteral("\u2303"));
    EXPECT_EQ(caps[1]->text(), QStringLiteral("\u2325"));
    EXPECT_EQ(caps[2]->text(), "L");
    for (const KeyCapView* cap : caps) {
        EXPECT_GE(cap->width(), 44);
        EXPECT_EQ(cap->horizontalPadding(), 0);
    }
    EXPECT_EQ(view->keyCaps().accessibleName(), QStringLiteral("\u2303\u2325L"));
    EXPECT_TRUE(view->historyChoice().isVisibleTo(view.get()));
    EXPECT_TRUE(view->historyCheckbox().isChecked());
    // The ticked default is recorded as soon as the step appears, so leaving the checkbox
    // untouched still counts as a choice.
    EXPECT_EQ(history().onboardingChoice(), true);
    // The fade uses a graphics effect that is removed at its end; a picture taken earlier would be
    // partly transparent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->allSetStep().graphicsEffect() == nullptr; })); // faded in
    ASSERT_TRUE(view->grab().save(screenshot("onboarding-all-set.png")));

    // Unticking only changes the recorded choice. It is applied when "Done" closes the window.
    QTest::mouseClick(&view->historyCheckbox(), Qt::LeftButton);
    EXPECT_EQ(history().onboardingChoice(), false);
    QTest::mouseClick(&view->doneButton(), Qt::LeftButton);
    EXPECT_FALSE(history().isEnabled().get());
    EXPECT_TRUE(history().hasBeenOffered().get());
    EXPECT_FALSE(history().onboardingInProgress().get());
}

TEST_F(OnboardingViewTest, WithoutTheAutoGridHotkeyTheCapsAreLeftOut) {
    // An empty hotkey means off. It is cleared before trust arrives, so the final step first
    // appears without it.
    model->updateSettings([](AppSettings& s) { s.setHotkey(std::nullopt, LayoutPreset::autoGrid); });
    grantTrust();
    EXPECT_FALSE(view->hotkeyRows().isVisibleTo(view.get()));
}

// The content of the presenter's window of that kind, if one is on screen.
template <class View> View* shownContent() {
    // The list also holds hidden windows, which are skipped. findChildren searches descendants at
    // every depth, and the first one of the wanted type is returned, still owned by its window.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        for (QWidget* child : window->findChildren<QWidget*>())
            if (auto* view = dynamic_cast<View*>(child)) return view;
    }
    return nullptr;
}

TEST(PresentedWindows, TheSettingsAndOnboardingWindowsHoldTheirContent) {
    testing::ModelWorld world;
    world.desktop.setTrusted(false);
    testing::TempDir frames;
    // A frames file in a fresh temporary folder keeps window sizes from earlier runs out of the
    // width check below.
    QtPresenterWindows windows(nullptr, QString::fromStdString((frames / "frames.ini").string()));
    // Built by hand instead of with makeModel() so that the Qt windows take the place of the
    // world's simulated ones.
    AppModel model(AppContext{world.desktop.platform(), world.documents(), windows, world.defaults,
                              world.alerts, world.history});
    model.start(); // untrusted: onboarding opens
    OnboardingView* onboarding = shownContent<OnboardingView>();
    ASSERT_NE(onboarding, nullptr);
    EXPECT_TRUE(model.sessionHistory().onboardingInProgress().get());
    world.desktop.setTrusted(true);
    world.loop.advance(AccessibilityPermission::untrustedInterval);
    ASSERT_TRUE(onboarding->allSetStep().isVisible());
    // The click passes through the whole chain: the window closes, onboarding ends and the ticked
    // choice turns history on.
    QTest::mouseClick(&onboarding->doneButton(), Qt::LeftButton);
    EXPECT_FALSE(onboarding->window()->isVisible());
    EXPECT_FALSE(model.sessionHistory().onboardingInProgress().get());
    EXPECT_TRUE(model.sessionHistory().isEnabled().get())
        << model.sessionHistory().lastError().get().value_or("");

    model.presenter().showSettings(model);
    // The onboarding window is hidden by now, so the search passes over it.
    SettingsView* settings = shownContent<SettingsView>();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->window()->width(), 460);
    QTest::mouseClick(&settings->gapStepper().up(), Qt::LeftButton);
    EXPECT_EQ(model.settings().get().layout.gap, 10);
    settings->window()->close();
}

} // namespace
} // namespace corvane
