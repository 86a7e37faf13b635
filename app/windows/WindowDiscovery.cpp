/*
 * Lists the windows of the enabled terminal applications by asking each process through
 * Accessibility. Running applications are first narrowed to candidates, then each candidate's
 * windows are filtered by role and read into records. The previous result serves as a memory: an
 * application that does not answer, or a window whose geometry cannot be read, keeps its old
 * record instead of vanishing. Applications come in the workspace's order, and windows in the
 * order their application lists them.
 */
#include "app/windows/WindowDiscovery.hpp"

#include "app/windows/AX.hpp"

#include <optional>

namespace corvane::WindowDiscovery {

namespace {

WindowNumber windowNumber(const AXElement& element) {
    WindowNumber number = 0;
    // A number of 0 counts as none even when the call succeeds. The fallback keeps the hash's low
    // 32 bits, so 0x100000005 would become 5.
    if (element.windowNumber(number) == AXError::success && number != 0) {
        return number;
    }
    return static_cast<WindowNumber>(element.hash() & 0xFFFFFFFFu);
}

std::optional<AXElement> focusedWindow(const Platform& platform) {
    auto frontmost = platform.workspace.frontmostApplication();
    if (!frontmost) {
        return std::nullopt;
    }
    AXElement application = platform.accessibility.createApplication(frontmost->pid);
    // The timeout is set before the first query, so that a hanging application does not hold up
    // discovery for longer than that.
    application.setMessagingTimeout(AX::messagingTimeout);
    return AX::element(application, "AXFocusedWindow");
}

bool keptByRole(const AXElement& element, bool isMinimized) {
    auto subrole = AX::string(element, "AXSubrole");
    // A window that does not tell its subrole is kept rather than lost.
    if (!subrole || *subrole == "AXStandardWindow") {
        return true;
    }
    // Dialogs count only while minimised.
    return isMinimized && *subrole == "AXDialog";
}

} // namespace

std::vector<Candidate> candidates(const Platform& platform, const std::set<std::string>& enabledAppIDs) {
    std::vector<Candidate> list;
    for (const auto& running : platform.workspace.runningApplications()) {
        if (running.isTerminated || !running.bundleID) {
            continue;
        }
        auto app = TerminalApp::app(*running.bundleID);
        // Two filters apply: the bundle identifier must belong to a known terminal, and that
        // terminal's own identifier must be enabled.
        if (!app || !enabledAppIDs.count(app->id)) {
            continue;
        }
        list.push_back(Candidate{running.pid, std::move(*app), *running.bundleID});
    }
    return list;
}

std::vector<TerminalWindow> discover(const Platform& platform, const std::set<std::string>& enabledAppIDs,
                                     const std::vector<TerminalWindow>& previous) {
    const auto found = candidates(platform, enabledAppIDs);
    std::vector<TerminalWindow> result;
    // With no candidates nothing is asked through Accessibility, and the previous windows are
    // dropped.
    if (found.empty()) {
        return result;
    }

    // Asked once for the whole pass, so all windows are compared with the same focused element.
    const auto focused = focusedWindow(platform);

    for (const auto& candidate : found) {
        AXElement application = platform.accessibility.createApplication(candidate.pid);
        application.setMessagingTimeout(AX::messagingTimeout);

        // The pointers refer into the caller's list, which outlives this call. Matching by process
        // keeps the windows of two instances of one application apart.
        std::vector<const TerminalWindow*> before;
        for (const auto& window : previous) {
            if (window.pid == candidate.pid) {
                before.push_back(&window);
            }
        }

        auto elements = AX::windowsIfAnswered(application);
        // No answer differs from an empty list: the first keeps the old records unchanged, focus
        // and title included, while the second means the application has no windows now.
        if (!elements) {
            for (const auto* window : before) {
                result.push_back(*window);
            }
            continue;
        }

        for (const auto& element : *elements) {
            // A role that cannot be read compares unequal too, so such an element is skipped.
            if (AX::string(element, "AXRole") != "AXWindow") {
                continue;
            }
            // The state is needed before the role check, since it decides whether a dialog counts.
            // If unreadable it is false, which leaves dialogs out.
            bool isMinimized = AX::bool_(element, "AXMinimized").value_or(false);
            if (!keptByRole(element, isMinimized)) {
                continue;
            }
            auto position = AX::axValue<Point>(element, "AXPosition");
            auto size = AX::axValue<Size>(element, "AXSize");
            std::optional<Rect> frame;
            if (position && size) {
                Rect rect(*position, *size);
                // Both sides must exceed 1, so a window of 800 by 1 counts as having no usable
                // frame.
                if (rect.width() > 1 && rect.height() > 1) {
                    frame = rect;
                }
            }
            // Read before the frame is judged, because the number is what finds the old record
            // below.
            WindowNumber number = windowNumber(element);
            if (!frame) {
                // Geometry that cannot be read (or a window shrunk to a line)
                // keeps what was known of the window.
                for (const auto* window : before) {
                    if (window->windowID == number) {
                        result.push_back(*window);
                        break;
                    }
                }
                // A window without a usable frame that was not known before is left out until its
                // geometry can be read.
                continue;
            }
            TerminalWindow window;
            window.windowID = number;
            window.element = element;
            window.pid = candidate.pid;
            window.app = candidate.app;
            window.bundleID = candidate.bundleID;
            window.title = AX::string(element, "AXTitle").value_or("");
            window.frame = *frame;
            window.isMinimized = isMinimized;
            window.isFullscreen = AX::bool_(element, "AXFullScreen").value_or(false);
            // False for every window when no focused element could be had.
            window.isFocused = focused && *focused == element;
            result.push_back(std::move(window));
        }
    }
    return result;
}

} // namespace corvane::WindowDiscovery
