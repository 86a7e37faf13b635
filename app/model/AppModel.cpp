#include "app/model/AppModel.hpp"

#include "app/model/DocumentsFolder.hpp"

#include <exception>
#include <string>
#include <system_error>

namespace corvane {

namespace {

// The document, or none when there is no file; a file that cannot be read or
// decoded is logged with `failure` (when given), kept aside, which the
// person is told, and also gives none. A folder in the document's place is
// never moved; the person is told about it all the same.
template <class T>
std::optional<T> load(JSONFile<T>& file, const Log& log, const char* failure, DocumentAlerts& alerts) {
    bool isFolder = false;
    try {
        return file.load();
    } catch (const std::exception& e) {
        if (failure) log.error(std::string(failure) + e.what());
        const auto* system = dynamic_cast<const std::system_error*>(&e);
        isFolder = system != nullptr && system->code() == std::errc::is_a_directory;
    }
    try {
        if (auto copy = file.keepUnreadableAside()) {
            alerts.keptAside(file.url, *copy);
        } else if (isFolder) {
            alerts.folderInPlace(file.url);
        }
    } catch (const std::exception& e) {
        // Left in place; the next save tries again and fails rather than overwrite it.
        log.error("Couldn't keep the unreadable document aside: " + std::string(e.what()));
    }
    return std::nullopt;
}

} // namespace

AppModel::AppModel(AppContext context)
    : platform_(context.platform),
      alerts_(context.alerts),
      permission_(context.platform),
      updater_(context.platform, context.defaults),
      sessionHistory_(context.platform.loop, context.defaults, context.alerts, std::move(context.history)),
      historyFile_(context.documentsFolder / "history.json"),
      presenter_(context.platform, context.presenterWindows),
      animator_(context.platform),
      observer_(context.platform),
      settingsFile_(context.documentsFolder / "settings.json"),
      layoutsFile_(context.documentsFolder / "layouts.json"),
      projectsFile_(context.documentsFolder / "projects.json"),
      closedFile_(context.documentsFolder / "closed.json"),
      namesFile_(context.documentsFolder / "names.json"),
      documentsRefusal_(DocumentsFolder::refusal(context.documentsFolder, false)),
      hotkeyCenter_(context.platform.hotKeys) {
    historySaver_ = history_.observe([this](const ArrangementHistory&) { saveHistory(); });
    loadDocuments();
}

AppModel::~AppModel() = default;

void AppModel::loadDocuments() {
    auto& alerts = documentAlerts_;
    if (documentsRefusal_) {
        log_.error(std::string("Not using the documents: ") + documentsRefusal_->what());
        alerts.folderRefused(settingsFile_.url.parent_path(), *documentsRefusal_);
        return;
    }
    settings_.set(load(settingsFile_, log_, "Couldn't read settings, using defaults: ", alerts)
                      .value_or(AppSettings{}));
    if (auto layouts = load(layoutsFile_, log_, "Couldn't read layouts: ", alerts))
        library_.set(std::move(*layouts));
    if (auto projects = load(projectsFile_, log_, "Couldn't read projects: ", alerts))
        projectLibrary_.set(std::move(*projects));
    recentlyClosed_.set(load(closedFile_, log_, nullptr, alerts).value_or(RecentlyClosedWindows{}));
    windowNames_.set(load(namesFile_, log_, nullptr, alerts).value_or(WindowNames{}));
    // A history that differs from the empty one is written back at once, in
    // the encoder's form, because the history saves itself on every change.
    history_.set(load(historyFile_, log_, nullptr, alerts)
                     .value_or(ArrangementHistory(ArrangementHistory::defaultCapacity)));
}

void AppModel::saveHistory() {
    save(historyFile_, history_.get(), "Couldn't save undo history: ");
}

} // namespace corvane
