/*
 * Maps each kind of change to a curve, duration and start offset, and compares two states of the
 * section to find what moves. The functions are pure: callers supply the Reduce Motion setting and
 * both states. The list's card offset comes from the section, so both agree on it.
 */
#include "app/projects/ProjectsMotion.hpp"

#include "app/panel/MotionRules.hpp"
#include "app/panel/PanelState.hpp"

#include <algorithm>

namespace corvane {

namespace ProjectsMotion {

using Content = ProjectsSection::Content;

bool runs(Change, bool reduceMotion) {
    return !reduceMotion;
}

Transition transition(Change change, std::size_t index) {
    switch (change) {
    case Change::dropHighlight:
    case Change::rowActions:
        return {Curve::easeOut, MotionRules::easeOutDuration, 0};
    case Change::cardInsertion:
        // Position 2 starts 16 points above its place; position 4 and later start 32 above.
        return {Curve::spring, PanelSpring::settleDuration, ProjectsSection::insertionOffset(index)};
    case Change::cardRemoval:
    case Change::formChange:
    case Change::editor:
        break;
    }
    return {Curve::spring, PanelSpring::settleDuration, 0};
}

namespace {

bool contains(const std::vector<Uuid>& ids, const Uuid& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::vector<std::size_t> missing(const std::vector<Uuid>& from, const std::vector<Uuid>& in) {
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < from.size(); ++i)
        if (!contains(in, from[i])) positions.push_back(i);
    return positions;
}

} // namespace

ContentChange contentChange(Content before, const std::vector<Uuid>& beforeIDs, Content after,
                            const std::vector<Uuid>& afterIDs) {
    ContentChange change;
    // Only membership counts here: going from A, B, C to A, C makes position 1 leave and nothing
    // enter, and a pure reorder yields no movement.
    if (before == after && after == Content::list) {
        change.leavingCards = missing(beforeIDs, afterIDs);
        change.enteringCards = missing(afterIDs, beforeIDs);
        return change;
    }
    if (before == after && beforeIDs == afterIDs) return change;
    change.oldFadesOut = true;
    // A new list is not faded in as a whole; its cards each enter by themselves instead.
    if (after == Content::list) {
        for (std::size_t i = 0; i < afterIDs.size(); ++i) change.enteringCards.push_back(i);
    } else {
        change.newFadesIn = true;
    }
    return change;
}

} // namespace ProjectsMotion

} // namespace corvane
