#pragma once

// How the projects interface moves: which of its changes animate, on which
// curve, and which cards of the section come and go when its content is
// rebuilt. The widgets only drive their animations from these values.
//
// - Deleting a project from the delete button of a card or of the stack,
//   and expanding or collapsing the projects group, are spring changes.
//   Inside one, a card leaving the expanded list folds away while fading;
//   a card entering the list fades in while moving into place from
//   −8 × min(position, 4) pt above; any other change of the section's form
//   (empty state, one card, list, stack) fades the old content out where it
//   was and the new content in. Outside a spring change everything changes
//   at once ("Delete Project" from the menu, for one).
// - A project editor comes and goes with a fade and a move from the top
//   edge, on the spring.
// - A card's drop highlight and a member row's hover actions follow their
//   state with the 0.12 s ease-out.
// - With Reduce Motion on, read at the moment of the change, none of these
//   animate: the projects interface keeps no motion at all then, not even
//   the short ease-outs that the rest of the panel still runs.

#include "app/projects/ProjectsSection.hpp"

#include <cstddef>
#include <vector>

namespace corvane {

namespace ProjectsMotion {

enum class Curve { spring, easeOut };

enum class Change {
    cardRemoval,   // a card leaving the expanded list
    cardInsertion, // a card entering the expanded list
    formChange,    // the section's content changing form, or the stack changing
    editor,        // a project editor coming or going
    dropHighlight, // a card's border while a drag is over it
    rowActions,    // a member row's hover actions showing or hiding
};

struct Transition {
    Curve curve = Curve::spring;
    double duration = 0; // seconds
    // Where an entering element starts, in points above (negative) its place.
    double fromOffset = 0;
    friend bool operator==(const Transition&, const Transition&) = default;
};

// Whether `change` animates now; otherwise it is made at once.
bool runs(Change change, bool reduceMotion);
// Its curve, duration and offset; `index` is a list card's position.
Transition transition(Change change, std::size_t index = 0);

// What a rebuild of the section's content shows moving, inside a spring
// change. Positions are 0-based in the list before (leaving) and after
// (entering).
struct ContentChange {
    // The old content fades out over the new one.
    bool oldFadesOut = false;
    // The new content, when it is not the list, fades in.
    bool newFadesIn = false;
    std::vector<std::size_t> leavingCards;
    std::vector<std::size_t> enteringCards;
    friend bool operator==(const ContentChange&, const ContentChange&) = default;
};

// The content went from `before` showing the projects `beforeIDs` (the
// cards of a list or the one card; the top project of a stack) to `after`.
ContentChange contentChange(ProjectsSection::Content before, const std::vector<Uuid>& beforeIDs,
                            ProjectsSection::Content after, const std::vector<Uuid>& afterIDs);

} // namespace ProjectsMotion

} // namespace corvane
