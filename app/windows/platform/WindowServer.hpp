#pragma once

// The window server: its list of windows and the spaces shown on each
// display. Entries are typed records; a key that is missing or of another
// kind is an absent field.

#include "app/windows/platform/Accessibility.hpp"
#include "core/base/Geometry.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

struct WindowInfo {
    std::optional<Pid> ownerPID;
    std::optional<WindowNumber> number;
    std::optional<Rect> bounds; // absent also when the bounds cannot be read as a rectangle
    std::optional<std::string> name;
    std::optional<std::int64_t> layer;
    std::optional<bool> isOnscreen;
    std::optional<double> alpha;

    friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
};

// Options of the window list (bits of the window server's option mask).
namespace WindowListOption {
inline constexpr std::uint32_t all = 0;
inline constexpr std::uint32_t onScreenOnly = 1;
inline constexpr std::uint32_t excludeDesktopElements = 16;
} // namespace WindowListOption

class WindowServer {
public:
    virtual ~WindowServer() = default;

    // The windows in front-to-back order; none when the list cannot be had.
    virtual std::optional<std::vector<WindowInfo>> copyWindowInfo(std::uint32_t options) = 0;

    // One entry per display: the id of the space it currently shows, absent
    // when that display's entry is missing or of another kind. None when the
    // window server gives nothing usable.
    virtual std::optional<std::vector<std::optional<SpaceID>>> currentSpaces() = 0;

    // The spaces of the given windows, for the spaces selected by the mask;
    // none when the answer is missing or not a list of numbers.
    virtual std::optional<std::vector<SpaceID>>
    spacesForWindows(std::uint32_t selectorMask, const std::vector<WindowNumber>& windows) = 0;
};

} // namespace corvane
