/*
 * Looks projects up by id, suggests colours and keeps each project's layout and layout note in
 * step: deleting a layout clears the one and sets the other, assigning a layout clears the note.
 */
#include "core/model/ProjectLibrary.hpp"

#include <set>

namespace corvane {

// The pointer leads into `projects`, so adding or removing projects can invalidate it.
const Project* ProjectLibrary::project(const Uuid& id) const {
    for (const auto& p : projects)
        if (p.id == id) return &p;
    return nullptr;
}

Project* ProjectLibrary::project(const Uuid& id) {
    // The cast to const selects the other overload; without it this one would call itself.
    // Dropping const again is valid because this object is not const.
    return const_cast<Project*>(static_cast<const ProjectLibrary&>(*this).project(id));
}

ProjectColor ProjectLibrary::nextColor() const {
    std::set<std::string> used;
    for (const auto& p : projects)
        used.insert(p.color.hex());
    const auto& presets = ProjectColor::presets();
    for (const auto& c : presets)
        if (!used.contains(c.hex())) return c;
    // With every preset in use, 13 projects give index 3, pink.
    return presets[projects.size() % presets.size()];
}

void ProjectLibrary::assignLayout(const std::optional<ProjectLayout>& layout, const Uuid& id) {
    if (Project* p = project(id)) {
        p->layout = layout;
        p->layoutNote = std::nullopt;
    }
}

std::vector<Uuid> ProjectLibrary::layoutDeleted(const Uuid& layout, const std::string& name) {
    std::vector<Uuid> changed;
    const auto deleted = ProjectLayout::saved(layout);
    for (auto& p : projects) {
        // A project with a preset or without a layout never equals a saved layout and is passed
        // over.
        if (p.layout != deleted) continue;
        p.layout = std::nullopt;
        p.layoutNote = "Layout \u201C" + name + "\u201D was deleted";
        changed.push_back(p.id);
    }
    return changed;
}

std::vector<Project> ProjectLibrary::projectsUsing(const ProjectLayout& layout) const {
    std::vector<Project> out;
    // Returns copies, so edits to them do not reach the library.
    for (const auto& p : projects)
        if (p.layout == layout) out.push_back(p);
    return out;
}

JsonValue JsonCoding<ProjectLibrary>::encode(const ProjectLibrary& l) {
    JsonValue::Object o{{"version", l.version}, {"projects", toJSON(l.projects)}};
    setIfPresent(o, "activeProjectID", l.activeProjectID);
    return o;
}

ProjectLibrary JsonCoding<ProjectLibrary>::decode(const JsonReader& r) {
    ProjectLibrary l;
    l.version = r.decodeLenient<std::int64_t>("version", 1);
    l.projects = r.decodeLenient<std::vector<Project>>("projects", {});
    try {
        // The id is not checked against the projects, so it may name one that is not in the list.
        l.activeProjectID = r.decodeIfPresent<Uuid>("activeProjectID");
    } catch (const JsonDecodingError&) {
        l.activeProjectID = std::nullopt;
    }
    return l;
}

} // namespace corvane
