// The window groups and their chips offscreen: clicks, command-clicks,
// renaming in place, closing with two clicks, dragging a chip's payload to
// a drop target, the closed chips' menu and progress mark, the groups'
// collapse and expand; and grabs of groups with many chips, saved in the
// build folder (screenshots/) for a person to look at.
#include "app/model/tests/ModelTestSupport.hpp"
#include "app/panel/AppIcons.hpp"
#include "app/panel/PanelController.hpp"
#include "app/panel/qt/ChipViews.hpp"
#include "app/panel/qt/FieldWidgets.hpp"
#include "app/panel/qt/SectionControls.hpp"
#include "app/panel/qt/Theme.hpp"
#include "app/panel/qt/WindowGroupViews.hpp"
#include "app/panel/qt/tests/WidgetTestSupport.hpp"
#include "app/panel/tests/PanelTestSupport.hpp"

#include <QAction>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::ModelWorld;
using Disclosure = PanelState::Disclosure;
using Item = PanelState::Item;

using testing::click;
using testing::hover;
using testing::screenshot;
using testing::waitForMotion;

// The upper limit for waits on real animations; a wait ends as soon as its condition holds.
constexpr int waitMs = 10000;

// Takes whatever plain text is dropped on it.
class DropTarget final : public QWidget {
public:
    DropTarget() { setAcceptDrops(true); }
    QStringList received;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        // A widget must accept the enter event to be offered the drop; deliver keeps to the same
        // rule.
        if (event->mimeData()->hasText()) event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        received.push_back(event->mimeData()->text());
        event->acceptProposedAction();
    }
};

// Delivers a drag's data to the target as the window system would.
void deliver(QDrag& drag, DropTarget& target) {
    const QPointF at(5, 5);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    // A refused enter sends no drop, so a chip dragged without text leaves received empty.
    if (!enter.isAccepted()) return;
    QDropEvent drop(at, Qt::CopyAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
}

// Runs the real view, controller and model over a made-up desktop. A test first adds windows to
// world and sets available and closed, then calls make, and opens the panel or expands the groups
// as it needs. The source's actions only record what was asked, so windows and entries stay in
// place after a close or a forget.
class ChipWidgetsTest : public ::testing::Test {
protected:
    ModelWorld world;
    std::unique_ptr<AppModel> model;
    testing::FakePanelPlatform platform;
    std::unique_ptr<PanelController> controller;
    std::unique_ptr<AppIcons> icons;
    std::unique_ptr<QWidget> frame;
    // Owned by frame, and gone once TearDown resets it.
    WindowGroupsView* view = nullptr;

    // What the groups are made from: the first `available` windows are in
    // no project, the others in `project`; `closed` entries as given.
    std::size_t available = 2;
    Project project{.id = Uuid::random(), .name = "api", .color = ProjectColor::orange()};
    std::vector<ClosedWindowEntry> closed;
    std::vector<std::pair<std::uint32_t, std::string>> renamed;
    std::vector<std::uint32_t> closedWindows;
    std::vector<std::string> forgotten;
    int clearedAll = 0;

    void make() {
        ProjectLibrary library;
        library.projects.push_back(project);
        // Saved before the model is made and started, so that the project is on disk by then.
        JSONFile<ProjectLibrary>(world.documents() / "projects.json").save(library);
        model = world.makeModel();
        model->start();
        world.loop.runPending();
        controller = std::make_unique<PanelController>(*model, platform);
        icons = std::make_unique<AppIcons>(world.desktop);
        frame = std::make_unique<QWidget>();
        frame->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(frame.get());
        layout->setContentsMargins(0, 0, 0, 10);
        // The context refers to the controller and the icons, so both must be made before the
        // view.
        view = new WindowGroupsView(context(), *model, source(), frame.get());
        layout->addWidget(view);
        frame->setFixedWidth(360);
        frame->show();
        settle();
    }
    // The widgets go first because they hold references to the controller. The drag runner is
    // shared by all tests, so the usual one is put back; a test's replacement may capture its
    // local variables.
    void TearDown() override {
        frame.reset();
        controller.reset();
        chipDragRunner() = [](QDrag& drag) { drag.exec(Qt::CopyAction); };
    }
    ChipContext context() {
        return ChipContext{*controller, *icons, world.loop,
                           [this] { return world.desktop.accessibilityDisplayShouldReduceMotion(); }};
    }
    WindowGroupsSource source() {
        WindowGroupsSource s;
        s.sections = [this] {
            WindowSections sections;
            const auto& windows = model->windows().get();
            for (std::size_t i = 0; i < windows.size(); ++i) {
                // A minimized window is left out but still uses up its index. With available at 2
                // and window 0 minimized, only window 1 is available and window 2 is open.
                if (windows[i].isMinimized) continue;
                if (i < available)
                    sections.available.push_back(windows[i].windowID);
                else
                    sections.open.push_back({windows[i].windowID, {project.id}});
            }
            // Read anew at each call, so a change to closed shows at the next refresh.
            sections.closed = closed;
            return sections;
        };
        s.displayName = [](const TerminalWindow& w) { return WindowChips::windowLabel(std::nullopt, w); };
        s.customName = [](const ClosedWindowEntry&) { return std::optional<std::string>(); };
        s.rename = [this](std::uint32_t window, const std::string& name) {
            renamed.emplace_back(window, name);
        };
        s.close = [this](std::uint32_t window) { closedWindows.push_back(window); };
        s.forget = [this](const ClosedWindowEntry& e) { forgotten.push_back(e.id()); };
        s.clearAll = [this] { ++clearedAll; };
        return s;
    }
    void settle() {
        // The height depends on the wrapped chips, and laying them out can post further events, so
        // the size is worked out three times. heightForWidth gives -1 without a height-for-width
        // layout; the size hint serves then.
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            frame->resize(360, frame->heightForWidth(360) > 0 ? frame->heightForWidth(360)
                                                              : frame->sizeHint().height());
        }
        QApplication::processEvents();
    }
    PanelState& state() { return controller->state(); }
    void openPanel() {
        controller->statusItemClicked();
        // Ends the fade by hand, so the tests do not wait for the panel to appear.
        platform.panel->finishFade();
        world.loop.runPending();
    }
    // A fade towards 0 is the panel going away; with no fade under way this is false.
    bool closing() const { return platform.panel->fade && platform.panel->fade->to == 0; }
    void expandAll() {
        state().setExpanded(Disclosure::available, true);
        state().setExpanded(Disclosure::windows, true);
        state().setExpanded(Disclosure::closed, true);
        settle();
    }
    // The index counts the model's windows, not the chips of one group, so both window groups are
    // searched.
    WindowChipView& chip(std::size_t index) {
        const auto number = model->windows().get().at(index).windowID;
        auto* found = view->section(Disclosure::available).windowChip(number);
        if (!found) found = view->section(Disclosure::windows).windowChip(number);
        EXPECT_TRUE(found);
        return *found;
    }
    // Each call has its own random id, so entries with equal titles still get separate chips.
    static ClosedWindowEntry recent(std::string title, std::string bundleID) {
        return ClosedWindowEntry{ClosedWindowEntry::Source::recent(Uuid::random()),
                                 std::move(bundleID),
                                 std::move(title),
                                 std::nullopt,
                                 {}};
    }
};

TEST_F(ChipWidgetsTest, AClickRaisesAndACommandClickSelects) {
    world.addTerminal({{"zsh — ~/src/api"}, {"make test"}, {"vim — notes"}});
    make();
    openPanel();
    expandAll();
    ASSERT_TRUE(view->section(Disclosure::available).isShowingChips());

    // With available at 2, chip 0 has no project and chip 2 is in one, so the selection spans two
    // groups.
    click(chip(0), Qt::ControlModifier);
    click(chip(2), Qt::ControlModifier);
    EXPECT_EQ(state().selection.get(),
              (std::vector<std::string>{chip(0).chip().payload, chip(2).chip().payload}));
    EXPECT_FALSE(closing());
    EXPECT_TRUE(chip(0).chip().isFocused) << "selected chips are highlighted";
    ASSERT_TRUE(chip(0).selectionCheck());
    EXPECT_TRUE(chip(0).selectionCheck()->isVisible()) << "and carry the mark";

    // Taken before the click, which raises the window and closes the panel.
    const auto number = chip(1).chip().window.windowID;
    // A plain click on an unselected chip drops the selection and then acts on that chip alone.
    click(chip(1));
    EXPECT_TRUE(state().selection.get().empty());
    EXPECT_TRUE(closing()) << "the panel closes";
    EXPECT_EQ(world.desktop.frontToBack().front(), number) << "the window is raised";
}

TEST_F(ChipWidgetsTest, RenameByTypingAndReturnCommitsOnce) {
    world.addTerminal({{"zsh — ~/src/api"}, {"make test"}});
    make();
    openPanel();
    expandAll();
    // The reference stays good through the rebuilds below, because the section reuses a chip's
    // widget as long as its payload is there.
    WindowChipView& target = chip(1);
    const auto number = target.chip().window.windowID;
    EXPECT_FALSE(target.showsHoverButtons());
    hover(target, true);
    ASSERT_TRUE(target.showsHoverButtons());
    click(*target.renameButton());
    // Setting the edit notifies the view, which refreshes at once, so the name field is expected
    // right after the click.
    EXPECT_EQ(state().inlineEdit.get(), PanelState::InlineEdit::window(number));
    EXPECT_FALSE(target.showsHoverButtons()) << "no buttons while editing";
    ASSERT_TRUE(target.nameField());
    settle();
    InlineNameField& field = *target.nameField();
    field.setFocus();
    // With the old name selected, the typed text replaces it and does not add to it.
    field.selectAll();
    QTest::keyClicks(&field, "server");
    QTest::keyClick(&field, Qt::Key_Return);
    settle();
    // One entry exactly: taking the field away after Return must not commit a second time.
    EXPECT_EQ(renamed, (std::vector<std::pair<std::uint32_t, std::string>>{{number, "server"}}));
    EXPECT_FALSE(state().inlineEdit.get());
    EXPECT_FALSE(target.nameField()) << "the name is back";
}

TEST_F(ChipWidgetsTest, CloseTakesTwoClicksWithinThreeSeconds) {
    world.addTerminal({{"one"}, {"two"}});
    make();
    openPanel();
    expandAll();
    WindowChipView& target = chip(0);
    hover(target, true);
    ConfirmTrashButton& trash = *target.closeButton();
    click(trash);
    EXPECT_TRUE(trash.isArmed());
    EXPECT_EQ(trash.toolTip(), "Click again to close this window");
    // The loop's clock is moved by hand, so the 3 seconds pass without waiting; 3.1 is just past
    // the limit.
    world.loop.advance(3.1);
    EXPECT_FALSE(trash.isArmed()) << "disarmed after 3 s";
    EXPECT_EQ(trash.toolTip(), "Close window");
    // The first click only armed the button.
    EXPECT_TRUE(closedWindows.empty());

    // The button is disarmed, so this click arms it again and the one a second later, well within
    // 3, closes the window.
    click(trash);
    world.loop.advance(1);
    click(trash);
    EXPECT_EQ(closedWindows, std::vector<std::uint32_t>{target.chip().window.windowID});
    EXPECT_FALSE(trash.isArmed());
}

TEST_F(ChipWidgetsTest, DraggingAChipDeliversItsPayloadText) {
    world.addTerminal({{"one"}, {"two"}, {"three"}});
    make();
    openPanel();
    expandAll();
    DropTarget target;
    std::vector<QString> previews;
    // Takes the place of QDrag::exec, which would run its own event loop until a real pointer let
    // go. The drag is handed straight to the target while its data still exists.
    chipDragRunner() = [&](QDrag& drag) {
        previews.push_back(drag.pixmap().isNull() ? "none" : "preview");
        deliver(drag, target);
    };
    // Presses in the middle, moves 30 pixels, beyond Qt's usual start distance of 10, and lets go
    // there. The move event is built by hand so that it reports the left button as held.
    const auto drag = [](QWidget& chip) {
        const QPoint start = chip.rect().center();
        QTest::mousePress(&chip, Qt::LeftButton, {}, start);
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(30, 0)),
                         chip.mapToGlobal(QPointF(start + QPoint(30, 0))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&chip, &move);
        QTest::mouseRelease(&chip, Qt::LeftButton, {}, start + QPoint(30, 0));
    };
    // Nothing is selected, so the chip carries its own payload alone.
    drag(chip(1));
    ASSERT_EQ(target.received.size(), 1);
    EXPECT_EQ(target.received[0].toStdString(), chip(1).chip().payload);
    EXPECT_FALSE(closing()) << "a drag is not a click";

    click(chip(0), Qt::ControlModifier);
    click(chip(2), Qt::ControlModifier);
    // Dragging a selected chip takes the whole selection, one payload a line; chip 1 is not
    // selected and stays out.
    drag(chip(2));
    ASSERT_EQ(target.received.size(), 2);
    EXPECT_EQ(target.received[1].toStdString(), chip(0).chip().payload + "\n" + chip(2).chip().payload);
    EXPECT_EQ(state().selection.get().size(), 2u) << "dragging leaves the selection";
    EXPECT_EQ(previews, (std::vector<QString>{"preview", "preview"}));
}

TEST_F(ChipWidgetsTest, ClosedChipsOfferTheirMenuAndShowTheProgressMark) {
    world.addTerminal({{"one"}});
    // One entry has a title that ends in a terminal size, the other none at all, which gives the
    // shortened name "htop" and the fallback "Window" below.
    closed = {recent("htop — 80x24", "com.mitchellh.ghostty"), recent("", "org.example.editor")};
    make();
    openPanel();
    expandAll();
    ClosedChipView* first = view->section(Disclosure::closed).closedChip(closed[0].id());
    ClosedChipView* second = view->section(Disclosure::closed).closedChip(closed[1].id());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->shownName(), "htop");
    EXPECT_EQ(second->shownName(), "Window");
    EXPECT_EQ(second->toolTip(), "Recently closed · click to open a new terminal window");

    QMenu* menu = first->contextMenu();
    QStringList titles;
    for (QAction* action : menu->actions())
        titles << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(titles, (QStringList{"Open New Window", "Remove from List", "-", "Clear All Closed Windows"}));
    // Positions follow the list checked above, where the separator counts: 1 is "Remove from List"
    // and 3 is "Clear All Closed Windows".
    menu->actions()[1]->trigger();
    EXPECT_EQ(forgotten, std::vector<std::string>{closed[0].id()});
    // Asked for again, not reused after an action has run; the chip is still there because
    // forgetting is only recorded.
    menu = first->contextMenu();
    menu->actions()[3]->trigger();
    EXPECT_EQ(clearedAll, 1);

    EXPECT_FALSE(first->showsProgress());
    click(*second, Qt::ControlModifier);
    // The payload is a fixed prefix before the entry's id, spelled out here so that a change to
    // the format shows.
    EXPECT_EQ(state().selection.get(), std::vector<std::string>{"corvane-closed:" + closed[1].id()});
    // The other chip is selected at this point, so the plain click must clear a selection it is
    // not part of.
    click(*first);
    EXPECT_TRUE(state().selection.get().empty()) << "a plain click empties the selection, then activates";
}

TEST_F(ChipWidgetsTest, GroupsCollapseAndExpandWithTheirSummaryLines) {
    world.addTerminal({{"one"}, {"two"}, {"three"}});
    // One of the three windows is available, which leaves the 2 that the open group's header
    // counts.
    available = 1;
    make();
    WindowGroupSection& open = view->section(Disclosure::windows);
    EXPECT_FALSE(open.isShowingChips());
    EXPECT_EQ(open.header().trailingLabel()->text(), "2");
    // The summary line expands the group, and the header's title, clicked next, collapses it
    // again.
    click(open.summaryLine());
    EXPECT_TRUE(state().expanded.get().contains(Disclosure::windows));
    EXPECT_TRUE(open.isShowingChips());
    click(*view->section(Disclosure::windows).header().titleButton());
    EXPECT_FALSE(state().expanded.get().contains(Disclosure::windows));

    WindowGroupSection& closedGroup = view->section(Disclosure::closed);
    EXPECT_FALSE(closedGroup.summaryLine().isEnabled()) << "empty";
    EXPECT_FALSE(closedGroup.header().trailingLabel()) << "no count";
    // The state takes the expansion, but the group has a count of 0, so the chips stay away.
    state().setExpanded(Disclosure::closed, true);
    EXPECT_FALSE(closedGroup.isShowingChips()) << "expanded but empty: the summary";
}

TEST_F(ChipWidgetsTest, GroupsTradeChipsAndSummaryOnTheSpringOrAtOnceUnderReduceMotion) {
    world.addTerminal({{"one"}, {"two"}});
    make();
    WindowGroupSection& group = view->section(Disclosure::available);
    click(group.summaryLine());
    // The chips count as shown from the click on, while the fade is still running; the checks up
    // to the wait depend on being made straight after it.
    EXPECT_TRUE(group.isShowingChips());
    EXPECT_TRUE(group.isAnimating()) << "the chips fade in as the summary fades out";
    EXPECT_LT(group.header().chevronDegrees(), 90) << "the chevron turns with them";
    QTRY_VERIFY_WITH_TIMEOUT(!group.isAnimating(), waitMs);
    settle();
    // The chevron ends at 90 degrees when expanded and at 0 when collapsed, which the second half
    // checks.
    EXPECT_EQ(group.header().chevronDegrees(), 90);
    EXPECT_FALSE(group.summaryLine().isVisible());
    EXPECT_TRUE(group.chipsArea().isVisible());

    // The context asks the desktop at each use, so the setting works on the view already built.
    world.desktop.setReduceMotion(true);
    click(*group.header().titleButton());
    EXPECT_FALSE(group.isShowingChips());
    EXPECT_FALSE(group.isAnimating()) << "at once";
    EXPECT_EQ(group.header().chevronDegrees(), 0);
    // Checked without a wait: under Reduce Motion the swap is complete when the click returns.
    EXPECT_TRUE(group.summaryLine().isVisible());
    EXPECT_FALSE(group.chipsArea().isVisible());
}

TEST_F(ChipWidgetsTest, TheSelectionMarkGrowsOnTheSpringAndTheHoverButtonsAlwaysFade) {
    world.addTerminal({{"one"}, {"two"}});
    make();
    expandAll();
    // Lets any motion from expanding end, so that what follows measures the mark alone.
    waitForMotion();
    click(chip(0), Qt::ControlModifier);
    SelectionCheck* mark = chip(0).selectionCheck();
    ASSERT_TRUE(mark);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_LT(mark->presence(), 1) << "growing from nothing";
    QTRY_COMPARE_WITH_TIMEOUT(mark->presence(), 1.0, waitMs);
    // A second command-click takes the chip out of the selection. The mark stops being present at
    // once but stays visible until it has shrunk, so the same pointer is used to watch it go.
    click(chip(0), Qt::ControlModifier);
    EXPECT_FALSE(mark->isPresent());
    EXPECT_TRUE(mark->isVisible()) << "shrinking away";
    QTRY_VERIFY_WITH_TIMEOUT(!mark->isVisible(), waitMs);

    world.desktop.setReduceMotion(true);
    // This chip has not been selected before, so its mark appears for the first time with Reduce
    // Motion on and must be full size already.
    click(chip(1), Qt::ControlModifier);
    ASSERT_TRUE(chip(1).selectionCheck());
    EXPECT_EQ(chip(1).selectionCheck()->presence(), 1) << "at once";

    // The 0.12 s ease-out of hover runs under Reduce Motion too.
    hover(chip(0), true);
    // The state follows the pointer at once and the opacity trails behind it, so the two are
    // checked apart, here and when the pointer leaves.
    EXPECT_TRUE(chip(0).showsHoverButtons());
    EXPECT_LT(chip(0).hoverButtonsOpacity(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(chip(0).hoverButtonsOpacity(), 1.0, waitMs);
    hover(chip(0), false);
    EXPECT_FALSE(chip(0).showsHoverButtons());
    EXPECT_GT(chip(0).hoverButtonsOpacity(), 0) << "fading out";
    QTRY_COMPARE_WITH_TIMEOUT(chip(0).hoverButtonsOpacity(), 0.0, waitMs);
}

TEST_F(ChipWidgetsTest, ManyChipsForAPersonToLookAt) {
    const std::vector<std::string> titles{"zsh — ~/src/api",
                                          "◐ make test",
                                          "vim — notes.md",
                                          "ssh build-01",
                                          "htop",
                                          "~/src/web",
                                          "cargo run --release",
                                          "python3 manage.py",
                                          "git log — ~/src/api",
                                          "tail -f server.log"};
    // Makes 10, 6 and 6 windows. The offsets 3 and 6 wrap around the ten titles, so the last list
    // takes titles 6 to 9 and then 0 and 1, and the same title turns up under different
    // applications.
    std::vector<testing::TerminalSetup> terminal, kitty, ghostty;
    for (std::size_t i = 0; i < 10; ++i)
        terminal.push_back({titles[i]});
    for (std::size_t i = 0; i < 6; ++i)
        kitty.push_back({titles[(i + 3) % titles.size()]});
    for (std::size_t i = 0; i < 6; ++i)
        ghostty.push_back({titles[(i + 6) % titles.size()]});
    world.addTerminal(terminal);
    world.addApplication("net.kovidgoyal.kitty", kitty);
    world.addApplication("com.mitchellh.ghostty", ghostty);
    // Installs the applications of the open windows; "org.example.editor", which a closed entry
    // below names, is not added here.
    for (const char* bundleID : {"com.apple.Terminal", "net.kovidgoyal.kitty", "com.mitchellh.ghostty"})
        world.desktop.installApplication(
            {.bundleID = bundleID, .url = std::string("/Applications/") + bundleID});
    // Of the 22 windows, 7 have no project and 15 are open in one, enough for both groups to wrap.
    available = 7;
    for (int i = 0; i < 8; ++i)
        closed.push_back(recent(titles[static_cast<std::size_t>(i)], "com.apple.Terminal"));
    closed.push_back(recent("", "org.example.editor"));
    // A closed window that belongs to the project goes in front of the nine recent ones, so the
    // picture holds both kinds.
    closed.insert(closed.begin(),
                  ClosedWindowEntry{ClosedWindowEntry::Source::member(project.id, Uuid::random()),
                                    "net.kovidgoyal.kitty",
                                    "api server — ~/src/api",
                                    std::nullopt,
                                    {project.id}});
    make();
    expandAll();
    // Indexes 8 and 10 lie past the 7 available windows, so the marks show in the open group while
    // the hovered chip 3 is in the available one.
    click(chip(8), Qt::ControlModifier);
    click(chip(10), Qt::ControlModifier);
    hover(chip(3), true);
    waitForMotion();
    settle();
    // The test checks only that the picture is saved; how it looks is left to the person.
    EXPECT_TRUE(frame->grab().save(screenshot("window-groups-expanded.png")));

    state().setExpanded(Disclosure::available, false);
    state().setExpanded(Disclosure::windows, false);
    state().setExpanded(Disclosure::closed, false);
    // Waits for the motion to end, so the second picture does not catch chips and summaries
    // halfway through the exchange.
    waitForMotion();
    settle();
    EXPECT_TRUE(frame->grab().save(screenshot("window-groups-collapsed.png")));
}

} // namespace
} // namespace corvane
