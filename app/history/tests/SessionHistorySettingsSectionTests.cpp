/*
 * Checks the history part of the settings: what content() says and what its controls set off. A
 * control passes its change to the SessionHistory of the model, and content() is asked again
 * afterwards, since each result is a snapshot. Changes made outside the app, to the start-up file
 * or to a folder's mode, need refreshShellStatus() or appeared() before they are reflected.
 * Several tests therefore change a file, refresh, and read the content anew.
 */
#include "app/history/SessionHistorySettingsSection.hpp"

#include "app/history/HistoryView.hpp"
#include "app/model/tests/ModelTestSupport.hpp"
#include "app/sessions/tests/HistorySideTestSupport.hpp"
#include "core/history/PathText.hpp"
#include "core/history/ShellHook.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Section = SessionHistorySettingsSection;
using Tone = Section::Warning::Tone;
using Retention = SessionHistoryPolicy::Retention;

class SettingsSectionTest : public ::testing::Test {
protected:
    // The model and the section are made on the first call. A test that needs another login shell
    // or a broken start-up file has to arrange it before that.
    Section& section() {
        if (!section_) {
            model_ = world.makeModel();
            section_ = std::make_unique<Section>(*model_, HistoryFormats("en_US", "UTC"));
        }
        return *section_;
    }
    SessionHistory& history() { return section().history(); }
    void refreshShellStatus() { history().refreshShellStatus(); }

    testing::ModelWorld world;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<Section> section_; // last: goes first
};

TEST_F(SettingsSectionTest, WithHistoryOffOnlyTheSwitchStorageAndErrorsShow) {
    const Section::Content content = section().content();
    EXPECT_FALSE(content.isEnabled);
    EXPECT_FALSE(content.showsOptions);
    EXPECT_EQ(content.warning, std::nullopt);
    // Without any history the size is still given as a text, not left empty.
    EXPECT_EQ(content.stored, "Zero KB");
    EXPECT_EQ(content.error, std::nullopt);

    std::vector<std::string> titles;
    for (const auto& item : Section::deleteItems()) titles.push_back(item.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Last Hour\u2026", "Last 24 Hours\u2026", "Last 7 Days\u2026",
                                                "All History\u2026"}));
    // The list is used again for each menu, so it is emptied first; otherwise the titles of the
    // menu before would be compared too.
    titles.clear();
    for (const auto& item : Section::retentionItems()) titles.push_back(item.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"1 week", "1 month", "3 months", "1 year", "Forever"}));
    titles.clear();
    for (const auto& item : Section::sizeLimitItems()) titles.push_back(item.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"500 MB", "1 GB", "2 GB", "5 GB", "10 GB"}));
}

TEST_F(SettingsSectionTest, TheWarningFollowsTheShellAndTheStartupFile) {
    section().setEnabled(true);
    ASSERT_TRUE(history().isEnabled().get()) << history().lastError().get().value_or("");
    EXPECT_TRUE(section().content().showsOptions);
    EXPECT_EQ(section().content().warning, std::nullopt) << "installed: nothing to warn about";

    // The block removed by hand.
    testing::writeText(world.zshrc(), ShellHook::remove(testing::readText(world.zshrc()), "Corvane").text);
    // The file was changed behind the app's back, so its state is read again before the warning is
    // checked.
    refreshShellStatus();
    const auto missing = section().content().warning;
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->text, "The Corvane line isn't in your .zshrc, so new terminals aren't recorded.");
    EXPECT_EQ(missing->symbol, "exclamationmark.triangle");
    EXPECT_EQ(missing->tone, Tone::orange);
    EXPECT_TRUE(missing->offersFix);
    // The fix puts the line back and updates the status itself, so no refresh is needed before the
    // next check.
    section().fix();
    EXPECT_EQ(section().content().warning, std::nullopt);

    // A lone E9 byte before a newline isn't valid UTF-8. Since such a file is left unchanged, no
    // fix is offered for it, unlike for the missing line above.
    testing::writeText(world.zshrc(), "caf\xE9\n");
    refreshShellStatus();
    const auto unreadable = section().content().warning;
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(unreadable->text, world.zshrc() + " contains text that isn't UTF-8, so it was left unchanged.")
        << "the problem's text, verbatim";
    EXPECT_EQ(unreadable->tone, Tone::orange);
    EXPECT_FALSE(unreadable->offersFix);
}

TEST_F(SettingsSectionTest, AnotherLoginShellIsNamed) {
    // Set before section() is first called, so the model is built with this shell. The warning
    // uses only the last part of the path, "fish".
    world.history.loginShell = [] { return std::optional<std::string>("/usr/local/bin/fish"); };
    section().setEnabled(true);
    const auto warning = section().content().warning;
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->text, "Your login shell is fish. Session history currently records zsh terminals only.");
    EXPECT_EQ(warning->symbol, "info.circle");
    // This is a notice rather than a fault, so it has the quieter tone and the info symbol.
    EXPECT_EQ(warning->tone, Tone::secondary);
    EXPECT_TRUE(section().content().showsOptions) << "the other controls stay";
}

TEST_F(SettingsSectionTest, AFailedSwitchStaysOffAndSaysWhy) {
    // A folder can't be read as text, so the switch fails at the start-up file.
    std::filesystem::create_directories(world.zshrc()); // a folder where the start-up file should be
    section().setEnabled(true);
    const auto content = section().content();
    EXPECT_FALSE(content.isEnabled);
    ASSERT_TRUE(content.error);
    EXPECT_EQ(content.error->rfind("Couldn't turn on session history: ", 0), 0u) << *content.error;
}

TEST_F(SettingsSectionTest, ControlsReachTheManager) {
    section().setEnabled(true);
    std::vector<std::string> assigned;
    const Token watch = history().excludedPrograms().observe([&](const std::string& text) { assigned.push_back(text); });
    std::string typed;
    // Passes the whole text so far after each character, as a text field does: "s", "ss", "ssh",
    // "ssh," and so on. "ssh, psql" has 9 characters, hence 9 assignments.
    for (const char c : std::string("ssh, psql")) {
        typed += c;
        section().editExcludedPrograms(typed);
    }
    EXPECT_EQ(assigned.size(), 9u) << "every keystroke";
    // The typed list is split at the comma, the space is dropped, and each program gets a line of
    // its own in the file.
    EXPECT_EQ(testing::readText(world.historyFolder() + "/exclude"), "ssh\npsql\n");

    section().chooseRetention(Retention::quarter);
    // The choice is saved as a number, 90 for a quarter.
    EXPECT_EQ(world.defaults.integer("SessionHistoryRetention"), 90) << "saved also when unchanged";
    section().setPaused(true);
    EXPECT_TRUE(section().content().isPaused);

    section().deleteHistory(SessionHistory::DeleteRange::week);
    ASSERT_EQ(world.alerts.shown().size(), 1u) << "the manager asks first";

    section().openHistory();
    ASSERT_NE(world.windows.history, nullptr);
    EXPECT_EQ(world.windows.history->shown, 1);
}

// Zero bytes would pass for no history: while the history folder cannot be
// used, the size says so and a notice says why and what to do.
TEST_F(SettingsSectionTest, HistoryThatCannotBeUsedIsSaidInPlaceOfItsSize) {
    section().setEnabled(true);
    ASSERT_TRUE(section().content().isEnabled);
    // The mode is changed on the world's folder and not on historyFolder() itself, and the notice
    // has to name the folder that was changed.
    const std::string above = world.folder.path().string();
    ::chmod(above.c_str(), 0777);
    // Notes the revision before appeared() starts the refresh, then waits for it to move. It
    // returns false if that doesn't happen in time.
    const auto refreshed = [&] {
        const auto revision = history().revision().get();
        section().appeared();
        return world.loop.runUntil([&] { return history().revision().get() > revision; });
    };
    ASSERT_TRUE(refreshed());
    Section::Content content = section().content();
    EXPECT_EQ(content.stored, "Unavailable");
    // The expected text is built with the same path function, so it fits whether or not the
    // temporary folder lies inside the home folder.
    EXPECT_EQ(
        content.unavailable,
        HistoryView::unavailableMessage(FolderProblem{
            PathText::abbreviatingHome(above, PathText::homeFolder()) + " can be changed by other users",
            "Make it writable only by you (chmod go-w " +
                PathText::abbreviatingHome(above, PathText::homeFolder()) + ")."}));

    ::chmod(above.c_str(), 0700);
    ASSERT_TRUE(refreshed());
    // The earlier content is a snapshot from before the repair, so it has to be fetched again.
    content = section().content();
    EXPECT_EQ(content.unavailable, std::nullopt);
    EXPECT_NE(content.stored, "Unavailable");
}

TEST_F(SettingsSectionTest, EachAppearanceRefreshesTheStoredSize) {
    // The section is made before the revision is noted, so that building it isn't taken for part
    // of the refresh.
    section();
    const auto revision = history().revision().get();
    section().appeared();
    // Waits for exactly one step, so one appearance stands for one refresh.
    ASSERT_TRUE(world.loop.runUntil([&] { return history().revision().get() == revision + 1; }));
    section().appeared();
    // The loop hasn't run since appeared(), so this second refresh is dropped before it can raise
    // the revision. The loop then runs for a while to let a late one show itself.
    section().disappeared();
    world.loop.runUntil([] { return false; }, 0.2);
    EXPECT_EQ(history().revision().get(), revision + 1) << "leaving drops the refresh still running";
}

} // namespace
} // namespace corvane
