// The started model with terminal windows of an installed terminal
// application, for the tests of closed windows, saved layouts, projects and
// their activation: the documents are read back from the data folder.
#pragma once

#include "app/model/tests/ArrangingWorld.hpp"
#include "core/base/JSONFile.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace corvane::testing {

class ProjectWorld : public ArrangingWorld {
public:
    static constexpr const char* terminalID = "com.apple.Terminal";

    // Windows of the running terminal application, which is also installed
    // (so it can be located and reopened), in the order given.
    std::vector<WindowNumber> openTerminal(const std::vector<TerminalSetup>& windows) {
        if (!desktop.urlForApplication(terminalID))
            desktop.installApplication({.bundleID = terminalID, .url = "/Applications/Terminal.app"});
        return desktop.windowsOf(addTerminal(windows));
    }

    bool hasDocument(const std::string& name) const { return std::filesystem::exists(documents() / name); }
    std::string document(const std::string& name) const {
        std::ifstream in(documents() / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void removeDocument(const std::string& name) const { std::filesystem::remove(documents() / name); }
    // The document as the application reads it.
    template <class T> T read(const std::string& name) const { return JSONFile<T>(documents() / name).load().value(); }

    // A window closed by the user, then the time for the rescan it leads to.
    void close(WindowNumber window) {
        desktop.userClose(window);
        loop.advance(1);
    }
};

} // namespace corvane::testing
