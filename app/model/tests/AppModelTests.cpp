/*
 * Checks how AppModel loads its documents, writes them back and keeps its window list current on a
 * simulated desktop. A ModelWorld supplies the documents folder, the desktop, the alerts and a
 * loop that the tests run or advance by hand. Documents go in before makeModel, because the model
 * reads them while it is being made; start comes later and begins observation if the desktop
 * trusts the application. Alerts and delayed refreshes wait for the loop, so what a check sees
 * depends on how far the loop has run by then.
 */
#include "app/model/AppModel.hpp"

#include "app/model/tests/ModelTestSupport.hpp"
#include "core/base/Files.hpp"
#include "core/history/PathText.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace corvane {
namespace {

using testing::ModelWorld;

// Builds an equal value on every call, so a test can write one result to disk and compare the
// loaded history with a second one. The single step holds window 7, which needs no counterpart on
// the desktop because loading does not look the window up.
ArrangementHistory historyWithOneStep() {
    ArrangementSnapshot step;
    step.windows[7] = WindowState{Rect(10, 20, 300, 200), false};
    ArrangementHistory history(ArrangementHistory::defaultCapacity);
    history.record(step);
    return history;
}

TEST(AppModelDocuments, WithoutDocumentsTheModelHasTheDefaultsAndWritesNothing) {
    ModelWorld world;
    // The capture has to begin before the model is made, or messages logged while loading would be
    // missed.
    Log::Capture log;
    auto model = world.makeModel();
    EXPECT_EQ(model->settings().get(), AppSettings{});
    // The comparison above would pass with whatever defaults AppSettings has; this one fixes that
    // a new user starts with all terminal applications enabled.
    EXPECT_EQ(model->settings().get().enabledAppIDs, TerminalApp::allIDs());
    EXPECT_EQ(model->library().get(), LayoutLibrary{});
    EXPECT_EQ(model->projectLibrary().get(), ProjectLibrary{});
    EXPECT_TRUE(model->recentlyClosed().get().entries.empty());
    // The capacity is written out as 50, so a model that starts with another capacity fails here.
    EXPECT_EQ(model->history().get(), ArrangementHistory(50));
    EXPECT_TRUE(model->windows().get().empty());
    // Falling back to defaults must not create files: a missing document stays missing until
    // something is saved.
    EXPECT_TRUE(world.documentFiles().empty());
    EXPECT_TRUE(log.entries().empty());
}

TEST(AppModelDocuments, ValidDocumentsAreLoadedAndOnlyAHistoryWithStepsIsWrittenBack) {
    ModelWorld world;
    AppSettings settings;
    settings.layout.gap = 12;
    LayoutLibrary layouts;
    layouts.layouts.push_back(SavedLayout{.id = Uuid::random(), .name = "Desk"});
    ProjectLibrary projects;
    projects.projects.push_back(Project{.id = Uuid::random(), .name = "api"});
    // The active project refers to the entry saved beside it, so the comparison after loading
    // covers the link as well as the list.
    projects.activeProjectID = projects.projects[0].id;
    WindowNames names;
    names.set("build", 42, {});
    // Saving goes through the same JSONFile type that later tests use to read the model's files
    // back.
    JSONFile<AppSettings>(world.documents() / "settings.json").save(settings);
    JSONFile<LayoutLibrary>(world.documents() / "layouts.json").save(layouts);
    JSONFile<ProjectLibrary>(world.documents() / "projects.json").save(projects);
    JSONFile<WindowNames>(world.documents() / "names.json").save(names);
    // Compact text: the encoder writes it differently, which shows a rewrite.
    world.writeDocument("history.json", writeJSON(toJSON(historyWithOneStep())) + "\n\n");
    // Taken before the model exists, since making it already rewrites a history that has steps.
    const std::string written = readFile(world.documents() / "history.json");

    auto model = world.makeModel();
    EXPECT_EQ(model->settings().get(), settings);
    EXPECT_EQ(model->library().get(), layouts);
    EXPECT_EQ(model->projectLibrary().get(), projects);
    EXPECT_EQ(model->windowNames().get(), names);
    // Compared with a freshly built value, so the rewrite is shown to change the text and not the
    // step.
    EXPECT_EQ(model->history().get(), historyWithOneStep());
    EXPECT_NE(readFile(world.documents() / "history.json"), written) << "rewritten in the encoder's form";

    // An empty history of capacity 50 equals the initial one: not written.
    ModelWorld other;
    // The file is saved in the encoder's form and then given one more newline. A rewrite would
    // drop that newline, so unchanged text proves that nothing was written.
    JSONFile<ArrangementHistory>(other.documents() / "history.json").save(ArrangementHistory(50));
    other.writeDocument("history.json", readFile(other.documents() / "history.json") + "\n");
    const std::string empty = readFile(other.documents() / "history.json");
    auto second = other.makeModel();
    EXPECT_EQ(readFile(other.documents() / "history.json"), empty);
}

// Damages one document at a time in a fresh world. The other five are simply absent, so the checks
// for defaults also show that one bad file does not disturb the rest.
TEST(AppModelDocuments, AnUnreadableDocumentFallsBackAndIsKeptAsideAndToldAtStart) {
    struct Case {
        std::string file;
        std::string logged; // the error line, if any; the move aside is logged for each
        // The whole message of the alert, compared exactly.
        std::string told;
    };
    // Settings, layouts and projects log a read error of their own before the move aside. The
    // other three have an empty logged text and must produce the move line alone.
    const std::vector<Case> cases{
        {"settings.json", "Couldn't read settings, using defaults: ", "Corvane couldn't read your settings."},
        {"layouts.json", "Couldn't read layouts: ", "Corvane couldn't read your saved layouts."},
        {"projects.json", "Couldn't read projects: ", "Corvane couldn't read your projects."},
        {"closed.json", "", "Corvane couldn't read the list of closed windows."},
        {"names.json", "", "Corvane couldn't read your window names."},
        {"history.json", "", "Corvane couldn't read the undo history."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ModelWorld world;
        world.writeDocument(c.file, "{ not json");
        Log::Capture log;
        auto model = world.makeModel();
        EXPECT_TRUE(world.alerts.shown().empty()) << "not before the first windows are up";
        // The alert is queued while the model is made and comes up only when the loop runs.
        world.loop.runPending();
        std::vector<Log::Entry> entries = log.entries();
        // The read error must come first. Removing it leaves the same remainder for both kinds of
        // document: exactly one entry, the move aside.
        if (!c.logged.empty()) {
            ASSERT_FALSE(entries.empty());
            EXPECT_EQ(entries[0].level, Log::Level::error);
            EXPECT_EQ(entries[0].category, "app");
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. The reason that follows the prefix is left open.
            EXPECT_EQ(entries[0].message.rfind(c.logged, 0), 0u) << entries[0].message;
            entries.erase(entries.begin());
        }
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, "Kept the unreadable " + (world.documents() / c.file).string() +
                                          " as " + (world.documents() / c.file).string() + ".unreadable");

        EXPECT_EQ(model->settings().get(), AppSettings{});
        EXPECT_TRUE(model->library().get().layouts.empty());
        EXPECT_TRUE(model->projectLibrary().get().projects.empty());
        EXPECT_TRUE(model->recentlyClosed().get().entries.empty());
        EXPECT_TRUE(model->windowNames().get().names.empty());
        EXPECT_EQ(model->history().get(), ArrangementHistory(50));
        // One exact name proves two things: the original is gone from its place, and no fresh
        // default document was written there.
        EXPECT_EQ(world.documentFiles(), std::vector<std::string>{c.file + ".unreadable"})
            << "moved, nothing written";
        // The damaged text is kept byte for byte, so the user can still recover something from it.
        EXPECT_EQ(readFile(world.documents() / (c.file + ".unreadable")), "{ not json");

        ASSERT_EQ(world.alerts.shown().size(), 1u);
        const Alert& told = world.alerts.shown()[0];
        EXPECT_EQ(told.message, c.told);
        // The path is shortened with the same helper and joined to the file name here, because the
        // alert shows the home folder in its short form.
        EXPECT_EQ(told.informativeText,
                  "The unreadable file is kept as \u201C" +
                      PathText::abbreviatingHome(world.documents().string(), PathText::homeFolder()) + "/" +
                      c.file + ".unreadable\u201D, and Corvane started without it.");
        world.alerts.answer(0);
    }
}

// The first model moves its damaged file away, which frees the name for a second one. The second
// copy must then take the suffix -2, since reusing the plain name would destroy the first copy.
TEST(AppModelDocuments, ASecondDamageKeepsTheFirstCopy) {
    ModelWorld world;
    world.writeDocument("closed.json", "first damage");
    auto first = world.makeModel();
    world.loop.runPending();
    world.writeDocument("closed.json", "second damage");
    auto second = world.makeModel();
    world.loop.runPending();
    EXPECT_EQ(readFile(world.documents() / "closed.json.unreadable"), "first damage");
    EXPECT_EQ(readFile(world.documents() / "closed.json.unreadable-2"), "second damage");
    ASSERT_EQ(world.alerts.shown().size(), 2u);
    // The closing quotation mark is part of the search, so the alert has to name the numbered copy
    // as the end of the path.
    EXPECT_NE(world.alerts.shown()[1].informativeText.find("closed.json.unreadable-2\u201D"),
              std::string::npos);
}

// A folder in a document's place was dropped without a word, and the first
// save then failed with "can't replace".
TEST(AppModelDocuments, AFolderInADocumentsPlaceIsToldAtStartAndLeftAsItIs) {
    // Each case pairs a document with an action that saves that document, so the failure and the
    // later success can be provoked for it directly.
    struct Case {
        std::string file;
        std::string told;
        std::function<void(AppModel&)> save;
    };
    // The settings case flips a flag instead of setting it, because save runs twice and
    // updateSettings writes only when the value really changes. With a fixed value the second call
    // would change nothing and write no file. The other documents have methods that save without a
    // change.
    const std::vector<Case> cases{
        {"settings.json", "Corvane couldn't read your settings.",
         [](AppModel& m) {
             m.updateSettings([](AppSettings& s) { s.gatherFromAllDisplays = !s.gatherFromAllDisplays; });
         }},
        {"layouts.json", "Corvane couldn't read your saved layouts.", [](AppModel& m) { m.saveLibrary(); }},
        {"projects.json", "Corvane couldn't read your projects.", [](AppModel& m) { m.saveProjects(); }},
        {"closed.json", "Corvane couldn't read the list of closed windows.",
         [](AppModel& m) { m.saveClosed(); }},
        {"names.json", "Corvane couldn't read your window names.", [](AppModel& m) { m.saveNames(); }},
        {"history.json", "Corvane couldn't read the undo history.", [](AppModel& m) { m.saveHistory(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ModelWorld world;
        const std::filesystem::path folder = world.documents() / c.file;
        // The inner folder gives the outer one some content, so the later check notices if the
        // folder was emptied or replaced.
        std::filesystem::create_directories(folder / "inside");
        auto model = world.makeModel();
        EXPECT_TRUE(world.alerts.shown().empty()) << "not before the first windows are up";
        // As with unreadable files, the alert waits for the loop even though the folder was found
        // while the model was made.
        world.loop.runPending();
        ASSERT_EQ(world.alerts.shown().size(), 1u);
        const Alert& told = world.alerts.shown()[0];
        EXPECT_EQ(told.style, Alert::Style::warning);
        EXPECT_EQ(told.message, c.told);
        EXPECT_EQ(
            told.informativeText,
            "\u201C" + PathText::abbreviatingHome(folder.string(), PathText::homeFolder()) +
                "\u201D is a folder, so Corvane started without it and left it as it is. Changes aren't "
                "saved until the folder is moved away.");
        world.alerts.answer(0);
        EXPECT_EQ(model->settings().get(), AppSettings{});
        EXPECT_TRUE(model->recentlyClosed().get().entries.empty());
        EXPECT_EQ(model->history().get(), ArrangementHistory(50));

        // Saving fails while the folder is there, without a second alert;
        // the folder and what it holds are untouched.
        c.save(*model);
        world.loop.runPending();
        // The user already heard at the start that changes aren't saved, so the failed save adds
        // no alert of its own.
        EXPECT_EQ(world.alerts.shown().size(), 1u);
        EXPECT_TRUE(std::filesystem::is_directory(folder / "inside"));
        // The list stays empty although the folder is still there, because documentFiles does not
        // count folders.
        EXPECT_TRUE(world.documentFiles().empty()) << "nothing moved or written";

        // Once it is moved away, the next save writes the document.
        std::filesystem::rename(folder, world.documents() / "moved");
        // The same model recovers without a restart: it tries the path afresh on this save instead
        // of remembering the earlier refusal.
        c.save(*model);
        EXPECT_TRUE(std::filesystem::is_regular_file(folder));
        EXPECT_EQ(world.alerts.shown().size(), 1u);
    }
}

// A documents folder others can change, or another user's (root only: the
// folder is given to an unused user id): nothing is read from it, nothing is
// written to it, whatever changes, and the person is told once.
TEST(AppModelDocuments, ADocumentsFolderThatCannotBeTrustedIsNeitherReadNorWritten) {
    // Quotes a path the way the alerts do, with the home folder shortened.
    const auto shown = [](const std::filesystem::path& path) {
        return "\u201C" + PathText::abbreviatingHome(path.string(), PathText::homeFolder()) + "\u201D";
    };
    // The refusal and the expected text are functions because the paths exist only once the case
    // has its own world.
    struct Case {
        std::string name;
        std::function<void(ModelWorld&)> refuse;
        std::function<std::string(ModelWorld&)> where; // how the alert names the folders
        std::string remedy;
    };
    // The first case loosens the parent and not the documents folder itself: whoever may write to
    // the parent can rename or replace what is in it. Its remedy ends before the path, as only the
    // start of the alert text is compared. In the second case lchown changes the entry itself and
    // would not follow a symbolic link.
    const std::vector<Case> cases{
        {"others can change the folder above",
         [](ModelWorld& world) { ::chmod(world.folder.path().c_str(), 0777); },
         [&](ModelWorld& world) {
             return shown(world.documents()) + " is inside " + shown(world.folder.path()) +
                    ", which can be changed by other users";
         },
         "Make it writable only by you (chmod go-w "},
        {"another user's",
         [](ModelWorld& world) { EXPECT_EQ(::lchown(world.documents().c_str(), 4242, 4242), 0); },
         [&](ModelWorld& world) { return shown(world.documents()) + " belongs to another user"; },
         "Move it out of the way, or have it made yours. Then start Corvane again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Changing the owner needs root, so only this case is skipped; the writable parent is
        // tried under any user.
        if (c.name == "another user's" && ::geteuid() != 0) continue; // only root gives folders away
        ModelWorld world;
        // The planted documents are well formed. If the model still has its defaults, that is
        // because the folder was refused and not because the content could not be read.
        AppSettings planted;
        planted.layout.gap = 12;
        JSONFile<AppSettings>(world.documents() / "settings.json").save(planted);
        world.writeDocument("history.json", writeJSON(toJSON(historyWithOneStep())));
        // Both texts are kept from before the refusal, to compare with the files at the end.
        const std::string settingsText = readFile(world.documents() / "settings.json");
        const std::string historyText = readFile(world.documents() / "history.json");
        // The refusal has to follow the planting and come before makeModel, which is where the
        // folder is judged.
        c.refuse(world);

        auto model = world.makeModel();
        EXPECT_EQ(model->settings().get(), AppSettings{}) << "theirs are not the user's settings";
        EXPECT_EQ(model->history().get(), ArrangementHistory(50)) << "nor is their undo history";
        world.loop.runPending();
        ASSERT_EQ(world.alerts.shown().size(), 1u);
        const Alert& told = world.alerts.shown()[0];
        EXPECT_EQ(told.message, "Corvane couldn't read or save your settings, layouts and projects.");
        // Built from the place, the shared middle part and the remedy, in the order in which the
        // alert joins them.
        const std::string expected =
            c.where(world) +
            ", so Corvane started without what is saved there and saves nothing there. "
            "Changes stay in effect until Corvane quits. " +
            c.remedy;
        EXPECT_EQ(told.informativeText.rfind(expected, 0), 0u) << told.informativeText;

        // Three different documents are now changed or saved. None of them may reach the disk or
        // raise another alert, while the new gap still counts in memory.
        model->updateSettings([](AppSettings& s) { s.layout.gap = 30; });
        model->saveHistory();
        model->saveLibrary();
        EXPECT_EQ(model->settings().get().layout.gap, 30) << "the change stays in effect";
        world.loop.runPending();
        EXPECT_EQ(world.alerts.shown().size(), 1u) << "told once";
        // No layouts.json appears although the library was saved, and nothing was moved aside
        // either.
        EXPECT_EQ(world.documentFiles(), (std::vector<std::string>{"history.json", "settings.json"}));
        EXPECT_EQ(readFile(world.documents() / "settings.json"), settingsText);
        EXPECT_EQ(readFile(world.documents() / "history.json"), historyText);
        ::chmod(world.folder.path().c_str(), 0700);
    }
}

// As root every folder can be written, so a file in the folder's place
// stands for a folder that refuses the documents; a read-only folder is
// tried too when the tests do not run as root.
TEST(AppModelDocuments, TheFirstFailedSaveOfEachDocumentIsToldOnceAndTheChangeStays) {
    // The reason is the system's own error text, which the alert puts in front of the path.
    struct Case {
        std::string name;
        std::function<void(const ModelWorld&)> refuse;
        std::string reason;
    };
    // With a regular file at the folder's path, the system cannot open anything below it and
    // answers with "Not a directory". That holds for root too, so this case runs everywhere.
    std::vector<Case> cases{{"a file in place of the folder",
                             [](const ModelWorld& w) { std::ofstream(w.documents()) << "in the way"; },
                             "Not a directory"}};
    if (::geteuid() != 0)
        cases.push_back({"a read-only folder",
                         [](const ModelWorld& w) {
                             // The folder has to exist before its mode can be set. Mode 0500 lets
                             // the owner list and enter it but create nothing inside.
                             std::filesystem::create_directories(w.documents());
                             ::chmod(w.documents().c_str(), 0500);
                         },
                         "Permission denied"});
    else
        std::printf("Running as root, which writes into read-only folders: a file in the folder's place "
                    "stands in for one.\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelWorld world;
        c.refuse(world);
        // The model is made only after the folder is blocked, yet nothing is told at this point,
        // as there was no document to read and no save has failed so far.
        auto model = world.makeModel();
        EXPECT_TRUE(world.alerts.shown().empty());

        // Started after the model, so the counts below cover failed saves only.
        Log::Capture log;
        const auto project = model->createProject("api", ProjectColor::blue(), std::nullopt);
        // Creating the project succeeds although saving it fails: the change is made in memory and
        // is not taken back.
        ASSERT_TRUE(project);
        world.loop.runPending();
        ASSERT_EQ(world.alerts.shown().size(), 1u);
        const Alert& told = world.alerts.shown()[0];
        EXPECT_EQ(told.style, Alert::Style::critical);
        EXPECT_EQ(told.message, "Corvane couldn't save changes to your projects.");
        EXPECT_EQ(
            told.informativeText,
            c.reason + " (\u201C" +
                PathText::abbreviatingHome((world.documents() / "projects.json").string(),
                                           PathText::homeFolder()) +
                "\u201D). The change stays in effect until Corvane quits, and Corvane tries to save again "
                "with the next change.");
        // One failed save gives one log line. The log goes on counting failures, while the alert
        // is limited to the first for each document.
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].message.rfind("Couldn't save projects: ", 0), 0u);
        world.alerts.answer(0);

        // The change stays; the next one tries again and is not told again.
        model->renameProject(project->id, "web");
        world.loop.runPending();
        EXPECT_EQ(model->projectLibrary().get().projects.at(0).name, "web");
        // The second failure is logged again but not shown again, which separates the two counts:
        // two lines, one alert.
        EXPECT_EQ(log.entries().size(), 2u);
        EXPECT_EQ(world.alerts.shown().size(), 1u);

        // Every other document is told once as well.
        model->updateSettings([](AppSettings& s) { s.gatherFromAllDisplays = true; });
        // These calls fail once for each remaining document. The settings fail a second time at
        // the end, after other documents have failed in between, and must still not be told twice.
        model->saveLibrary();
        model->saveClosed();
        model->saveNames();
        model->saveHistory();
        model->updateSettings([](AppSettings& s) { s.reopenClosedWindows = false; });
        world.loop.runPending();
        std::vector<std::string> messages;
        for (const Alert& alert : world.alerts.shown())
            messages.push_back(alert.message);
        // The list keeps alerts that were already answered, so the projects message from above
        // comes first. The others follow in the order of their first failure: six alerts for eight
        // failed saves.
        EXPECT_EQ(messages, (std::vector<std::string>{
                                "Corvane couldn't save changes to your projects.",
                                "Corvane couldn't save changes to your settings.",
                                "Corvane couldn't save changes to your saved layouts.",
                                "Corvane couldn't save changes to the list of closed windows.",
                                "Corvane couldn't save changes to your window names.",
                                "Corvane couldn't save changes to the undo history.",
                            }));
        EXPECT_TRUE(model->settings().get().gatherFromAllDisplays);

        // Once the folder takes documents again, the next change is saved
        // without a word, and so is a later failure: told once a run.
        std::filesystem::remove(world.documents());
        ::chmod(world.documents().c_str(), 0700);
        // Whatever blocked the path has been removed, and no folder is left there, so this save
        // has to create the folder as well as the file.
        model->renameProject(project->id, "app");
        EXPECT_EQ(JSONFile<ProjectLibrary>(world.documents() / "projects.json").load()->projects.at(0).name,
                  "app");
        // The folder now holds projects.json, so it is removed with its content before a file
        // takes its place again.
        std::filesystem::remove_all(world.documents());
        std::ofstream(world.documents()) << "in the way";
        model->renameProject(project->id, "site");
        world.loop.runPending();
        // Still the six from before: a successful save in between does not make the next failure
        // news again.
        EXPECT_EQ(world.alerts.shown().size(), 6u);
    }
}

// Follows trust through missing, granted, withdrawn and granted again, and counts what is started
// each time, so that work started twice would show.
TEST(AppModelStart, UntrustedStartOpensOnboardingAndAGrantStartsObservationOnce) {
    ModelWorld world;
    // The terminal is there from the start, so the empty results below come from missing trust and
    // not from an empty desktop.
    world.addTerminal({{"zsh"}});
    world.desktop.setTrusted(false);
    auto model = world.makeModel();
    model->start();
    ASSERT_NE(world.windows.onboarding, nullptr);
    EXPECT_TRUE(world.windows.onboarding->visible);
    EXPECT_EQ(world.desktop.activationCount(), 1u);
    EXPECT_TRUE(model->observer().observedProcesses().empty());
    // System notifications are subscribed only once trust is there; before that a rescan could
    // find nothing.
    EXPECT_EQ(world.desktop.subscriptionCount(WorkspaceNotification::didWake), 0u);
    EXPECT_FALSE(model->frontmostTerminalWindow()) << "no windows while untrusted";

    // A refresh that finds trust granted runs the grant inside it.
    world.desktop.setTrusted(true);
    EXPECT_EQ(model->refreshWindows().size(), 1u);
    EXPECT_EQ(model->observer().observedProcesses().size(), 1u);
    // Made key once by start and once by the grant, which gives 2.
    EXPECT_EQ(world.windows.onboarding->madeKey, 2) << "the visible onboarding window comes forward again";
    EXPECT_EQ(world.desktop.activationCount(), 2u);

    // Trust withdrawn and granted again: observation restarts, the system
    // changes stay subscribed once.
    world.desktop.setTrusted(false);
    // Six seconds pass without a call to the model. The published list keeps its window, whereas
    // the explicit refresh that follows returns nothing.
    world.loop.advance(6);
    EXPECT_EQ(model->windows().get().size(), 1u) << "nothing stops when trust goes";
    EXPECT_TRUE(model->refreshWindows().empty());
    world.desktop.setTrusted(true);
    // No refresh is asked for after the second grant; running the loop is enough.
    world.loop.advance(1);
    EXPECT_EQ(model->windows().get().size(), 1u);
    for (auto notification : {WorkspaceNotification::didWake, WorkspaceNotification::screensDidWake,
                              WorkspaceNotification::sessionDidBecomeActive,
                              WorkspaceNotification::screenParametersChanged})
        EXPECT_EQ(world.desktop.subscriptionCount(notification), 1u);
}

TEST(AppModelStart, TrustedStartObservesAndSystemChangesRescanAboutOneAndThreeQuarterSecondsLater) {
    ModelWorld world;
    const Pid terminal = world.addTerminal({{"zsh"}, {"make"}});
    // History on, its recorder missing: starting session history says so.
    world.defaults.set(SessionHistory::enabledKey, true);
    // The path points to a file that does not exist, and it is set before the model is made. The
    // error must appear only after start, which shows that making the model does not start session
    // history.
    world.history.recorderPath = (world.folder.path() / "no-recorder").string();
    auto model = world.makeModel();
    int refreshes = 0;
    Token watching = model->windows().observe([&](const auto&) { ++refreshes; });
    EXPECT_FALSE(model->sessionHistory().lastError().get());
    model->start();
    ASSERT_TRUE(model->sessionHistory().lastError().get());
    EXPECT_EQ(model->sessionHistory().lastError().get()->rfind("Couldn't update the shell integration: ", 0), 0u);
    EXPECT_EQ(world.windows.made, 0) << "no onboarding when trusted";
    EXPECT_EQ(model->windows().get().size(), 2u);
    EXPECT_EQ(model->observer().observedProcesses(), (std::set<Pid>{terminal}));
    EXPECT_EQ(refreshes, 1);

    for (auto notification : {WorkspaceNotification::didWake, WorkspaceNotification::screensDidWake,
                              WorkspaceNotification::sessionDidBecomeActive,
                              WorkspaceNotification::screenParametersChanged}) {
        // Each round starts counting at zero. The posted notification waits 1.5 seconds and then
        // passes through the 0.25 second quiet time, 1.75 in all. The checks fall at 1.4, at 1.6,
        // which is past the first wait but inside the second, and at 1.85, when one refresh has
        // come.
        refreshes = 0;
        world.desktop.postWorkspace(notification);
        world.loop.advance(1.4);
        EXPECT_EQ(refreshes, 0);
        world.loop.advance(0.2);
        EXPECT_EQ(refreshes, 0) << "then the window-list quiet time";
        world.loop.advance(0.25);
        EXPECT_EQ(refreshes, 1) << "every notification gives one rescan";
    }
}

TEST(AppModelStart, WindowListEventsRefreshTheWindowListOnceAQuarterSecondAfterTheLast) {
    ModelWorld world;
    world.addTerminal({{"zsh"}, {"make"}});
    auto model = world.makeModel();
    model->start();
    int refreshes = 0;
    // Observing does not report the current value at once, so the count holds only later
    // refreshes.
    Token watching = model->windows().observe([&](const auto&) { ++refreshes; });
    const WindowNumber window = model->windows().get().at(0).windowID;
    // The title changes at 0 and the window closes at 0.2 seconds, which moves the refresh from
    // 0.25 to 0.45. At 0.4 nothing may have happened, and the last 0.05 seconds bring the refresh.
    world.desktop.userSetTitle(window, "vim");
    world.loop.advance(0.2);
    // Index 1 is still valid here, because the list has not been refreshed since the start.
    world.desktop.userClose(model->windows().get().at(1).windowID);
    world.loop.advance(0.2);
    EXPECT_EQ(refreshes, 0) << "the second event restarted the wait";
    world.loop.advance(0.05);
    EXPECT_EQ(refreshes, 1);
    ASSERT_EQ(model->windows().get().size(), 1u);
    // The single refresh carries both events: the closed window is gone and the other has its new
    // title.
    EXPECT_EQ(model->windows().get().at(0).title, "vim");
}

TEST(AppModelSettings, OnlyARealChangeIsSavedAndEnabledApplicationsRestartObservation) {
    ModelWorld world;
    world.addTerminal({{"zsh"}});
    // The desktop knows the application by its bundle identifier, while the settings below use the
    // short ID iterm2.
    const Pid iterm = world.addApplication("com.googlecode.iterm2", {{"vim"}});
    auto model = world.makeModel();
    model->start();
    ASSERT_EQ(model->windows().get().size(), 2u);
    int changes = 0;
    Token watching = model->settings().observe([&](const AppSettings&) { ++changes; });

    // The function runs but leaves an equal value, so observers are not called and no file is
    // written.
    model->updateSettings([](AppSettings&) {});
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(world.documentFiles().empty());

    model->updateSettings([](AppSettings& s) { s.enabledAppIDs.erase("iterm2"); });
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(world.documentFiles(), std::vector<std::string>{"settings.json"});
    // The loop has not run since the change, so this refresh cannot be a delayed one.
    ASSERT_EQ(model->windows().get().size(), 1u) << "refreshed at once";
    EXPECT_EQ(model->windows().get()[0].title, "zsh");
    EXPECT_FALSE(model->observer().observedProcesses().contains(iterm));

    // Untrusted: saved, observation left alone.
    world.desktop.setTrusted(false);
    // Refreshed while trust is missing, so the model has met that state before the setting
    // changes.
    model->refreshWindows();
    model->updateSettings([](AppSettings& s) { s.enabledAppIDs.insert("iterm2"); });
    // Read from disk and not from the model, as the point is that the change was saved even
    // without trust.
    EXPECT_TRUE(JSONFile<AppSettings>(world.documents() / "settings.json").load()->enabledAppIDs.contains("iterm2"));
    EXPECT_FALSE(model->observer().observedProcesses().contains(iterm));
}

TEST(AppModel, TheFrontmostTerminalWindowIsTheFocusedOneAfterARefresh) {
    ModelWorld world;
    world.addTerminal({{"zsh"}, {"make"}});
    auto model = world.makeModel();
    model->start();
    const auto windows = model->windows().get();
    // The loop is not run after the focus moves, so the right answer requires the model to look at
    // the desktop when it is asked.
    world.desktop.userFocus(windows[1].windowID);
    const auto front = model->frontmostTerminalWindow();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->title, "make");
    world.desktop.activateThisApplication();
    EXPECT_FALSE(model->frontmostTerminalWindow()) << "this application is frontmost";
}

TEST(AppModelSnapshots, ASnapshotKeepsNonFullScreenWindowsInFrontToBackOrder) {
    ModelWorld world;
    ProjectLibrary projects;
    // The library has no projects, so this ID matches nothing. The snapshot must carry it on
    // unchanged all the same.
    projects.activeProjectID = Uuid::random();
    JSONFile<ProjectLibrary>(world.documents() / "projects.json").save(projects);
    world.addTerminal({{"a", {0, 0, 400, 300}}, {"b", {10, 10, 400, 300}, true}, {"c"}});
    auto model = world.makeModel();
    model->start();
    // A copy that the test may edit; snapshot works on the windows passed to it, not on the
    // model's own list.
    auto windows = model->windows().get();
    ASSERT_EQ(windows.size(), 3u);
    windows[2].isFullscreen = true;
    // Same window number as the first entry but another frame, placed last, so a later entry that
    // overwrote an earlier one would show.
    TerminalWindow repeated = windows[0];
    repeated.frame = Rect(1, 1, 1, 1);
    windows.push_back(repeated);

    const ArrangementSnapshot snapshot = model->snapshot(windows, true);
    // Four entries become two windows: c is dropped as full screen, and the repeated number falls
    // together with a.
    ASSERT_EQ(snapshot.windows.size(), 2u);
    EXPECT_EQ(snapshot.windows.at(windows[0].windowID), (WindowState{Rect(0, 0, 400, 300), false}))
        << "the first of a repeated number wins";
    EXPECT_TRUE(snapshot.windows.at(windows[1].windowID).isMinimized);
    // The minimised b keeps its state in the snapshot but has no place in the stacking order.
    EXPECT_EQ(snapshot.order, std::vector<std::uint32_t>{windows[0].windowID}) << "on-screen windows only";
    EXPECT_EQ(snapshot.activeProject, projects.activeProjectID);
    EXPECT_TRUE(snapshot.restoresOrder);
    EXPECT_TRUE(snapshot.opened.empty());
}

} // namespace
} // namespace corvane
