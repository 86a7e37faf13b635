/*
 * Derives the deck's drawing values and texts from the fields handed over at construction, and
 * words and flips the reopen setting. The deck reads only those fields, so a new one must be built
 * once projects or windows change. The toggle holds no value of its own and asks the settings at
 * each call.
 */
#include "app/projects/ProjectStack.hpp"

#include "core/arrange/TerminalActivity.hpp"

namespace corvane {

std::vector<ProjectStack::BehindCard> ProjectStack::behindCards() const {
    std::vector<BehindCard> cards;
    for (std::size_t i = fields_.behind.size(); i-- > 0;) {
        // Position 0 gives width 0.95, offset 5, opacity 0.75; position 1 gives 0.9, 10 and 0.5.
        const double step = static_cast<double>(i + 1);
        cards.push_back({fields_.behind[i], 1 - 0.05 * step, 5 * step, 1 - 0.25 * step});
    }
    return cards;
}

std::optional<ProjectStack::WindowsLine> ProjectStack::windowsLine() const {
    std::vector<TerminalWindow> open;
    for (const auto& pair : fields_.members)
        if (pair.window) open.push_back(*pair.window);
    if (open.empty()) return std::nullopt;
    WindowsLine line;
    for (const auto& window : open) {
        if (line.icons.size() < maxIcons) line.icons.push_back(window);
        line.busy = line.busy || TerminalActivity::isBusy(window.title);
    }
    // A lone window without a title falls back to its application's name.
    if (open.size() == 1)
        line.text = open[0].title.empty() ? open[0].app.name : open[0].title;
    else
        line.text = std::to_string(open.size()) + " windows";
    return line;
}

std::string ProjectStack::accessibilityLabel() const {
    return std::to_string(fields_.count) + " projects, " + fields_.top.name + " on top";
}

std::string ReopenToggle::help() const {
    return isOn() ? "Switching to a project opens new windows for members that aren't open"
                  : "Switching to a project only arranges the windows that are open";
}

void ReopenToggle::toggle() {
    const bool on = isOn();
    model_.updateSettings([on](AppSettings& settings) { settings.reopenClosedWindows = !on; });
}

} // namespace corvane
