// The settings form on the simulated desktop: labels, the steppers' ranges
// and steps, every control written through the model into "settings.json",
// the Reduce Motion note and the acknowledgements.
#include "app/settings/SettingsForm.hpp"

#include "app/model/Updater.hpp"

#include "app/model/tests/ModelTestSupport.hpp"
#include "core/base/JSONFile.hpp"
#include "core/base/tests/TempDir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

namespace corvane {
namespace {

using testing::ModelWorld;

// Checks the settings form as plain values, without widgets. Fixed texts and stepper arithmetic
// are compared with tables; the fixture's tests then call the form as its controls would. A change
// goes from the form through the model into the settings and their saved document, while update
// options go to the update framework and the defaults. content() returns a snapshot of the moment,
// so it has to be called again after a change.
TEST(SettingsFormTexts, SpeedLabelsCarryTheDurations) {
    const auto items = SettingsForm::speedItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], (SettingsForm::SpeedItem{"Fast (220 ms)", AnimationSpeed::fast}));
    EXPECT_EQ(items[1], (SettingsForm::SpeedItem{"Normal (300 ms)", AnimationSpeed::normal}));
    EXPECT_EQ(items[2], (SettingsForm::SpeedItem{"Relaxed (420 ms)", AnimationSpeed::relaxed}));
}

TEST(SettingsFormTexts, PointsAreTruncatedTowardZeroWhateverTheDocumentHolds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The fraction is dropped, not rounded: 7.9 gives 7 and -2.5 gives -2. -0.5 becomes a plain 0
    // without a minus sign, and values that are not finite get a symbol in place of digits.
    const struct {
        double value;
        const char* label;
    } cases[] = {{8, "8 pt"},    {7.9, "7 pt"},           {0, "0 pt"},
                 {-0.5, "0 pt"}, {-2.5, "-2 pt"},         {1e10, "10000000000 pt"},
                 {nan, "? pt"},  {infinity, "\u221E pt"}, {-infinity, "-\u221E pt"}};
    for (const auto& c : cases)
        EXPECT_EQ(SettingsForm::pointsLabel(c.value), c.label) << c.value;
    // Too large for any integer type: shown in full, without a crash.
    EXPECT_EQ(SettingsForm::pointsLabel(1e300).size(), 301u + 3u);
}

TEST(SettingsFormTexts, SteppersMoveByTwoWithinTheirRange) {
    const auto& gap = SettingsForm::gapStepper;
    const auto& padding = SettingsForm::paddingStepper;
    // A step adds or takes away 2 and is then held within the range: 47 + 2 = 49 becomes 48, 1 - 2
    // = -1 becomes 0. From 100, one step down gives 98, which lands on the upper end: 48 for the
    // gap, 64 for the padding. A value that is not a number restarts at 0.
    const struct {
        const SettingsForm::Stepper& stepper;
        double value;
        int direction;
        double expected;
    } cases[] = {{gap, 8, +1, 10},          {gap, 8, -1, 6},       {gap, 48, +1, 48},
                 {gap, 0, -1, 0},           {gap, 7, +1, 9},       {gap, 7, -1, 5},
                 {gap, 47, +1, 48},         {gap, 1, -1, 0},       {gap, 100, -1, 48},
                 {padding, 64, +1, 64},     {padding, 62, +1, 64}, {padding, 100, -1, 64},
                 {gap, std::nan(""), +1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.stepper.stepped(c.value, c.direction), c.expected) << c.value << " " << c.direction;
    // A step is refused only in the direction of the end already reached. 48 is the gap's end but
    // not the padding's, whose range goes on to 64.
    EXPECT_FALSE(gap.canStep(48, +1));
    EXPECT_TRUE(gap.canStep(48, -1));
    EXPECT_FALSE(gap.canStep(0, -1));
    EXPECT_TRUE(padding.canStep(48, +1));
}

class SettingsFormTest : public ::testing::Test {
protected:
    // Members are built in the order of their declaration, so the world, the model and the folder
    // exist before the form that uses them. The folder starts without an acknowledgements file.
    SettingsFormTest() : model(world.makeModel()), form(*model, AppBundle((bundle / "Corvane").string())) {}

    // Reads the document from disk through a new JSONFile, so it shows what was really saved and
    // not the model's copy in memory.
    std::optional<AppSettings> savedSettings() const {
        return JSONFile<AppSettings>(world.documents() / "settings.json").load();
    }

    ModelWorld world;
    std::unique_ptr<AppModel> model;
    testing::TempDir bundle;
    SettingsForm form;
};

TEST_F(SettingsFormTest, EveryControlWritesItsFieldThroughTheModelAndSaves) {
    form.stepGap(+1);
    form.stepPadding(-1);
    form.setGatherFromAllDisplays(true);
    form.chooseSpeed(AnimationSpeed::relaxed);
    const AppSettings& settings = model->settings().get();
    EXPECT_EQ(settings.layout.gap, 10);
    EXPECT_EQ(settings.layout.padding, 6);
    EXPECT_TRUE(settings.gatherFromAllDisplays);
    EXPECT_EQ(settings.animation.speed, AnimationSpeed::relaxed);
    ASSERT_TRUE(savedSettings());
    // Comparing the whole settings also catches a field that gets lost on the way to the file and
    // back.
    EXPECT_EQ(*savedSettings(), settings);

    const auto content = form.content();
    // The two flags after the label tell whether a step down and a step up are possible, in that
    // order.
    EXPECT_EQ(content.gap, (SettingsForm::Spacing{"10 pt", true, true}));
    EXPECT_EQ(content.padding, (SettingsForm::Spacing{"6 pt", true, true}));
    EXPECT_TRUE(content.gatherFromAllDisplays);
}

TEST_F(SettingsFormTest, StepsFromStoredValuesAndStopsAtTheEnds) {
    model->updateSettings([](AppSettings& s) { s.layout.gap = 7.9; });
    EXPECT_EQ(form.content().gap.label, "7 pt");
    // The step starts from the stored 7.9 and not from the 7 on display, so the result is 5.9 and
    // not 5.
    form.stepGap(-1);
    EXPECT_EQ(model->settings().get().layout.gap, 5.9);

    model->updateSettings([](AppSettings& s) { s.layout.gap = 48; });
    int notified = 0;
    // The observation lasts as long as the token is held. observe() does not report the current
    // value at once, otherwise the count would not be 0 below.
    const Token watch = model->settings().observe([&](const AppSettings&) { ++notified; });
    form.stepGap(+1);
    EXPECT_EQ(model->settings().get().layout.gap, 48);
    EXPECT_EQ(notified, 0); // nothing changed, so nothing was announced or saved
    EXPECT_EQ(form.content().gap, (SettingsForm::Spacing{"48 pt", true, false}));
}

TEST_F(SettingsFormTest, AnimationOffGreysTheSpeedButKeepsIt) {
    form.chooseSpeed(AnimationSpeed::fast);
    form.setAnimationEnabled(false);
    auto content = form.content();
    EXPECT_FALSE(content.animationEnabled);
    // The picker's availability follows the animation switch, while the speed is a separate field
    // that switching off leaves alone.
    EXPECT_FALSE(content.speedEnabled);
    EXPECT_EQ(content.speed, AnimationSpeed::fast);
    form.setAnimationEnabled(true);
    content = form.content();
    EXPECT_TRUE(content.speedEnabled);
    EXPECT_EQ(model->settings().get().animation.speed, AnimationSpeed::fast);
}

TEST_F(SettingsFormTest, TheReduceMotionNoteFollowsTheSystemAtEachRendering) {
    EXPECT_FALSE(form.content().showsReduceMotionNote);
    world.desktop.setReduceMotion(true);
    // Reduce Motion belongs to the system and not to the settings; it is asked for whenever the
    // content is put together.
    const auto content = form.content();
    EXPECT_TRUE(content.showsReduceMotionNote);
    EXPECT_TRUE(content.animationEnabled); // the switch stays editable
}

TEST_F(SettingsFormTest, AcknowledgementsOpenOnlyWhenShipped) {
    // The folder is still empty, so nothing may be opened. The same form opens the file once it
    // exists, which shows that it looks at each call.
    form.openAcknowledgements();
    EXPECT_TRUE(world.desktop.openedFiles().empty());
    const auto path = bundle / "Acknowledgements.txt";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // form looks for it.
    std::ofstream(path) << "SQLite\n";
    form.openAcknowledgements();
    EXPECT_EQ(world.desktop.openedFiles(), std::vector<std::string>{path.string()});
}

TEST_F(SettingsFormTest, UpdateOptionsGoThroughTheUpdateDriver) {
    auto content = form.content();
    EXPECT_EQ(content.versionDescription, Updater::versionDescription());
    EXPECT_TRUE(content.sharesAnonymousUsageCount);
    // Sharing is on from the start, so an install ID exists already. Switching it off removes the
    // ID, and switching it on again does not bring the former one back.
    const auto firstID = world.defaults.string(Updater::installIDKey);
    ASSERT_TRUE(firstID);

    form.setSharesAnonymousUsageCount(false);
    EXPECT_FALSE(form.content().sharesAnonymousUsageCount);
    EXPECT_EQ(world.defaults.string(Updater::installIDKey), std::nullopt);
    form.setSharesAnonymousUsageCount(true);
    ASSERT_TRUE(world.defaults.string(Updater::installIDKey));
    EXPECT_NE(world.defaults.string(Updater::installIDKey), firstID); // a new one

    form.setAutomaticallyChecksForUpdates(true);
    EXPECT_TRUE(world.desktop.updateFramework().automaticallyChecksForUpdates());
    EXPECT_TRUE(form.content().automaticallyChecksForUpdates);

    ASSERT_TRUE(form.content().canCheckForUpdates);
    // Earlier steps may have activated the application too, so only the increase of 1 caused by
    // checkNow() is compared.
    const auto activations = world.desktop.activationCount();
    form.checkNow();
    EXPECT_EQ(world.desktop.updateFramework().checks().size(), 1u);
    EXPECT_EQ(world.desktop.activationCount(), activations + 1);

    world.desktop.updateFramework().setCanCheck(false);
    EXPECT_FALSE(form.content().canCheckForUpdates);
    // The form itself refuses the check, so the rule holds even for a caller that ignores the
    // greyed button.
    form.checkNow(); // disabled: nothing starts
    EXPECT_EQ(world.desktop.updateFramework().checks().size(), 1u);
}

TEST_F(SettingsFormTest, BindingsReadTheModelAndWriteThroughIt) {
    // The binding holds the path to the field and no copy of the value: it reads 12 after the
    // change made elsewhere, and set() writes 14 into the model.
    const auto gap = form.binding<double>(SettingPaths::gap);
    EXPECT_EQ(gap.get(), 8);
    model->updateSettings([](AppSettings& s) { s.layout.gap = 12; }); // a change made elsewhere
    EXPECT_EQ(gap.get(), 12);
    gap.set(14);
    EXPECT_EQ(model->settings().get().layout.gap, 14);
}

} // namespace
} // namespace corvane
