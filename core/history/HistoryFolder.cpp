/*
 * Opens the history folder, checks its files against one list of names and reads the two flags;
 * opening comes first, because the checks and flags work through the CheckedFolder it returns.
 */
#include "core/history/HistoryFolder.hpp"

#include "core/history/HistoryDatabase.hpp"

namespace corvane::HistoryFolder {

const std::vector<std::string>& fileNames() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<std::string> names = [] {
        const std::string database(HistoryDatabase::fileName);
        // SQLite appends its suffixes to the whole file name: History.sqlite gives
        // History.sqlite-wal.
        return std::vector<std::string>{database,
                                        database + "-wal",
                                        database + "-shm",
                                        database + "-journal",
                                        std::string(logFileName),
                                        std::string(oldLogFileName),
                                        std::string(enabledFileName),
                                        std::string(pausedFileName),
                                        std::string(excludeFileName),
                                        std::string(hookFileName)};
    }();
    return names;
}

CheckedFolder open(const std::string& path, bool create) {
    CheckedFolder folder = CheckedFolder::open(path, {.create = create, .makePrivate = true});
    // Root's is not the user's: the user could not keep it private.
    folder.makePrivate();
    return folder;
}

void checkFiles(const CheckedFolder& folder) {
    // A throw ends the loop: names after the refused one are neither checked nor narrowed.
    for (const std::string& name : fileNames())
        folder.makeFilePrivate(name);
}

bool isPaused(const CheckedFolder& folder) {
    // Presence alone decides; the content is not read.
    return folder.entry(pausedFileName).has_value();
}

bool isEnabled(const CheckedFolder& folder) {
    return folder.hasUsersFile(enabledFileName);
}

} // namespace corvane::HistoryFolder
