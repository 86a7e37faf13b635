/*
 * Finds an application's icon by bundle identifier: the cache answers first, otherwise the
 * installed bundle's file icon is fetched and kept for later calls.
 */
#include "app/panel/AppIcons.hpp"

namespace corvane {

std::optional<IconImage> AppIcons::forBundleID(std::string_view bundleID) {
    if (const auto found = cache_.find(bundleID); found != cache_.end()) return found->second;
    const auto url = workspace_.urlForApplication(bundleID);
    if (!url) return std::nullopt;
    const auto icon = workspace_.fileIcon(*url);
    if (!icon) return std::nullopt;
    cache_.emplace(std::string(bundleID), *icon);
    return icon;
}

} // namespace corvane
