#pragma once

// Where the running application is installed, and the files shipped beside
// it: the program file itself stands for the application (what "Show in
// Finder" reveals), and its resources lie in the same folder.

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class AppBundle {
public:
    // The application whose program file is at `executable`.
    explicit AppBundle(std::string executable) : executable_(std::move(executable)) {}
    // This process's program; an empty location when it cannot be read.
    static AppBundle current();

    // The program file; empty when unknown.
    const std::string& location() const { return executable_; }
    // "<folder>/<name>.<extension>" when that is a regular file, else none.
    std::optional<std::string> resource(std::string_view name, std::string_view extension) const;

private:
    std::string executable_;
};

} // namespace corvane
