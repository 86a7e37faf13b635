/*
 * Unpacks the preset-or-saved variant and maps each alternative to its own JSON case, whose name
 * must be the same in encode and decode.
 */
#include "core/model/ProjectLayout.hpp"

namespace corvane {

std::optional<LayoutPreset> ProjectLayout::asPreset() const {
    if (const auto* p = std::get_if<LayoutPreset>(&value_)) return *p;
    return std::nullopt;
}

std::optional<Uuid> ProjectLayout::asSaved() const {
    if (const auto* u = std::get_if<Uuid>(&value_)) return *u;
    return std::nullopt;
}

JsonValue JsonCoding<ProjectLayout>::encode(const ProjectLayout& l) {
    if (const auto p = l.asPreset()) return jsonPayloadCase("preset", toJSON(*p));
    // With no preset the variant holds a Uuid, so the dereference is valid.
    return jsonPayloadCase("saved", toJSON(*l.asSaved()));
}

ProjectLayout JsonCoding<ProjectLayout>::decode(const JsonReader& r) {
    const auto [name, payload] = r.payloadCase({"preset", "saved"});
    if (name == "preset") return ProjectLayout::preset(payload.decode<LayoutPreset>("_0"));
    // Only two names are accepted above, so this one is "saved".
    return ProjectLayout::saved(payload.decode<Uuid>("_0"));
}

} // namespace corvane
