#pragma once

// What a person is told about documents that are not kept as they think:
//
// - A failed save: the first one of each document in a run shows one alert
//   naming what could not be saved and the system's reason, and saying the
//   change stays in effect until Corvane quits. Later failures of the same
//   document say nothing (each change still tries to save), nor does a later
//   success.
// - A document that could not be read and was kept aside at start: one
//   alert each, naming it and where the unreadable copy is kept.
// - A folder in a document's place at start: one alert naming the document,
//   saying that the folder is left as it is and that changes are not saved
//   until it is moved away. The failed saves that follow are then not told
//   again.
// - A folder of the documents that cannot be trusted (another user's, or
//   one others can change, or on such a path): one alert for all of them,
//   naming the folder, why and what to do, and saying that Corvane started
//   without them and saves no change there until it is started again.
//
// Documents are known by their file name ("projects.json"); a file of
// another name is named as it is. Paths are shown with the home folder as
// "~". An alert shows on the loop's next turn, not inside the call: the
// documents are read before the application's first window is up, and an
// alert shown then would end up behind it. The alerts need no answer;
// closing one does nothing.

#include "app/support/Alerts.hpp"
#include "app/support/MainLoop.hpp"
#include "app/support/Token.hpp"
#include "core/base/CheckedFolder.hpp"

#include <exception>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace corvane {

class DocumentAlerts {
public:
    DocumentAlerts(MainLoop& loop, Alerts& alerts);
    DocumentAlerts(MainLoop& loop, Alerts& alerts, std::string home);

    void saveFailed(const std::filesystem::path& document, const std::exception& failure);
    void keptAside(const std::filesystem::path& document, const std::filesystem::path& copy);
    void folderInPlace(const std::filesystem::path& document);
    // The documents' `folder`, or a folder on its way, was refused.
    void folderRefused(const std::filesystem::path& folder, const CheckedFolder::Failure& refusal);

    // What the document holds, as a sentence names it: "your projects".
    static std::string contentOf(const std::filesystem::path& document);

private:
    std::string shown(const std::filesystem::path& path) const;
    void show(Alert alert);

    MainLoop& loop_;
    Alerts& alerts_;
    std::string home_;
    std::set<std::filesystem::path> toldFailures_;
    std::vector<Token> tokens_; // alerts waiting for the loop, and those shown
};

} // namespace corvane
