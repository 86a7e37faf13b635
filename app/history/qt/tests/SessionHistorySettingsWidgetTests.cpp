// The settings section offscreen: which rows show, what the controls call,
// and pictures of the section with history off and on.
#include "app/history/qt/SessionHistorySettingsWidget.hpp"

#include "app/model/tests/ModelTestSupport.hpp"
#include "app/sessions/tests/HistorySideTestSupport.hpp"
#include "core/history/ShellHook.hpp"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// The pictures go into the build tree. The folder is made here because saving a picture does not
// create missing folders; mkpath is content with one that exists.
QString screenshot(const char* name) {
    const QString folder = QString(CORVANE_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    return folder + "/" + name;
}

class SettingsWidgetTest : public ::testing::Test {
protected:
    // The section is given the model and the widget the section, so each is built after what it
    // leans on. The widget is shown at once because the clicks and key presses below go to a
    // visible, laid-out window.
    SettingsWidgetTest() {
        model = world.makeModel();
        section = std::make_unique<SessionHistorySettingsSection>(*model, HistoryFormats("en_US", "UTC"));
        widget = std::make_unique<SessionHistorySettingsWidget>(*section);
        widget->resize(440, widget->sizeHint().height());
        widget->show();
    }
    SessionHistory& history() { return model->sessionHistory(); }
    // Which rows show changes within a test, so the height is asked for afresh while the width
    // stays 440. A failed ASSERT leaves only this function; the calling test goes on.
    void grab(const char* name) {
        widget->adjustSize();
        widget->resize(440, widget->sizeHint().height());
        ASSERT_TRUE(widget->grab().save(screenshot(name)));
    }

    testing::ModelWorld world;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<SessionHistorySettingsSection> section;
    std::unique_ptr<SessionHistorySettingsWidget> widget; // last: goes first
};

TEST_F(SettingsWidgetTest, WithHistoryOffTheOptionsAreHidden) {
    EXPECT_FALSE(widget->enableSwitch().isChecked());
    // isVisibleTo asks whether a row would show if the widget did, which tells the section's own
    // hiding apart from the state of the window.
    EXPECT_FALSE(widget->options().isVisibleTo(widget.get()));
    EXPECT_TRUE(widget->openHistory().isVisibleTo(widget.get()));
    EXPECT_EQ(widget->stored().text(), "Zero KB");
    EXPECT_FALSE(widget->errorRow().isVisibleTo(widget.get()));
    ASSERT_EQ(widget->deleteMenu().menu()->actions().size(), 4);
    EXPECT_EQ(widget->deleteMenu().menu()->actions()[0]->text(), "Last Hour\u2026");
    grab("settings-session-history-off.png");

    QTest::mouseClick(&widget->openHistory(), Qt::LeftButton);
    ASSERT_NE(world.windows.history, nullptr);
    EXPECT_EQ(world.windows.history->shown, 1);
}

TEST_F(SettingsWidgetTest, TheControlsReachTheManagerAndShowItsState) {
    QTest::mouseClick(&widget->enableSwitch(), Qt::LeftButton);
    ASSERT_TRUE(history().isEnabled().get()) << history().lastError().get().value_or("");
    EXPECT_TRUE(widget->enableSwitch().isChecked());
    EXPECT_TRUE(widget->options().isVisibleTo(widget.get()));
    EXPECT_FALSE(widget->warningRow().isVisibleTo(widget.get()));

    QTest::mouseClick(&widget->pauseSwitch(), Qt::LeftButton);
    EXPECT_TRUE(history().isPaused().get());
    widget->retention().setFocus();
    // setCurrentIndex does not send activated, which Qt keeps for a choice made by the user; hence
    // the signal sent by hand.
    widget->retention().setCurrentIndex(0);
    Q_EMIT widget->retention().activated(0); // as choosing the item does
    EXPECT_EQ(history().retention().get(), SessionHistoryPolicy::Retention::week);
    QTest::keyClicks(&widget->neverRecord(), "ssh, psql");
    EXPECT_EQ(history().excludedPrograms().get(), "ssh, psql");

    // The line is taken out behind the manager's back, as an edit in another program would do;
    // refreshShellStatus makes it look at the file again.
    testing::writeText(world.zshrc(), ShellHook::remove(testing::readText(world.zshrc()), "Corvane").text);
    history().refreshShellStatus();
    EXPECT_TRUE(widget->warningRow().isVisibleTo(widget.get()));
    EXPECT_TRUE(widget->fixButton().isVisibleTo(widget.get()));
    EXPECT_TRUE(widget->warningText().text().startsWith("The Corvane line isn't in your .zshrc"));
    grab("settings-session-history-on.png");
    QTest::mouseClick(&widget->fixButton(), Qt::LeftButton);
    EXPECT_FALSE(widget->warningRow().isVisibleTo(widget.get()));

    // A folder in the file's place defeats a write whatever the permissions, even for root. The
    // first click turns history off although the line cannot be taken out, and the error row tells
    // of it; the second tries to turn history on and fails, so the switch must fall back to off.
    std::filesystem::remove(world.zshrc());
    std::filesystem::create_directories(world.zshrc()); // now it cannot be changed at all
    QTest::mouseClick(&widget->enableSwitch(), Qt::LeftButton);
    EXPECT_FALSE(history().isEnabled().get());
    EXPECT_FALSE(widget->enableSwitch().isChecked());
    EXPECT_TRUE(widget->errorRow().isVisibleTo(widget.get()));
    QTest::mouseClick(&widget->enableSwitch(), Qt::LeftButton);
    EXPECT_FALSE(widget->enableSwitch().isChecked()) << "a switch that fails to turn on shows off";
    EXPECT_TRUE(widget->errorText().text().startsWith("Couldn't turn on session history: "));
}

// Zero bytes would pass for no history: while the history folder cannot be
// used, the size says so, the notice says why, and a pause that did not
// reach the disk shows off again. The picture is for a person to look at.
TEST_F(SettingsWidgetTest, HistoryThatCannotBeUsedIsSaidInPlaceOfTheSize) {
    QTest::mouseClick(&widget->enableSwitch(), Qt::LeftButton);
    ASSERT_TRUE(history().isEnabled().get()) << history().lastError().get().value_or("");
    // Write permission for everyone on this folder is what makes the history unusable here; the
    // mode is put back to 0700 at the end.
    const std::string above = world.folder.path().string();
    ::chmod(above.c_str(), 0777);
    // Read before appeared(), so that a refresh that ends quickly still counts as a later
    // revision.
    const auto revision = history().revision().get();
    section->appeared();
    ASSERT_TRUE(world.loop.runUntil([&] { return history().revision().get() > revision; }));
    EXPECT_EQ(widget->stored().text(), "Unavailable");
    EXPECT_TRUE(widget->unavailableRow().isVisibleTo(widget.get()));
    EXPECT_TRUE(widget->unavailableText().text().contains("can be changed by other users"));

    QTest::mouseClick(&widget->pauseSwitch(), Qt::LeftButton);
    EXPECT_FALSE(history().isPaused().get());
    EXPECT_FALSE(widget->pauseSwitch().isChecked());
    // back() on an empty list is undefined, so this check has to stop the test first.
    ASSERT_FALSE(world.alerts.shown().empty());
    EXPECT_EQ(world.alerts.shown().back().message, "Couldn't pause recording.");
    QCoreApplication::processEvents(); // the rows take their new texts' sizes
    grab("settings-session-history-unavailable.png");
    ::chmod(above.c_str(), 0700);
}

} // namespace
} // namespace corvane
