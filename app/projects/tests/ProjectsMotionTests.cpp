/*
 * Checks how changes to the projects section are animated: the curve for each kind of change,
 * which cards enter or leave on a rebuild, and when the section tells its views to animate. The
 * first two are pure functions tested with tables. The last is a flag that is up just while a
 * change is being announced, so the test reads it from inside observers of the model and the panel
 * state.
 */
#include "app/projects/ProjectsMotion.hpp"

#include "app/projects/tests/ProjectsTestSupport.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace ProjectsMotion;
using Content = ProjectsSection::Content;
using testing::SectionWorld;

TEST(ProjectsMotion, EachChangeHasItsCurveAndNothingMovesUnderReduceMotion) {
    struct Case {
        Change change;
        std::size_t index;
        Transition expected;
    };
    // The last number is the entry offset. Only card insertion uses the index, at -8 a step up to
    // index 4: index 1 gives -8, index 4 gives -32, and so does 9. A form change at index 3 stays
    // at 0.
    const Case cases[] = {
        {Change::cardRemoval, 0, {Curve::spring, 0.35, 0}},
        {Change::cardInsertion, 0, {Curve::spring, 0.35, 0}},
        {Change::cardInsertion, 1, {Curve::spring, 0.35, -8}},
        {Change::cardInsertion, 4, {Curve::spring, 0.35, -32}},
        {Change::cardInsertion, 9, {Curve::spring, 0.35, -32}},
        {Change::formChange, 3, {Curve::spring, 0.35, 0}},
        {Change::editor, 0, {Curve::spring, 0.35, 0}},
        {Change::dropHighlight, 0, {Curve::easeOut, 0.12, 0}},
        {Change::rowActions, 0, {Curve::easeOut, 0.12, 0}},
    };
    for (const Case& c : cases) {
        // The enum is turned into a number so that a failure message can name the case.
        const auto at = static_cast<int>(c.change);
        EXPECT_EQ(transition(c.change, c.index), c.expected) << "change " << at << " at " << c.index;
        EXPECT_TRUE(runs(c.change, false)) << "change " << at;
        EXPECT_FALSE(runs(c.change, true)) << "change " << at << " under Reduce Motion";
    }
}

TEST(ProjectsMotion, ARebuildShowsWhichCardsComeAndGo) {
    const Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random(), d = Uuid::random();
    using V = std::vector<std::size_t>;
    struct Case {
        const char* what;
        Content before;
        std::vector<Uuid> beforeIDs;
        Content after;
        std::vector<Uuid> afterIDs;
        ContentChange expected;
    };
    // The two index lists refer to different sides: removed cards by their place before, inserted
    // ones by their place after. Deleting b from a, b, c gives removal {1}; adding d between a and
    // b gives insertion {1}. They are filled only when the result is a list; changes that end in
    // another form are told by the flags alone, even when the stack stays a stack and just loses
    // its top.
    const Case cases[] = {
        {"a card deleted from the list", Content::list, {a, b, c}, Content::list, {a, c}, {false, false, V{1}, V{}}},
        {"a card added to the list", Content::list, {a, b}, Content::list, {a, d, b}, {false, false, V{}, V{1}}},
        {"the list unchanged", Content::list, {a, b}, Content::list, {a, b}, {}},
        {"expanding", Content::stack, {a, b, c}, Content::list, {a, b, c}, {true, false, V{}, V{0, 1, 2}}},
        {"collapsing", Content::list, {a, b, c}, Content::stack, {a, b, c}, {true, true, V{}, V{}}},
        {"the stack's top deleted", Content::stack, {a, b, c}, Content::stack, {b, c}, {true, true, V{}, V{}}},
        {"the stack unchanged", Content::stack, {a, b}, Content::stack, {a, b}, {}},
        {"the last card deleted", Content::single, {a}, Content::empty, {}, {true, true, V{}, V{}}},
        {"two left of three in the list", Content::list, {a, b}, Content::single, {b}, {true, true, V{}, V{}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(contentChange(c.before, c.beforeIDs, c.after, c.afterIDs), c.expected) << c.what;
}

// The section tells its views, while the change is announced, whether to
// animate it.
TEST(ProjectsMotion, DeletesFromTheButtonsAndExpandingAreSpringChanges) {
    SectionWorld world;
    // Holds what inSpring said at each announcement. Asking after the call would be too late,
    // since the flag is down again by then.
    std::vector<bool> announced;
    const Token token = world.model->projectLibrary().observe(
        [&](const ProjectLibrary&) { announced.push_back(world.section->inSpring()); });
    const Token expanded =
        world.state.expanded.observe([&](const auto&) { announced.push_back(world.section->inSpring()); });
    const Uuid first = world.project();
    world.project();
    world.project();
    world.project();
    // Creating the four projects was announced as well; those entries are dropped so that the five
    // steps below match the five expected values.
    announced.clear();

    // The section's own deletes and expand raise the flag. The third step goes to the model
    // directly and passes the section by, hence false. The last is false because of Reduce Motion,
    // though the project is still deleted.
    world.section->card(world.get(first), 0).deleteProject();
    world.section->deleteTop();
    world.model->deleteProject(world.model->projectLibrary().get().projects.front().id); // the menu's delete
    world.section->expand();
    world.desktop.setReduceMotion(true);
    world.section->deleteTop();
    EXPECT_EQ(announced, (std::vector<bool>{true, true, false, true, false}));
    EXPECT_FALSE(world.section->inSpring()) << "only while announced";
    EXPECT_TRUE(world.model->projectLibrary().get().projects.empty());
}

} // namespace
} // namespace corvane
