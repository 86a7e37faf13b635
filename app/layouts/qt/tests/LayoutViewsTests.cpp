// The layout views offscreen: a tile click reaches the panel's dispatcher,
// a rename typed into its card reaches the model, the hotkey editor holds
// the global hotkeys back while it is open, the picker's search narrows
// and assigns; grabs go to the build folder (screenshots/) for a person to
// look at.
#include "app/layouts/qt/EditorCards.hpp"
#include "app/layouts/qt/LayoutPickerViews.hpp"
#include "app/layouts/qt/LayoutViews.hpp"
#include "app/layouts/qt/LayoutsSectionView.hpp"
#include "app/model/tests/ProjectWorld.hpp"
#include "app/panel/PanelViewData.hpp"
#include "app/panel/qt/ColorWidgets.hpp"
#include "app/panel/qt/SectionControls.hpp"
#include "app/panel/qt/Theme.hpp"

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Item = PanelState::Item;
using Editor = PanelState::Editor;
// With control and option this key is the auto grid's combination; with command added it shows as
// ⌃⌥⌘L on the key cap.
constexpr std::uint16_t lKey = 37;

// Makes the folder on demand, because QPixmap::save does not create missing directories and would
// just return false.
QString screenshot(const char* name) {
    const QString folder = QString(CORVANE_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    return folder + "/" + name;
}

// Aims at the middle of the widget, in its own coordinates, so the widget needs its final size
// before the call.
void click(QWidget& widget) { QTest::mouseClick(&widget, Qt::LeftButton, {}, widget.rect().center()); }

// Three windows, two saved layouts (one on ⌃⌥⌘1), a project "Api" with two
// windows using the columns preset; the panel's calls are recorded.
struct ViewWorld : testing::ProjectWorld {
    // The windows open before start(), and each later step builds on the one before: a layout is
    // saved from the windows as they stand, and only then can it get a hotkey.
    ViewWorld() {
        windows = openTerminal({{"zsh \u2014 ~/src/api", {0, 25, 720, 875}}, {"logs", {720, 25, 720, 430}},
                                {"make test", {720, 455, 720, 445}}});
        start();
        EXPECT_TRUE(model->saveCurrentLayout("Desk"));
        // A newly saved layout is appended, so the last entry of the library is the one just made.
        desk = model->library().get().layouts.back().id;
        EXPECT_EQ(model->setLayoutHotkey(desk, Hotkey{18, {Hotkey::Modifiers::command, Hotkey::Modifiers::control,
                                                           Hotkey::Modifiers::option}}),
                  std::nullopt);
        // The first window grows to the full width, so the second saved layout differs from
        // "Desk"; the loop then runs on before the arrangement is saved.
        desktop.userSetFrame(windows[0], {0, 25, 1440, 875});
        loop.advance(1);
        EXPECT_TRUE(model->saveCurrentLayout("Focus on the API with a long name"));
        api = model->createProject("Api", ProjectColor::blue(), windows[0])->id;
        // The project now holds the first two windows, while the third stays outside any project.
        EXPECT_TRUE(model->addWindow(windows[1], api));
        model->assignLayout(ProjectLayout::preset(LayoutPreset::columns), api);
        // The callbacks write into this object through `this`, so a world must stay where it was
        // built and outlive the views that use its actions.
        actions.activate = [this](const Item& item) { activated.push_back(item); };
        actions.beginCapture = [this](const Uuid& id) { captures.push_back(id); };
        actions.beginEditLayout = [this](const Uuid& id) { edits.push_back(id); };
        actions.previewWindowCount = [] { return std::int64_t{3}; };
    }
    // Shows the widget on a panel-coloured background at the panel's width.
    static void present(QWidget& widget, int width = 360) {
        // Without this a child-style widget does not paint its palette's Window colour, and the
        // grabs would lack the panel's background.
        widget.setAutoFillBackground(true);
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, Theme::windowBackground());
        widget.setPalette(palette);
        // The height is taken from the size hint at this moment; a widget whose content grows
        // later has to be presented or adjusted again before a grab.
        widget.resize(width, widget.sizeHint().height());
        widget.show();
        QCoreApplication::processEvents();
    }

    PanelState state{[] { return false; }};
    std::vector<WindowNumber> windows;
    Uuid desk, api;
    PanelActions actions;
    std::vector<Item> activated;
    std::vector<Uuid> captures, edits;
};

TEST(LayoutsSectionView, TilesClickThroughTheDispatcherAndSavedTilesShowWhenExpanded) {
    ViewWorld world;
    LayoutsSectionView view(*world.model, world.state, world.actions);
    ViewWorld::present(view);
    // Collapsed, the section has just its four preset tiles: auto grid, columns, rows, main and
    // stack. Index 1 is therefore columns.
    ASSERT_EQ(view.tiles().size(), 4u);
    ASSERT_NE(view.disclosureRow(), nullptr);
    EXPECT_TRUE(view.disclosureRow()->isVisible());

    click(*view.tiles()[1]);
    EXPECT_EQ(world.activated, std::vector<Item>{Item::layout(PanelState::LayoutRef::preset(LayoutPreset::columns))});

    click(*view.disclosureRow());
    // The four presets plus the two saved layouts make six; saved tiles follow the presets, so
    // index 4 is "Desk".
    ASSERT_EQ(view.tiles().size(), 6u);
    world.state.focused.set(Item::layout(PanelState::LayoutRef::saved(world.desk)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.tiles()[4]->fields().focused);
    ASSERT_NE(view.tiles()[4]->editButton(), nullptr);
    EXPECT_EQ(view.tiles()[0]->editButton(), nullptr) << "presets have no pencil";

    // Assistive technology presses a tile and edits a saved one.
    QAccessibleInterface* saved = QAccessible::queryAccessibleInterface(view.tiles()[4]);
    ASSERT_TRUE(saved && saved->actionInterface());
    EXPECT_EQ(saved->role(), QAccessible::Button);
    EXPECT_EQ(saved->text(QAccessible::Name), "Desk, ⌃⌥⌘1");
    EXPECT_EQ(saved->actionInterface()->actionNames(),
              (QStringList{QAccessibleActionInterface::pressAction(), "Edit"}));
    saved->actionInterface()->doAction("Edit");
    EXPECT_EQ(world.edits, std::vector<Uuid>{world.desk});
    QAccessibleInterface* preset = QAccessible::queryAccessibleInterface(view.tiles()[0]);
    ASSERT_TRUE(preset && preset->actionInterface());
    // The press-only tile has to ignore an unknown action name: the record still holds the one
    // entry from "Desk".
    preset->actionInterface()->doAction("Edit");
    EXPECT_EQ(world.edits.size(), 1u) << "a preset cannot be edited";
    // The earlier click on columns is still recorded; clearing it lets the next check compare the
    // whole list.
    world.activated.clear();
    preset->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(world.activated,
              std::vector<Item>{Item::layout(PanelState::LayoutRef::preset(LayoutPreset::autoGrid))});

    // The caller owns the drag data, hence the unique_ptr. Its text names the kind and the id,
    // which is what a drop target has to go by.
    const std::unique_ptr<QMimeData> drag(view.tiles()[4]->dragData());
    EXPECT_EQ(drag->text().toStdString(), "corvane-layout:saved:" + world.desk.uuidString());
    view.tiles()[4]->dragImage().save(screenshot("layouts-drag-preview.png"));

    QMenu* menu = view.makeMenu(4, &view);
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    // Separators have no useful text, so they become "-" and the whole menu, order included, is
    // compared as one string.
    for (QAction* action : menu->actions()) titles << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(titles.join("|").toStdString(),
              "Edit with Windows\u2026|Rename\u2026|Change Hotkey (\u2303\u2325\u23181)\u2026|Remove Hotkey|"
              "Use for Project|-|Update to Current Arrangement|-|Delete");
    // Deleting a QMenu also takes it off its parent's child list, so the view will not delete it a
    // second time.
    delete menu;

    // The view was sized while collapsed; it must grow for the two saved tiles before the grab.
    view.adjustSize();
    view.grab().save(screenshot("layouts-section.png"));
}

TEST(EditorView, ARenameTypedIntoTheCardReachesTheModel) {
    ViewWorld world;
    PanelEditorSession session(world.state, *world.model, world.actions);
    // The predicate decides which editors this view hosts. For any other editor its card() stays
    // null.
    EditorView view(session, *world.model, world.state, PanelViewData::isTopEditor);
    world.state.editor.set(Editor::renameLayout(world.desk));
    ViewWorld::present(view);
    auto* card = dynamic_cast<NameEditorCard*>(view.card());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->field().text(), "Desk");
    // The card asks for focus after a delay on the world's loop, which moves only when the test
    // advances it.
    world.loop.advance(NameEditorCard::focusDelay);
    view.activateWindow();
    // With the old name selected, typing replaces it; otherwise the new letters would be added to
    // "Desk".
    card->field().selectAll();
    QTest::keyClicks(&card->field(), "Studio");
    QTest::keyClick(&card->field(), Qt::Key_Return);
    EXPECT_EQ(world.model->layout(world.desk)->name, "Studio");
    EXPECT_EQ(world.state.editor.get(), std::nullopt);
    // The model and the editor state change at once with Return, but the card is looked for only
    // after pending events have run.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.card(), nullptr);

    // The project editors belong to the projects section's host.
    world.state.editor.set(Editor::editProject(world.api));
    EXPECT_EQ(view.card(), nullptr);
    // Declared before the view that gets its address, so it is destroyed after that view.
    ColorPanelBridge colors(sharedColorPanel());
    // The opposite predicate makes this the host for the project editor. It is built while that
    // editor is already open, so the card must be there straight from the constructor.
    EditorView projects(
        session, *world.model, world.state, [](const Editor& e) { return !PanelViewData::isTopEditor(e); },
        nullptr, &colors);
    ASSERT_NE(projects.card(), nullptr);
    ViewWorld::present(projects);
    projects.grab().save(screenshot("layouts-edit-project.png"));
    // A swatch changes only the editor's colour; Done stores it.
    auto* swatches = dynamic_cast<ColorSwatches*>(projects.card()->findChild<QWidget*>("colorSwatches"));
    ASSERT_NE(swatches, nullptr);
    // Swatch 5 stands for entry 5 of the presets. The click must reach the session's draft and
    // leave the model's project blue until confirm().
    click(swatches->swatch(5));
    EXPECT_EQ(session.current()->color.get(), ProjectColor::presets()[5]);
    EXPECT_EQ(world.model->projectLibrary().get().project(world.api)->color, ProjectColor::blue());
    session.current()->confirm();
    EXPECT_EQ(world.model->projectLibrary().get().project(world.api)->color, ProjectColor::presets()[5]);
}

TEST(EditorView, TheHotkeyEditorHoldsGlobalHotkeysBackWhileItIsOpen) {
    ViewWorld world;
    PanelEditorSession session(world.state, *world.model, world.actions);
    EditorView view(session, *world.model, world.state, PanelViewData::isTopEditor);
    // Returns whether a registered hotkey took the key. Control, option and L belong to the auto
    // grid here.
    const auto press = [&world] { return world.desktop.hotKeys().pressKey(lKey, testing::ProjectWorld::controlOption); };
    // Shows that the hotkey works before the editor opens; without it the later false could simply
    // mean it was never registered.
    ASSERT_TRUE(press());

    world.state.editor.set(Editor::layoutHotkey(world.desk));
    ViewWorld::present(view);
    // Looks the label up on every call, so no pointer is kept while the card may rebuild its
    // content.
    const auto keyCap = [&view] { return view.card()->findChild<QLabel*>("keyCap")->text(); };
    EXPECT_EQ(keyCap(), "\u2303\u2325\u23181");
    EXPECT_FALSE(press()) << "the combination goes to the recorder, not to the auto grid";

    // What the recorder stores shows on the key cap at once.
    ASSERT_EQ(world.model->setLayoutHotkey(world.desk, Hotkey{lKey, {Hotkey::Modifiers::command, Hotkey::Modifiers::control,
                                                                    Hotkey::Modifiers::option}}),
              std::nullopt);
    world.state.hotkeyMessage.set("Include \u2303, \u2325 or \u2318");
    QCoreApplication::processEvents();
    EXPECT_EQ(keyCap(), "\u2303\u2325\u2318L");
    // Presenting again measures the card anew, now that the message is part of it.
    ViewWorld::present(view);
    const QPixmap hotkeyImage = view.grab();
    EXPECT_TRUE(hotkeyImage.save(screenshot("layouts-hotkey-editor.png"))) << view.width() << "x" << view.height();

    // With no name given, findChild returns the first push button it meets, so this relies on that
    // button being Cancel.
    view.card()->findChild<QPushButton*>()->click();
    EXPECT_EQ(world.state.editor.get(), std::nullopt);
    // "Desk" now has ⌃⌥⌘L, a different combination, so the press is once more the auto grid's own.
    EXPECT_TRUE(press()) << "global hotkeys are back after Cancel";
}

TEST(EditorView, AddLayoutRowsStartACaptureForProjectsWithWindows) {
    ViewWorld world;
    PanelEditorSession session(world.state, *world.model, world.actions);
    EditorView view(session, *world.model, world.state, PanelViewData::isTopEditor);
    // "Docs" gets no window, which gives the list one row that cannot start a capture.
    world.model->createProject("Docs", ProjectColor::presets()[4], std::nullopt);
    world.state.editor.set(Editor::addLayout());
    ViewWorld::present(view);
    std::vector<PickRow*> rows; // the widgets declare no meta-object of their own: no qobject_cast
    for (QAbstractButton* button : view.card()->findChildren<QAbstractButton*>())
        if (auto* row = dynamic_cast<PickRow*>(button)) rows.push_back(row);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->accessibleName(), "Api");
    EXPECT_FALSE(rows[1]->isEnabled());
    // The disabled row is clicked first. Had it recorded anything, the list compared below would
    // hold two entries instead of one.
    click(*rows[1]);
    click(*rows[0]);
    EXPECT_EQ(world.captures, std::vector<Uuid>{world.api});
    view.adjustSize();
    view.grab().save(screenshot("layouts-add-layout.png"));
}

TEST(LayoutPickerViews, SearchingNarrowsTheRowsAndReturnAssignsTheFirst) {
    ViewWorld world;
    LayoutPickerGlyph glyph(*world.model, world.api, world.actions.beginCapture);
    ViewWorld::present(glyph, 28);
    EXPECT_EQ(glyph.toolTip().toStdString(), "Layout: Columns \u2014 click to change, or drop a layout here");
    click(glyph);
    LayoutPickerPopover* popover = glyph.popover();
    ASSERT_NE(popover, nullptr);
    // None, four presets and two saved layouts make seven rows.
    EXPECT_EQ(popover->rows().size(), 7u);
    EXPECT_TRUE(popover->clearButton().isHidden());
    world.loop.advance(LayoutPicker::focusDelay);
    popover->grab().save(screenshot("layouts-picker.png"));

    QTest::keyClicks(&popover->searchField(), "zz");
    EXPECT_TRUE(popover->rows().empty());
    EXPECT_EQ(popover->noMatchLabel().text().toStdString(), "No layouts match \u201Czz\u201D");
    click(popover->clearButton());
    // Measured with the search cleared, when all seven rows are back, so the narrowed height has a
    // full one to compare with.
    const int tall = popover->height();
    // The leading space and the capitals check that typed text is trimmed and matched without
    // regard to case.
    QTest::keyClicks(&popover->searchField(), " ROWS");
    ASSERT_EQ(popover->rows().size(), 1u);
    // Six of seven rows are gone, each taking 30 plus a gap of 2, so the popover must shrink by
    // 192.
    EXPECT_EQ(popover->height(), tall - 6 * (30 + 2)) << "the list as tall as its rows, not centred in the old height";
    EXPECT_FALSE(popover->clearButton().isHidden());
    QTest::keyClick(&popover->searchField(), Qt::Key_Return);
    EXPECT_EQ(world.model->projectLibrary().get().project(world.api)->layout,
              ProjectLayout::preset(LayoutPreset::rows));
    QCoreApplication::processEvents();
    // processEvents() does not deliver deferred deletions posted outside a running event loop, so
    // they are sent explicitly; the popover would otherwise still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(glyph.popover(), nullptr) << "choosing closes the popover";
    EXPECT_EQ(glyph.toolTip().toStdString(), "Layout: Rows \u2014 click to change, or drop a layout here");
}

} // namespace
} // namespace corvane
