/*
 * Stateless rules for an update check. A stored ID first goes through installID, which brings it
 * to lower case or replaces it; items then tests it again before adding it to the query, so a bad
 * ID is left out rather than sent.
 */
#include "core/model/UpdateFeedParameters.hpp"

#include "core/base/Unicode.hpp"

#include <algorithm>

namespace corvane::UpdateFeedParameters {

std::vector<std::pair<std::string, std::string>> items(const std::optional<std::string>& installID,
                                                       const std::string& version, bool sharingUsageCount) {
    std::vector<std::pair<std::string, std::string>> result;
    if (sharingUsageCount && installID && isValidInstallID(*installID))
        result.emplace_back(std::string(installIDKey), *installID);
    result.emplace_back(std::string(versionKey), version);
    return result;
}

bool isValidInstallID(std::string_view text) {
    // The length is 32 digits plus 4 hyphens; the parser then judges the characters.
    return text.size() == 36 && Uuid::fromString(text).has_value();
}

InstallID installID(const std::optional<std::string>& stored, const std::function<Uuid()>& generate) {
    // generate runs only when the stored ID is absent or invalid.
    if (stored && isValidInstallID(*stored)) return {lowercased(*stored), false};
    return {lowercased(generate().uuidString()), true};
}

std::string userAgent(const std::string& frameworkDefault, const std::optional<std::string>& darwinRelease) {
    if (!darwinRelease || darwinRelease->empty()) return frameworkDefault;
    // "24.1.0" passes and gives " Darwin/24.1.0"; "24.1.0-rc" fails at the hyphen, and the default
    // is returned unchanged.
    const bool plain = std::all_of(darwinRelease->begin(), darwinRelease->end(),
                                   [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
    if (!plain || frameworkDefault.find("Darwin/") != std::string::npos) return frameworkDefault;
    return frameworkDefault + " Darwin/" + *darwinRelease;
}

} // namespace corvane::UpdateFeedParameters
