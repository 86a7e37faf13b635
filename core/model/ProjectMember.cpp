/*
 * Creates members from live windows, compares them and converts them to and from JSON.
 */
#include "core/model/ProjectMember.hpp"

#include "core/arrange/WindowMatcher.hpp"
#include "core/base/Unicode.hpp"

namespace corvane {

ProjectMember ProjectMember::fromWindow(const MatchWindow& window) {
    // Each call draws a new id, so two members made from one window are never meant to compare
    // equal. The window number is not kept here; ProjectBindings holds that link.
    return ProjectMember{Uuid::random(), window.bundleID, window.title,
                         WindowMatcher::directory(window.title)};
}

bool operator==(const ProjectMember& a, const ProjectMember& b) {
    return a.id == b.id && canonicallyEqual(a.bundleID, b.bundleID) && canonicallyEqual(a.title, b.title) &&
           canonicallyEqualIfPresent(a.directory, b.directory);
}

JsonValue JsonCoding<ProjectMember>::encode(const ProjectMember& m) {
    JsonValue::Object o{{"id", toJSON(m.id)}, {"bundleID", m.bundleID}, {"title", m.title}};
    setIfPresent(o, "directory", m.directory);
    return o;
}

ProjectMember JsonCoding<ProjectMember>::decode(const JsonReader& r) {
    // The values must follow the field order: bundleID and title are both strings, so swapping
    // them would still compile.
    return ProjectMember{r.decode<Uuid>("id"), r.decode<std::string>("bundleID"),
                         r.decode<std::string>("title"), r.decodeIfPresent<std::string>("directory")};
}

} // namespace corvane
