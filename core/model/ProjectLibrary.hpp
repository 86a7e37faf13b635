// The projects document "projects.json": the projects in display order (the
// n-th answers the n-th project hotkey) and the project arranged last.
//
// JSON, read leniently member by member: "version" falls back to 1,
// "projects" to none (one project without a readable id empties the list),
// "activeProjectID" to none. A version read from the document is written
// back unchanged. The top level must be an object.
#pragma once

#include "core/base/JsonCoding.hpp"
#include "core/base/Uuid.hpp"
#include "core/model/Project.hpp"
#include "core/model/ProjectColor.hpp"
#include "core/model/ProjectLayout.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

struct ProjectLibrary {
    std::int64_t version = 1;
    std::vector<Project> projects{};
    std::optional<Uuid> activeProjectID{};

    // The first project with the id.
    const Project* project(const Uuid& id) const;
    Project* project(const Uuid& id);

    // The first preset colour no project uses; when all ten are taken, the
    // preset at (number of projects) mod 10.
    ProjectColor nextColor() const;

    // Gives the first project with the id the layout (none allowed) and
    // clears its layout note; nothing when no project has the id.
    void assignLayout(const std::optional<ProjectLayout>& layout, const Uuid& project);

    // After the saved layout was deleted: every project using it loses its
    // layout and gets the note "Layout “<name>” was deleted". Returns their
    // ids in library order.
    std::vector<Uuid> layoutDeleted(const Uuid& layout, const std::string& name);

    // The projects whose layout equals the given one, in library order.
    std::vector<Project> projectsUsing(const ProjectLayout& layout) const;

    friend bool operator==(const ProjectLibrary&, const ProjectLibrary&) = default;
};

template <> struct JsonCoding<ProjectLibrary> {
    static JsonValue encode(const ProjectLibrary& l);
    static ProjectLibrary decode(const JsonReader& r);
};

} // namespace corvane
