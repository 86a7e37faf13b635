#pragma once

// The icons of terminal applications in the panel's chips and summaries.
// A live window's icon comes from its running process, asked anew at every
// redraw; an application known only by its bundle identifier is found
// through its installed bundle, and the icons found are kept for the rest
// of the run: the cache only grows, holds only icons that were found, and
// keys on the exact identifier (letter case counts). An identifier with no
// installed application is asked again the next time, so an application
// installed later is found. Where no icon is found, the views draw the
// "terminal" symbol instead.

#include "app/windows/platform/Workspace.hpp"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class AppIcons {
public:
    // The symbol drawn where no icon was found.
    static constexpr std::string_view fallbackSymbol = "terminal";

    explicit AppIcons(Workspace& workspace) : workspace_(workspace) {}
    AppIcons(const AppIcons&) = delete;
    AppIcons& operator=(const AppIcons&) = delete;

    // The running application's icon (none when it quit or has none).
    std::optional<IconImage> forProcess(Pid pid) const { return workspace_.applicationIcon(pid); }
    // The installed application's icon, through the cache.
    std::optional<IconImage> forBundleID(std::string_view bundleID);

    std::size_t cachedCount() const { return cache_.size(); }

private:
    Workspace& workspace_;
    std::map<std::string, IconImage, std::less<>> cache_;
};

} // namespace corvane
