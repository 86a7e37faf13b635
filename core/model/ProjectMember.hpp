// One window rule of a project: the application, the title and the working
// directory the title shows, so the window can be found again after it was
// reopened or retitled. Its id keys the member's window binding and name.
//
// JSON (strict: any fault makes the member unreadable): "id", "bundleID",
// "title" required; "directory" optional, left out when none.
#pragma once

#include "core/arrange/MatchWindow.hpp"
#include "core/base/JsonCoding.hpp"
#include "core/base/Uuid.hpp"

#include <optional>
#include <string>

namespace corvane {

struct ProjectMember {
    Uuid id;
    std::string bundleID;
    std::string title;
    // The working-directory word of a title (WindowMatcher::directory), or
    // one the caller gave.
    std::optional<std::string> directory{};

    // A new member (fresh id) for a live window, with the directory its
    // title shows.
    static ProjectMember fromWindow(const MatchWindow& window);

    // Texts compare by canonical equivalence.
    friend bool operator==(const ProjectMember& a, const ProjectMember& b);
};

template <> struct JsonCoding<ProjectMember> {
    static JsonValue encode(const ProjectMember& m);
    static ProjectMember decode(const JsonReader& r);
};

} // namespace corvane
