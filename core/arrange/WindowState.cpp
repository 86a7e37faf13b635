/*
 * Maps a window state to a two-key object and back; both functions spell the keys out, so renaming
 * one means changing it in both.
 */
#include "core/arrange/WindowState.hpp"

namespace corvane {

JsonValue JsonCoding<WindowState>::encode(const WindowState& state) {
    JsonValue::Object object;
    object.emplace("frame", toJSON(state.frame));
    object.emplace("isMinimized", state.isMinimized);
    return object;
}

WindowState JsonCoding<WindowState>::decode(const JsonReader& reader) {
    return WindowState{.frame = reader.decode<Rect>("frame"),
                       .isMinimized = reader.decode<bool>("isMinimized")};
}

} // namespace corvane
