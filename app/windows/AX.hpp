#pragma once

// Typed reads over Accessibility elements that turn every failure into an
// absent value, the window list that tells an application without windows
// from one that does not answer, and restacking a set of windows.

#include "app/windows/platform/Accessibility.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::AX {

// How long the window layer waits for an application it asks something; it
// bounds what a hung application costs.
inline constexpr double messagingTimeout = 0.5;

// A geometry value of the kind T stands for (Point, Size or Rect); nothing
// when the read fails or gives a value of another kind.
template <class T> std::optional<T> axValue(const AXElement& element, std::string_view attribute) {
    AXValue value;
    if (element.copyAttributeValue(attribute, value) != AXError::success) {
        return std::nullopt;
    }
    if (const T* geometry = std::get_if<T>(&value)) {
        return *geometry;
    }
    return std::nullopt;
}

std::optional<std::string> string(const AXElement& element, std::string_view attribute);

// The Boolean value of a number; nothing for no value, a failed read or a
// value that is not a number (a string "false" is not false).
std::optional<bool> bool_(const AXElement& element, std::string_view attribute);

std::optional<AXElement> element(const AXElement& element, std::string_view attribute);

// The application's windows in its own order; an empty list when it answered
// that it has none; nothing when it did not answer.
std::optional<std::vector<AXElement>> windowsIfAnswered(const AXElement& application);

// Raises the windows so that the first ends frontmost and the others follow
// behind it in list order; only the first one's application is brought to
// the front.
void restack(Accessibility& accessibility, const std::vector<std::pair<AXElement, Pid>>& windows);

} // namespace corvane::AX
