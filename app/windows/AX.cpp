/*
 * Reads attributes of Accessibility elements into typed optionals and reorders windows. Each read
 * copies the attribute into a variant, gives up on any error, and then accepts the kinds of value
 * it can use. The window list alone looks at which error came back.
 */
#include "app/windows/AX.hpp"

namespace corvane::AX {

std::optional<std::string> string(const AXElement& element, std::string_view attribute) {
    AXValue value;
    if (element.copyAttributeValue(attribute, value) != AXError::success) {
        return std::nullopt;
    }
    if (auto* text = std::get_if<std::string>(&value)) {
        return std::move(*text);
    }
    return std::nullopt;
}

std::optional<bool> bool_(const AXElement& element, std::string_view attribute) {
    AXValue value;
    if (element.copyAttributeValue(attribute, value) != AXError::success) {
        return std::nullopt;
    }
    if (const bool* flag = std::get_if<bool>(&value)) {
        return *flag;
    }
    // Any nonzero number counts as true, so 2 gives true and 0 gives false.
    if (const std::int64_t* integer = std::get_if<std::int64_t>(&value)) {
        return *integer != 0;
    }
    if (const double* real = std::get_if<double>(&value)) {
        return *real != 0;
    }
    return std::nullopt;
}

std::optional<AXElement> element(const AXElement& element, std::string_view attribute) {
    AXValue value;
    if (element.copyAttributeValue(attribute, value) != AXError::success) {
        return std::nullopt;
    }
    // A successful read can still hold an empty element, which is reported as absent.
    if (auto* found = std::get_if<AXElement>(&value); found && *found) {
        return std::move(*found);
    }
    return std::nullopt;
}

std::optional<std::vector<AXElement>> windowsIfAnswered(const AXElement& application) {
    AXValue value;
    switch (application.copyAttributeValue("AXWindows", value)) {
    case AXError::success:
        if (auto* list = std::get_if<std::vector<AXElement>>(&value)) {
            return std::move(*list);
        }
        // The application did answer, so a value that is not a list counts as no windows.
        return std::vector<AXElement>{};
    case AXError::noValue:
    case AXError::attributeUnsupported:
        return std::vector<AXElement>{};
    // Other errors say nothing about the windows, so callers must not take them for an empty list.
    default:
        return std::nullopt;
    }
}

void restack(Accessibility& accessibility, const std::vector<std::pair<AXElement, Pid>>& windows) {
    if (windows.empty()) {
        return;
    }
    accessibility.createApplication(windows.front().second).setAttributeValue("AXFrontmost", true);
    // Goes from back to front because each raise puts its window on top: for A, B, C it raises C,
    // B, then A.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        it->first.performAction("AXRaise");
    }
    windows.front().first.setAttributeValue("AXMain", true);
}

} // namespace corvane::AX
