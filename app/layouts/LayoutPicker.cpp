/*
 * Builds the rows for one project, narrows them by the typed query and turns a chosen row into a
 * layout assignment on the model. The picker holds the project's id rather than the project, so
 * rows and the current mark are worked out from the model's present state at each call. Choosing a
 * row and starting a capture both end the popover through the same dismiss callback.
 */
#include "app/layouts/LayoutPicker.hpp"

#include "app/layouts/AssignedLayoutBadge.hpp"
#include "app/model/AppModel.hpp"
#include "core/base/Unicode.hpp"

namespace corvane {

std::vector<LayoutPicker::Choice> LayoutPicker::allChoices(const Project& project, AppModel& model) {
    return layoutChoices(model, AssignedLayoutBadge::previewCount(project));
}

std::vector<LayoutPicker::Choice> LayoutPicker::filter(std::vector<Choice> choices, const std::string& query,
                                                       const std::string& locale) {
    const std::string_view trimmed = trimmingSpacesAndTabs(query);
    if (trimmed.empty()) return choices;
    // Erasing in place keeps the remaining rows in their original order, which submit relies on
    // when it takes the first one.
    std::erase_if(choices, [&](const Choice& choice) {
        return !containsLocalizedCaseInsensitive(choice.title, trimmed, locale);
    });
    return choices;
}

LayoutPicker::LayoutPicker(AppModel& model, Uuid project, std::function<void()> dismiss,
                           std::function<void(const Uuid&)> beginCapture)
    : model_(model), projectID_(project), dismiss_(std::move(dismiss)), beginCapture_(std::move(beginCapture)) {
    focusTimer_ = model_.platform().loop.after(focusDelay, [this] { searchFocused.set(true); });
}

Project LayoutPicker::project() const {
    if (const auto found = model_.projectLibrary().get().project(projectID_)) return *found;
    return Project{.id = projectID_};
}

std::vector<LayoutPicker::Choice> LayoutPicker::choices() const {
    return filter(allChoices(project(), model_), query.get());
}

// Both sides may be empty, so the row without a layout is the current one for a project that has
// none.
bool LayoutPicker::isCurrent(const Choice& choice) const { return choice.layout == project().layout; }

std::string LayoutPicker::noMatchText() const { return "No layouts match \u201C" + query.get() + "\u201D"; }

std::string LayoutPicker::addTitle() const { return "New Layout from \u201C" + project().name + "\u201D"; }

void LayoutPicker::choose(const Choice& choice) {
    model_.assignLayout(choice.layout, projectID_);
    dismiss_();
}

void LayoutPicker::submit() {
    // The rows are held in a local vector, so the reference handed to choose stays valid while the
    // dismiss callback runs.
    const auto left = choices();
    if (!left.empty()) choose(left.front());
}

void LayoutPicker::startNewLayout() {
    // The popover may be gone by the time the capture starts: nothing of it
    // is used then.
    auto begin = beginCapture_;
    const Uuid id = projectID_;
    dismiss_();
    model_.platform().loop.post([begin, id] {
        if (begin) begin(id);
    });
}

void LayoutPicker::hover(const std::string& id, bool inside) {
    if (inside) {
        hovered.set(id);
    } else if (hovered.get() == id) {
        hovered.set(std::nullopt);
    }
}

void LayoutPicker::disappeared() {
    if (PanelHandle* panel = model_.presenter().panel()) panel->restoreKeyStatus();
}

} // namespace corvane
