// The panel's widgets offscreen: clicks and hovers reach the controller,
// the cards follow session history and trust, the shared controls behave,
// and grabs of the panel go to the build folder for a person to look at
// (screenshots/).
#include "app/history/qt/SessionHistoryOfferCard.hpp"
#include "app/layouts/qt/EditorCards.hpp"
#include "app/model/tests/ModelTestSupport.hpp"
#include "app/panel/PanelController.hpp"
#include "app/panel/qt/PanelMotion.hpp"
#include "app/panel/qt/PanelParts.hpp"
#include "app/panel/qt/PanelView.hpp"
#include "app/panel/qt/PanelWindow.hpp"
#include "app/panel/qt/PillButton.hpp"
#include "app/panel/qt/SectionControls.hpp"
#include "app/panel/qt/WindowGroupViews.hpp"
#include "app/panel/qt/tests/PanelViewTestSupport.hpp"
#include "app/panel/qt/tests/WidgetTestSupport.hpp"
#include "app/panel/tests/PanelTestSupport.hpp"

#include <QAction>
#include <QBoxLayout>
#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace corvane {
namespace {

using testing::ModelWorld;
using Badge = PanelState::Badge;
using Element = PanelViewData::Element;

// Puts the panel view into a window over a simulated desktop and checks both directions: input on
// the widgets has to reach the controller, model and simulated windows, and changes there have to
// show in the widgets. Fixture tests call make() to build the chain from model to view, arranging
// the world beforehand where the model has to start with it. Heights and pictures are taken after
// settle(), which brings the layout up to date. Model time moves through the simulated loop,
// whereas widget animations run in real time and are polled up to a common limit, or skipped under
// reduced motion. The PanelControls tests build single controls without the fixture.
constexpr int waitMs = 10000;

using testing::click;
using testing::hover;
using testing::screenshot;

// The panel's content in its window, on the simulated desktop.
class PanelViewTest : public ::testing::Test {
protected:
    // Declared first and so destroyed last, after the model, controller and window that are built
    // on it.
    ModelWorld world;
    std::unique_ptr<AppModel> model;
    // Handed to the controller and declared before it, so it outlives it. Tests read the
    // terminations and panel fades recorded here.
    testing::FakePanelPlatform platform;
    std::unique_ptr<PanelController> controller;
    std::unique_ptr<PanelWindow> window;
    // A plain pointer that the fixture does not delete. It is set by make() and must not be used
    // once the window has been reset.
    PanelView* view = nullptr;

    // Builds from the inside out, as each part needs the one before. Terminals or files that the
    // model has to find at its start must be in the world before this call.
    void make() {
        model = world.makeModel();
        model->start();
        // Runs the work that starting the model has queued, so the controller and view are built
        // on a model that has caught up.
        world.loop.runPending();
        controller = std::make_unique<PanelController>(*model, platform);
        window = testing::quietPanelWindow();
        view = testing::addPanelView(*window, *controller);
        window->show();
        settle();
    }
    // The window goes first because its view was built on the controller. The controller follows
    // while the model and platform it was given still exist.
    void TearDown() override {
        window.reset();
        controller.reset();
    }
    // Lays the window out at its content's height, as the controller does.
    void settle() {
        testing::settlePanel(*window, *view);
    }
    // Settles first so the picture shows the current layout, and fails the test if the file cannot
    // be written.
    void grab(const char* name) {
        settle();
        EXPECT_TRUE(window->grab().save(screenshot(name)));
    }
    PanelState& state() { return controller->state(); }
    BadgeButton& badge(Badge b) { return view->badgeRow().button(b); }
    // Asks the view's list of elements, not a widget's visibility. The two can differ: a card that
    // has left the list may still be on screen while its reveal animates away.
    bool shows(Element element) const {
        const auto& list = view->elements();
        return std::find(list.begin(), list.end(), element) != list.end();
    }
};

TEST_F(PanelViewTest, BadgeClicksAndHoversReachTheController) {
    make();
    EXPECT_FALSE(badge(Badge::undo).isEnabled()) << "nothing to undo";
    const std::size_t beeps = world.desktop.beepCount();
    click(badge(Badge::undo));
    EXPECT_EQ(world.desktop.beepCount(), beeps) << "a disabled badge does not act";

    click(badge(Badge::newProject));
    EXPECT_EQ(state().editor.get(), PanelState::Editor::newProject());
    click(badge(Badge::settings));
    ASSERT_TRUE(world.windows.settings);
    EXPECT_TRUE(world.windows.settings->visible);
    click(badge(Badge::history));
    ASSERT_TRUE(world.windows.history);
    EXPECT_EQ(world.windows.history->shown, 1);

    QLabel& caption = view->badgeRow().caption();
    // The resting caption is a single space, not an empty text, and the label is 14 high at the
    // end of the test with that space in it.
    EXPECT_EQ(caption.text(), " ");
    hover(badge(Badge::settings), true);
    EXPECT_EQ(caption.text(), "Settings   ⌘,");
    // Hovering sets the same focused item that the keyboard tests set by hand, so pointer and
    // keyboard share one highlight.
    EXPECT_EQ(state().focused.get(), PanelState::Item::badge(Badge::settings));
    EXPECT_EQ(badge(Badge::settings).toolTip(), "Settings   ⌘,");
    hover(badge(Badge::settings), false);
    EXPECT_EQ(caption.text(), " ");
    EXPECT_EQ(caption.height(), 14);
}

TEST_F(PanelViewTest, TheFooterQuitsAndItsMenuChecksForUpdatesAndOpensSettings) {
    make();
    QuitButton& quit = view->footer().quitButton();
    hover(quit, true);
    EXPECT_TRUE(quit.isFocused()) << "tinted while the pointer is on it";
    hover(quit, false);
    EXPECT_FALSE(quit.isFocused());
    click(quit);
    // Lets work queued by the click run before the terminations are counted.
    world.loop.runPending();
    EXPECT_EQ(platform.terminations, 1);

    EXPECT_EQ(view->footer().moreButton().toolTip(), "More");
    QMenu* menu = &view->footer().moreMenu();
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_EQ(menu->actions()[0]->text(), QString::fromStdString("Corvane · " + Updater::versionDescription()));
    EXPECT_FALSE(menu->actions()[0]->isEnabled()) << "the version is text only";
    EXPECT_TRUE(menu->actions()[1]->isSeparator());
    EXPECT_EQ(menu->actions()[2]->text(), "Check for Updates…");
    world.desktop.updateFramework().setCanCheck(false);
    // The menu is fetched again after each change, so the test does not rely on an earlier pointer
    // or its actions still being current.
    menu = &view->footer().moreMenu();
    EXPECT_FALSE(menu->actions()[2]->isEnabled()) << "the update framework is busy";
    world.desktop.updateFramework().setCanCheck(true);
    menu = &view->footer().moreMenu();
    ASSERT_TRUE(menu->actions()[2]->isEnabled());
    controller->show();
    // Ends the opening fade, so the fade to 0 found after the trigger can only belong to the
    // closing.
    platform.panel->finishFade();
    menu->actions()[2]->trigger();
    EXPECT_EQ(world.desktop.updateFramework().checks().size(), 1u);
    EXPECT_TRUE(platform.panel->fade && platform.panel->fade->to == 0) << "the panel closes";

    menu = &view->footer().moreMenu();
    EXPECT_EQ(menu->actions()[3]->text(), "Settings…");
    menu->actions()[3]->trigger();
    ASSERT_TRUE(world.windows.settings);
    EXPECT_TRUE(world.windows.settings->visible);
}

TEST_F(PanelViewTest, WithoutAccessibilityOnlyThePermissionCardAndTheFooter) {
    make();
    world.desktop.setTrusted(false);
    // Changing the trust alters the simulated desktop; the refresh makes the model read it, and
    // the view follows from there.
    model->permission().refresh();
    // Compares the whole list, so an extra element or a different order fails as well.
    EXPECT_EQ(view->elements(), (std::vector{Element::permissionCard, Element::footer}));
    EXPECT_FALSE(view->badgeRow().isVisible());
    EXPECT_FALSE(view->sectionsArea().isVisible());
    EXPECT_FALSE(view->offerReveal().isVisible());
    EXPECT_TRUE(view->permissionCard().isVisible());
    grab("panel-permission.png");

    click(view->permissionCard().setUpButton());
    ASSERT_TRUE(world.windows.onboarding);
    EXPECT_TRUE(world.windows.onboarding->visible);

    // The same view has to come back from the permission card without being built again.
    world.desktop.setTrusted(true);
    model->permission().refresh();
    EXPECT_TRUE(view->badgeRow().isVisible());
    EXPECT_FALSE(view->permissionCard().isVisible());
}

TEST_F(PanelViewTest, NotNowHidesTheOfferForGoodAtOnceUnderReduceMotion) {
    make();
    EXPECT_TRUE(shows(Element::offerCard));
    EXPECT_TRUE(view->offerReveal().isVisible());
    // The hover puts a caption and a highlighted badge into the picture.
    hover(badge(Badge::history), true);
    grab("panel-offer.png");

    // Set after the view was built, so this works only if the setting is read when the card leaves
    // and not once at construction.
    world.desktop.setReduceMotion(true);
    click(view->offerCard().notNowButton());
    EXPECT_TRUE(model->sessionHistory().hasBeenOffered().get());
    EXPECT_FALSE(view->offerReveal().isAnimating());
    EXPECT_FALSE(view->offerReveal().isVisible());
}

TEST_F(PanelViewTest, AFailedTurnOnKeepsTheCardWithItsErrorAndSuccessSpringsItAway) {
    // A directory stands where the .zshrc file belongs, so turning history on cannot write it and
    // fails. It is empty, so the plain remove() further down is enough to clear the way for the
    // second try.
    std::filesystem::create_directories(world.zshrc());
    make();
    EXPECT_TRUE(view->offerCard().errorLine().isHidden());
    click(view->offerCard().turnOnButton());
    EXPECT_TRUE(shows(Element::offerCard));
    EXPECT_FALSE(view->offerCard().errorLine().isHidden());

    std::filesystem::remove(world.zshrc());
    click(view->offerCard().turnOnButton());
    EXPECT_TRUE(model->sessionHistory().isEnabled().get());
    // The element leaves the list at once, while its reveal is still on screen running the
    // animation. That is why the visibility below is polled and the list is not.
    EXPECT_FALSE(shows(Element::offerCard));
    EXPECT_TRUE(view->offerReveal().isAnimating()) << "on the panel spring";
    QTRY_VERIFY_WITH_TIMEOUT(!view->offerReveal().isVisible(), waitMs);
}

TEST_F(PanelViewTest, ThePanelOnTheKeyboardWithUndoPossible) {
    // Two windows, so that the columns preset has something to arrange and undo has something to
    // take back.
    world.addTerminal({{"zsh — ~/src/api", {40, 60, 700, 500}}, {"make test", {300, 200, 600, 400}}});
    make();
    // Takes the offer card out of the panel, so the picture shows the ordinary sections.
    model->sessionHistory().markOffered();
    model->apply(LayoutPreset::columns);
    // Moves the simulated time on so that the applied layout is finished and recorded before the
    // undo badge is checked.
    world.loop.advance(2);
    EXPECT_TRUE(badge(Badge::undo).isEnabled()) << "follows the undo history";
    // The panel is not opened through the controller in this test, so the navigation sections, the
    // focused item and the keyboard flag are filled in by hand.
    state().sections = controller->navigationSections();
    state().focused.set(PanelState::Item::quit());
    state().keyboardActive.set(true);
    EXPECT_TRUE(view->footer().quitButton().isFocused());
    grab("panel-keyboard.png");
    EXPECT_EQ(view->sectionsArea().height(), view->sectionsContent().sizeHint().height())
        << "as tall as its content";
    EXPECT_EQ(view->sectionsArea().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(PanelViewTest, TheSectionsAreaFollowsItsContentUpToTheBudgetThenScrolls) {
    make();
    const int before = view->sectionsArea().height(); // the sections and the 2 pt below
    // Content that still fits the budget.
    const int extra = std::min(100, static_cast<int>(controller->maxSectionsHeight()) - before - 1);
    // With 150 used of a budget of 400, the extra is min(100, 249) = 100; with 350 used it is
    // min(100, 49) = 49. The sum thus ends at least one below the budget. With nothing left over
    // there would be no growth to test, so the test stops here.
    ASSERT_GT(extra, 0);
    auto* content = new QWidget;
    content->setFixedHeight(extra);
    view->sectionsContent().layout()->addWidget(content);
    settle();
    EXPECT_EQ(view->sectionsArea().height(), before + extra) << "the content and its 2 pt below";
    EXPECT_EQ(view->sectionsArea().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // Resizes the same widget far past the budget, so the area has to change from growing to
    // scrolling.
    content->setFixedHeight(3000);
    settle();
    // The budget can be fractional and the height is whole, so it is rounded up: 412.3 would give
    // 413.
    EXPECT_EQ(view->sectionsArea().height(), static_cast<int>(std::ceil(controller->maxSectionsHeight())));
    EXPECT_EQ(view->sectionsArea().verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_LT(view->height(), 3000) << "the panel stays within its budget";
}

TEST_F(PanelViewTest, EditorsComeAndGoOnTheSpringUnlessMotionIsReduced) {
    make();
    // Takes the offer card away first, so the editor is the part of the panel that moves.
    model->sessionHistory().markOffered();
    SpringReveal& reveal = view->topEditorReveal();
    EXPECT_FALSE(reveal.isVisible());
    state().editor.set(PanelState::Editor::saveLayout());
    EXPECT_TRUE(reveal.isVisible());
    EXPECT_TRUE(reveal.isAnimating()) << "in with a fade and a move from the top";
    // The reveal has to come to rest before its open height is read below; halfway through, the
    // height need not be the final one.
    QTRY_VERIFY_WITH_TIMEOUT(!reveal.isAnimating(), waitMs);
    EXPECT_TRUE(view->topEditor().isVisible());
    settle();
    const int open = reveal.height();
    EXPECT_GT(open, 0);

    state().editor.set(std::nullopt);
    EXPECT_TRUE(reveal.isAnimating()) << "out the same way, as a picture of the editor";
    QTRY_VERIFY_WITH_TIMEOUT(!reveal.isVisible(), waitMs);

    // Switched on between two editors on the same reveal, so the setting has to be read for each
    // change. Both directions are then checked without a wait.
    world.desktop.setReduceMotion(true);
    state().editor.set(PanelState::Editor::addLayout());
    EXPECT_FALSE(reveal.isAnimating()) << "at once";
    EXPECT_TRUE(reveal.isVisible());
    state().editor.set(std::nullopt);
    EXPECT_FALSE(reveal.isVisible());
}

TEST(PanelControls, PillButtonsActOnClickAndShortcutButNotWhenDisabled) {
    QWidget window;
    // The primary button adds 1 and the compact one 10, so the total tells which of them acted: 10
    // after the click, 11 after Return, and still 11 once the compact one is disabled.
    int clicks = 0;
    auto* primary = new PillButton(
        "Save", QString("plus"), PillButton::Kind::primary, QKeySequence(Qt::Key_Return), false,
        [&] { ++clicks; }, &window);
    auto* compact = new PillButton(
        "Not now", std::nullopt, PillButton::Kind::quiet, std::nullopt, true, [&] { clicks += 10; }, &window);
    // There is no layout, so both buttons start at the origin; without the move they would
    // overlap.
    compact->move(0, 60);
    window.show();
    EXPECT_EQ(compact->look().height, 21);
    EXPECT_EQ(compact->sizeHint().height(), 21) << "no room for a shadow it does not have";
    click(*compact);
    EXPECT_EQ(clicks, 10);

    window.activateWindow();
    // A key shortcut is matched in the active window, so Return must not be sent before the window
    // has become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(clicks, 11, waitMs);

    compact->setEnabled(false);
    hover(*compact, true);
    EXPECT_EQ(compact->look(), pillLook(PillKind::quiet, true, false, false)) << "no hover look";
    EXPECT_EQ(compact->look().opacity, 0.45);
    click(*compact);
    EXPECT_EQ(clicks, 11);
    (void)primary;
}

// A popup over the panel (a card's layout picker) holds the keyboard: were
// the panel still key, its keys monitor would take Return, spaces and
// digits typed into the popup's search field for its own navigation.
TEST(PanelControls, ThePanelIsNotKeyWhileAPopupIsUp) {
    auto window = testing::quietPanelWindow();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The starting point: without a key window here, the check under the popup would pass for the
    // wrong reason.
    EXPECT_TRUE(window->isKey());
    {
        // The popup is a child of the panel window and lives until the end of this block. Its
        // destruction has to give the key state back without a new activation.
        QWidget popup(window.get(), Qt::Popup);
        popup.resize(100, 100);
        popup.show();
        EXPECT_FALSE(window->isKey());
    }
    EXPECT_TRUE(window->isKey()) << "key again once the popup is gone";
}

TEST(PanelControls, TheSpinnerTurnsUnlessMotionIsReduced) {
    // Captured by reference and changed further down while the spinner is hidden, so the next show
    // has to ask again.
    bool reduceMotion = false;
    ActivitySpinner turning(9, [&] { return reduceMotion; });
    turning.show();
    EXPECT_TRUE(turning.isSpinning());
    // Off screen its timer stops; back on screen it turns anew, or stands
    // still when motion is reduced by then.
    turning.hide();
    EXPECT_FALSE(turning.isSpinning());
    // Hiding also sets the angle back to 0, so a spinner shown later under reduced motion stands
    // upright and not at the angle where it stopped.
    EXPECT_EQ(turning.angle(), 0);
    turning.show();
    EXPECT_TRUE(turning.isSpinning());
    turning.hide();
    reduceMotion = true;
    turning.show();
    EXPECT_FALSE(turning.isSpinning());
    EXPECT_EQ(turning.toolTip(), "Working…");
    EXPECT_EQ(turning.accessibleName(), "Busy");
    ActivitySpinner still(9, [] { return true; });
    still.show();
    EXPECT_FALSE(still.isSpinning());
    EXPECT_EQ(still.angle(), 0);
}

TEST(PanelControls, HeadersDisclosureRowsAndThePressStyle) {
    int toggles = 0;
    int adds = 0;
    // Has an onToggle but no disclosure value. The missing value decides: the title lets mouse
    // events through and has no accessible state to announce.
    PanelSectionHeader plain(
        {.icon = "folder.badge.plus", .title = "Projects", .tint = SectionTint::projects(), .onToggle = [&] {
             ++toggles;
         }});
    plain.resize(360, 24);
    plain.show();
    EXPECT_TRUE(plain.titleButton()->testAttribute(Qt::WA_TransparentForMouseEvents)) << "not collapsible";
    EXPECT_EQ(plain.titleButton()->accessibleDescription(), "");
    EXPECT_FALSE(plain.plusButton());

    // The disclosure has three cases: absent means not collapsible, false means collapsed and true
    // means expanded. Here it is false, so the title takes clicks and is described as "Collapsed".
    PanelSectionHeader full({.icon = "timer",
                             .title = "Closed Windows",
                             .tint = SectionTint::closed(),
                             .trailing = QString("3"),
                             .onAdd = [&] { ++adds; },
                             .disclosure = false,
                             .onToggle = [&] { ++toggles; }});
    full.resize(360, 24);
    full.show();
    // The layout has to run before the x positions below mean anything.
    QApplication::processEvents();
    ASSERT_TRUE(full.plusButton());
    EXPECT_EQ(full.plusButton()->toolTip(), "Add");
    EXPECT_LT(full.trailingLabel()->x(), full.plusButton()->x()) << "the count, then the plus";
    EXPECT_EQ(full.titleButton()->accessibleDescription(), "Collapsed");
    click(*full.titleButton());
    // Title and plus sit in the same header, so counts of one each show that a click on the plus
    // does not toggle the section as well.
    click(*full.plusButton());
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(adds, 1);

    DisclosureRow row("Show 4 more", true, false, [] {});
    EXPECT_EQ(row.accessibleDescription(), "Expanded");
    // Changes the row in place. The accessible description follows the second argument: true gave
    // "Expanded", false gives "Collapsed".
    row.set("Show 4 more", false, true);
    EXPECT_EQ(row.accessibleDescription(), "Collapsed");

    SmallPlusButton plus("Add Layout", [] {});
    plus.show();
    // The scale is kept in a style object that is a child of the button, so the test has to find
    // it there.
    auto* style = plus.findChild<PressableStyle*>();
    ASSERT_TRUE(style);
    // Press and release are sent apart, which holds the button down while the scale animates to
    // its pressed value. A whole click would release it before that.
    QTest::mousePress(&plus, Qt::LeftButton, {}, QPoint(9, 9));
    QTRY_COMPARE_WITH_TIMEOUT(style->scale(), PressableStyle::pressedScale, waitMs);
    QTest::mouseRelease(&plus, Qt::LeftButton, {}, QPoint(9, 9));
    QTRY_COMPARE_WITH_TIMEOUT(style->scale(), 1.0, waitMs);
}

// A sheet of the shared controls for a person to look at.
TEST(PanelControls, ASheetOfTheControls) {
    QWidget sheet;
    sheet.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&sheet);
    // Two rows of four kinds each: full size without an icon, then compact with the plus icon.
    for (const bool compact : {false, true}) {
        auto* row = new QHBoxLayout;
        for (const auto kind : {PillKind::primary, PillKind::secondary, PillKind::tinted, PillKind::quiet})
            row->addWidget(new PillButton("Save Layout",
                                          compact ? std::optional<QString>("plus") : std::nullopt, kind,
                                          std::nullopt, compact, {}, &sheet));
        column->addLayout(row);
    }
    column->addWidget(new PanelSectionHeader({.icon = "folder.badge.plus",
                                              .title = "Projects",
                                              .tint = SectionTint::projects(),
                                              .trailing = QString("4"),
                                              .onAdd = [] {},
                                              .disclosure = true}));
    column->addWidget(new PanelSectionHeader(
        {.icon = "timer", .title = "Closed Windows", .tint = SectionTint::closed(), .disclosure = false}));
    column->addWidget(new DisclosureRow("Show 3 more", false, false, [] {}));
    column->addWidget(new DisclosureRow("Show less", true, true, [] {}));
    auto* small = new QHBoxLayout;
    small->addWidget(new SmallPlusButton("Add", [] {}));
    small->addWidget(new HoverIconButton("gearshape", "Settings", [] {}));
    // Reduced motion keeps the spinner still, so the picture does not depend on the moment of the
    // grab.
    small->addWidget(new ActivitySpinner(9, [] { return true; }));
    small->addWidget(new AppGlyph(36));
    small->addStretch(1);
    column->addLayout(small);
    // The width is fixed, while the height comes from the size hint and so has to be asked for
    // after the last control was added.
    sheet.resize(460, sheet.sizeHint().height());
    sheet.show();
    QApplication::processEvents();
    EXPECT_TRUE(sheet.grab().save(screenshot("panel-controls.png")));
}

TEST_F(PanelViewTest, TheWindowGroupsFollowTheModel) {
    // The flag on "make test" makes it minimised. Of the four windows in this world, that leaves
    // three available to add and one in the closed group.
    world.addTerminal({{"zsh — ~/src/api"}, {"make test", {200, 200, 600, 400}, true}});
    world.addApplication("net.kovidgoyal.kitty", {{"htop"}, {"vim — notes.md"}});
    make();
    controller->statusItemClicked(); // opening expands "Available to Add"
    settle();
    // Kept as a reference and read again after the project is created, so the later checks see the
    // updated groups through the same name.
    const auto& groups = view->windowGroups().groups();
    EXPECT_EQ(groups[0].summary, "3 not in a project");
    EXPECT_EQ(groups[1].summary, "No terminal windows open") << "none of them is in a project";
    EXPECT_EQ(groups[2].summary, "1 closed or minimized") << "the minimised window";
    EXPECT_TRUE(view->windowGroups().section(PanelState::Disclosure::available).isShowingChips());
    testing::waitForMotion();
    grab("panel-window-groups.png");

    // One window joins a project: it moves from one group to the other.
    const auto& windows = model->windows().get();
    const auto api = std::find_if(windows.begin(), windows.end(),
                                  [](const TerminalWindow& w) { return w.title == "zsh — ~/src/api"; });
    // Stops the test here, as the iterator is dereferenced on the next line.
    ASSERT_NE(api, windows.end());
    // The number is copied out before the project is created, since the iterator points into the
    // model's window list and should not be used after the model has changed.
    const WindowNumber apiWindow = api->windowID;
    ASSERT_TRUE(model->createProject("Api", ProjectColor::blue(), apiWindow));
    // Expands the group of project windows, so its chips are in the layout and in the second
    // picture.
    state().setExpanded(PanelState::Disclosure::windows, true);
    settle();
    // One window changes sides: 3 - 1 = 2 remain available, and the project group goes from none
    // to 1.
    EXPECT_EQ(groups[0].summary, "2 not in a project");
    EXPECT_EQ(groups[1].summary, "1 open window");
    ASSERT_EQ(groups[1].windows.size(), 1u);
    EXPECT_EQ(groups[1].windows[0].window.title, "zsh — ~/src/api");
    // The window must have moved, not been copied: it may not appear in the first group any more.
    for (const auto& chip : groups[0].windows)
        EXPECT_NE(chip.window.windowID, apiWindow);
    testing::waitForMotion();
    grab("panel-window-groups-with-project.png");
}

} // namespace
} // namespace corvane
