/*
 * Words and shows the alerts about documents that can't be read or saved. Each public report
 * builds its text from a plain name for the document, its path with the home folder shortened and,
 * where there is one, the system's reason. All of them end in show, which puts the alert up from
 * the main loop. The set toldFailures_ limits save failures to one alert per document.
 */
#include "app/model/DocumentAlerts.hpp"

#include "core/history/FolderProblem.hpp"
#include "core/history/PathText.hpp"

#include <cctype>
#include <map>
#include <system_error>
#include <utility>

namespace corvane {

namespace {

// The system's reason, as a sentence starts.
std::string reason(const std::exception& failure) {
    // For a system error the code's message is the bare reason, while what() may put other text in
    // front of it.
    const auto* system = dynamic_cast<const std::system_error*>(&failure);
    std::string text = system ? system->code().message() : failure.what();
    // The cast matters because toupper is undefined for negative values, which a plain char can
    // hold for bytes outside ASCII. An empty text is left alone.
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

} // namespace

// Uses the user's home folder; the other constructor lets the caller choose the one that paths are
// shortened by.
DocumentAlerts::DocumentAlerts(MainLoop& loop, Alerts& alerts)
    : DocumentAlerts(loop, alerts, PathText::homeFolder()) {}

DocumentAlerts::DocumentAlerts(MainLoop& loop, Alerts& alerts, std::string home)
    : loop_(loop), alerts_(alerts), home_(std::move(home)) {}

// Goes by the file name alone, whatever the folder. A name not in the table, such as notes.json,
// is shown in quotation marks.
std::string DocumentAlerts::contentOf(const std::filesystem::path& document) {
    static const std::map<std::string, std::string, std::less<>> contents{
        {"settings.json", "your settings"},  {"layouts.json", "your saved layouts"},
        {"projects.json", "your projects"},  {"closed.json", "the list of closed windows"},
        {"names.json", "your window names"}, {"history.json", "the undo history"},
    };
    const std::string name = document.filename().string();
    if (auto found = contents.find(name); found != contents.end()) return found->second;
    return "\u201C" + name + "\u201D";
}

void DocumentAlerts::saveFailed(const std::filesystem::path& document, const std::exception& failure) {
    // Saving is tried again with each change, so without this check a lasting fault would bring up
    // an alert every time.
    if (!toldFailures_.insert(document).second) return;
    Alert alert;
    alert.style = Alert::Style::critical;
    alert.message = "Corvane couldn't save changes to " + contentOf(document) + ".";
    alert.informativeText =
        reason(failure) + " (\u201C" + shown(document) +
        "\u201D). The change stays in effect until Corvane quits, and Corvane tries to save "
        "again with the next change.";
    show(std::move(alert));
}

void DocumentAlerts::keptAside(const std::filesystem::path& document, const std::filesystem::path& copy) {
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = "Corvane couldn't read " + contentOf(document) + ".";
    alert.informativeText =
        "The unreadable file is kept as \u201C" + shown(copy) + "\u201D, and Corvane started without it.";
    show(std::move(alert));
}

// Marks the document as told without looking at the result, so this alert is shown even if a
// failure was reported before.
void DocumentAlerts::folderInPlace(const std::filesystem::path& document) {
    // Every save fails while the folder is there, which this alert says.
    toldFailures_.insert(document);
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = "Corvane couldn't read " + contentOf(document) + ".";
    alert.informativeText = "\u201C" + shown(document) +
                            "\u201D is a folder, so Corvane started without it and left it as it is. Changes "
                            "aren't saved until the folder is moved away.";
    show(std::move(alert));
}

void DocumentAlerts::folderRefused(const std::filesystem::path& folder,
                                   const CheckedFolder::Failure& refusal) {
    const FolderProblem problem = FolderProblem::of(refusal, home_);
    const std::string why = refusal.code().message();
    // The folder refused may be one above the documents'.
    const std::string where = refusal.path() == folder.string()
                                  ? "\u201C" + shown(folder) + "\u201D " + why
                                  : "\u201C" + shown(folder) + "\u201D is inside \u201C" +
                                        shown(refusal.path()) + "\u201D, which " + why;
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = "Corvane couldn't read or save your settings, layouts and projects.";
    // The advice to start again depends on the remedy: with none known, both sentences are left
    // out.
    alert.informativeText =
        where +
        ", so Corvane started without what is saved there and saves nothing there. Changes "
        "stay in effect until Corvane quits." +
        (problem.remedy.empty() ? "" : " " + problem.remedy + " Then start Corvane again.");
    show(std::move(alert));
}

std::string DocumentAlerts::shown(const std::filesystem::path& path) const {
    return PathText::abbreviatingHome(path.string(), home_);
}

void DocumentAlerts::show(Alert alert) {
    alert.buttons = {{"OK", false}};
    // The delay of 0 lets the reporting call return before the alert appears. The lambda is
    // mutable so that the alert can be moved out of it, and the tokens of both the timer and the
    // alert are kept in tokens_.
    tokens_.push_back(loop_.after(0, [this, alert = std::move(alert)]() mutable {
        tokens_.push_back(alerts_.show(std::move(alert), [](std::size_t) {}));
    }));
}

} // namespace corvane
