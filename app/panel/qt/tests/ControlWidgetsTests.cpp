// The shared input and colour controls offscreen: the rename field's one
// report, the framed field's autofocus, the colour swatches with the shared
// colour dialog, and the project dots; with a grab for a person to look at.
#include "app/panel/qt/ColorWidgets.hpp"
#include "app/panel/qt/FieldWidgets.hpp"
#include "app/panel/qt/tests/WidgetTestSupport.hpp"
#include "app/support/ManualLoop.hpp"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// Drives the shared input and colour widgets with synthetic key and mouse events, then checks both
// what their callbacks received and what the widgets show. Test bodies show the widgets first and
// poll for focus or the end of an animation, since both arrive through the event loop. Colour
// choices travel from one shared dialog through a bridge to the swatches, which report them to the
// callback. The delete button takes its disarm time from a loop that is advanced by hand, while
// its widening runs in real time and has to be waited for.
TEST(ControlWidgets, TheRenameFieldReportsOnceOnReturnAndFocusLoss) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    std::vector<std::string> commits;
    auto* field = new InlineNameField("api", "placeholder", 11.5, QFont::Normal,
                                      [&](const std::string& text) { commits.push_back(text); });
    auto* other = new QLineEdit;
    layout->addWidget(field);
    layout->addWidget(other);
    window.show();
    QTRY_VERIFY(field->hasFocus()); // focused on the turn after it appeared
    EXPECT_EQ(field->text(), "api");
    // Puts the cursor after the last character and clears any selection, so "-v2" is appended to
    // "api". Typing over a selection would replace the name instead.
    field->end(false);
    QTest::keyClicks(field, "-v2");
    QTest::keyClick(field, Qt::Key_Return);
    // Return has already reported by now. Losing the focus is the second occasion to report, and
    // the list must still hold one entry.
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(commits, std::vector<std::string>{"api-v2"});

    std::vector<std::string> untouched;
    auto* second = new InlineNameField("kept", "", 11.5, QFont::Normal,
                                       [&](const std::string& text) { untouched.push_back(text); });
    layout->addWidget(second);
    second->show();
    QTRY_VERIFY(second->hasFocus());
    // No key was pressed in this field, so the focus loss alone causes the report, and the
    // unedited name is handed over rather than skipped.
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(untouched, std::vector<std::string>{"kept"}) << "no edit: the initial text";
}

TEST(ControlWidgets, TheFramedFieldTakesTheFocusOnlyWhenAsked) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    int submits = 0;
    auto* plain = new PanelTextField({.placeholder = "Name", .icon = QString("pencil")});
    auto* focused =
        new PanelTextField({.placeholder = "Layout name", .autofocus = true, .onSubmit = [&] { ++submits; }});
    layout->addWidget(plain);
    layout->addWidget(focused);
    window.show();
    // The plain field comes first in the layout, so focus on the second one cannot be explained by
    // its position.
    QTRY_VERIFY(focused->isFocused());
    EXPECT_FALSE(plain->isFocused());
    // Keys go to the inner line edit, and its Return has to come out as the onSubmit of the frame
    // around it.
    QTest::keyClick(&focused->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(submits, 1);
    QTest::mouseClick(plain, Qt::LeftButton, {}, QPoint(4, 4)); // on the padding
    EXPECT_TRUE(plain->isFocused());
}

TEST(ControlWidgets, SwatchesChoosePresetsAndTheCustomColourComesFromTheSharedPanel) {
    std::vector<std::string> chosen;
    // Declared before the swatches that are built on it, so it is destroyed after them.
    ColorPanelBridge bridge(sharedColorPanel());
    ColorSwatches swatches(bridge, ProjectColor::blue(), true,
                           [&](const ProjectColor& c) { chosen.push_back(c.hex()); });
    swatches.show();
    // The custom swatch follows the presets, which puts it at index swatchCount() - 1.
    ASSERT_EQ(swatches.swatchCount(), ProjectColor::presets().size() + 1);
    EXPECT_TRUE(swatches.swatch(0).swatch().selected);
    QTest::mouseClick(&swatches.swatch(4), Qt::LeftButton, {}, swatches.swatch(4).rect().center());
    // One entry: the click reports once, and setting up the initial blue selection reported
    // nothing.
    EXPECT_EQ(chosen, std::vector<std::string>{ProjectColor::presets()[4].hex()});
    EXPECT_TRUE(swatches.swatch(4).swatch().selected);
    EXPECT_FALSE(swatches.swatch(0).swatch().selected);
    // The rings trade places with the 0.12 s ease-out.
    EXPECT_LT(swatches.swatch(4).ringOpacity(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(swatches.swatch(4).ringOpacity(), 1.0, 10000);
    // Read without a second wait: the old ring has to reach 0 by the time the new one reaches 1.
    EXPECT_EQ(swatches.swatch(0).ringOpacity(), 0);

    SwatchButton& custom = swatches.swatch(swatches.swatchCount() - 1);
    EXPECT_TRUE(custom.swatch().isRainbow());
    QTest::mouseClick(&custom, Qt::LeftButton, {}, custom.rect().center());
    QColorDialog* dialog = sharedColorPanel().dialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    // The chosen colour is passed on as six hex digits, which have no place for an alpha value.
    EXPECT_FALSE(dialog->testOption(QColorDialog::ShowAlphaChannel));
    // 26, 51 and 77 are 1A, 33 and 4D in hex, hence #1A334D. The dialog is not accepted here, so
    // the choice has to follow the current colour.
    dialog->setCurrentColor(QColor(26, 51, 77));
    EXPECT_EQ(chosen.back(), "#1A334D") << "each change is chosen at once";
    EXPECT_EQ(swatches.selection().hex(), "#1A334D");
    EXPECT_TRUE(custom.swatch().selected);
    EXPECT_EQ(custom.accessibleName(), "Custom color #1A334D");

    bridge.close();
    EXPECT_FALSE(dialog->isVisible());
    // The dialog still exists after closing and can still change colour, so an unchanged count
    // shows that the link to the swatches is cut.
    const std::size_t count = chosen.size();
    dialog->setCurrentColor(QColor(255, 0, 0));
    EXPECT_EQ(chosen.size(), count) << "after closing, changes reach nobody";
}

TEST(ControlWidgets, TheDeleteButtonWidensOnTheSpringOrAtOnceUnderReduceMotion) {
    ManualLoop loop{0};
    // Captured by reference, so the setting can change halfway through without building a new
    // button.
    bool reduceMotion = false;
    int deletes = 0;
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* button = new ConfirmTrashButton(
        loop, [&] { return reduceMotion; }, "Delete", "Delete", "Click again", [&] { ++deletes; });
    row->addWidget(button);
    // The stretch takes the spare width, so the button keeps to its size hint and has room to
    // widen.
    row->addStretch();
    window.show();
    const int idle = button->sizeHint().width();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_TRUE(button->isArmed());
    EXPECT_LT(button->armedProgress(), 1) << "widening with the word fading in";
    QTRY_COMPARE_WITH_TIMEOUT(button->armedProgress(), 1.0, 10000);
    EXPECT_GT(button->sizeHint().width(), idle);
    // Outlasts the wait for a second click in one step. The final count of one delete also shows
    // that this disarming deleted nothing.
    loop.advance(3.1);
    EXPECT_FALSE(button->isArmed());
    QTRY_COMPARE_WITH_TIMEOUT(button->sizeHint().width(), idle, 10000);

    reduceMotion = true;
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(button->armedProgress(), 1) << "at once";
    // A fixed point near the left edge, which does not depend on how far the button has widened.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, 9));
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(button->armedProgress(), 0) << "the confirming click disarms at once";
}

TEST(ControlWidgets, DotsShowUpToFourAndASheetForAPersonToLookAt) {
    ManualLoop loop{0};
    QWidget sheet;
    sheet.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&sheet);
    const std::vector<ProjectColor> six(ProjectColor::presets().begin(), ProjectColor::presets().begin() + 6);
    auto* dots = new ProjectDots(six);
    EXPECT_EQ(dots->shownCount(), 4u);
    // Four dots take 4 × 7 = 28, less three overlaps of 2, which leaves 22.
    EXPECT_EQ(dots->sizeHint(), QSize(22, 7)) << "four 7 pt dots overlapping by 2 pt";
    column->addWidget(dots);
    column->addWidget(
        new PanelTextField({.placeholder = "Project name", .icon = QString("pencil"), .width = 240}));
    column->addWidget(new InlineNameField("server", "", 11.5, QFont::Normal, {}));
    auto* trashRow = new QHBoxLayout;
    auto* idle = new ConfirmTrashButton(loop, [] { return false; }, "Delete", "Delete", "Click again", {});
    // Reduced motion lets this button reach its armed width without an animation, so the grab
    // needs no wait.
    auto* armed = new ConfirmTrashButton(loop, [] { return true; }, "Delete", "Delete", "Click again", {});
    trashRow->addWidget(idle);
    trashRow->addWidget(armed);
    trashRow->addStretch();
    column->addLayout(trashRow);
    ColorPanelBridge bridge(sharedColorPanel());
    column->addWidget(new ColorSwatches(bridge, ProjectColor::fromRedGreenBlue(0.2, 0.6, 0.4), true, {}));
    sheet.resize(320, 200);
    sheet.show();
    QTest::mouseClick(armed, Qt::LeftButton, {}, armed->rect().center());
    EXPECT_TRUE(armed->isArmed());
    // Lets the layout take in the wider button before the picture is taken.
    QApplication::processEvents();
    EXPECT_TRUE(sheet.grab().save(testing::screenshot("chip-controls.png")));
}

} // namespace
} // namespace corvane
