#pragma once

// The layout picker of a project card: the rows it offers ("None", the four
// presets, every saved layout), the search over their titles, which row is
// current, and what choosing a row or the new-layout button does. The
// popover's view state (query, hovered row, search focus) lives here for as
// long as the popover is shown; the widgets only draw it and report clicks,
// typing and the pointer.
//
// Edge cases:
// - Preset thumbnails are drawn for the project's member count kept within
//   2 ... 6.
// - The query is trimmed of spaces and tabs, not of line breaks; titles
//   match when they contain it, compared as the locale does without case.
// - Submitting the search takes the first row left ("None" while the query
//   is empty, which clears the project's layout) and nothing when none is.
// - A project whose saved layout is gone has no current row.
// - Leaving a row clears the hover only while it still names that row, so
//   a late leave of the previous row keeps the next one highlighted.

#include "app/layouts/LayoutChoices.hpp"
#include "app/support/Observable.hpp"
#include "app/support/Token.hpp"
#include "core/base/Geometry.hpp"
#include "core/base/Uuid.hpp"
#include "core/model/Project.hpp"
#include "core/model/ProjectLayout.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class AppModel;

class LayoutPicker {
public:
    static constexpr double focusDelay = 0.05;
    static constexpr const char* addID = "add";

    using Choice = LayoutChoice;

    // Every row for the project, in order, before any search.
    static std::vector<Choice> allChoices(const Project& project, AppModel& model);
    // The rows whose title contains the query.
    static std::vector<Choice> filter(std::vector<Choice> choices, const std::string& query,
                                      const std::string& locale = {});

    // `dismiss` closes the popover; `beginCapture` starts a capture for a
    // project (the panel's, when the panel is still there; else it does
    // nothing). Shown at once: the search field takes the focus shortly.
    LayoutPicker(AppModel& model, Uuid project, std::function<void()> dismiss,
                 std::function<void(const Uuid&)> beginCapture);
    LayoutPicker(const LayoutPicker&) = delete;
    LayoutPicker& operator=(const LayoutPicker&) = delete;

    Observable<std::string> query{std::string()};
    Observable<std::optional<std::string>> hovered{std::nullopt};
    Observable<bool> searchFocused{false};

    // The project as the model has it now (an empty one with the id once it
    // is gone).
    Project project() const;
    // The rows left by the search, anew on every call.
    std::vector<Choice> choices() const;
    bool isCurrent(const Choice& choice) const;
    // The text shown instead of rows when the search leaves none.
    std::string noMatchText() const;
    bool showsClearButton() const { return !query.get().empty(); }
    // "New Layout from “name”".
    std::string addTitle() const;

    // A click on the row: assigns its layout, then dismisses.
    void choose(const Choice& choice);
    // Return in the search field.
    void submit();
    // The new-layout button: dismisses, then starts the capture on the next
    // turn of the loop.
    void startNewLayout();
    // The pointer entered or left a row (or the new-layout button, `addID`).
    void hover(const std::string& id, bool inside);
    // The popover went away: the panel, when shown, becomes key again.
    void disappeared();

private:
    AppModel& model_;
    Uuid projectID_;
    std::function<void()> dismiss_;
    std::function<void(const Uuid&)> beginCapture_;
    Token focusTimer_;
};

} // namespace corvane
