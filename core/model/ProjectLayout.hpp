// What a project's windows are arranged by: a built-in preset or a saved
// layout (by its id).
//
// JSON: {"preset": {"_0": "columns"}} or {"saved": {"_0": "<UUID>"}}, read
// strictly: exactly one of the two keys (others are ignored), "_0" present
// and valid.
#pragma once

#include "core/arrange/LayoutPreset.hpp"
#include "core/base/JsonCoding.hpp"
#include "core/base/Uuid.hpp"

#include <optional>
#include <variant>

namespace corvane {

class ProjectLayout {
public:
    static ProjectLayout preset(LayoutPreset preset) { return ProjectLayout(preset); }
    static ProjectLayout saved(const Uuid& layout) { return ProjectLayout(layout); }

    std::optional<LayoutPreset> asPreset() const;
    std::optional<Uuid> asSaved() const;

    friend bool operator==(const ProjectLayout&, const ProjectLayout&) = default;

private:
    explicit ProjectLayout(LayoutPreset p) : value_(p) {}
    explicit ProjectLayout(const Uuid& u) : value_(u) {}
    std::variant<LayoutPreset, Uuid> value_;
};

template <> struct JsonCoding<ProjectLayout> {
    static JsonValue encode(const ProjectLayout& l);
    static ProjectLayout decode(const JsonReader& r);
};

} // namespace corvane

template <> struct std::hash<corvane::ProjectLayout> {
    std::size_t operator()(const corvane::ProjectLayout& l) const noexcept {
        if (const auto p = l.asPreset()) return static_cast<std::size_t>(p->value());
        return 4 + std::hash<corvane::Uuid>{}(*l.asSaved());
    }
};
