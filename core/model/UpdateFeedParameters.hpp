// What the application hands to the software-update framework, as rules that
// need no framework: the query items appended to the update feed, the
// anonymous install ID that goes with them while the user shares it, and the
// user agent.
#pragma once

#include "core/base/Uuid.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::UpdateFeedParameters {

inline constexpr std::string_view installIDKey = "iid";
inline constexpr std::string_view versionKey = "v";

// ("iid", the ID as given) first when sharing is on and the ID is valid, then
// ("v", version) always.
std::vector<std::pair<std::string, std::string>> items(const std::optional<std::string>& installID,
                                                       const std::string& version, bool sharingUsageCount);

// Exactly 36 characters in the 8-4-4-4-12 hexadecimal form, either case.
bool isValidInstallID(std::string_view text);

struct InstallID {
    std::string id;
    bool isNew = false; // the caller stores a new one
};

// A valid stored ID (in lower case, not new); otherwise a generated one in
// lower case, new.
InstallID installID(const std::optional<std::string>& stored, const std::function<Uuid()>& generate);

// The default with " Darwin/" and the release appended, unless the release
// is absent, empty or holds anything but ASCII digits and dots, or the default
// names a release already.
std::string userAgent(const std::string& frameworkDefault, const std::optional<std::string>& darwinRelease);

} // namespace corvane::UpdateFeedParameters
