/*
 * Turns the session-history manager's current values into one Content value for the widgets, and
 * passes the controls' actions on to the manager or the presenter. content() reads everything anew
 * on each call, so a caller has to ask again after a change. The menu lists come straight from the
 * policy's and the manager's allCases(), so a choice added there appears here without an edit.
 */
#include "app/history/SessionHistorySettingsSection.hpp"

#include "app/history/HistoryView.hpp"
#include "app/model/AppModel.hpp"

namespace corvane {

using Retention = SessionHistoryPolicy::Retention;
using SizeLimit = SessionHistoryPolicy::SizeLimit;

SessionHistorySettingsSection::SessionHistorySettingsSection(AppModel& model, HistoryFormats formats)
    : model_(model), history_(model.sessionHistory()), formats_(std::move(formats)) {}

SessionHistorySettingsSection::~SessionHistorySettingsSection() = default;

// The first matching state wins and the rest give no warning. Only the missing line offers the
// "Fix" button, because fix() just calls enable() again; the other two warnings merely inform.
std::optional<SessionHistorySettingsSection::Warning> SessionHistorySettingsSection::warning() const {
    const SessionHistory::ShellStatus& status = history_.shellStatus().get();
    if (status.isUnsupportedShell()) {
        return Warning{"info.circle",
                       "Your login shell is " + status.text() + ". Session history currently records zsh terminals only.",
                       Warning::Tone::secondary, false};
    }
    if (status.isUnreadableConfig()) return Warning{"exclamationmark.triangle", status.text(), Warning::Tone::orange, false};
    if (status.isMissing()) {
        return Warning{"exclamationmark.triangle",
                       "The " + std::string(SessionHistory::brand) +
                           " line isn't in your .zshrc, so new terminals aren't recorded.",
                       Warning::Tone::orange, true};
    }
    return std::nullopt;
}

SessionHistorySettingsSection::Content SessionHistorySettingsSection::content() const {
    Content content;
    content.isEnabled = history_.isEnabled().get();
    content.showsOptions = content.isEnabled;
    // While history is off the warning stays empty, even if the shell status would give one.
    if (content.isEnabled) content.warning = warning();
    content.isPaused = history_.isPaused().get();
    content.retention = history_.retention().get();
    content.sizeLimit = history_.sizeLimit().get();
    content.excludedPrograms = history_.excludedPrograms().get();
    content.stored = formats_.byteCount(history_.storedBytes().get());
    // This must come after the size is formatted above, since it replaces that text. Both fields
    // are set together, so the "Unavailable" size always comes with its explanation.
    if (const auto& problem = history_.unavailable().get()) {
        content.stored = std::string(unavailableSize);
        content.unavailable = HistoryView::unavailableMessage(*problem);
    }
    content.error = history_.lastError().get();
    return content;
}

std::vector<SessionHistorySettingsSection::Item<Retention>> SessionHistorySettingsSection::retentionItems() {
    std::vector<Item<Retention>> items;
    for (const Retention retention : Retention::allCases()) items.push_back({retention.title(), retention});
    return items;
}

std::vector<SessionHistorySettingsSection::Item<SizeLimit>> SessionHistorySettingsSection::sizeLimitItems() {
    std::vector<Item<SizeLimit>> items;
    for (const SizeLimit limit : SizeLimit::allCases()) items.push_back({limit.title(), limit});
    return items;
}

std::vector<SessionHistorySettingsSection::Item<SessionHistory::DeleteRange>>
SessionHistorySettingsSection::deleteItems() {
    std::vector<Item<SessionHistory::DeleteRange>> items;
    // The ellipsis is added here and is not part of the range's own title: choosing an item leads
    // to confirmAndDelete(), which asks first. "Last Hour" thus reads "Last Hour…".
    for (const auto& range : SessionHistory::DeleteRange::allCases()) items.push_back({range.title() + "\u2026", range});
    return items;
}

void SessionHistorySettingsSection::setEnabled(bool on) {
    if (on) {
        history_.enable();
    } else {
        history_.disable();
    }
}

void SessionHistorySettingsSection::openHistory() {
    model_.presenter().showHistory(model_);
}

void SessionHistorySettingsSection::appeared() {
    // The refresh is held in tasks_, so disappeared() can cancel it and it cannot outlive the
    // section.
    tasks_.start(model_.platform().loop, history_.refreshStats());
}

} // namespace corvane
