// A named, coloured group of window rules that is arranged and switched to
// as one unit.
//
// JSON, read leniently member by member: only a readable "id" is required;
// "name" falls back to "Project", "color" to blue, "minimizeOthers" to false,
// "members" to none (one unreadable member empties the list), "layoutNote"
// to none. "layout" is written as null when the project has none: null reads
// as none, while an absent or unreadable layout reads as the auto grid.
#pragma once

#include "core/base/JsonCoding.hpp"
#include "core/base/Uuid.hpp"
#include "core/model/ProjectColor.hpp"
#include "core/model/ProjectLayout.hpp"
#include "core/model/ProjectMember.hpp"

#include <optional>
#include <string>
#include <vector>

namespace corvane {

struct Project {
    Uuid id;
    std::string name{};
    ProjectColor color{};
    // None: the project has no layout of its own.
    std::optional<ProjectLayout> layout{};
    // Shown with the project after its saved layout was deleted; cleared when
    // a layout is assigned again.
    std::optional<std::string> layoutNote{};
    // Activating the project minimises the windows that are not its own.
    bool minimizeOthers = false;
    // In the order they were added.
    std::vector<ProjectMember> members{};

    // Remembers a closed window as a member, unless a member with the same
    // application and title exists (then false). Without a directory the
    // title's directory is taken.
    bool addClosedMember(const std::string& bundleID, const std::string& title,
                         std::optional<std::string> directory = std::nullopt);

    // Texts compare by canonical equivalence.
    friend bool operator==(const Project& a, const Project& b);
};

template <> struct JsonCoding<Project> {
    static JsonValue encode(const Project& p);
    static Project decode(const JsonReader& r);
};

} // namespace corvane
