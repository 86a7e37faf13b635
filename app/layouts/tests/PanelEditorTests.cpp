/*
 * Checks the panel's editors for layouts, projects and hotkeys against a running model on a
 * simulated desktop. Tests open an editor, set its fields as typing would, confirm it, and then
 * read the outcome from the model's documents, the desktop's beep count and the panel state, where
 * an empty editor value means closed. The PanelEditor tests build the editor directly, while the
 * session tests only change the panel state and let the session create and drop the editor. Each
 * test builds a world of its own, so nothing carries over between them.
 */
#include "app/layouts/PanelEditor.hpp"

#include "app/model/tests/ProjectWorld.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::ProjectWorld;
using Editor = PanelState::Editor;
// Combined with command where a layout gets a hotkey, because control-option with the same key is
// already taken by an action and would be refused as used.
constexpr Hotkey::Modifiers controlOptionKeys{Hotkey::Modifiers::control, Hotkey::Modifiers::option};
constexpr std::uint16_t lKey = 37;

// Two windows on screen and one minimised; a saved layout "Desk"; a project
// "Api" with the first window, using "Desk", and a project "Empty" without
// windows. Captures asked for are recorded.
struct EditorWorld : ProjectWorld {
    // The order matters: the windows exist before the model starts, the layout is captured from
    // them, and "Api" can only be given "Desk" once both exist. The minimised third window is not
    // captured, so "Desk" describes the two side by side.
    EditorWorld() {
        windows = openTerminal({{"api", {0, 25, 720, 875}}, {"logs", {720, 25, 720, 875}}, {"min", {0, 0, 300, 200}, true}});
        start();
        EXPECT_TRUE(model->saveCurrentLayout("Desk"));
        // A new layout goes to the end of the library, so the last one is the one just saved.
        desk = model->library().get().layouts.back().id;
        api = model->createProject("Api", ProjectColor::blue(), windows[0])->id;
        empty = model->createProject("Empty", ProjectColor::presets()[3], std::nullopt)->id;
        model->assignLayout(ProjectLayout::saved(desk), api);
    }
    // The capture action holds a pointer to this world, so neither an editor nor a session made
    // with these actions may outlive it. The preview count is fixed at 4, whatever windows are
    // open, and layout thumbnails are checked against that number.
    PanelActions actions() {
        PanelActions actions;
        actions.beginCapture = [this](const Uuid& id) { captures.push_back(id); };
        actions.previewWindowCount = [] { return std::int64_t{4}; };
        return actions;
    }
    // Sets the panel state as well as building the editor, since confirming closes the editor
    // through that state. Without it, a check that the editor has closed would pass even if
    // confirming did nothing.
    std::unique_ptr<PanelEditor> open(const Editor& editor) {
        state.editor.set(editor);
        return std::make_unique<PanelEditor>(editor, *model, state, actions());
    }
    // For ids known to exist only, as the result of the lookup is not checked. Tests call it again
    // after each change instead of keeping the reference.
    const Project& project(const Uuid& id) const { return *model->projectLibrary().get().project(id); }

    PanelState state{[] { return false; }};
    std::vector<WindowNumber> windows;
    Uuid desk, api, empty;
    std::vector<Uuid> captures;
};

TEST(PanelEditor, CardsTitlesAndPlaceholdersByCase) {
    EditorWorld world;
    // What one kind of editor shows; an empty placeholder or confirm title stands for an editor
    // without a name field.
    struct Case {
        Editor editor;
        PanelEditor::Card card;
        std::string title, placeholder, confirm;
        std::optional<std::string> subtitle;
    };
    const Case cases[] = {
        {Editor::renameLayout(world.desk), PanelEditor::Card::name, "Rename Layout", "Name", "Rename", std::nullopt},
        {Editor::editProject(world.api), PanelEditor::Card::name, "Edit Project", "Name", "Done", std::nullopt},
        {Editor::layoutHotkey(world.desk), PanelEditor::Card::plain, "Hotkey for \u201CDesk\u201D", "", "",
         "Press the shortcut you want. Delete removes it, Esc cancels."},
        {Editor::layoutHotkey(Uuid::random()), PanelEditor::Card::plain, "Hotkey for \u201CLayout\u201D", "", "",
         "Press the shortcut you want. Delete removes it, Esc cancels."},
        {Editor::saveLayout(), PanelEditor::Card::name, "Save Current Arrangement", "Layout 2", "Save", std::nullopt},
        {Editor::newProject(), PanelEditor::Card::name, "New Project", "Project name", "Create", std::nullopt},
        {Editor::addLayout(), PanelEditor::Card::plain, "Add Layout", "", "", "Pick the project to build it from."},
    };
    // One world serves all rows, which works because nothing is confirmed here and the model stays
    // as it was built.
    for (const Case& c : cases) {
        const auto editor = world.open(c.editor);
        EXPECT_EQ(editor->card(), c.card) << c.title;
        EXPECT_EQ(editor->title(), c.title);
        EXPECT_EQ(editor->placeholder(), c.placeholder) << c.title;
        EXPECT_EQ(editor->confirmTitle(), c.confirm) << c.title;
        EXPECT_EQ(editor->subtitle(), c.subtitle) << c.title;
        // The title tells the kinds apart: both project editors offer a colour, but only an
        // existing project offers a layout, as a new one starts with the auto grid.
        EXPECT_EQ(editor->showsColorSwatches(), c.title == "Edit Project" || c.title == "New Project");
        EXPECT_EQ(editor->showsLayoutChoice(), c.title == "Edit Project");
    }
}

TEST(PanelEditor, StartsFromTheModelOrFallsBackWhenTheObjectIsGone) {
    EditorWorld world;
    EXPECT_EQ(world.open(Editor::renameLayout(world.desk))->name.get(), "Desk");
    EXPECT_EQ(world.open(Editor::renameLayout(Uuid::random()))->name.get(), "");

    // "Api" was created blue, which is also the fallback for a missing project. Another colour is
    // needed to show that the editor read the project.
    world.model->updateProject(world.api, [](Project& p) { p.color = ProjectColor::presets()[5]; });
    const auto edit = world.open(Editor::editProject(world.api));
    EXPECT_EQ(edit->name.get(), "Api");
    EXPECT_EQ(edit->color.get(), ProjectColor::presets()[5]);
    EXPECT_EQ(edit->layout.get(), ProjectLayout::saved(world.desk));
    const auto gone = world.open(Editor::editProject(Uuid::random()));
    EXPECT_EQ(gone->name.get(), "");
    EXPECT_EQ(gone->color.get(), ProjectColor::blue());
    EXPECT_EQ(gone->layout.get(), std::nullopt);

    EXPECT_EQ(world.open(Editor::newProject())->color.get(), world.model->projectLibrary().get().nextColor());

    const auto choices = edit->layoutChoices();
    // Stops the test here on a different count, because the checks below index up to 5.
    ASSERT_EQ(choices.size(), 6u);
    EXPECT_EQ(choices[2].frames, LayoutPreset::columns.thumbnailFrames(4)) << "drawn for the panel's preview count";
    EXPECT_EQ(PanelEditor::help(choices[0]), "None: bring the windows forward without rearranging them");
    EXPECT_EQ(PanelEditor::help(choices[5]), "Desk");
}

TEST(PanelEditor, RenameAndSaveCommits) {
    EditorWorld world;
    auto rename = world.open(Editor::renameLayout(world.desk));
    rename->name.set("   ");
    rename->confirm();
    EXPECT_EQ(world.model->layout(world.desk)->name, "Desk") << "a blank name changes nothing";
    EXPECT_EQ(world.state.editor.get(), std::nullopt) << "and still closes";

    auto save = world.open(Editor::saveLayout());
    // Unlike in a rename, a blank name is accepted here: the model replaces it with the next
    // default, "Layout 2" after "Desk".
    save->name.set(" \t");
    EXPECT_FALSE(save->showsNoWindowsNote());
    save->confirm();
    EXPECT_EQ(world.model->library().get().layouts.back().name, "Layout 2");
    EXPECT_EQ(world.state.editor.get(), std::nullopt);

    // Only a minimised window left: the note shows, Save beeps and stays open.
    for (WindowNumber w : {world.windows[0], world.windows[1]}) world.desktop.userClose(w);
    // The model waits 0.25 after a burst of window-list events before it rescans, so advancing by
    // 1 makes sure the closed windows are gone from its list.
    world.loop.advance(1);
    save = world.open(Editor::saveLayout());
    EXPECT_TRUE(save->showsNoWindowsNote());
    save->name.set("Later");
    // Compared as a difference, so beeps from earlier steps don't matter.
    const auto beeps = world.desktop.beepCount();
    save->confirm();
    EXPECT_EQ(world.desktop.beepCount(), beeps + 1);
    EXPECT_EQ(world.state.editor.get(), Editor::saveLayout());
    EXPECT_EQ(save->name.get(), "Later");
}

TEST(PanelEditor, ProjectCommits) {
    EditorWorld world;
    world.model->deleteLayout(world.desk); // leaves a note on "Api"
    // The later check that the note stays would mean nothing if deleting the layout had not left
    // one.
    ASSERT_TRUE(world.project(world.api).layoutNote);

    // A cleared name keeps the old one; an untouched layout choice makes no
    // assignment, so the note stays.
    auto edit = world.open(Editor::editProject(world.api));
    edit->name.set("  ");
    edit->color.set(ProjectColor::presets()[7]);
    edit->confirm();
    EXPECT_EQ(world.project(world.api).name, "Api");
    EXPECT_EQ(world.project(world.api).color, ProjectColor::presets()[7]);
    EXPECT_TRUE(world.project(world.api).layoutNote);
    EXPECT_EQ(world.state.editor.get(), std::nullopt);

    // A chosen layout replaces the old one and clears the note.
    edit = world.open(Editor::editProject(world.api));
    edit->name.set(" Backend ");
    edit->layout.set(ProjectLayout::preset(LayoutPreset::rows));
    edit->confirm();
    EXPECT_EQ(world.project(world.api).name, "Backend");
    EXPECT_EQ(world.project(world.api).layout, ProjectLayout::preset(LayoutPreset::rows));
    EXPECT_EQ(world.project(world.api).layoutNote, std::nullopt);

    // New project: blank beeps and stays open; a name is stored trimmed.
    auto create = world.open(Editor::newProject());
    create->name.set("  ");
    const auto beeps = world.desktop.beepCount();
    create->confirm();
    EXPECT_EQ(world.desktop.beepCount(), beeps + 1);
    EXPECT_EQ(world.state.editor.get(), Editor::newProject());
    // The same editor is used again after the refusal, which shows that a blank name leaves it
    // usable.
    create->name.set("  Docs ");
    create->confirm();
    EXPECT_EQ(world.model->projectLibrary().get().projects.back().name, "Docs");
    EXPECT_EQ(world.model->projectLibrary().get().projects.back().color, create->color.get());
    EXPECT_EQ(world.state.editor.get(), std::nullopt);
}

TEST(PanelEditor, AddLayoutRowsCountCaptureWindowsAndStartCaptures) {
    EditorWorld world;
    ASSERT_TRUE(world.model->addWindow(world.windows[2], world.empty)); // a minimised window counts
    auto add = world.open(Editor::addLayout());
    const auto rows = add->projectRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (PanelEditor::ProjectRow{world.api, ProjectColor::blue(), "Api", "1 window", true}));
    EXPECT_EQ(rows[1].detail, "1 window");

    world.desktop.userClose(world.windows[0]);
    world.loop.advance(1);
    // Rows are computed at each call, so the editor opened earlier already shows the closed
    // window; `rows` above still holds the old values.
    EXPECT_EQ(add->projectRows()[0].detail, "0 windows");
    EXPECT_FALSE(add->projectRows()[0].enabled);
    add->pickProject(world.api);
    EXPECT_TRUE(world.captures.empty()) << "a disabled row does nothing";
    add->pickProject(world.empty);
    EXPECT_EQ(world.captures, std::vector<Uuid>{world.empty});

    world.model->deleteProject(world.api);
    world.model->deleteProject(world.empty);
    add = world.open(Editor::addLayout());
    // With no project left the subtitle explains why the list is empty, in place of the prompt to
    // pick one.
    EXPECT_EQ(add->subtitle(), "Layouts are built from a project's windows.");
    EXPECT_TRUE(add->projectRows().empty());
    add->startNewProject();
    EXPECT_EQ(world.state.editor.get(), Editor::newProject());
}

TEST(PanelEditor, HotkeyEditorShowsTheStoredHotkeyAndTheRecorderMessage) {
    EditorWorld world;
    auto editor = world.open(Editor::layoutHotkey(world.desk));
    // The flag is true for the prompt shown while the layout has no hotkey, and false for a stored
    // combination.
    EXPECT_EQ(editor->keyCap(), (PanelEditor::KeyCap{"Type shortcut\u2026", true}));
    ASSERT_EQ(world.model->setLayoutHotkey(world.desk, Hotkey{lKey, {Hotkey::Modifiers::command, controlOptionKeys}}),
              std::nullopt);
    // The open editor follows the model without being rebuilt. The symbols come in a fixed order:
    // command is given first above but shown last, just before the key.
    EXPECT_EQ(editor->keyCap(), (PanelEditor::KeyCap{"\u2303\u2325\u2318L", false}));
    EXPECT_EQ(editor->hotkeyMessage(), std::nullopt);
    world.state.hotkeyMessage.set("Include \u2303, \u2325 or \u2318");
    EXPECT_EQ(editor->hotkeyMessage(), "Include \u2303, \u2325 or \u2318");
}

TEST(PanelEditorSession, GlobalHotkeysAreSuspendedExactlyWhileTheHotkeyEditorIsOpen) {
    EditorWorld world;
    // Held by pointer so that the test can destroy it while the hotkey editor is still open.
    auto session = std::make_unique<PanelEditorSession>(world.state, *world.model, world.actions());
    // Presses control-option-L and answers whether a registered hotkey took it.
    const auto autoGridPressed = [&world] {
        return world.desktop.hotKeys().pressKey(lKey, ProjectWorld::controlOption);
    };
    // Shows that the hotkey works beforehand; otherwise the refusal below could simply mean it was
    // never registered.
    EXPECT_TRUE(autoGridPressed());

    world.state.editor.set(Editor::layoutHotkey(world.desk));
    ASSERT_NE(session->current(), nullptr);
    EXPECT_EQ(session->current()->editor(), Editor::layoutHotkey(world.desk));
    EXPECT_TRUE(world.model->hotkeyCenter().isSuspended());
    EXPECT_FALSE(autoGridPressed()) << "the combination reaches the recorder, not the hotkey";

    // Replaced by another editor, closed, or the session gone: lifted.
    world.state.editor.set(Editor::renameLayout(world.desk));
    EXPECT_FALSE(world.model->hotkeyCenter().isSuspended());
    EXPECT_TRUE(autoGridPressed());
    world.state.editor.set(Editor::layoutHotkey(world.desk));
    world.state.editor.set(std::nullopt);
    EXPECT_FALSE(world.model->hotkeyCenter().isSuspended());
    EXPECT_EQ(session->current(), nullptr);
    // Opened again so that the session goes while the hotkeys are suspended. Were its end not to
    // lift that, they would stay dead.
    world.state.editor.set(Editor::layoutHotkey(world.desk));
    session.reset();
    EXPECT_FALSE(world.model->hotkeyCenter().isSuspended());
    EXPECT_TRUE(autoGridPressed());
}

TEST(PanelEditorSession, AnEditorClosedByItsOwnCommitIsLetGoSafely) {
    EditorWorld world;
    PanelEditorSession session(world.state, *world.model, world.actions());
    std::vector<std::uint64_t> revisions;
    const Token watch = session.revision().observe([&](std::uint64_t r) { revisions.push_back(r); });

    world.state.editor.set(Editor::renameLayout(world.desk));
    session.current()->name.set("Desk 2");
    // Confirming clears the panel state, and the session reacts within that call, while the
    // editor's own method is still running. The session must therefore let go of the editor
    // without destroying it under that method.
    session.current()->confirm();
    EXPECT_EQ(session.current(), nullptr);
    // Runs what was queued on the loop, so that work put off until after the call happens within
    // the test.
    world.loop.runPending();
    EXPECT_EQ(world.model->layout(world.desk)->name, "Desk 2");
    // One for the editor opening and one for it closing.
    EXPECT_EQ(revisions.size(), 2u);

    // Each new case starts from scratch.
    world.state.editor.set(Editor::newProject());
    session.current()->name.set("typed");
    world.state.editor.set(Editor::saveLayout());
    // Returning to the same kind of editor after another one builds a new editor, so the text
    // typed before is gone.
    world.state.editor.set(Editor::newProject());
    EXPECT_EQ(session.current()->name.get(), "");
}

} // namespace
} // namespace corvane
