// The project views offscreen, inside the real panel view: a card's click
// reaches the controller and switches to the project, a chip's drag payload
// dropped on a card joins the project, the stack expands under a drag, and
// the picker is driven by keys. Grabs of the section and of the picker go
// to the build folder (screenshots/) for a person to look at.
#include "app/model/tests/ProjectWorld.hpp"
#include "app/panel/PanelController.hpp"
#include "app/panel/qt/ChipViews.hpp"
#include "app/panel/qt/PanelWindow.hpp"
#include "app/panel/qt/WindowGroupViews.hpp"
#include "app/shell/qt/PanelView.hpp"
#include "app/panel/qt/tests/WidgetTestSupport.hpp"
#include "app/panel/tests/PanelTestSupport.hpp"
#include "app/projects/qt/ProjectPickerWindow.hpp"
#include "app/projects/qt/ProjectStackViews.hpp"
#include "app/projects/qt/ProjectsSectionView.hpp"
#include "app/projects/qt/SectionMotion.hpp"
#include "app/panel/qt/FieldWidgets.hpp"
#include "app/panel/qt/PillButton.hpp"
#include "app/panel/qt/SectionControls.hpp"
#include "app/layouts/qt/EditorCards.hpp"
#include "app/shell/qt/tests/PanelViewTestSupport.hpp"
#include "app/support/qt/ScreenCoordinates.hpp"
#include "app/windows/sim/qt/SimDesktopWindow.hpp"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Disclosure = PanelState::Disclosure;
using testing::click;
using testing::screenshot;

// Sends a drag's enter and drop to the widget as the window system would;
// false when the widget refused the drag.
bool dropOn(QWidget& target, const QMimeData& data) {
    // The same centre point serves both events, in the target's own coordinates.
    const QPoint at = target.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    // A widget that does not accept the enter never gets the drop, so false can mean a refusal at
    // either stage.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
    return drop.isAccepted();
}

// The real panel view on the simulated desktop with five terminal windows.
class ProjectViewsTest : public ::testing::Test {
protected:
    // Declared before the controller and the window because the controller is built on
    // `world.model` and `platform`; members are destroyed in reverse order, so both outlast it.
    testing::ProjectWorld world;
    // In the order of the list in `SetUp`, which the tests index into: `numbers[0]` is the zsh
    // window, `numbers[1]` the vim one, `numbers[3]` the logs and `numbers[4]` the notes.
    std::vector<WindowNumber> numbers;
    testing::FakePanelPlatform platform;
    std::unique_ptr<PanelController> controller;
    std::unique_ptr<PanelWindow> window;
    // Null until `make()` has run, so `section()`, `settle()` and `grab()` may only be used after
    // it.
    PanelView* view = nullptr;

    // Opens the windows but builds no panel, so each test can first put projects into the model
    // and then see how the panel starts out with them.
    void SetUp() override {
        numbers = world.openTerminal({{"zsh \u2014 ~/src/api", {0, 25, 720, 875}},
                                      {"vim \u2014 server.cpp", {720, 25, 720, 430}},
                                      {"\u25d0 make test", {720, 455, 720, 445}},
                                      {"logs", {100, 100, 600, 400}},
                                      {"notes", {200, 200, 600, 400}}});
        world.start();
    }
    // Call once the world is in the state the panel should open with. The view is added before the
    // window is shown, and `settle()` comes last so that the first checks see a finished layout.
    void make() {
        controller = std::make_unique<PanelController>(*world.model, platform);
        window = testing::quietPanelWindow();
        view = testing::addPanelView(*window, *controller);
        window->show();
        settle();
    }
    void TearDown() override {
        // The window goes first because the view inside it was built on the controller.
        window.reset();
        controller.reset();
    }
    void settle() {
        testing::settlePanel(*window, *view);
    }
    // The section alone, grabbed at the panel's width.
    void grab(const char* name) {
        // Settles before grabbing, so the picture shows the current state and not a pending
        // layout. A test that must catch a moment of an animation grabs the section directly
        // instead.
        settle();
        ProjectsSectionView& projects = section();
        EXPECT_TRUE(projects.grab().save(screenshot(name)));
    }
    ProjectsSectionView& section() const { return view->projectsSection(); }
    PanelState& state() { return controller->state(); }
    Uuid project(const std::string& name, const std::vector<WindowNumber>& windows, ProjectColor color) {
        // The result is dereferenced at once, so the creation has to succeed.
        const Uuid id = world.model->createProject(name, color, std::nullopt)->id;
        // Windows join in the order given, which lets a test find `numbers[1]` at `rows()[1]`. A
        // window that cannot join fails the test but does not stop the remaining ones from being
        // added.
        for (WindowNumber w : windows) EXPECT_TRUE(world.model->addWindow(w, id));
        return id;
    }
};

TEST_F(ProjectViewsTest, TheEmptyStateOpensTheNewProjectEditor) {
    make();
    ASSERT_TRUE(section().emptyState());
    // With no projects the switch is hidden, which is why the tests that use it create a project
    // first.
    EXPECT_FALSE(section().reopenToggle().isVisible());
    grab("projects-empty.png");
    click(*section().emptyState());
    // Checked straight after the click, before `settle()`, while the spring has had no time to
    // finish.
    EXPECT_TRUE(section().editorReveal().isAnimating()) << "the editor comes in on the spring";
    settle();
    EXPECT_EQ(state().editor.get(), PanelState::Editor::newProject());
    ASSERT_TRUE(section().editor().card()) << "the editor shows in the section";
    EXPECT_TRUE(section().editor().card()->findChild<QWidget*>("colorSwatches"))
        << "the new project's colour is chosen in the editor";
}

TEST_F(ProjectViewsTest, ACardClickSwitchesToTheProjectThroughTheController) {
    const Uuid api = project("Api", {numbers[0], numbers[1]}, ProjectColor::blue());
    world.model->assignLayout(ProjectLayout::preset(LayoutPreset::columns), api);
    // Closed before the panel is made, so the card has to show a member without an open window
    // from the start. The project keeps that member: two rows are expected below, not one.
    world.close(numbers[1]);
    make();
    ASSERT_EQ(section().cards().size(), 1u);
    ProjectCardView& card = *section().cards()[0];
    EXPECT_TRUE(section().reopenToggle().isVisible());
    ASSERT_EQ(card.rows().size(), 2u);
    EXPECT_TRUE(card.rows()[1]->badge()) << "the closed member offers to reopen";
    grab("projects-one-card.png");

    // Switched off before the click because the project still has a closed member, and this test
    // follows the switch without reopening it.
    world.model->updateSettings([](AppSettings& s) { s.reopenClosedWindows = false; });
    controller->show();
    click(card);
    // Moves the simulated loop on by a second, so work scheduled by the switch runs without any
    // real waiting.
    world.loop.advance(1);
    EXPECT_EQ(world.model->projectLibrary().get().activeProjectID, api);
    // The click must reach the card itself and not open the section's disclosure on the way.
    EXPECT_FALSE(state().expanded.get().contains(Disclosure::projects));
}

TEST_F(ProjectViewsTest, AChipPayloadDroppedOnACardJoinsTheProjectAndClearsTheSelection) {
    const Uuid api = project("Api", {numbers[0]}, ProjectColor::blue());
    make();
    // The chips are looked up in this section, so it has to be open and laid out first.
    state().setExpanded(Disclosure::available, true);
    settle();
    WindowChipView* chip = view->windowGroups().section(Disclosure::available).windowChip(numbers[3]);
    ASSERT_TRUE(chip);
    // The Control modifier adds to the selection; both chips must be selected before the payload
    // is taken from one of them.
    click(*chip, Qt::ControlModifier);
    WindowChipView* other = view->windowGroups().section(Disclosure::available).windowChip(numbers[4]);
    click(*other, Qt::ControlModifier);
    ASSERT_EQ(state().selection.get().size(), 2u);
    // The payload comes from a single chip yet stands for the whole selection. The caller owns the
    // returned object, and it has to live through every event that points to it.
    std::unique_ptr<QMimeData> data(chip->dragData());

    ProjectCardView& card = *section().cards()[0];
    const QPoint at = card.rect().center();
    // This first pass enters and leaves without dropping, to check that the highlight is taken
    // back. `dropOn` then starts over with an enter of its own.
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&card, &enter);
    EXPECT_TRUE(card.isDropTargeted()) << "the border takes the accent while a drag is over it";
    QDragLeaveEvent leave;
    QApplication::sendEvent(&card, &leave);
    EXPECT_FALSE(card.isDropTargeted());

    EXPECT_TRUE(dropOn(card, *data));
    const Project& joined = *world.model->projectLibrary().get().project(api);
    // One member from the setup plus the two selected windows makes three.
    EXPECT_EQ(joined.members.size(), 3u) << "both selected windows joined";
    EXPECT_TRUE(state().selection.get().empty());
    settle();
    // Fetches the card again instead of using `card`, since the section rebuilds its cards when
    // their content changes.
    EXPECT_EQ(section().cards()[0]->rows().size(), 3u);
    QMimeData junk;
    junk.setText("not a payload");
    // Plain text is a format the card otherwise takes, so this checks that the content is examined
    // and not just the type.
    EXPECT_FALSE(dropOn(*section().cards()[0], junk));
}

TEST_F(ProjectViewsTest, TheStackExpandsUnderADragAndTheListStaysWithinItsHeight) {
    const Uuid api = project("Api", {numbers[0], numbers[1], numbers[2]}, ProjectColor::blue());
    project("Web", {numbers[3]}, ProjectColor::orange());
    project("Docs", {}, ProjectColor::green());
    // Activating Api is what the later check of the deck's top card relies on.
    world.model->activateProject(api);
    world.loop.advance(1);
    make();
    ProjectStackView* stack = section().stack();
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->stack().fields().top.id, api);
    ASSERT_TRUE(stack->windowsLabel());
    EXPECT_EQ(stack->windowsLabel()->text(), "3 windows");
    grab("projects-stack.png");
    EXPECT_TRUE(window->grab().save(screenshot("projects-panel-stack.png")));

    // Its menu carries the top project's entries.
    QMenu* menu = section().makeMenu(stack->stack().fields().top, nullptr);
    QStringList titles;
    for (QAction* action : menu->actions()) titles << action->text();
    EXPECT_EQ(titles, (QStringList{"Edit\u2026", "Color", "Layout", "Remove Layout", "Minimize Other Windows",
                                   "Remove Window", "", "Delete Project"}));
    // Made without a parent, so nothing else deletes it.
    delete menu;

    QMimeData data;
    data.setText(QString::fromStdString(WindowChips::windowPayload(numbers[4])));
    // Only the enter is sent. Hovering with a payload is enough to expand the section, and
    // `numbers[4]` joins no project here.
    QDragEnterEvent enter(stack->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(stack, &enter);
    EXPECT_TRUE(state().expanded.get().contains(Disclosure::projects));
    settle();
    // After the expansion `stack` points to a widget the section no longer shows, so everything
    // from here on is read through `section()` again.
    EXPECT_EQ(section().stack(), nullptr);
    EXPECT_EQ(section().cards().size(), 3u);
    ASSERT_TRUE(section().list());
    EXPECT_LE(section().list()->height(), 340);
    // Together with the limit above, this pins the height to the smaller of content and maximum:
    // three cards fit, so no empty space may remain below them.
    EXPECT_EQ(section().list()->height(), section().list()->widget()->sizeHint().height())
        << "as tall as its cards when they fit";
    grab("projects-list.png");

    // Brings the total to eight projects, too tall to fit. Each takes a different preset colour,
    // so at least five presets must exist.
    for (int i = 0; i < 5; ++i) project("More " + std::to_string(i), {}, ProjectColor::presets()[static_cast<std::size_t>(i)]);
    settle();
    // An exact match, unlike the upper bound before: once the cards overflow, the list uses its
    // full allowance and scrolls.
    EXPECT_EQ(section().list()->height(), 340);
}

TEST_F(ProjectViewsTest, TheReopenSwitchWritesTheSetting) {
    project("Api", {numbers[0]}, ProjectColor::blue());
    make();
    ReopenToggleView& toggle = section().reopenToggle();
    // The knob's position runs from 0 for off to 1 for on; a new world starts with reopening on.
    EXPECT_EQ(toggle.knob(), 1);
    // Set before the click, so the new position can be read at once without waiting for an
    // animation.
    world.desktop.setReduceMotion(true);
    click(toggle);
    EXPECT_FALSE(world.model->settings().get().reopenClosedWindows);
    EXPECT_EQ(toggle.knob(), 0) << "the knob jumps under Reduce Motion";
    click(toggle);
    EXPECT_TRUE(world.model->settings().get().reopenClosedWindows);
}

// Lets the animations end and the widgets they leave behind go.
void finishMotion() {
    // The order matters. Ending the animations posts the deletions, and `processEvents` alone does
    // not carry out deferred deletes, so they are sent explicitly. The last call then delivers
    // what is still queued, such as the removal of an entering effect.
    testing::waitForMotion();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

std::vector<SpringReveal*> foldingCards(const ProjectsSectionView& section) {
    // The stack, the single card and the empty state have no list, so nothing can be folding in
    // one.
    if (!section.list()) return {};
    // Direct children only, so a reveal nested inside a card is not mistaken for a card that is
    // leaving. The pointers go stale once `finishMotion()` has run.
    const auto boxes = section.list()->widget()->findChildren<SpringReveal*>(Qt::FindDirectChildrenOnly);
    return {boxes.begin(), boxes.end()};
}

void deleteWithItsButton(ProjectCardView& card) {
    ConfirmTrashButton& button = *card.header().deleteButton();
    click(button); // arms
    // The second click deletes the project and rebuilds the section, so neither `card` nor
    // `button` may be used afterwards. Callers read `cards()` again.
    click(button);
}

TEST_F(ProjectViewsTest, ACardDeletedFromItsButtonFoldsAwayUnlessMotionIsReduced) {
    for (const char* name : {"Api", "Web", "Docs", "Notes"}) project(name, {}, ProjectColor::blue());
    make();
    state().setExpanded(Disclosure::projects, true);
    settle();
    // The cards are still entering after the expansion; that motion has to end so that only the
    // deletion's animation is seen below.
    finishMotion();
    ASSERT_EQ(section().cards().size(), 4u);

    deleteWithItsButton(*section().cards()[1]);
    EXPECT_EQ(world.model->projectLibrary().get().projects.size(), 3u);
    // The card leaves `cards()` immediately, while its picture is still folding in the list as a
    // separate widget.
    ASSERT_EQ(section().cards().size(), 3u);
    auto folding = foldingCards(section());
    ASSERT_EQ(folding.size(), 1u) << "the deleted card leaves on the spring";
    EXPECT_TRUE(folding[0]->isAnimating());
    // Real time, because the widget animations do not run on the simulated loop. It is short
    // enough to catch the fold part of the way.
    QTest::qWait(90);
    settle();
    EXPECT_LT(folding[0]->revealed(), 1);
    grab("projects-list-deleting.png");
    finishMotion();
    EXPECT_TRUE(foldingCards(section()).empty()) << "and is gone once it has left";
    EXPECT_EQ(section().cards().size(), 3u);

    // The stack's delete: the deck with the next project on top fades in.
    state().setExpanded(Disclosure::projects, false);
    finishMotion();
    ASSERT_TRUE(section().stack());
    ConfirmTrashButton& trash = *section().stack()->header().deleteButton();
    click(trash);
    click(trash);
    // The deletion builds a new stack, so it is fetched again; `trash` belonged to the old one.
    // Four projects less two deletions leaves the count of 2 checked next.
    ASSERT_TRUE(section().stack());
    EXPECT_EQ(section().stack()->stack().fields().count, 2u);
    EXPECT_TRUE(SectionMotion::isEntering(*section().stack()));
    QTest::qWait(60);
    // As it is now, without laying the panel out again, which takes a while.
    EXPECT_TRUE(section().grab().save(screenshot("projects-stack-deleting.png")));
    finishMotion();
    EXPECT_FALSE(SectionMotion::isEntering(*section().stack()));
    state().setExpanded(Disclosure::projects, true);
    finishMotion();

    world.desktop.setReduceMotion(true);
    deleteWithItsButton(*section().cards()[0]);
    // The third deletion leaves one project, so the list gives way to the single card. That change
    // of form must also skip its animation.
    ASSERT_EQ(section().cards().size(), 1u);
    EXPECT_FALSE(SectionMotion::isEntering(*section().cards()[0])) << "at once under Reduce Motion";
}

TEST_F(ProjectViewsTest, ExpandingBringsTheCardsInFromTheirOffsets) {
    for (const char* name : {"Api", "Web", "Docs"}) project(name, {}, ProjectColor::blue());
    make();
    state().setExpanded(Disclosure::projects, true);
    ASSERT_EQ(section().cards().size(), 3u);
    // Read without settling first: the section has to rebuild within `setExpanded`, and the
    // effects must still be in place.
    for (ProjectCardView* card : section().cards()) EXPECT_TRUE(SectionMotion::isEntering(*card));
    QTest::qWait(60);
    settle();
    grab("projects-list-entering.png");
    finishMotion();
    for (ProjectCardView* card : section().cards()) EXPECT_FALSE(SectionMotion::isEntering(*card));

    world.desktop.setReduceMotion(true);
    // Collapsing and expanding again makes new cards, so the check does not look at ones whose
    // entrance had already ended.
    state().setExpanded(Disclosure::projects, false);
    state().setExpanded(Disclosure::projects, true);
    for (ProjectCardView* card : section().cards()) EXPECT_FALSE(SectionMotion::isEntering(*card));
}

TEST_F(ProjectViewsTest, FeedbackEasesOutAndAReopeningMemberShowsATurningSpinner) {
    project("Api", {numbers[0], numbers[1]}, ProjectColor::blue());
    world.close(numbers[1]);
    make();
    ProjectHeaderRow& header = section().cards()[0]->header();
    ASSERT_TRUE(header.renameButton());
    // `QRect::right()` is the last column inside the rect, one less than x plus width, hence the
    // extra 1. A name at x 50 and 40 wide has its right at 89; a pencil at 94 gives 94 - 89 - 1 =
    // 4.
    EXPECT_EQ(header.renameButton()->x() - header.nameLabel()->geometry().right() - 1, 4)
        << "the pencil sits 3 pt closer to the name than the row's spacing of 7";

    click(*section().cards()[0]->rows()[1]->badge());
    // Runs what is due without moving the clock on, so the reopening has begun but is not yet over
    // when the spinner is checked.
    world.loop.runPending();
    ASSERT_FALSE(world.model->reopening().get().empty());
    settle();
    // The badge that was clicked may have been replaced when the card changed to its opening
    // state, so it is looked up again.
    NotOpenBadgeButton* badge = section().cards()[0]->rows()[1]->badge();
    ASSERT_TRUE(badge && badge->spinner());
    EXPECT_TRUE(badge->spinner()->isSpinning());
    grab("projects-card-opening.png");

    MemberRowView& row = *section().cards()[0]->rows()[0];
    testing::hover(row, true);
    // Has to come directly after the hover, since the value reaches 1 once the motion has
    // finished.
    EXPECT_LT(row.actionsShown(), 1) << "the row's actions ease in";
    finishMotion();
    EXPECT_EQ(row.actionsShown(), 1);
    testing::hover(row, false);
    finishMotion();
    // Once faded out the actions are hidden altogether, not merely drawn transparent.
    EXPECT_FALSE(row.actions().isVisible());

    ProjectCardView& card = *section().cards()[0];
    QMimeData data;
    data.setText(QString::fromStdString(WindowChips::windowPayload(numbers[2])));
    QDragEnterEvent enter(card.rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&card, &enter);
    EXPECT_LT(card.highlight(), 1) << "the drop highlight eases in";
    finishMotion();
    EXPECT_EQ(card.highlight(), 1);
    QDragLeaveEvent leave;
    QApplication::sendEvent(&card, &leave);

    world.desktop.setReduceMotion(true);
    testing::hover(row, true);
    EXPECT_EQ(row.actionsShown(), 1) << "at once under Reduce Motion";
    QApplication::sendEvent(&card, &enter);
    EXPECT_EQ(card.highlight(), 1);
}

// The picker in its floating window, for the window `index`.
class PickerViewTest : public ProjectViewsTest {
protected:
    // Built on `world.model` alone; the picker tests never call `make()`, so the inherited window,
    // controller and view stay null.
    std::unique_ptr<QtProjectPicker> picker;

    void makePicker() { picker = std::make_unique<QtProjectPicker>(*world.model); }
    // Shows the picker and waits for its window to become the active one.
    void show(std::size_t window) {
        picker->show(terminal(window));
        // Key presses go to the focused widget, so typing before the window is active could miss
        // the picker.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&pickerWindow()));
    }
    void TearDown() override {
        // The picker goes before the base class takes down the rest, and well before `world`,
        // whose model it uses.
        picker.reset();
        ProjectViewsTest::TearDown();
    }
    TerminalWindow terminal(std::size_t index) const {
        for (const auto& w : world.model->windows().get())
            if (w.windowID == numbers[index]) return w;
        // An index whose window has been closed ends the test here instead of showing the picker
        // for an empty window.
        throw std::runtime_error("no window");
    }
    PanelWindow& pickerWindow() { return *picker->platform().window(); }
    ProjectPickerContent& content() { return *picker->platform().content(); }
    // A key press as the user makes it: to the focused widget, else the window.
    void press(Qt::Key key, const QString& text = {}) {
        // The focus is looked up for each key, because one press can open the editor and move the
        // focus to another widget.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &pickerWindow();
        QTest::sendKeyEvent(QTest::Press, target, key, text, Qt::NoModifier);
        QApplication::processEvents();
    }
    void grabPicker(const char* name) {
        // Handling one layout request can post another, so a single pass may leave the picture
        // half laid out.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        EXPECT_TRUE(pickerWindow().grab().save(screenshot(name)));
    }
};

TEST_F(PickerViewTest, KeysPickAProjectAndTheConfirmationCloses) {
    project("Api", {numbers[0]}, ProjectColor::blue());
    project("Web", {numbers[1]}, ProjectColor::orange());
    project("Docs", {}, ProjectColor::green());
    makePicker();
    show(1);
    ASSERT_TRUE(pickerWindow().isVisible());

    // Three projects and the last row, which creates a new one.
    ASSERT_EQ(content().rows().size(), 4u);
    EXPECT_EQ(content().windowLabel()->text(), "vim \u2014 server.cpp");
    EXPECT_TRUE(content().rows()[1]->row().containsWindow);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    // Two presses end on index 2, so the selection starts at the first row.
    EXPECT_TRUE(content().rows()[2]->row().selected);
    grabPicker("project-picker.png");
    // The digit picks by position and ignores the selection: Docs is selected at this point, yet
    // the window goes to Api.
    press(Qt::Key_1, "1");
    EXPECT_EQ(picker->controller().state().confirmation.get(), "Added to Api");
    ASSERT_TRUE(content().confirmationLabel());
    EXPECT_EQ(content().confirmationLabel()->text(), "Added to Api");
    grabPicker("project-picker-confirmation.png");
    // The confirmation closes on the simulated clock, so this passes without real waiting.
    world.loop.advance(0.7);
    EXPECT_FALSE(pickerWindow().isVisible());
    EXPECT_EQ(world.model->projectLibrary().get().projects[0].members.size(), 2u);
}

TEST_F(PickerViewTest, TheLastRowCreatesAProjectFromTheTypedName) {
    project("Api", {numbers[0]}, ProjectColor::blue());
    makePicker();
    show(3);
    // With one project there are two rows, so a single step down reaches the one that creates a
    // project.
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    ASSERT_TRUE(content().editorCard());
    // The focus is handed over by a timer on the simulated loop, and Qt's own events are then
    // processed so that it takes effect before the typing.
    world.loop.advance(0.1); // the field takes the focus
    QApplication::processEvents();
    QTest::keyClicks(&content().editorCard()->field(), "Logs");
    QApplication::processEvents();
    grabPicker("project-picker-create.png");
    press(Qt::Key_Return);
    EXPECT_EQ(picker->controller().state().confirmation.get(), "Added to Logs");
    ASSERT_EQ(world.model->projectLibrary().get().projects.size(), 2u);
    EXPECT_EQ(world.model->projectLibrary().get().projects[1].color, ProjectColor::indigo())
        << "the next colour no project uses";
    // Shown again for another window without letting the confirmation's time run out, so the
    // picker must start afresh from that state.
    show(4);
    press(Qt::Key_Escape);
    EXPECT_FALSE(pickerWindow().isVisible());
}

TEST_F(PickerViewTest, ThePickerShowsOverTheDrawingOfItsDisplay) {
    project("Api", {numbers[0]}, ProjectColor::blue());
    SimDesktopWindow desktopWindow(world.desktop);
    desktopWindow.resize(640, 420);
    desktopWindow.show();
    // The drawing's place on the screen is needed for the mapping, so the window has to be really
    // showing first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&desktopWindow));
    // Built directly instead of with `makePicker()`, because this picker takes a function that
    // maps a desktop frame to a place on the screen.
    picker = std::make_unique<QtProjectPicker>(
        *world.model, [&desktopWindow](const Rect& frame) { return desktopWindow.placeOverDrawing(frame); });
    show(1);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    const Rect frame = pickerWindow().frame();
    EXPECT_DOUBLE_EQ(frame.width(), ProjectPickerController::width) << "the window keeps its frame on the desktop";
    const QRect placed = desktopWindow.placeOverDrawing(frame);
    EXPECT_EQ(pickerWindow().geometry(), placed);
    // Rules out the plain coordinate conversion; the two places have to differ for the check above
    // to prove that the mapping was used.
    EXPECT_NE(placed.topLeft(), ScreenCoordinates::toQt(frame).topLeft());
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(placed));
    QPixmap both = desktopWindow.grab();
    // Subtracting the window's origin turns a screen position into one inside the grab. The
    // painter is a temporary, so it has finished with the pixmap before the save.
    QPainter(&both).drawPixmap(placed.topLeft() - desktopWindow.mapToGlobal(QPoint(0, 0)), pickerWindow().grab());
    EXPECT_TRUE(both.save(screenshot("project-picker-over-desktop.png")));

    // A taller content grows the window downwards from the same top edge.
    picker->controller().resize(Size{ProjectPickerController::width, frame.height() + 40});
    // Desktop frames count upwards, so `maxY` is the top edge, while Qt's `top()` counts
    // downwards. Both must stay put as the height grows by 40.
    EXPECT_DOUBLE_EQ(pickerWindow().frame().maxY(), frame.maxY());
    EXPECT_EQ(pickerWindow().geometry().top(), placed.top());
    EXPECT_EQ(pickerWindow().geometry().height(), placed.height() + 40);
}

} // namespace
} // namespace corvane
