/*
 * Remembers closed windows as members, compares projects and converts them to and from JSON.
 * Decoding starts from a default project and fills it field by field, so a damaged value costs
 * only that field, except for the id, whose error reaches the caller.
 */
#include "core/model/Project.hpp"

#include "core/arrange/WindowMatcher.hpp"
#include "core/base/Unicode.hpp"

#include <algorithm>

namespace corvane {

bool Project::addClosedMember(const std::string& bundleID, const std::string& title,
                              std::optional<std::string> directory) {
    // The directory takes no part in this test: the same application and title with another
    // directory still counts as known.
    const bool known = std::any_of(members.begin(), members.end(), [&](const ProjectMember& m) {
        return canonicallyEqual(m.bundleID, bundleID) && canonicallyEqual(m.title, title);
    });
    if (known) return false;
    if (!directory) directory = WindowMatcher::directory(title);
    members.push_back(ProjectMember{Uuid::random(), bundleID, title, std::move(directory)});
    return true;
}

bool operator==(const Project& a, const Project& b) {
    return a.id == b.id && canonicallyEqual(a.name, b.name) && a.color == b.color && a.layout == b.layout &&
           canonicallyEqualIfPresent(a.layoutNote, b.layoutNote) && a.minimizeOthers == b.minimizeOthers &&
           a.members == b.members;
}

JsonValue JsonCoding<Project>::encode(const Project& p) {
    JsonValue::Object o{
        {"id", toJSON(p.id)},
        {"name", p.name},
        {"color", toJSON(p.color)},
        {"layout", p.layout ? toJSON(*p.layout) : JsonValue(nullptr)},
        {"minimizeOthers", p.minimizeOthers},
        {"members", toJSON(p.members)},
    };
    // Unlike "layout", the note needs no explicit null, because decoding reads an absent note as
    // none.
    setIfPresent(o, "layoutNote", p.layoutNote);
    return o;
}

Project JsonCoding<Project>::decode(const JsonReader& r) {
    Project p;
    p.id = r.decode<Uuid>("id");
    p.name = r.decodeLenient<std::string>("name", "Project");
    p.color = r.decodeLenient<ProjectColor>("color", ProjectColor::blue());
    const auto autoGrid = ProjectLayout::preset(LayoutPreset::autoGrid);
    // The lenient read has a single fallback, the auto grid, so an explicit null has to be caught
    // before it to keep meaning no layout.
    if (!r.object().contains("layout"))
        p.layout = autoGrid;
    else if (r.member("layout").isNull())
        p.layout = std::nullopt;
    else
        p.layout = r.decodeLenient<ProjectLayout>("layout", autoGrid);
    try {
        p.layoutNote = r.decodeIfPresent<std::string>("layoutNote");
    } catch (const JsonDecodingError&) {
        // Swallows only decoding errors, so that a bad note cannot fail the project.
        p.layoutNote = std::nullopt;
    }
    p.minimizeOthers = r.decodeLenient<bool>("minimizeOthers", false);
    p.members = r.decodeLenient<std::vector<ProjectMember>>("members", {});
    return p;
}

} // namespace corvane
