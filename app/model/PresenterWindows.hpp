#pragma once

// The seam between the window presenter and the windows it opens. The
// presenter decides when a window is made, shown, brought forward or closed
// and how large it opens; the implementation behind this seam builds the
// real window around its content. Logic tests use a recording fake.

#include "app/windows/TerminalWindow.hpp"
#include "core/base/Geometry.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvane {

class AppModel;

// How one of the application's titled windows opens. Sizes are of the
// content, in points.
struct WindowDescription {
    std::string title{};
    Size contentSize{};
    std::optional<Size> minimumContentSize{};
    std::optional<double> maximumContentWidth{}; // no height limit
    bool resizable = false;
    // Remembers the window's frame under this name across launches; the
    // first time it opens centred.
    std::optional<std::string> frameAutosaveName{};
};

// A titled window that is kept when closed and shown again later.
class PresentedWindow {
public:
    virtual ~PresentedWindow() = default;
    virtual bool isVisible() const = 0;
    // Shows it if hidden, makes it the key window and brings it to the front.
    virtual void makeKeyAndOrderFront() = 0;
    // Hides it; the window's will-close hook runs first.
    virtual void close() = 0;
};

// The session-history window's controller: it makes its window on first use.
class HistoryWindowHandle {
public:
    virtual ~HistoryWindowHandle() = default;
    virtual void show() = 0;
};

// The project picker's controller.
class ProjectPickerHandle {
public:
    virtual ~ProjectPickerHandle() = default;
    virtual void show(const TerminalWindow& window) = 0;
};

class PresenterWindows {
public:
    virtual ~PresenterWindows() = default;

    // The onboarding window, centred. `willClose` runs each time it is about
    // to close, by its close button or by its content's own close action.
    virtual std::unique_ptr<PresentedWindow> makeOnboarding(AppModel& model, const WindowDescription& description,
                                                            std::function<void()> willClose) = 0;
    // The settings window, centred.
    virtual std::unique_ptr<PresentedWindow> makeSettings(AppModel& model, const WindowDescription& description) = 0;
    // None while this build has no such window.
    virtual std::unique_ptr<HistoryWindowHandle> makeHistory(AppModel& model) = 0;
    virtual std::unique_ptr<ProjectPickerHandle> makeProjectPicker(AppModel& model) = 0;
};

} // namespace corvane
