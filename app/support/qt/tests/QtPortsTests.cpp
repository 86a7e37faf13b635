// The Qt side of the application's own ports: key presses, user defaults,
// alerts.
#include "app/support/qt/QSettingsUserDefaults.hpp"
#include "app/support/qt/QtAlerts.hpp"
#include "app/support/qt/QtKeys.hpp"
#include "core/base/tests/TempDir.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace corvane {
namespace {

// The event is a temporary that lives until the conversion returns; the result is a value of its
// own.
KeyPress press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    return QtKeys::keyPress(QKeyEvent(QEvent::KeyPress, key, modifiers, text));
}

TEST(QtKeys, KeysMapToVirtualKeyCodesAndModifiersToTheLogicsBits) {
    const KeyPress l = press(Qt::Key_L, Qt::MetaModifier | Qt::AltModifier);
    EXPECT_EQ(l.keyCode, 37);
    EXPECT_EQ(l.modifiers, KeyPress::control | KeyPress::option);
    EXPECT_EQ(l.charactersIgnoringModifiers, "l");

    // Shift selects the capital from the key table, while the control character stays in the
    // event's own text.
    const KeyPress z = press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "\x1a");
    EXPECT_EQ(z.keyCode, 6);
    EXPECT_EQ(z.modifiers, KeyPress::command | KeyPress::shift);
    EXPECT_EQ(z.charactersIgnoringModifiers, "Z") << "from the table, not the control character typed";
    EXPECT_EQ(z.characters, "\x1a");

    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        // Compared as an optional, so a key without a code must give none rather than 0, which is
        // the code of A.
        std::optional<std::uint16_t> code;
        std::string characters;
    };
    // The keypad modifier picks another code for the same Qt key: 1 is 18 on the main row and 83
    // on the keypad, and plus is 24 or 69. The character stays the same.
    const std::vector<Case> cases{
        {Qt::Key_A, {}, 0, "a"},          {Qt::Key_1, {}, 18, "1"},         {Qt::Key_5, {}, 23, "5"},
        {Qt::Key_9, {}, 25, "9"},         {Qt::Key_0, {}, 29, "0"},         {Qt::Key_Exclam, Qt::ShiftModifier, 18, "!"},
        {Qt::Key_Plus, Qt::ShiftModifier, 24, "+"}, {Qt::Key_Slash, {}, 44, "/"}, {Qt::Key_QuoteLeft, {}, 50, "`"},
        {Qt::Key_Return, {}, 36, ""},     {Qt::Key_Enter, Qt::KeypadModifier, 76, ""},
        {Qt::Key_Tab, {}, 48, ""},        {Qt::Key_Space, {}, 49, " "},     {Qt::Key_Backspace, {}, 51, ""},
        {Qt::Key_Escape, {}, 53, ""},     {Qt::Key_Delete, {}, 117, ""},    {Qt::Key_Up, {}, 126, ""},
        {Qt::Key_F1, {}, 122, ""},        {Qt::Key_F20, {}, 90, ""},        {Qt::Key_CapsLock, {}, std::nullopt, ""},
        {Qt::Key_1, Qt::KeypadModifier, 83, "1"}, {Qt::Key_Plus, Qt::KeypadModifier, 69, "+"},
        {Qt::Key_Clear, Qt::KeypadModifier, 71, ""},
    };
    for (const auto& c : cases) {
        const KeyPress p = press(c.key, c.modifiers);
        EXPECT_EQ(p.keyCode, c.code) << c.key;
        EXPECT_EQ(p.charactersIgnoringModifiers, c.characters) << c.key;
    }
}

// Writes one value of each type through one object and reads them back through a second one on the
// same file. The inner scope ends the first object, and its registered defaults go with it, so the
// second can answer only from what was stored.
TEST(QSettingsUserDefaults, ValuesKeepTheirTypeInTheFileAndDefaultsAreNeverStored) {
    testing::TempDir folder;
    const QString file = QString::fromStdString((folder.path() / "Corvane" / "Corvane.ini").string());
    {
        QSettingsUserDefaults defaults(file);
        defaults.registerDefaults({{"SessionHistoryRetention", std::int64_t{90}}, {"Shown", false}});
        // Nothing is stored under this key yet, so the registered 90 answers.
        EXPECT_EQ(defaults.integer("SessionHistoryRetention"), 90);
        defaults.set("SessionHistoryOffered", true);
        defaults.set("CorvaneInstallID", std::string("6F9619FF-8B86-D011-B42D-00CF4FC964FF"));
        defaults.set("Count", std::int64_t{-3});
        defaults.set("Ratio", 0.1);
        // Stored as string:int:7; only the outer tag is removed on reading.
        defaults.set("Text", std::string("int:7"));
        // Set and then removed, with no registered default behind it, so the key must read as
        // missing.
        defaults.set("Gone", true);
        defaults.remove("Gone");
    }
    QSettingsUserDefaults reread(file);
    EXPECT_EQ(reread.boolean("SessionHistoryOffered"), true);
    EXPECT_EQ(reread.string("CorvaneInstallID"), "6F9619FF-8B86-D011-B42D-00CF4FC964FF");
    EXPECT_EQ(reread.integer("Count"), -3);
    // Exact equality holds because doubles are written with 17 significant digits.
    EXPECT_EQ(reread.real("Ratio"), 0.1);
    EXPECT_EQ(reread.string("Text"), "int:7") << "text that looks typed stays text";
    EXPECT_FALSE(reread.integer("Text"));
    EXPECT_FALSE(reread.value("Gone"));
    EXPECT_FALSE(reread.value("SessionHistoryRetention")) << "a registered default is not stored";
}

// The mask drops the file type and keeps the permission and special bits. The structure starts
// zeroed, so a failed stat gives 0, which matches none of the modes expected below.
mode_t modeOf(const std::filesystem::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

// Covers both paths of the first write: the folder and file are missing, then the file is there
// with a wider mode.
TEST(QSettingsUserDefaults, ANewFileAndFolderArePrivateAndAnExistingFileKeepsItsMode) {
    testing::TempDir folder;
    const auto file = folder.path() / "Corvane" / "Corvane.ini";
    // With this umask, plain creation would give 0755 and 0644, so the private modes can't come
    // about by chance. The umask belongs to the whole process and is put back below; the checks in
    // between are EXPECTs, which don't leave the test early.
    const mode_t old = ::umask(022);
    {
        QSettingsUserDefaults defaults(QString::fromStdString(file.string()));
        EXPECT_FALSE(std::filesystem::exists(file.parent_path())) << "nothing is made before a write";
        defaults.set("Shown", true);
    }
    EXPECT_EQ(modeOf(file.parent_path()), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);

    ::chmod(file.c_str(), 0644);
    // A new object has not tried to create anything yet, so it goes through the creation step
    // again and must leave the 0644 file's mode alone.
    QSettingsUserDefaults(QString::fromStdString(file.string())).set("Shown", false);
    ::umask(old);
    EXPECT_EQ(modeOf(file), 0644u);
    EXPECT_EQ(QSettingsUserDefaults(QString::fromStdString(file.string())).boolean("Shown"), false);
}

// Matches the whole button text; null when no button has it.
QAbstractButton* button(QMessageBox* box, const QString& title) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == title) return b;
    return nullptr;
}

// Hidden boxes are skipped because a closed box may stay in the widget list until the event loop
// deletes it. The tests keep one alert open at a time, so the first visible box is the right one.
QMessageBox* openBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

// Shows the same alert three times and ends it by a click, by Escape and by its token. The answers
// add up in one list, so each round also shows that earlier boxes did not answer again.
TEST(QtAlerts, TheAnswerComesFromTheLoopAndAClosedTokenNeverAnswers) {
    QtAlerts alerts;
    const Alert alert{Alert::Style::critical, "Delete all history?", "This can't be undone.",
                      {{"Delete", true}, {"Cancel"}}};
    std::vector<std::size_t> answers;
    // The token is kept for as long as the box is needed, since ending it closes the box.
    Token token = alerts.show(alert, [&](std::size_t button) { answers.push_back(button); });
    EXPECT_TRUE(answers.empty()) << "never inside show()";
    QMessageBox* box = openBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Delete all history?");
    ASSERT_NE(button(box, "Delete"), nullptr);
    EXPECT_EQ(box->buttonRole(button(box, "Delete")), QMessageBox::DestructiveRole);
    EXPECT_EQ(box->defaultButton(), button(box, "Delete")) << "the first button is the default";
    // The click is delivered directly, so the answer is there without turning the loop; the box's
    // disappearance is waited for separately.
    QTest::mouseClick(button(box, "Delete"), Qt::LeftButton);
    EXPECT_EQ(answers, std::vector<std::size_t>{0});
    QTRY_VERIFY(!openBox());

    token = alerts.show(alert, [&](std::size_t button) { answers.push_back(button); });
    ASSERT_NE(openBox(), nullptr);
    // Cancel is the last of the two buttons, so index 1 joins the 0 from the click.
    QTest::keyClick(openBox(), Qt::Key_Escape);
    EXPECT_EQ(answers, (std::vector<std::size_t>{0, 1})) << "Escape answers the last button";
    QTRY_VERIFY(!openBox());

    token = alerts.show(alert, [&](std::size_t button) { answers.push_back(button); });
    ASSERT_NE(openBox(), nullptr);
    // Cancelling marks the alert as answered before closing the box, so the count must stay at 2.
    token.cancel();
    QTRY_VERIFY(!openBox());
    EXPECT_EQ(answers.size(), 2u);
}

} // namespace
} // namespace corvane
