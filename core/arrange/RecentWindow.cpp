/*
 * Compares closed-window entries and converts them to and from a JSON object with six keys.
 */
#include "core/arrange/RecentWindow.hpp"

#include "core/base/Unicode.hpp"

namespace corvane {

bool operator==(const RecentWindow& a, const RecentWindow& b) {
    // Two records of the same window still differ if their ids do; the cheap number checks come
    // before the text comparisons.
    return a.id == b.id && a.windowID == b.windowID && canonicallyEqual(a.bundleID, b.bundleID) &&
           canonicallyEqual(a.title, b.title) && a.frame == b.frame && a.closedAt == b.closedAt;
}

JsonValue JsonCoding<RecentWindow>::encode(const RecentWindow& window) {
    JsonValue::Object object;
    // The id, frame and date go through their own JSON coding, while the window number and texts
    // are stored directly.
    object.emplace("id", toJSON(window.id));
    object.emplace("windowID", window.windowID);
    object.emplace("bundleID", window.bundleID);
    object.emplace("title", window.title);
    object.emplace("frame", toJSON(window.frame));
    object.emplace("closedAt", toJSON(window.closedAt));
    return object;
}

RecentWindow JsonCoding<RecentWindow>::decode(const JsonReader& reader) {
    // These keys must stay the same as in encode(), or entries already saved could not be read.
    return RecentWindow{
        .id = reader.decode<Uuid>("id"),
        .windowID = reader.decode<std::uint32_t>("windowID"),
        .bundleID = reader.decode<std::string>("bundleID"),
        .title = reader.decode<std::string>("title"),
        .frame = reader.decode<Rect>("frame"),
        .closedAt = reader.decode<Date>("closedAt"),
    };
}

} // namespace corvane
